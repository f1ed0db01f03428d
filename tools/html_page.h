// The trace tool's --html mode: the browser page with a machine file preloaded.
#pragma once

#include <vector>

// Writes the browser page (build-web/tapewright.html, made by bash scripts/web.sh) to
// stdout with raw, the file's first bytes, loaded at its opening and the file's name as
// its title. Returns EXIT_HALTED, or EXIT_USAGE with a message when the page has not
// been built.
int writeBrowserPage(const std::vector<unsigned char>& raw, const char* path);
