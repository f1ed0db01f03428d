// Loading the file at a path the shell has: reading it, telling the user when that
// fails, and the load sequence.
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "interpreter/run_control.h"
#include "machine/program_text.h"
#include "platform/platform.h"
#include "shell/shell.h"

namespace {

// ファイルを開けませんでした (the file could not be opened)
const char CANNOT_OPEN[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x82\xc5"
    "\x82\xb5\x82\xbd";

std::wstring systemMessage(int error) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length != 0 ? std::wstring(text, length) : L"error " + std::to_wstring(error);
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) message.pop_back();
    return message;
}

}  // namespace

void loadFileAt(HWND window, const wchar_t* path, HDROP drop) {
    platform::FileStart file;
    bool read = platform::readFileStart(path, LOAD_READ_LIMIT, file);
    if (drop != nullptr) DragFinish(drop);
    if (!read) {
        // The machine loaded before stays: its text, its thread and its buttons.
        std::wstring text = wideFromCp932(CANNOT_OPEN) + L"\n" + path + L"\n" + systemMessage(file.error);
        MessageBoxW(window, text.c_str(), L"tapewright", MB_OK | MB_ICONWARNING);
        return;
    }
    runControl().loadProgramFile(file.bytes.data(), file.bytes.size());
}
