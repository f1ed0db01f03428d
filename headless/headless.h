// The core driven without a window: loading a file or a text into a run control as a
// front end does, and a display that shows nothing.
#pragma once

#include <string>

#include "interpreter/display.h"
#include "interpreter/run_control.h"

namespace headless {

// Reads the file at path as a load does and runs the load sequence of control; false,
// leaving everything as it was, when the file cannot be opened or read (error then
// holds the system's code).
bool loadFile(RunControl& control, const char* path, int* error = nullptr);

// The load sequence for bytes that a file would hold.
void loadText(RunControl& control, const std::string& bytes);

// A display for a run control whose displays nobody looks at: it takes the texts of
// every repaint at once, so that every display hands its texts over.
class NoDisplay : public Display {
public:
    void watch(RunControl& control) { control_ = &control; }
    void repaintSoon() override { take(); }
    void repaintNow() override { take(); }

private:
    void take() {
        if (control_ != nullptr) control_->takeShownTexts();
    }
    RunControl* control_ = nullptr;
};

}  // namespace headless
