/*
 * Writes an output under a temporary name and gives it its real name only on success. open creates
 * the temporary file, the caller writes through stream(), and commit flushes, syncs, closes and
 * renames. A non-null stream_ means that the temporary file is still owned, and the destructor
 * then discards it.
 */
#include "output_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

OutputFile::~OutputFile() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        unlink(temporaryPath_.c_str());
    }
}

bool OutputFile::open(const std::string& path, std::string& error) {
    path_ = path;
    const std::size_t slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) {
        error = path + ": not a file name";
        return false;
    }
    // Renaming over a directory would fail only at commit, after the work is done.
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        error = path + ": " + std::strerror(EISDIR);
        return false;
    }
    // "out/roi.svg" becomes "out/.roi.svg.tmp-" and six characters that mkstemp fills in place.
    // Staying in the same directory keeps the rename within one file system.
    temporaryPath_ = directory + "." + name + ".tmp-XXXXXX";
    const int fd = mkstemp(temporaryPath_.data());
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the permissions any new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    stream_ = fdopen(fd, "w");
    if (stream_ == nullptr) {
        error = path + ": " + std::strerror(errno);
        close(fd);
        unlink(temporaryPath_.c_str());
        return false;
    }
    return true;
}

bool OutputFile::commit(std::string& error) {
    const bool written =
        std::fflush(stream_) == 0 && !std::ferror(stream_) && fsync(fileno(stream_)) == 0;
    // Saved because fclose may overwrite errno.
    const int writeError = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed || std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        error = path_ + ": " + std::strerror(written ? errno : writeError);
        unlink(temporaryPath_.c_str());
        return false;
    }
    return true;
}
