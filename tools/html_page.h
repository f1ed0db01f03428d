// The trace tool's --html mode: the browser page with a machine file preloaded.
#pragma once

#include <string>
#include <vector>

#include "i18n/catalog.h"

// The page that --html fills in: pageOption (--page) when given, else the file named by
// the environment variable TAPEWRIGHT_PAGE, else tapewright.html in the tool's own
// folder; never a path fixed when the tool was built.
struct PageSource {
    std::string path;
    MessageId how;  // from --page, from TAPEWRIGHT_PAGE or from beside the tool
};
PageSource findBrowserPage(const char* pageOption);

// Sets page to the browser page of source with raw, the file's first bytes, loaded at
// its opening and the file's name (from path) as its title, and the bytes of a test
// file in its Tests panel when tests is given; false, with a message on stderr in
// language, when it cannot be read or is not the browser page.
bool makeBrowserPage(const PageSource& source, const std::vector<unsigned char>& raw, const char* path,
                     const std::vector<unsigned char>* tests, Language language, std::string& page);
