// The platform's files on Win32: reading the start of a file on disk, on a short-lived
// thread with a deadline so that no device, pipe or hung share holds up the caller;
// telling whether two paths are one file; and the program's own folder.
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/wide_path_win32.h"

namespace platform {

namespace {

const DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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

std::string executableFolder() {
    // A path as long as Windows allows; a longer one is cut and reported as such.
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return std::string();
    path.resize(path.find_last_of(L"\\/", length) + 1);
    // In the narrow encoding of every other path of the tools; a folder it cannot spell
    // is not told at all.
    // (UTF-8 as the ANSI code page spells every folder, and takes neither flag.)
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, flags, path.c_str(), -1, nullptr, 0, nullptr, utf8 ? nullptr : &lossy);
    if (size <= 1 || lossy) return std::string();
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, flags, path.c_str(), -1, &narrow[0], size, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(size - 1));
    return narrow;
}

}  // namespace platform
