// The trace tool's --html mode: the browser page with a machine file preloaded, and a
// test file with it for an exercise page. The page holds two marks for it: its title,
// and the preload its script starts from.
#include "tools/html_page.h"

#include <algorithm>
#include <cstdlib>

#include "machine/program_text.h"
#include "platform/codepage.h"
#include "platform/platform.h"
#include "tools/json_text.h"
#include "tools/trace_messages.h"

namespace {

// Fills the browser page with one machine file. The page's path comes from the option, the
// environment or the tool's folder; the page is then read into a string, where the title mark
// gives way to the file's name and the preload mark to JSON carrying the bytes as base64url. Both
// marks must match the page byte for byte, or the call fails.
const char TITLE[] = "<title>tapewright</title>";
// The null belongs to the mark, so the JSON takes its place as the value; in an unfilled page the
// script reads just null.
const char PRELOAD[] = "/*@TW_PRELOAD@*/null";
const char PAGE_NAME[] = "tapewright.html";
// Far more than the page takes (a few hundred KiB); a larger file is no page of ours.
constexpr std::size_t PAGE_READ_LIMIT = 64u << 20;

std::string baseName(const std::string& utf8Path) {
    std::size_t cut = utf8Path.find_last_of("/\\");
    return cut == std::string::npos ? utf8Path : utf8Path.substr(cut + 1);
}

std::string base64Url(const std::vector<unsigned char>& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for fewer than two bytes. Three
    // bytes become four letters; one or two may be left over.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        for (int shift : {18, 12, 6, 0}) out += alphabet[v >> shift & 63];
    }
    // The rest gets no "=" padding: one byte makes two letters, two make three. The single byte
    // 0xFF gives v = 0xFF0000, so indexes 63 and 48, "_w".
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

PageSource findBrowserPage(const char* pageOption) {
    if (pageOption != nullptr) return PageSource{pageOption, MessageId::TRACE_PAGE_FROM_OPTION};
    const char* variable = std::getenv("TAPEWRIGHT_PAGE");
    // An empty variable counts as unset, whereas an empty option is still taken as given.
    if (variable != nullptr && *variable != '\0') return PageSource{variable, MessageId::TRACE_PAGE_FROM_VARIABLE};
    // Never the current folder: a folder the system does not tell gives no page at all.
    const std::string folder = platform::executableFolder();
    // Joined without a separator, so the folder must already end with one.
    return PageSource{folder.empty() ? std::string() : folder + PAGE_NAME, MessageId::TRACE_PAGE_FROM_FOLDER};
}

bool makeBrowserPage(const PageSource& source, const std::vector<unsigned char>& raw, const char* path,
                     const std::vector<unsigned char>* tests, Language language, std::string& page) {
    platform::FileStart file;
    const char* pagePath = source.path.c_str();
    if (!platform::readFileStart(pagePath, PAGE_READ_LIMIT + 1, file) || file.size > PAGE_READ_LIMIT) {
        if (file.fault == platform::FileFault::NONE) {
            tell(language, MessageId::TRACE_PAGE_TOO_LARGE, {{"path", pathText(pagePath)}});
        } else {
            reportUnread(pagePath, file, language);
        }
        tell(language, MessageId::TRACE_PAGE_NEEDED, {{"how", text(language, source.how)}, {"name", PAGE_NAME}});
        return false;
    }
    page.assign(file.bytes.begin(), file.bytes.end());
    const std::string name = baseName(platform::fileNameToUtf8(path));
    // The machine's bytes are cut to LOAD_READ_LIMIT; those of the tests go in whole.
    const std::vector<unsigned char> bytes(raw.begin(), raw.begin() + std::min(raw.size(), LOAD_READ_LIMIT));
    nlohmann::json preload = {{"name", name}, {"bytes", base64Url(bytes)}};
    if (tests != nullptr) preload["tests"] = base64Url(*tests);
    // The name cannot bring in a second preload mark: that starts with "/", and baseName leaves
    // none. When this fails, page already holds the text read, perhaps with its title replaced.
    if (!replaceOnce(page, TITLE, "<title>" + htmlEscaped(name) + " - tapewright</title>") ||
        !replaceOnce(page, PRELOAD, scriptJson(preload))) {
        tell(language, MessageId::TRACE_PAGE_NO_MARKS, {{"path", pathText(pagePath)}});
        return false;
    }
    return true;
}
