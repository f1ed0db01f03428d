// The open-file dialog that fills pathBuffer.
#include <windows.h>

#include <commdlg.h>

#include <cstddef>
#include <cstring>

#include "shell/shell.h"

char pathBuffer[PATH_BUFFER_SIZE];

// The record without its later extension fields (pvReserved, dwReserved, FlagsEx).
static_assert(sizeof(void*) != 4 || offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == 76,
              "the short OPENFILENAMEA record is 76 bytes on 32-bit Windows");

bool chooseProgramFile(HWND owner) {
    OPENFILENAMEA dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.hwndOwner = owner;
    // Each string ends in a NUL, and the literal's own NUL ends the list.
    dialog.lpstrFilter = "text(*.txt)\0*.txt\0All files(*.*)\0*.*\0";
    dialog.nFilterIndex = 0;
    // The last path stays in the buffer and becomes the dialog's initial name.
    dialog.lpstrFile = pathBuffer;
    dialog.nMaxFile = PATH_BUFFER_SIZE;
    // 実行したいファイルを選択 (select the file you want to run)
    dialog.lpstrTitle =
        "\x8e\xc0\x8d\x73\x82\xb5\x82\xbd\x82\xa2\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0"
        "\x91\x49\x91\xf0";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    return GetOpenFileNameA(&dialog) != FALSE;
}
