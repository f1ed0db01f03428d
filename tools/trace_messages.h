// The trace tool's messages on stderr about files it cannot read.
#pragma once

#include <string>

#include "platform/platform.h"

// Why a file was not read: "it is a folder, not a regular file", "it did not answer" or
// the system's reason.
std::string unreadReason(const platform::FileStart& file);

// Why the file at path was not read, as one line on stderr: "tapewright-trace: cannot
// open PATH: reason".
void reportUnread(const char* path, const platform::FileStart& file);
