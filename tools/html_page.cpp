// The trace tool's --html mode: the browser page with a machine file preloaded. The page
// holds two marks for it: its title, and the preload its script starts from.
#include "tools/html_page.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "machine/program_text.h"
#include "platform/codepage.h"
#include "tools/trace_output.h"
#include "tools/trace_run.h"

namespace {

const char TITLE[] = "<title>tapewright</title>";
const char PRELOAD[] = "/*@TW_PRELOAD@*/null";

bool readWhole(const char* path, std::string& out) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

std::string baseName(const std::string& utf8Path) {
    std::size_t cut = utf8Path.find_last_of("/\\");
    return cut == std::string::npos ? utf8Path : utf8Path.substr(cut + 1);
}

std::string base64Url(const std::vector<unsigned char>& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        for (int shift : {18, 12, 6, 0}) out += alphabet[v >> shift & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = bytes[i] << 16;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
    } else if (i + 2 == bytes.size()) {
        const unsigned v = bytes[i] << 16 | bytes[i + 1] << 8;
        for (int shift : {18, 12, 6}) out += alphabet[v >> shift & 63];
    }
    return out;
}

std::string htmlEscaped(const std::string& utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

bool replaceOnce(std::string& page, const std::string& mark, const std::string& with) {
    const std::size_t at = page.find(mark);
    if (at == std::string::npos) return false;
    page.replace(at, mark.size(), with);
    return true;
}

}  // namespace

int writeBrowserPage(const std::vector<unsigned char>& raw, const char* path) {
    std::string page;
    if (!readWhole(TAPEWRIGHT_WEB_PAGE, page)) {
        std::fprintf(stderr, "tapewright-trace: the browser page %s has not been built: run bash scripts/web.sh\n",
                     TAPEWRIGHT_WEB_PAGE);
        return EXIT_USAGE;
    }
    const std::string name = baseName(platform::fileNameToUtf8(path));
    const std::vector<unsigned char> bytes(raw.begin(), raw.begin() + std::min(raw.size(), LOAD_READ_LIMIT));
    std::string preload = "{\"name\":";
    appendJsonString(preload, name);
    preload += ",\"bytes\":\"" + base64Url(bytes) + "\"}";
    if (!replaceOnce(page, TITLE, "<title>" + htmlEscaped(name) + " - tapewright</title>") ||
        !replaceOnce(page, PRELOAD, preload)) {
        std::fprintf(stderr, "tapewright-trace: %s is not the browser page: its marks are missing\n", TAPEWRIGHT_WEB_PAGE);
        return EXIT_USAGE;
    }
    std::fwrite(page.data(), 1, page.size(), stdout);
    return EXIT_HALTED;
}
