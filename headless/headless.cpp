// The core driven without a window: loads by path and of a text.
#include "headless/headless.h"

#include "machine/program_text.h"
#include "platform/platform.h"

namespace headless {

bool loadFile(RunControl& control, const char* path, int* error) {
    platform::FileStart file;
    bool read = platform::readFileStart(path, LOAD_READ_LIMIT, file);
    if (error != nullptr) *error = file.error;
    if (!read) return false;
    control.loadProgramFile(file.bytes.data(), file.bytes.size());
    return true;
}

void loadText(RunControl& control, const std::string& bytes) {
    control.loadProgramFile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace headless
