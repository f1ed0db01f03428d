// The core driven without a window: loading a file or a text as a front end does, and
// resetting every module for a test.
#pragma once

#include <string>

namespace headless {

// Reads the file at path as a load does and runs the load sequence; false, leaving
// everything as it was, when the file cannot be opened or read (error then holds the
// system's code).
bool loadFile(const char* path, int* error = nullptr);

// The load sequence for bytes that a file would hold.
void loadText(const std::string& bytes);

// Every module of the core as at program start (a live thread is ended first); the
// display is none until the test sets mainWindow.
void resetCoreForTests();

}  // namespace headless
