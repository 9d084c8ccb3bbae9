/*
 * Checks a set of output paths against one another, opens a stream for those asked for, and later
 * finishes or abandons each output. claimOutputs resolves and compares the paths before it opens
 * the first, and undoes earlier claims when an open fails. Text then goes through write or
 * stream() until commit or discard ends the output. stream_ and temporarySlot_ carry the
 * ownership: null and -1 mean nothing is left to close or remove, so the destructor can call
 * discard in any state.
 */
#include "apps/study/output_file.h"

#include "apps/study/output_target.h"

#include <cerrno>
#include <cstring>
#include <utility>

using namespace output_target;

// The result is fixed at false so that callers can return this call directly. A failure of 0 means
// no errno is known, giving "cannot write standard output: write error" for "-".
bool output_target::cannotWrite(const std::string& path, int failure, std::string& error) {
    error = "cannot write " + (path == "-" ? std::string("standard output") : path) + ": " +
            (failure != 0 ? std::strerror(failure) : "write error");
    return false;
}

namespace {

// Two new files in one folder share the folder's device and index, so only the name tells them
// apart; an existing file is known by its own.
bool sameFile(const Target& a, const Target& b) {
    return a.device == b.device && a.index == b.index && sameName(a.name, b.name);
}

} // namespace

bool claimOutputs(const std::vector<OutputClaim>& outputs, std::string& error) {
    std::vector<std::pair<const OutputClaim*, Target>> asked;
    for (const OutputClaim& claim : outputs) {
        if (claim.path.empty())
            continue;
        Target target;
        if (!resolve(claim.path, target, error))
            return false;
        for (const auto& [earlier, earlierTarget] : asked) {
            if (target.destination == Destination::StandardOutput &&
                earlierTarget.destination == Destination::StandardOutput) {
                error = "only one output can be standard output, not both " + earlier->path +
                        " and " + claim.path;
                return false;
            }
            if (sameFile(target, earlierTarget)) {
                error = earlier->path + " and " + claim.path + " name the same file";
                return false;
            }
        }
        asked.emplace_back(&claim, target);
    }

    // Opening starts only once all paths have passed, so a clash leaves the claims the OutputFiles
    // already held untouched.
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const auto& [claim, target] = asked[i];
        OutputFile& file = *claim->file;
        file.discard();
        file.path_ = claim->path;
        file.target_ = target.path;
        switch (target.destination) {
        case Destination::StandardOutput:
            file.kind_ = OutputFile::Kind::StandardOutput;
            file.stream_ = stdout;
            break;
        case Destination::Replaced:
            file.kind_ = OutputFile::Kind::Replaced;
            file.stream_ = openTemporaryFile(target, file.temporary_, file.temporarySlot_);
            break;
        case Destination::Direct:
            file.kind_ = OutputFile::Kind::Direct;
            file.stream_ = openDirect(claim->path);
            break;
        case Destination::Descriptor:
            // writeThrough duplicates the descriptor, so commit and discard may close this stream
            // while the original, such as stderr, stays open.
            file.kind_ = OutputFile::Kind::Direct;
            file.stream_ = writeThrough(target.descriptor);
            break;
        }
        if (file.stream_ == nullptr) {
            // errno is read before the discards below, whose closing and unlinking could change
            // it.
            cannotWrite(claim->path, errno, error);
            for (std::size_t j = 0; j < i; ++j)
                asked[j].first->file->discard();
            return false;
        }
    }
    return true;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : kind_(std::exchange(other.kind_, Kind::None)), path_(std::move(other.path_)),
      target_(std::move(other.target_)), temporary_(std::move(other.temporary_)),
      temporarySlot_(std::exchange(other.temporarySlot_, -1)),
      stream_(std::exchange(other.stream_, nullptr)),
      writeError_(std::exchange(other.writeError_, 0)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        // What this object holds must go first, or its stream would leak and its temporary file
        // lose its owner.
        discard();
        kind_ = std::exchange(other.kind_, Kind::None);
        path_ = std::move(other.path_);
        target_ = std::move(other.target_);
        temporary_ = std::move(other.temporary_);
        temporarySlot_ = std::exchange(other.temporarySlot_, -1);
        stream_ = std::exchange(other.stream_, nullptr);
        writeError_ = std::exchange(other.writeError_, 0);
    }
    return *this;
}

bool OutputFile::write(std::string_view text) {
    // After a failed write the output cannot be committed, and a stalled reader would only hold
    // up the next one.
    if (writeError_ != 0)
        return false;
    // Cleared so that a short write which sets no errno is recorded as EIO, not as a stale value.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stream_) == text.size())
        return true;
    if (writeError_ == 0)
        writeError_ = errno != 0 ? errno : EIO;
    return false;
}

bool OutputFile::commit(std::string& error) {
    if (stream_ == nullptr)
        return cannotWrite(path_, EBADF, error);
    errno = 0;
    // ferror also catches an earlier failure of a caller that wrote through stream() directly,
    // even if this flush succeeds.
    bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    int failure = writeError_ != 0 ? writeError_ : errno;
    if (kind_ != Kind::StandardOutput) {
        if (written && kind_ == Kind::Replaced) {
            // The data must reach the disk before the rename, or a crash could leave the target's
            // name on incomplete contents.
            failure = syncToDisk(stream_);
            written = failure == 0;
        }
        // fclose runs even after a failure, to release the stream, but its error counts only when
        // nothing failed before.
        if (std::fclose(stream_) != 0 && written) {
            written = false;
            failure = errno;
        }
    }
    stream_ = nullptr;
    if (temporarySlot_ >= 0) {
        if (written) {
            failure = replaceWith(temporary_, target_);
            written = failure == 0;
        }
        // After the rename the temporary name is gone, so its slot is just freed; otherwise the
        // file is unlinked too. Either way the slot becomes -1, and a later discard does nothing.
        if (written)
            forgetTemporaryFile(std::exchange(temporarySlot_, -1));
        else
            removeTemporaryFile(temporary_, std::exchange(temporarySlot_, -1));
    }
    if (!written && writeError_ == 0)
        writeError_ = failure;
    return written || cannotWrite(path_, failure, error);
}

void OutputFile::discard() {
    // Closing still flushes, so a directly written output keeps the text it was given.
    if (stream_ != nullptr && kind_ != Kind::StandardOutput)
        std::fclose(stream_);
    stream_ = nullptr;
    if (temporarySlot_ >= 0)
        removeTemporaryFile(temporary_, std::exchange(temporarySlot_, -1));
}
