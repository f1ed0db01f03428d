// The trace tool's messages on stderr about files it cannot read.
#pragma once

#include "platform/platform.h"

// Why the file at path was not read, as one line on stderr: "tapewright-trace: cannot
// open PATH: reason".
void reportUnread(const char* path, const platform::FileStart& file);
