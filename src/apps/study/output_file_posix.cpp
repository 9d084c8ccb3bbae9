// The output files' platform part on POSIX: paths resolved through symbolic links, files known
// by device and inode, the process's own open descriptors written through, temporary files made
// with mkstemp and removed at exit and on the signals that end the process.
#include "apps/ending_signals_posix.h"
#include "apps/study/output_target.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// Every temporary file in existence, so that exit() and an ending signal can remove them. A slot
// holds a path of its own or null; the signal handler only loads slots and calls unlink.
constexpr int temporarySlots = 64;
std::atomic<char*> temporaryFiles[temporarySlots];
std::atomic<bool> removingAll{false};
static_assert(std::atomic<char*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "read from a signal handler");

// Whether a signal's default action ends the process. Those that report a fault of the program
// itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE) are left out: after one, its memory, the list of
// temporary files included, is not to be trusted, and it crashes as it would.
bool endsTheProcess(int signal) {
    return apps::endsTheProcess(signal) && !apps::reportsAFault(signal);
}

void removeTemporaryFiles() {
    removingAll.store(true);
    for (std::atomic<char*>& slot : temporaryFiles)
        if (const char* path = slot.load())
            unlink(path);
}

// Removes the temporary files, then lets the signal end the process as it would have. Only
// async-signal-safe calls here.
void onEndingSignal(int signal) {
    removeTemporaryFiles();
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    raise(signal);
}

// Once a process: temporary files go at exit, and on each ending signal still at its default
// action. A signal that the program handles itself (lotteryStudy stops on Ctrl-C and commits what
// it has) is left to the program.
void installCleanup() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        std::atexit(removeTemporaryFiles);
        struct sigaction action = {};
        action.sa_handler = onEndingSignal;
        sigfillset(&action.sa_mask);
        for (int signal = 1; signal < NSIG; ++signal) {
            if (!endsTheProcess(signal))
                continue;
            struct sigaction current;
            if (sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
                current.sa_handler == SIG_DFL)
                sigaction(signal, &action, nullptr);
        }
    });
}

// Creates a temporary file from the template in path and remembers it. Signals are held off
// meanwhile, so that none can find the file made but not yet remembered.
int makeTemporaryFile(std::string& path, int& slot) {
    installCleanup();
    sigset_t held, previous;
    sigfillset(&held);
    pthread_sigmask(SIG_BLOCK, &held, &previous);
    int fd = mkstemp(path.data());
    int failure = errno;
    slot = -1;
    if (fd >= 0) {
        char* copy = strdup(path.c_str());
        for (int i = 0; copy != nullptr && i < temporarySlots && slot < 0; ++i) {
            char* empty = nullptr;
            if (temporaryFiles[i].compare_exchange_strong(empty, copy))
                slot = i;
        }
        if (slot < 0) {
            std::free(copy);
            unlink(path.c_str());
            close(fd);
            fd = -1;
            failure = EMFILE;
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = failure;
    return fd;
}

} // namespace

void output_target::forgetTemporaryFile(int slot) {
    char* path = temporaryFiles[slot].exchange(nullptr);
    // While everything is being removed, a handler on another thread may still read the path; the
    // process is ending then, so it is left allocated.
    if (!removingAll.load())
        std::free(path);
}

namespace {

mode_t currentUmask() {
    // Claims happen before the study starts its threads, so nothing creates a file meanwhile.
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr int mostLinks = 40; // as the kernel allows in one lookup

// Replaces path, a symbolic link, by the path it leads to. False, with failure, when the link
// cannot be read.
bool followLink(std::string& path, int& failure) {
    std::string link(4096, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<std::size_t>(length) == link.size()) {
        failure = length < 0 ? errno : ENAMETOOLONG;
        return false;
    }
    link.resize(static_cast<std::size_t>(length));
    path = link.front() == '/' ? link : folderOf(path) + "/" + link;
    return true;
}

// Follows symbolic links from path, which does not exist, to the name where the new file is to
// be made.
bool followLinksToNewFile(std::string& path, int& failure) {
    for (int links = 0; links <= mostLinks; ++links) {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0) {
            failure = errno;
            return errno == ENOENT;
        }
        if (!S_ISLNK(status.st_mode)) {
            failure = EEXIST; // made by someone else since the first look
            return false;
        }
        if (!followLink(path, failure))
            return false;
    }
    failure = ELOOP;
    return false;
}

bool writable(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptor that path names through /dev/fd or /proc/self/fd, directly or by way of links
// such as /dev/stdout and /dev/stderr; -1 when it names none. Whether that descriptor is open is
// not looked at.
int namedDescriptor(std::string path) {
    const std::string folders[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                   "/proc/" + std::to_string(getpid()) + "/fd/"};
    for (int links = 0; links <= mostLinks; ++links) {
        for (const std::string& folder : folders) {
            if (!path.starts_with(folder))
                continue;
            const std::string number = path.substr(folder.size());
            if (!number.empty() && number.size() <= 9 &&
                number.find_first_not_of("0123456789") == std::string::npos)
                return std::stoi(number);
        }
        struct stat status;
        int failure;
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode) ||
            !followLink(path, failure))
            return -1;
    }
    return -1;
}

// The descriptor that an output on this file is written through: the one that its path names,
// or stderr or stdin when the file is theirs; -1 for none. Only a descriptor open for writing
// counts. (Standard output has rules of its own.)
int descriptorFor(const struct stat& file, int named) {
    for (const int fd : {named, STDERR_FILENO, STDIN_FILENO}) {
        struct stat status;
        if (fd >= 0 && writable(fd) && fstat(fd, &status) == 0 && sameFile(status, file))
            return fd;
    }
    return -1;
}

// Whether the process may remove someone else's file from a sticky folder: CAP_FOWNER on Linux,
// being root elsewhere.
bool overridesOwnership() {
#ifdef __linux__
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) == 0)
        return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
#endif
    return geteuid() == 0;
}

// Whether the file at path has one of the attributes (STATX_ATTR_*) that the kernel reports.
bool hasAttribute([[maybe_unused]] const std::string& path, [[maybe_unused]] std::uint64_t mask) {
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx status;
    return statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &status) == 0 &&
           (status.stx_attributes & status.stx_attributes_mask & mask) != 0;
#else
    return false;
#endif
}

// 0 when the kernel will let the process rename a file over the existing regular file at path
// (links resolved), or the errno that the rename would fail with: EPERM for someone else's file
// in a sticky folder such as /tmp that is not the process's own either, for an immutable or
// append-only file, or in an append-only folder; EBUSY for a mount point, such as a file
// bind-mounted over another. Known when the output is claimed, this fails the claim, not the
// study after all its work.
int replacementRefusal(const std::string& path, const struct stat& file) {
    const std::string folder = folderOf(path);
    struct stat folderStatus;
    if (stat(folder.c_str(), &folderStatus) != 0)
        return errno;
    const uid_t user = geteuid();
    if ((folderStatus.st_mode & S_ISVTX) != 0 && file.st_uid != user &&
        folderStatus.st_uid != user && !overridesOwnership())
        return EPERM;
#ifdef STATX_ATTR_MOUNT_ROOT
    if (hasAttribute(path, STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND) ||
        hasAttribute(folder, STATX_ATTR_APPEND))
        return EPERM;
    if (hasAttribute(path, STATX_ATTR_MOUNT_ROOT))
        return EBUSY;
#endif
    // Mounted from another file system.
    return file.st_dev != folderStatus.st_dev ? EBUSY : 0;
}

} // namespace

// A file is known by its device and inode; a new one by its folder's and its name.
bool output_target::resolve(const std::string& path, Target& target, std::string& error) {
    struct stat out;
    // A stdout that the process was started without is /dev/null for reading (prepareConsole).
    const bool haveStdout = fstat(STDOUT_FILENO, &out) == 0 && writable(STDOUT_FILENO);
    if (path == "-") {
        if (!haveStdout)
            return cannotWrite(path, EBADF, error);
        target.destination = Destination::StandardOutput;
        if (haveStdout) {
            target.device = out.st_dev;
            target.index = out.st_ino;
        }
        return true;
    }
    // /dev/stderr, /dev/fd/3 and the like are that descriptor, which must be open for writing.
    const int named = namedDescriptor(path);
    if (named >= 0 && !writable(named))
        return cannotWrite(path, EBADF, error);
    struct stat status;
    if (stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return cannotWrite(path, EISDIR, error);
        target.device = status.st_dev;
        target.index = status.st_ino;
        if (haveStdout && sameFile(out, status) && !S_ISCHR(status.st_mode)) {
            target.destination = Destination::StandardOutput;
        } else if (!S_ISCHR(status.st_mode) &&
                   (target.descriptor = descriptorFor(status, named)) >= 0) {
            // A file that the process already writes to, such as the log that stderr appends
            // to, is written through that descriptor as the shell opened it, never replaced.
            target.destination = Destination::Descriptor;
        } else if (!S_ISREG(status.st_mode)) {
            target.destination = Destination::Direct;
        } else {
            char* resolved = realpath(path.c_str(), nullptr);
            if (resolved == nullptr)
                return cannotWrite(path, errno, error);
            target.path = resolved;
            std::free(resolved);
            if (const int refusal = replacementRefusal(target.path, status))
                return cannotWrite(path, refusal, error);
            target.exists = true;
            target.mode = status.st_mode & 07777;
            target.owner = status.st_uid;
            target.group = status.st_gid;
        }
        return true;
    }
    int failure = errno;
    std::string newFile = path;
    if (failure != ENOENT || !followLinksToNewFile(newFile, failure))
        return cannotWrite(path, failure, error);
    target.name = nameOf(newFile);
    if (target.name.empty())
        return cannotWrite(path, EISDIR, error);
    char* folder = realpath(folderOf(newFile).c_str(), nullptr);
    if (folder == nullptr)
        return cannotWrite(path, errno, error);
    const std::string resolvedFolder = folder;
    std::free(folder);
    struct stat folderStatus;
    if (stat(resolvedFolder.c_str(), &folderStatus) != 0)
        return cannotWrite(path, errno, error);
    target.path = (resolvedFolder == "/" ? "" : resolvedFolder) + "/" + target.name;
    target.device = folderStatus.st_dev;
    target.index = folderStatus.st_ino;
    return true;
}

bool output_target::sameName(const std::string& a, const std::string& b) {
    return a == b;
}

// The temporary file has the mode (and where allowed the owner) that the target has, or that a
// new file would get.
std::FILE* output_target::openTemporaryFile(const Target& target, std::string& temporary,
                                            int& slot) {
    const std::string name = nameOf(target.path);
    temporary = folderOf(target.path) + "/." + name.substr(0, 200) + ".tmp-XXXXXX";
    const int fd = makeTemporaryFile(temporary, slot);
    if (fd < 0)
        return nullptr;
    mode_t mode = 0666 & ~currentUmask();
    if (target.exists) {
        // Changing the owner clears the set-user-ID and set-group-ID bits, so the mode comes after.
        const auto owner = static_cast<uid_t>(target.owner);
        const auto group = static_cast<gid_t>(target.group);
        if (fchown(fd, owner, group) != 0 && fchown(fd, static_cast<uid_t>(-1), group) != 0) {
            // Not allowed: the file becomes the user's own, as any file the user writes.
        }
        mode = target.mode;
    }
    std::FILE* stream = fchmod(fd, mode) == 0 ? fdopen(fd, "w") : nullptr;
    if (stream == nullptr) {
        const int failure = errno;
        close(fd);
        unlink(temporary.c_str());
        forgetTemporaryFile(slot);
        slot = -1;
        errno = failure;
    }
    return stream;
}

namespace {

// A stream on fd, which it then owns; or null with fd closed and errno saying why.
std::FILE* streamOn(int fd) {
    if (fd < 0)
        return nullptr;
    std::FILE* stream = fdopen(fd, "w");
    if (stream == nullptr) {
        const int failure = errno;
        close(fd);
        errno = failure;
    }
    return stream;
}

} // namespace

// Opening a FIFO waits for its reader.
std::FILE* output_target::openDirect(const std::string& path) {
    return streamOn(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
}

std::FILE* output_target::writeThrough(int descriptor) {
    return streamOn(fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
}

int output_target::syncToDisk(std::FILE* stream) {
    return fsync(fileno(stream)) == 0 ? 0 : errno;
}

int output_target::replaceWith(const std::string& temporary, const std::string& target) {
    return std::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

void output_target::removeTemporaryFile(const std::string& temporary, int slot) {
    unlink(temporary.c_str());
    forgetTemporaryFile(slot);
}
