// The output files' platform part on POSIX: paths resolved through symbolic links, files known
// by device and inode, temporary files made with mkstemp and removed at exit and on the signals
// that end the process.
#include "apps/study/output_target.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr int endingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ};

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
        for (int signal : endingSignals) {
            struct sigaction current;
            if (sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
                current.sa_handler == SIG_DFL)
                sigaction(signal, &action, nullptr);
        }
    });
}

// Creates a temporary file from the template in path and remembers it. The ending signals are
// held off meanwhile, so that none can find the file made but not yet remembered.
int makeTemporaryFile(std::string& path, int& slot) {
    installCleanup();
    sigset_t held, previous;
    sigemptyset(&held);
    for (int signal : endingSignals)
        sigaddset(&held, signal);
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

// Follows symbolic links from path, which does not exist, to the name where the new file is to
// be made.
bool followLinksToNewFile(std::string& path, int& failure) {
    constexpr int mostLinks = 40; // as the kernel allows in one lookup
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
        std::string link(4096, '\0');
        const ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) == link.size()) {
            failure = length < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        link.resize(static_cast<std::size_t>(length));
        path = link.front() == '/' ? link : folderOf(path) + "/" + link;
    }
    failure = ELOOP;
    return false;
}

} // namespace

// A file is known by its device and inode; a new one by its folder's and its name.
bool output_target::resolve(const std::string& path, Target& target, std::string& error) {
    struct stat out;
    const bool haveStdout = fstat(STDOUT_FILENO, &out) == 0;
    if (path == "-") {
        target.destination = Destination::StandardOutput;
        if (haveStdout) {
            target.device = out.st_dev;
            target.index = out.st_ino;
        }
        return true;
    }
    struct stat status;
    if (stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return cannotWrite(path, EISDIR, error);
        target.device = status.st_dev;
        target.index = status.st_ino;
        if (haveStdout && out.st_dev == status.st_dev && out.st_ino == status.st_ino &&
            !S_ISCHR(status.st_mode)) {
            target.destination = Destination::StandardOutput;
        } else if (!S_ISREG(status.st_mode)) {
            target.destination = Destination::Direct;
        } else {
            char* resolved = realpath(path.c_str(), nullptr);
            if (resolved == nullptr)
                return cannotWrite(path, errno, error);
            target.path = resolved;
            std::free(resolved);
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

// Opening a FIFO waits for its reader.
std::FILE* output_target::openDirect(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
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
