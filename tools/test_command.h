// tapewright-trace --test TESTS [--csv OUT] [-o OUT] FILE...: runs every test of a test
// file on every machine file, one worker per usable core, and writes the failing tests
// and a line per machine in the order of the files, with a grade book in CSV beside.
#pragma once

#include <vector>

#include "tools/machine_tests.h"
#include "tools/trace_options.h"

// Runs --test as options ask; returns the exit status: 0 when every test of every
// machine passed, 1 when one failed, 2 when a file could not be read or written or the
// test file has errors.
int runTests(const TraceOptions& options);

// The test file at path read whole into bytes and parsed; false when it cannot be used,
// with why, or each of its errors, on stderr in language. For --test and --html --tests.
bool readTests(const char* path, Language language, TestFile& tests, std::vector<unsigned char>& bytes);
