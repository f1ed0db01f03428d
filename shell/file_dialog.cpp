// The open-file dialog that fills pathBuffer, and its guard against typed paths that
// the dialog itself cannot hold.
#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <cwchar>
#include <string>
#include <vector>

#include "shell/shell.h"

wchar_t pathBuffer[PATH_BUFFER_CHARS];

namespace {

HWND dialogOwner = nullptr;
HWND guardedDialog = nullptr;
WNDPROC dialogProc = nullptr;
HHOOK creationHook = nullptr;

// The text of the file name field: a combo box in the Explorer-style dialog, an edit
// field in older ones.
std::wstring typedName(HWND dialog) {
    HWND field = GetDlgItem(dialog, cmb13);
    if (field == nullptr) field = GetDlgItem(dialog, edt1);
    if (field == nullptr) return std::wstring();
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(field)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(field, &text[0], static_cast<int>(text.size()))));
    return text;
}

LRESULT CALLBACK guardProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // OK, the Open button and Return all come as IDOK.
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        std::wstring typed = typedName(dialog);
        LRESULT folder = SendMessageW(dialog, CDM_GETFOLDERPATH, 0, 0);
        if (!typedPathFitsDialog(typed.c_str(), folder > 0 ? static_cast<std::size_t>(folder - 1) : 0)) {
            showWarning(dialog, messageText(Message::PATH_TOO_LONG));
            return 0;
        }
    }
    return CallWindowProcW(dialogProc, dialog, message, wParam, lParam);
}

// Puts guardProc in front of the dialog as it is created: the first dialog window owned
// by the window that opens it.
LRESULT CALLBACK watchCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && guardedDialog == nullptr) {
        HWND created = reinterpret_cast<HWND>(wParam);
        const CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        wchar_t className[16] = L"";
        GetClassNameW(created, className, 16);
        if (create->hwndParent == dialogOwner && std::wcscmp(className, L"#32770") == 0) {
            guardedDialog = created;
            dialogProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(created, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(guardProc)));
        }
    }
    return CallNextHookEx(creationHook, code, wParam, lParam);
}

}  // namespace

bool typedPathFitsDialog(const wchar_t* typed, std::size_t folderChars) {
    std::size_t length = std::wcslen(typed);
    // The dialog joins a relative name to the current folder and a backslash, puts a path
    // that starts at the root of no drive after the current drive's two characters, and
    // takes a path with its drive as it is; the result and its NUL must fit MAX_PATH.
    std::size_t joined;
    if (typed[0] == L'\\') {
        joined = 2 + length;
    } else if (length >= 2 && typed[1] == L':') {
        joined = length;
    } else {
        joined = folderChars + 1 + length;
    }
    return joined < MAX_PATH;
}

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
    // Some dialogs (Wine's among them) build the chosen path in a buffer of MAX_PATH
    // characters and overrun it on a longer typed path: such a path never reaches them.
    dialogOwner = owner;
    guardedDialog = nullptr;
    creationHook = SetWindowsHookExW(WH_CBT, watchCreation, nullptr, GetCurrentThreadId());
    BOOL ok = GetOpenFileNameW(&dialog);
    if (creationHook != nullptr) UnhookWindowsHookEx(creationHook);
    creationHook = nullptr;
    guardedDialog = nullptr;
    if (!ok) return false;
    chosen.back() = L'\0';
    std::wcscpy(pathBuffer, chosen.data());
    return true;
}
