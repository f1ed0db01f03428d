// The trace tool's --check, printed for editors, in UTF-8.
#include "tools/check_report.h"

#include <string>

#include "platform/codepage.h"
#include "tools/machine_check.h"
#include "tools/trace_output.h"

int checkMachine(const char* path, const std::vector<unsigned char>& raw, uint64_t fileSize, Language language) {
    bool anyError = false;
    const std::vector<Finding> findings = findMistakes(raw, fileSize, language, platform::convertCp932Character);
    const std::string file = platform::fileNameToUtf8(path);
    for (const Finding& finding : findings) {
        writeLine(file + ':' + std::to_string(finding.line) + ':' + std::to_string(finding.column) + ": " + finding.text);
        anyError = anyError || finding.error;
    }
    if (findings.empty()) return 0;
    return anyError ? EXIT_CHECK_ERRORS : EXIT_CHECK_WARNINGS;
}
