// Every module of the core as at program start, for tests; in a file of its own, so
// that the window tests can link it without the portable platform.
#include "headless/headless.h"
#include "interpreter/interpreter_run.h"
#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "machine/program_text.h"
#include "machine/token_list.h"

namespace headless {

void resetCoreForTests() {
    resetRunControlForTests();
    resetTokenListForTests();
    resetProgramTextForTests();
    resetStepDisplayForTests();
    resetInterpreterRunForTests();
    resetNarrationForTests();
}

}  // namespace headless
