// lotteryStudy's output files. Every output is claimed before any work, so that a bad path, or two
// outputs naming one file, is known at once; it is then written through stream() for as long as
// the study needs, and committed at the end.
//
// - "-" is standard output, and so is a path naming the file that standard output already is
//   (such as /dev/stdout, or the file stdout is redirected to), unless that is a character
//   device such as a terminal, where a second writer does no harm. A stdout that is not open for
//   writing (closed when the process started) is refused.
// - A path naming another descriptor of the process (/dev/stderr, /dev/fd/N), or the file that
//   stderr writes to, is written through that descriptor, as it was opened (appending, say): it
//   is never replaced. A descriptor that is not open for writing is refused.
// - A regular file, new or existing, named directly or through symbolic links, appears whole or
//   not at all: it is written to a temporary file beside the final target of the links and
//   renamed over it. The links stay links, and an existing file keeps its mode (and its owner
//   and group, where the process may set them). A file that the kernel will not let the process
//   rename over (someone else's in a sticky folder, an immutable file, a mount point) is refused
//   when it is claimed.
// - Anything else (a FIFO, a character device, a terminal) is opened and written straight into:
//   it is never renamed over or replaced.
//
// No temporary file outlives the process but after SIGKILL or a crash: a failed write, an output
// discarded or never committed, exit(), and every signal whose default action ends the process,
// while it is left at that action (SIGHUP, SIGTERM, SIGUSR1, SIGALRM, SIGXCPU, the real-time
// signals, ...), all remove it; the signal then ends the process as it would have. Only the
// faults of the program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE) are left alone.
//
// Windows has the same, with its own means: files are known by volume serial number and file
// index (and a new one by its folder's and its name, whatever its case), MoveFileExW replaces the
// target, NUL, CON and pipes are written straight into, and Ctrl-Break or the console closing
// take the place of the ending signals. Files there are written in binary mode, so their bytes
// are the same as on every platform. A read-only file, which Windows will not replace, is refused
// when it is claimed; a replaced file takes its folder's permissions, not the old file's.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class OutputFile;

// One output asked for on the command line; an empty path is an output not asked for.
struct OutputClaim {
    std::string path;
    OutputFile* file;
};

// Claims every output asked for, after checking them together: only one may be standard output,
// and no two may name the same file, whatever the spelling, hard link or symbolic link. On
// failure error is one sentence, no output is left claimed and no file is changed.
bool claimOutputs(const std::vector<OutputClaim>& outputs, std::string& error);

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile() { discard(); }

    // Where to write; null before a successful claim and after commit or discard.
    std::FILE* stream() const { return stream_; }

    // Writes text whole. False when that failed, or when an earlier write failed; the first
    // failure's errno is kept for commit's message.
    bool write(std::string_view text);
    // The errno of the first failed write, or of a failed commit; 0 when none failed.
    int writeError() const { return writeError_; }
    bool isStandardOutput() const { return kind_ == Kind::StandardOutput; }

    // Flushes and closes the stream (standard output is flushed, not closed), then renames a
    // regular file's temporary file over its target. False, with the reason in error, when any of
    // it failed (a full disk, a file-size limit, a closed pipe): a regular file is then as it was.
    bool commit(std::string& error);

    // Gives the output up: a temporary file is removed and a regular file stays as it was.
    void discard();

  private:
    friend bool claimOutputs(const std::vector<OutputClaim>& outputs, std::string& error);
    enum class Kind { None, StandardOutput, Replaced, Direct };

    Kind kind_ = Kind::None;
    std::string path_;       // as the user gave it, for messages
    std::string target_;     // the regular file that the temporary file is renamed over
    std::string temporary_;  // beside target_
    int temporarySlot_ = -1; // where exit() and the ending signals find temporary_
    std::FILE* stream_ = nullptr;
    int writeError_ = 0; // errno of the first failed write
};
