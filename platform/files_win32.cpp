// The platform's files on Win32: reading the start of a file on disk, on a short-lived
// thread with a deadline so that no device, pipe or hung share holds up the caller;
// telling whether two paths are one file; and output that replaces its target only when
// complete, through stdout or written whole.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

const DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring wideFromAnsi(const char* text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

bool failed(FileStart& out, FileFault fault, DWORD error) {
    out.bytes.clear();
    out.fault = fault;
    out.error = static_cast<int>(error != 0 ? error : ERROR_READ_FAULT);
    return false;
}

bool notRegular(FileStart& out, FileKind kind) {
    out.kind = kind;
    return failed(out, FileFault::NOT_REGULAR,
                  kind == FileKind::FOLDER ? ERROR_ACCESS_DENIED : ERROR_BAD_FILE_TYPE);
}

// The read itself, on whichever thread. GetFileType tells a file on disk from the
// devices that Windows maps names such as COM1, AUX or NUL to (with any extension, in
// any folder) and from pipes, before any read could wait on them.
bool readNow(const std::wstring& path, std::size_t limit, FileStart& out) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return notRegular(out, FileKind::FOLDER);
        }
        return failed(out, FileFault::SYSTEM, error);
    }
    DWORD type = GetFileType(file);
    if (type != FILE_TYPE_DISK) {
        CloseHandle(file);
        return notRegular(out, type == FILE_TYPE_CHAR   ? FileKind::DEVICE
                               : type == FILE_TYPE_PIPE ? FileKind::PIPE
                                                        : FileKind::OTHER);
    }
    LARGE_INTEGER size;
    out.size = GetFileSizeEx(file, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
    out.bytes.resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        DWORD read = 0;
        if (!ReadFile(file, out.bytes.data() + got, static_cast<DWORD>(limit - got), &read, nullptr)) {
            DWORD error = GetLastError();
            CloseHandle(file);
            return failed(out, FileFault::SYSTEM, error);
        }
        if (read == 0) break;
        got += read;
    }
    CloseHandle(file);
    out.bytes.resize(got);
    return true;
}

// A read handed to a thread: whichever of the thread and the caller lets go last frees
// it, so a caller that stopped waiting owes the thread nothing.
struct ReadJob {
    std::wstring path;
    std::size_t limit;
    FileStart result;
    bool read = false;
    LONG holders = 2;
};

void letGo(ReadJob* job) {
    if (InterlockedDecrement(&job->holders) == 0) delete job;
}

DWORD WINAPI runReadJob(LPVOID parameter) {
    ReadJob* job = static_cast<ReadJob*>(parameter);
    job->read = readNow(job->path, job->limit, job->result);
    letGo(job);
    return 0;
}

// Puts the file in stdout's place, in binary mode.
bool becomeStdout(HANDLE file, int& error) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
    if (fd < 0) {
        error = static_cast<int>(ERROR_INVALID_HANDLE);
        CloseHandle(file);
        return false;
    }
    std::fflush(stdout);
    bool ok = _dup2(fd, _fileno(stdout)) == 0;
    if (!ok) error = static_cast<int>(ERROR_INVALID_HANDLE);
    _close(fd);
    return ok;
}

// The system's code of the C library's last failed call on a file.
int lastStdioError() {
    return _doserrno != 0 ? static_cast<int>(_doserrno) : static_cast<int>(ERROR_WRITE_FAULT);
}

}  // namespace

bool readFileStart(const wchar_t* path, std::size_t limit, FileStart& out) {
    out = FileStart();
    ReadJob* job = new ReadJob{path, limit, FileStart()};
    HANDLE thread = CreateThread(nullptr, 0, runReadJob, job, 0, nullptr);
    if (thread == nullptr) {
        // No thread to spare: the type check still keeps devices and pipes from the read.
        delete job;
        return readNow(path, limit, out);
    }
    DWORD waited = WaitForSingleObject(thread, READ_DEADLINE_MS);
    CloseHandle(thread);
    bool read = false;
    if (waited == WAIT_OBJECT_0) {
        read = job->read;
        out = std::move(job->result);
    } else {
        failed(out, FileFault::NO_ANSWER, ERROR_TIMEOUT);
    }
    letGo(job);
    return read;
}

bool readFileStart(const char* path, std::size_t limit, FileStart& out) {
    return readFileStart(wideFromAnsi(path).c_str(), limit, out);
}

std::string errorText(int error) {
    char* text = nullptr;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length != 0 ? std::string(text, length) : "error " + std::to_string(error);
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message;
}

bool sameFile(const char* a, const char* b) {
    BY_HANDLE_FILE_INFORMATION info[2];
    const char* paths[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        // No access asked for: only the file's identity is read, from files and folders.
        HANDLE file = CreateFileW(wideFromAnsi(paths[i]).c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        BOOL got = GetFileInformationByHandle(file, &info[i]);
        CloseHandle(file);
        if (!got) return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
           info[0].nFileIndexLow == info[1].nFileIndexLow;
}

namespace {

// The handle an output for target writes to: the target itself when it exists and is no
// file on disk (NUL, a device, a pipe), otherwise a new temporary file beside it
// (out.temporary); INVALID_HANDLE_VALUE, with error set, when neither can be opened.
HANDLE openOutput(const char* target, ReplacingOutput& out, int& error) {
    out.target = target;
    out.temporary.clear();
    const std::wstring wideTarget = wideFromAnsi(target);
    DWORD attributes = GetFileAttributesW(wideTarget.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = static_cast<int>(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE existing = CreateFileW(wideTarget.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        if (GetFileType(existing) != FILE_TYPE_DISK) return existing;
        CloseHandle(existing);
    }
    // A new name beside the target, so that the rename stays on its volume.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = out.target + ".~" + std::to_string(GetCurrentProcessId()) + "-" +
                                std::to_string(attempt) + ".tmp";
        HANDLE file = CreateFileW(wideFromAnsi(temporary.c_str()).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            error = static_cast<int>(GetLastError());
            if (error == static_cast<int>(ERROR_FILE_EXISTS)) continue;
            return INVALID_HANDLE_VALUE;
        }
        out.temporary = temporary;
        return file;
    }
    return INVALID_HANDLE_VALUE;
}

// Flushes and closes stream, then renames the temporary file over the target when the
// output is complete, or removes it.
bool finishStream(std::FILE* stream, ReplacingOutput& out, bool complete, int& error) {
    bool ok = true;
    _doserrno = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream)) {
        ok = false;
        error = lastStdioError();
    }
    if (ok && !out.temporary.empty() &&
        !FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))))) {
        ok = false;
        error = static_cast<int>(GetLastError());
    }
    // Closed before the rename: an open file cannot be renamed on Windows.
    if (std::fclose(stream) != 0 && ok) {
        ok = false;
        error = lastStdioError();
    }
    if (out.temporary.empty()) return ok;
    const std::wstring temporary = wideFromAnsi(out.temporary.c_str());
    if (ok && complete &&
        !MoveFileExW(temporary.c_str(), wideFromAnsi(out.target.c_str()).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        error = static_cast<int>(GetLastError());
    }
    if (!ok || !complete) DeleteFileW(temporary.c_str());
    out.temporary.clear();
    return ok;
}

void removeTemporary(ReplacingOutput& out) {
    if (!out.temporary.empty()) DeleteFileW(wideFromAnsi(out.temporary.c_str()).c_str());
    out.temporary.clear();
}

}  // namespace

bool beginOutput(const char* target, ReplacingOutput& out, int& error) {
    HANDLE file = openOutput(target, out, error);
    if (file == INVALID_HANDLE_VALUE) return false;
    if (!becomeStdout(file, error)) {
        removeTemporary(out);
        return false;
    }
    return true;
}

bool finishOutput(ReplacingOutput& out, bool complete, int& error) { return finishStream(stdout, out, complete, error); }

bool writeReplacing(const char* target, const std::string& bytes, int& error) {
    ReplacingOutput out;
    HANDLE file = openOutput(target, out, error);
    if (file == INVALID_HANDLE_VALUE) return false;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
    std::FILE* stream = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (stream == nullptr) {
        error = static_cast<int>(ERROR_INVALID_HANDLE);
        if (fd >= 0) {
            _close(fd);
        } else {
            CloseHandle(file);
        }
        removeTemporary(out);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    if (!written) error = lastStdioError();
    return finishStream(stream, out, written, error) && written;
}

}  // namespace platform
