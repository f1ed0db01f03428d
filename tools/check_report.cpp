// The trace tool's --check mode: the findings of the check, as lines an editor can jump
// to, in UTF-8.
#include "tools/check_report.h"

#include <string>

#include "platform/codepage.h"
#include "tools/line_output.h"
#include "tools/machine_check.h"

int reportMistakes(const char* path, const std::vector<unsigned char>& raw, uint64_t fileSize, Language language,
                   LineOutput& out) {
    bool anyError = false;
    const std::vector<Finding> findings = findMistakes(raw, fileSize, language, platform::convertCp932Character);
    const std::string file = platform::fileNameToUtf8(path);
    for (const Finding& finding : findings) {
        out.writeLine(file + ':' + std::to_string(finding.line) + ':' + std::to_string(finding.column) + ": " + finding.text);
        anyError = anyError || finding.error;
    }
    if (findings.empty()) return 0;
    return anyError ? EXIT_CHECK_ERRORS : EXIT_CHECK_WARNINGS;
}
