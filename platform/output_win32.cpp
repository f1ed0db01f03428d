// The tools' output on Win32: stdout, a device or pipe written as it comes, or a file
// that takes the output only once it is complete, through a temporary file beside it
// that MoveFileEx puts in its place, or, for a file with several hard links, by writing
// the kept output into the file itself.
#include <windows.h>

#include <string>

#include "platform/output.h"
#include "platform/wide_path_win32.h"

namespace platform {

namespace {

const DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool writeAll(HANDLE file, const char* data, std::size_t size, int& error) {
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) {
            error = static_cast<int>(GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

int lastError() { return static_cast<int>(GetLastError()); }

// The file that path names, links followed, as the system spells it; path itself when
// the system does not tell.
std::wstring finalPath(HANDLE file, const std::wstring& path) {
    std::wstring final(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(file, &final[0], static_cast<DWORD>(final.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= final.size()) return path;
    final.resize(length);
    return final;
}

// A new file named after stem and this process, made with access and flags; the
// handle, with its name in made, or INVALID_HANDLE_VALUE with error set.
HANDLE createNew(const std::wstring& stem, DWORD access, DWORD share, DWORD flags, std::wstring& made, int& error) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        made = stem + L".~" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt) + L".tmp";
        HANDLE file = CreateFileW(made.c_str(), access, share, nullptr, CREATE_NEW, flags, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        error = lastError();
        if (error != static_cast<int>(ERROR_FILE_EXISTS)) break;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

struct Output::State {
    HANDLE file = GetStdHandle(STD_OUTPUT_HANDLE);  // where the writes go
    HANDLE target = INVALID_HANDLE_VALUE;           // IN_PLACE: the target itself
    std::wstring targetPath;                        // REPLACE
    std::wstring temporary;                         // REPLACE: the file beside it
    bool intoTarget = false;

    // REPLACE: a new temporary file beside path; false when none can be made there.
    bool beginReplacing(const std::wstring& path, int& error);
    // IN_PLACE: keeps the output in a file beside the target that goes with its handle.
    bool beginInPlace(HANDLE existing, const std::wstring& path, int& error);
    bool finishReplacing(bool complete, int& error);
    bool finishInPlace(bool complete, int& error);
    bool copyIntoTarget(int& error);
};

Output::Output() : state_(new State) {}

Output::~Output() {
    int error = 0;
    if (!finished_) finish(false, error);
}

bool Output::intoTarget() const { return state_->intoTarget; }

bool Output::open(const char* target, int& error) {
    State& s = *state_;
    const std::wstring path = wideFromAnsi(target);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = static_cast<int>(ERROR_ACCESS_DENIED);
        return false;
    }
    // Opened as cmd's ">" opens it: a read-only file, or one the user may not write, is
    // refused here. Nothing is truncated yet.
    HANDLE existing = CreateFileW(path.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        error = lastError();
        if (error != static_cast<int>(ERROR_FILE_NOT_FOUND) || !s.beginReplacing(path, error)) return false;
        way_ = OutputWay::REPLACE;
        return true;
    }
    // NUL, a device, a pipe: written as it comes.
    if (GetFileType(existing) != FILE_TYPE_DISK) {
        way_ = OutputWay::DIRECT;
        s.file = existing;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool oneLink = GetFileInformationByHandle(existing, &info) && info.nNumberOfLinks == 1;
    const std::wstring final = finalPath(existing, path);
    if (oneLink && s.beginReplacing(final, error)) {
        CloseHandle(existing);
        way_ = OutputWay::REPLACE;
        return true;
    }
    if (!s.beginInPlace(existing, final, error)) return false;
    way_ = OutputWay::IN_PLACE;
    return true;
}

bool Output::State::beginReplacing(const std::wstring& path, int& error) {
    // Beside the target, so that the move stays on its volume; open for deletion, so that
    // it is removed through its handle even when its folder was moved meanwhile.
    HANDLE made = createNew(path, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_ATTRIBUTE_NORMAL,
                            temporary, error);
    if (made == INVALID_HANDLE_VALUE) return false;
    file = made;
    targetPath = path;
    return true;
}

bool Output::State::beginInPlace(HANDLE existing, const std::wstring& path, int& error) {
    // Beside the target, or else in the user's temporary folder; gone with its handle,
    // however the process ends.
    wchar_t folder[MAX_PATH + 1] = L"";
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    const std::wstring stems[] = {path, length != 0 && length <= MAX_PATH ? std::wstring(folder) + L"tapewright" : path};
    const DWORD flags = FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE;
    std::wstring name;
    for (const std::wstring& stem : stems) {
        HANDLE made = createNew(stem, GENERIC_READ | GENERIC_WRITE | DELETE, 0, flags, name, error);
        if (made == INVALID_HANDLE_VALUE) continue;
        file = made;
        target = existing;
        return true;
    }
    CloseHandle(existing);
    return false;
}

bool Output::writeNow(const char* data, std::size_t size, int& error) {
    return writeAll(state_->file, data, size, error);
}

bool Output::closeDirect(int& error) {
    if (CloseHandle(state_->file)) return true;
    error = lastError();
    return false;
}

bool Output::finishReplacing(bool complete, int& error) { return state_->finishReplacing(complete, error); }

bool Output::finishInPlace(bool complete, int& error) { return state_->finishInPlace(complete, error); }

bool Output::State::finishReplacing(bool complete, int& error) {
    // On disk before it takes the target's name. The handle stays open (it lets the
    // move happen), so that a move that fails still finds the file to delete.
    bool ok = !complete || FlushFileBuffers(file) != 0;
    if (!ok) error = lastError();
    if (ok && complete &&
        !MoveFileExW(temporary.c_str(), targetPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = lastError();
        ok = false;
    }
    if (!ok || !complete) {
        FILE_DISPOSITION_INFO gone = {TRUE};
        SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone);
    }
    CloseHandle(file);
    return ok;
}

bool Output::State::finishInPlace(bool complete, int& error) {
    const bool ok = !complete || copyIntoTarget(error);
    CloseHandle(file);
    CloseHandle(target);
    return ok;
}

bool Output::State::copyIntoTarget(int& error) {
    LARGE_INTEGER kept;
    LARGE_INTEGER old;
    LARGE_INTEGER start = {};
    if (!GetFileSizeEx(file, &kept) || !GetFileSizeEx(target, &old) ||
        !SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        error = lastError();
        return false;
    }
    // Room first, so that a full disk leaves the target as it was.
    if (kept.QuadPart > old.QuadPart &&
        (!SetFilePointerEx(target, kept, nullptr, FILE_BEGIN) || !SetEndOfFile(target))) {
        error = lastError();
        if (!SetFilePointerEx(target, old, nullptr, FILE_BEGIN) || !SetEndOfFile(target)) intoTarget = true;
        return false;
    }
    intoTarget = true;
    if (!SetFilePointerEx(target, start, nullptr, FILE_BEGIN)) {
        error = lastError();
        return false;
    }
    char buffer[1 << 16];
    for (LONGLONG at = 0; at < kept.QuadPart;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            error = lastError();
            return false;
        }
        if (got == 0) {
            error = static_cast<int>(ERROR_HANDLE_EOF);
            return false;
        }
        if (!writeAll(target, buffer, got, error)) return false;
        at += got;
    }
    if (!SetFilePointerEx(target, kept, nullptr, FILE_BEGIN) || !SetEndOfFile(target) || !FlushFileBuffers(target)) {
        error = lastError();
        return false;
    }
    return true;
}

}  // namespace platform
