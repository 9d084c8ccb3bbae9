// The output files on Windows: as on POSIX, with Windows' own means. A file is identified by its
// volume's serial number and its file index; a new one by its folder's and its name, compared as
// the file system compares names (without regard to case). A regular file is written to a
// temporary file beside it and moved over it with MoveFileExW. Devices such as NUL and CON, and
// pipes, are written straight into. Files are written in binary mode, so that their bytes are the
// same as on every other platform. Paths are UTF-8, as Utf8Arguments gives them.
#include "apps/study/output_target.h"
#include "apps/study/utf8_windows.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

using namespace output_target;

namespace {

// Every temporary file in existence, so that exit and the console's ending events can remove
// them. The events are handled on a thread of their own, not in a signal handler, so a lock
// guards the list. It is never destroyed, as a handler may still run while the process ends.
constexpr int temporarySlots = 64;
struct TemporaryFiles {
    std::mutex lock;
    std::wstring paths[temporarySlots]; // empty: a free slot
};
TemporaryFiles& temporaryFiles() {
    static TemporaryFiles* const files = new TemporaryFiles;
    return *files;
}

void removeTemporaryFiles() {
    TemporaryFiles& files = temporaryFiles();
    const std::lock_guard guard(files.lock);
    for (std::wstring& path : files.paths)
        if (!path.empty()) {
            // Opened with FILE_SHARE_DELETE: a file still open goes when its handle closes.
            DeleteFileW(path.c_str());
            path.clear();
        }
}

// Ctrl-Break, the console closing, logoff and shutdown end the process once the handlers have
// run, and so does Ctrl-C unless the program handles it (then its own handler, installed later,
// takes the event first and this one is not called).
BOOL WINAPI onConsoleEvent(DWORD) {
    removeTemporaryFiles();
    return FALSE;
}

void installCleanup() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        temporaryFiles();
        std::atexit(removeTemporaryFiles);
        SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    });
}

// The errno that says the same as a Windows error, so that messages read as on POSIX.
int errnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    default:
        return EIO;
    }
}

std::wstring folderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::wstring nameOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool failed(const std::string& path, std::string& error) {
    return cannotWrite(path, errnoOf(GetLastError()), error);
}

// The path that a handle's file finally has, links and junctions resolved.
std::wstring finalPath(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid())
            CloseHandle(handle_);
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

// Opens an existing file or folder only to ask about it.
HANDLE openToAsk(const std::wstring& path) {
    return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A file on disk is known by its volume's serial number and its file index.
bool identify(HANDLE file, Target& target) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information))
        return false;
    target.device = information.dwVolumeSerialNumber;
    target.index = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    return true;
}

std::wstring fullPath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::wstring result(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, result.data(), nullptr);
    result.resize(length < size ? length : 0);
    return result;
}

} // namespace

// A file is known by its volume and index, a new one by its folder's and its name, a device or a
// pipe by its full path.
bool output_target::resolve(const std::string& path, Target& target, std::string& error) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    Target standardOutput;
    const bool stdoutOnDisk = out != nullptr && out != INVALID_HANDLE_VALUE &&
                              GetFileType(out) == FILE_TYPE_DISK && identify(out, standardOutput);
    if (path == "-") {
        target = standardOutput;
        target.destination = Destination::StandardOutput;
        return true;
    }
    const std::wstring asked = wideFromUtf8(path);
    if (asked.empty())
        return cannotWrite(path, ENOENT, error);
    Handle existing(openToAsk(asked));
    if (existing.valid()) {
        if (GetFileType(existing.get()) != FILE_TYPE_DISK) {
            // A device such as NUL or CON, or a pipe: known by its full path.
            target.destination = Destination::Direct;
            target.name = utf8FromWide(fullPath(asked));
            return true;
        }
        BY_HANDLE_FILE_INFORMATION information;
        if (!GetFileInformationByHandle(existing.get(), &information) ||
            !identify(existing.get(), target))
            return failed(path, error);
        if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return cannotWrite(path, EISDIR, error);
        if (stdoutOnDisk && target.device == standardOutput.device &&
            target.index == standardOutput.index) {
            target.destination = Destination::StandardOutput;
            return true;
        }
        // Windows refuses to replace a read-only file: say so now, not after the study.
        if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            return cannotWrite(path, EACCES, error);
        target.path = utf8FromWide(finalPath(existing.get()));
        return !target.path.empty() || failed(path, error);
    }
    const DWORD failure = GetLastError();
    if (failure != ERROR_FILE_NOT_FOUND)
        return cannotWrite(path, errnoOf(failure), error);
    // A new file: its folder must exist.
    const std::wstring full = fullPath(asked);
    const std::wstring name = nameOf(full);
    target.name = utf8FromWide(name);
    if (full.empty() || name.empty())
        return cannotWrite(path, full.empty() ? EINVAL : EISDIR, error);
    Handle folder(openToAsk(folderOf(full)));
    if (!folder.valid() || !identify(folder.get(), target))
        return failed(path, error);
    const std::wstring folderPath = finalPath(folder.get());
    if (folderPath.empty())
        return failed(path, error);
    target.path = utf8FromWide(folderPath + L"\\" + name);
    return true;
}

bool output_target::sameName(const std::string& a, const std::string& b) {
    const std::wstring first = wideFromUtf8(a), second = wideFromUtf8(b);
    return CompareStringOrdinal(first.data(), static_cast<int>(first.size()), second.data(),
                                static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

namespace {

// A stream in binary mode on fd, which it then owns; or null with fd closed and errno saying why.
std::FILE* streamOn(int fd) {
    if (fd < 0)
        return nullptr;
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        const int failure = errno;
        _close(fd);
        errno = failure;
    }
    return stream;
}

// The same on a handle opened for writing.
std::FILE* streamOn(HANDLE file) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        CloseHandle(file);
        errno = EMFILE;
        return nullptr;
    }
    return streamOn(fd);
}

} // namespace

// The temporary file beside a regular file's target, remembered for the cleanup before it is
// made, so that no ending event can find it made but not remembered.
std::FILE* output_target::openTemporaryFile(const Target& target, std::string& temporaryPath,
                                            int& slot) {
    installCleanup();
    TemporaryFiles& files = temporaryFiles();
    static unsigned counter = 0;
    const std::wstring targetPath = wideFromUtf8(target.path);
    const std::wstring stem =
        folderOf(targetPath) + L"\\." + nameOf(targetPath).substr(0, 200) + L".tmp-";
    std::wstring temporary;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // CREATE_NEW makes a file of its own or fails, so a name taken is only tried again.
        temporary = stem + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(GetTickCount() % 10000 + ++counter);
        slot = -1;
        {
            const std::lock_guard guard(files.lock);
            for (int i = 0; i < temporarySlots && slot < 0; ++i)
                if (files.paths[i].empty()) {
                    files.paths[i] = temporary;
                    slot = i;
                }
        }
        if (slot < 0) {
            errno = EMFILE;
            return nullptr;
        }
        const HANDLE file =
            CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD failure = GetLastError();
        if (file != INVALID_HANDLE_VALUE) {
            std::FILE* stream = streamOn(file);
            if (stream != nullptr) {
                temporaryPath = utf8FromWide(temporary);
                return stream;
            }
        }
        {
            const std::lock_guard guard(files.lock);
            if (file != INVALID_HANDLE_VALUE)
                DeleteFileW(temporary.c_str());
            files.paths[slot].clear();
        }
        slot = -1;
        if (file != INVALID_HANDLE_VALUE)
            return nullptr;
        if (failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS) {
            errno = errnoOf(failure);
            return nullptr;
        }
    }
    errno = EEXIST;
    return nullptr;
}

void output_target::forgetTemporaryFile(int slot) {
    TemporaryFiles& files = temporaryFiles();
    const std::lock_guard guard(files.lock);
    files.paths[slot].clear();
}

std::FILE* output_target::openDirect(const std::string& path) {
    const HANDLE file =
        CreateFileW(wideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = errnoOf(GetLastError());
        return nullptr;
    }
    return streamOn(file);
}

// Windows has no paths that name a descriptor, so resolve never leads here; binary, as every
// output file here is.
std::FILE* output_target::writeThrough(int descriptor) {
    return streamOn(_dup(descriptor));
}

int output_target::syncToDisk(std::FILE* stream) {
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))))
               ? 0
               : errnoOf(GetLastError());
}

int output_target::replaceWith(const std::string& temporary, const std::string& target) {
    return MoveFileExW(wideFromUtf8(temporary).c_str(), wideFromUtf8(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : errnoOf(GetLastError());
}

void output_target::removeTemporaryFile(const std::string& temporary, int slot) {
    DeleteFileW(wideFromUtf8(temporary).c_str());
    forgetTemporaryFile(slot);
}
