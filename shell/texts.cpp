// The texts the window shows: the core's CP932 texts as UTF-16, whatever the system's
// code page, and the program's own messages in the user's language.
#include <windows.h>

#include <cstring>

#include "shell/texts.h"

namespace {

constexpr UINT CODE_PAGE_932 = 932;

// Each message in Japanese (CP932 bytes, as the core keeps its texts) and in English.
struct MessageRow {
    const char* japanese;
    const wchar_t* english;
};

const MessageRow MESSAGES[] = {
    // ファイルを開けませんでした
    {"\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x82\xc5"
     "\x82\xb5\x82\xbd",
     L"The file could not be opened"},
    // パスが長すぎます
    {"\x83\x70\x83\x58\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7", L"The path is too long"},
    // フォルダーです。通常のファイルではありません。
    {"\x83\x74\x83\x48\x83\x8b\x83\x5f\x81\x5b\x82\xc5\x82\xb7\x81\x42\x92\xca\x8f\xed\x82\xcc"
     "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42",
     L"It is a folder, not a regular file."},
    // デバイスです。通常のファイルではありません。
    {"\x83\x66\x83\x6f\x83\x43\x83\x58\x82\xc5\x82\xb7\x81\x42\x92\xca\x8f\xed\x82\xcc\x83\x74"
     "\x83\x40\x83\x43\x83\x8b\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42",
     L"It is a device, not a regular file."},
    // パイプです。通常のファイルではありません。
    {"\x83\x70\x83\x43\x83\x76\x82\xc5\x82\xb7\x81\x42\x92\xca\x8f\xed\x82\xcc\x83\x74\x83\x40"
     "\x83\x43\x83\x8b\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42",
     L"It is a pipe, not a regular file."},
    // 通常のファイルではありません。
    {"\x92\xca\x8f\xed\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc5\x82\xcd\x82\xa0\x82\xe8"
     "\x82\xdc\x82\xb9\x82\xf1\x81\x42",
     L"It is not a regular file."},
    // ファイルが応答しません。
    {"\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x89\x9e\x93\x9a\x82\xb5\x82\xdc\x82\xb9\x82\xf1\x81\x42",
     L"The file does not answer."},
    // パスは{}文字までです。
    {"\x83\x70\x83\x58\x82\xcd\x7b\x7d\x95\xb6\x8e\x9a\x82\xdc\x82\xc5\x82\xc5\x82\xb7\x81\x42",
     L"A path can have at most {} characters."},
};

static_assert(sizeof MESSAGES / sizeof MESSAGES[0] == static_cast<int>(Message::COUNT),
              "one row for each message");

}  // namespace

std::wstring wideFromCp932(const char* text) {
    int length = static_cast<int>(std::strlen(text));
    if (length == 0) return std::wstring();
    int wide = MultiByteToWideChar(CODE_PAGE_932, 0, text, length, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CODE_PAGE_932, 0, text, length, &out[0], wide);
    return out;
}

bool userReadsJapanese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }

std::wstring messageText(Message message, bool japanese) {
    const MessageRow& row = MESSAGES[static_cast<int>(message)];
    return japanese ? wideFromCp932(row.japanese) : std::wstring(row.english);
}

std::wstring messageText(Message message) { return messageText(message, userReadsJapanese()); }
