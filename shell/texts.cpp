// The texts the window shows, as UTF-16 whatever the system's code page: the core's
// CP932 texts, and the catalog's UTF-8 messages in the user's language. The catalog and
// the core keep their bytes; they become UTF-16 here, at the window's edge.
#include <windows.h>

#include <cstring>

#include "shell/texts.h"

namespace {

constexpr UINT CODE_PAGE_932 = 932;

std::wstring wideFrom(UINT codePage, const char* text, std::size_t size) {
    const int length = static_cast<int>(size);
    if (length == 0) return std::wstring();
    int wide = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(codePage, 0, text, length, &out[0], wide);
    return out;
}

}  // namespace

std::wstring wideFromCp932(const char* text) { return wideFrom(CODE_PAGE_932, text, std::strlen(text)); }

std::wstring wideFromUtf8(const std::string& text) { return wideFrom(CP_UTF8, text.data(), text.size()); }

Language userLanguage() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? Language::JAPANESE : Language::ENGLISH;
}

std::wstring messageText(MessageId id) { return wideFromUtf8(text(userLanguage(), id)); }

std::wstring pluralMessageText(MessageId id, uint64_t n, std::initializer_list<MessageArg> args) {
    return wideFromUtf8(pluralText(userLanguage(), id, n, args));
}
