// The core driven without a window.
#include "headless/headless.h"

#include "interpreter/interpreter_run.h"
#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "machine/program_text.h"
#include "machine/token_list.h"
#include "platform/platform.h"

namespace headless {

bool loadFile(const char* path, int* error) {
    platform::FileStart file;
    bool read = platform::readFileStart(path, LOAD_READ_LIMIT, file);
    if (error != nullptr) *error = file.error;
    if (!read) return false;
    loadProgramFile(file.bytes.data(), file.bytes.size());
    return true;
}

void loadText(const std::string& bytes) {
    loadProgramFile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

void resetCoreForTests() {
    resetRunControlForTests();
    resetTokenListForTests();
    resetProgramTextForTests();
    resetStepDisplayForTests();
    resetInterpreterRunForTests();
    resetNarrationForTests();
}

}  // namespace headless
