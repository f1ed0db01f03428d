// The open-file dialog that fills the window's path, and its guard against typed paths
// that the dialog itself cannot hold.
#include "shell/file_dialog.h"

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "shell/texts.h"
#include "shell/warning_box.h"

namespace {

// The dialog that one chooseProgramFile guards, once it has been made. It lives on that
// call's stack and is reached through a property of the dialog's owner.
struct DialogGuard {
    HWND dialog = nullptr;
};

const wchar_t GUARD_PROPERTY[] = L"tapewright.openDialogGuard";
constexpr UINT_PTR GUARD_SUBCLASS = 1;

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

LRESULT CALLBACK guardProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    // OK, the Open button and Return all come as IDOK.
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        std::wstring typed = typedName(dialog);
        LRESULT folder = SendMessageW(dialog, CDM_GETFOLDERPATH, 0, 0);
        if (!typedPathFitsDialog(typed.c_str(), folder > 0 ? static_cast<std::size_t>(folder - 1) : 0)) {
            showWarning(dialog, messageText(MessageId::WINDOW_PATH_TOO_LONG));
            return 0;
        }
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(dialog, guardProc, GUARD_SUBCLASS);
    return DefSubclassProc(dialog, message, wParam, lParam);
}

// Puts guardProc in front of the dialog as it is created: the first dialog window owned
// by a window whose guard has found none yet. (CallNextHookEx ignores its hook handle.)
LRESULT CALLBACK watchCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        HWND created = reinterpret_cast<HWND>(wParam);
        const CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        auto* guard = create->hwndParent != nullptr
                          ? static_cast<DialogGuard*>(GetPropW(create->hwndParent, GUARD_PROPERTY))
                          : nullptr;
        wchar_t className[16] = L"";
        GetClassNameW(created, className, 16);
        if (guard != nullptr && guard->dialog == nullptr && std::wcscmp(className, L"#32770") == 0) {
            guard->dialog = created;
            SetWindowSubclass(created, guardProc, GUARD_SUBCLASS, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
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

bool chooseProgramFile(HWND owner, PathBuffer& path) {
    // The dialog writes into a buffer of its own, so that a cancelled or failed dialog
    // (a typed path longer than the buffer among them) leaves path as it was.
    std::vector<wchar_t> chosen(path.begin(), path.end());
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
    DialogGuard guard;
    SetPropW(owner, GUARD_PROPERTY, &guard);
    HHOOK creationHook = SetWindowsHookExW(WH_CBT, watchCreation, nullptr, GetCurrentThreadId());
    BOOL ok = GetOpenFileNameW(&dialog);
    if (creationHook != nullptr) UnhookWindowsHookEx(creationHook);
    RemovePropW(owner, GUARD_PROPERTY);
    if (!ok) return false;
    chosen.back() = L'\0';
    std::copy(chosen.begin(), chosen.end(), path.begin());
    return true;
}
