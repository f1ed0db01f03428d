// The open-file dialog that fills pathBuffer.
#include <windows.h>

#include <commdlg.h>

#include <cwchar>
#include <vector>

#include "shell/shell.h"

wchar_t pathBuffer[PATH_BUFFER_CHARS];

bool chooseProgramFile(HWND owner) {
    // The dialog writes into a buffer of its own, so that a cancelled or failed dialog
    // (a typed path longer than the buffer among them) leaves pathBuffer as it was.
    std::vector<wchar_t> chosen(pathBuffer, pathBuffer + PATH_BUFFER_CHARS);
    OPENFILENAMEW dialog = {};
    // The record without its later extension fields, as the dialog has always been shown.
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    dialog.hwndOwner = owner;
    // Each string ends in a NUL, and the literal's own NUL ends the list.
    dialog.lpstrFilter = L"text(*.txt)\0*.txt\0All files(*.*)\0*.*\0";
    dialog.nFilterIndex = 0;
    // The last path becomes the dialog's initial name.
    dialog.lpstrFile = chosen.data();
    dialog.nMaxFile = PATH_BUFFER_CHARS;
    // 実行したいファイルを選択 (select the file you want to run)
    std::wstring title = wideFromCp932(
        "\x8e\xc0\x8d\x73\x82\xb5\x82\xbd\x82\xa2\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0"
        "\x91\x49\x91\xf0");
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&dialog)) return false;
    chosen.back() = L'\0';
    std::wcscpy(pathBuffer, chosen.data());
    return true;
}
