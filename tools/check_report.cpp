// The trace tool's --check mode: the findings of the check, as lines an editor can jump
// to.
#include "tools/check_report.h"

#include <string>

#include "tools/line_output.h"
#include "tools/machine_check.h"

int reportMistakes(const char* path, const std::vector<unsigned char>& raw, uint64_t fileSize, LineOutput& out) {
    bool anyError = false;
    const std::vector<Finding> findings = findMistakes(raw, fileSize);
    for (const Finding& finding : findings) {
        std::string line = path;
        line += ':' + std::to_string(finding.line) + ':' + std::to_string(finding.column) + ": ";
        line += finding.text;
        out.writeLine(line);
        anyError = anyError || finding.error;
    }
    if (findings.empty()) return 0;
    return anyError ? EXIT_CHECK_ERRORS : EXIT_CHECK_WARNINGS;
}
