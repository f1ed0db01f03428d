// The program's warning box: a small dialog of its own rather than the system's message
// box, so that its text gets a font that shows every character of it under any code page
// and a long path is shortened to fit the screen instead of stretching the box.
#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "shell/fonts.h"
#include "shell/warning_box.h"

namespace {

struct WarningBox {
    std::wstring headline;
    std::wstring path;
    std::wstring detail;
    HFONT font = nullptr;
};

// The dialog as a template without controls: they are made, measured and placed in
// pixels once the text's font is known. The three words after the template are its
// empty menu, class and title.
struct alignas(4) EmptyDialog {
    DLGTEMPLATE dialog;
    WORD menu;
    WORD windowClass;
    WORD title;
};

const wchar_t TITLE[] = L"tapewright";
// IDI_WARNING, which the headers spell as a narrow name in a program without UNICODE.
const LPCWSTR WARNING_ICON = MAKEINTRESOURCEW(32515);

HWND createChild(HWND box, const wchar_t* className, const wchar_t* text, DWORD style, int id,
                 HFONT font) {
    HWND child = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, box,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

// Centred over the owner, and moved inside the work area where that would leave it.
void placeBox(HWND box, HWND owner, int clientWidth, int clientHeight) {
    RECT frame = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    RECT over = work;
    if (owner != nullptr) GetWindowRect(owner, &over);
    int x = (over.left + over.right - width) / 2;
    int y = (over.top + over.bottom - height) / 2;
    x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - width));
    y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - height));
    SetWindowPos(box, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The icon at the top left, the text beside it and OK below them at the right, with a
// margin of one line's height.
INT_PTR onInitDialog(HWND box, LPARAM lParam) {
    WarningBox& warning = *reinterpret_cast<WarningBox*>(lParam);
    SetWindowTextW(box, TITLE);
    HWND owner = GetWindow(box, GW_OWNER);

    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    warning.font = createFontThatShows(metrics.lfMessageFont,
                                       warning.headline + warning.path + warning.detail + L"...OK");
    const int maxWidth = warningTextWidth(owner);
    std::wstring text = warning.headline;
    for (const std::wstring& line : {shortenMiddle(warning.path, warning.font, maxWidth), warning.detail}) {
        if (!line.empty()) text += L"\n" + line;
    }

    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, warning.font);
    TEXTMETRICW font;
    GetTextMetricsW(dc, &font);
    RECT measured = {0, 0, maxWidth, 0};
    DrawTextW(dc, text.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(box, dc);

    const int margin = font.tmHeight;
    const int icon = GetSystemMetrics(SM_CXICON);
    const int textWidth = std::min(static_cast<int>(measured.right), maxWidth);
    const int textHeight = static_cast<int>(measured.bottom);
    const int buttonWidth = font.tmAveCharWidth * 12;
    const int buttonHeight = font.tmHeight * 7 / 4;
    const int textX = margin + icon + margin;
    const int clientWidth = std::max(textX + textWidth + margin, buttonWidth + 2 * margin);
    const int buttonY = margin + std::max(icon, textHeight) + margin;

    HWND iconControl = createChild(box, L"STATIC", L"", SS_ICON, -1, warning.font);
    SendMessageW(iconControl, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, WARNING_ICON)), 0);
    MoveWindow(iconControl, margin, margin, icon, icon, FALSE);
    HWND textControl = createChild(box, L"STATIC", text.c_str(), SS_LEFT | SS_NOPREFIX, -1, warning.font);
    MoveWindow(textControl, textX, margin, textWidth, textHeight, FALSE);
    HWND ok = createChild(box, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, warning.font);
    MoveWindow(ok, clientWidth - margin - buttonWidth, buttonY, buttonWidth, buttonHeight, FALSE);

    placeBox(box, owner, clientWidth, buttonY + buttonHeight + margin);
    MessageBeep(MB_ICONWARNING);
    SetFocus(ok);
    return FALSE;  // the focus is set
}

INT_PTR onCommand(HWND box, WPARAM wParam) {
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(box, IDOK);
    return TRUE;
}

INT_PTR onDestroy(HWND box) {
    const WarningBox* warning = reinterpret_cast<const WarningBox*>(GetWindowLongPtrW(box, DWLP_USER));
    if (warning != nullptr && warning->font != nullptr) DeleteObject(warning->font);
    return FALSE;
}

INT_PTR CALLBACK warningProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(box, DWLP_USER, lParam);
            return onInitDialog(box, lParam);
        case WM_COMMAND:
            return onCommand(box, wParam);
        case WM_DESTROY:
            return onDestroy(box);
        default:
            return FALSE;
    }
}

}  // namespace

int warningTextWidth(HWND owner) {
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    return (monitor.rcWork.right - monitor.rcWork.left) * 2 / 3;
}

std::wstring shortenMiddle(const std::wstring& text, HFONT font, int maxWidth) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    auto width = [dc](const std::wstring& candidate) {
        SIZE size = {0, 0};
        GetTextExtentPoint32W(dc, candidate.c_str(), static_cast<int>(candidate.size()), &size);
        return static_cast<int>(size.cx);
    };
    // The first and the last of kept characters, half of them each, around "...".
    auto cut = [&text](std::size_t kept) {
        std::size_t head = kept / 2;
        std::size_t tailStart = text.size() - (kept - head);
        if (head > 0 && IS_HIGH_SURROGATE(text[head - 1])) --head;
        if (tailStart < text.size() && IS_LOW_SURROGATE(text[tailStart])) ++tailStart;
        return text.substr(0, head) + L"..." + text.substr(tailStart);
    };
    std::wstring result = text;
    if (width(text) > maxWidth) {
        // The most characters that fit, found by halving.
        std::size_t fits = 0;
        std::size_t tooMany = text.size();
        while (tooMany - fits > 1) {
            std::size_t middle = fits + (tooMany - fits) / 2;
            if (width(cut(middle)) <= maxWidth) {
                fits = middle;
            } else {
                tooMany = middle;
            }
        }
        result = cut(fits);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return result;
}

void showWarning(HWND owner, const std::wstring& headline, const std::wstring& path,
                 const std::wstring& detail) {
    WarningBox warning{headline, path, detail};
    EmptyDialog dialog = {};
    dialog.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &dialog.dialog, owner, warningProc,
                            reinterpret_cast<LPARAM>(&warning));
}
