// Reading the file a load names, and telling the user when that fails.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include "platform/platform.h"

// Reads the start of the file at path into file; when it cannot be read, says so in a
// box over owner and returns false. drop, when given, is released once the file has been
// read.
bool readFileForLoad(HWND owner, const wchar_t* path, HDROP drop, platform::FileStart& file);
