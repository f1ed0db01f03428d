// tapewright-trace --test TESTS [--csv OUT] [-o OUT] FILE...: runs every test of a test
// file on every machine file, one worker per usable core, and prints the failing tests
// and a line per machine in the order of the files, with a grade book in CSV beside.
#pragma once

// Whether the command line asks for --test, which takes the whole command line.
bool asksForTests(int argc, char** argv);

// Runs --test; usage is the tool's usage text for a usage error. Returns the exit
// status: 0 when every test of every machine passed, 1 when one failed, 2 when a file
// could not be read or written, the test file has errors, or the command line is wrong.
int runTestCommand(int argc, char** argv, const char* usage);
