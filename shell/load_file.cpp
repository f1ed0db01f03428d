// Reading the file a load names, and telling the user when that fails: what the file
// is when it is no regular file, that it did not answer, or the system's reason.
#include "shell/load_file.h"

#include <string>

#include "machine/program_text.h"
#include "shell/texts.h"
#include "shell/warning_box.h"

namespace {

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

// Why the file was not read: what it is when it is no regular file, that it did not
// answer, or the system's reason.
std::wstring reason(const platform::FileStart& file) {
    if (file.fault == platform::FileFault::NO_ANSWER) return messageText(MessageId::WINDOW_LOAD_NO_ANSWER);
    if (file.fault != platform::FileFault::NOT_REGULAR) return systemMessage(file.error);
    switch (file.kind) {
        case platform::FileKind::FOLDER: return messageText(MessageId::WINDOW_LOAD_FOLDER);
        case platform::FileKind::DEVICE: return messageText(MessageId::WINDOW_LOAD_DEVICE);
        case platform::FileKind::PIPE: return messageText(MessageId::WINDOW_LOAD_PIPE);
        default: return messageText(MessageId::WINDOW_LOAD_NOT_REGULAR);
    }
}

}  // namespace

bool readFileForLoad(HWND owner, const wchar_t* path, HDROP drop, platform::FileStart& file) {
    // Bounded: a file that does not answer is given up after READ_DEADLINE_MS.
    bool read = platform::readFileStart(path, LOAD_READ_LIMIT, file);
    if (drop != nullptr) DragFinish(drop);
    if (!read) showWarning(owner, messageText(MessageId::WINDOW_LOAD_CANNOT_OPEN), path, reason(file));
    return read;
}
