// What the output files need of the platform: where an output path leads, which file that is,
// and the temporary files written beside a target. output_file.cpp builds the outputs on it;
// output_file_posix.cpp and output_file_windows.cpp each give it with their system's means.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace output_target {

// Descriptor: a file that one of the process's open descriptors writes to (POSIX), written
// through that descriptor.
enum class Destination { StandardOutput, Replaced, Direct, Descriptor };

// Where an output path leads, and which file that is: a file by its device (or volume) and its
// index (inode, or file index); a new file by its folder's and its own name; a Windows device by
// its full path, as its name.
struct Target {
    Destination destination = Destination::Replaced;
    std::string path;    // a regular file's final target, links resolved
    int descriptor = -1; // with Destination::Descriptor
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    std::string name;
    // An existing regular file's mode, owner and group, which the file that replaces it keeps
    // where the platform has them.
    bool exists = false;
    unsigned mode = 0;
    std::uint64_t owner = 0, group = 0;
};

// Fills target for an output path ("-" is standard output). On failure error says why, as
// cannotWrite does.
bool resolve(const std::string& path, Target& target, std::string& error);

// Whether two names in one folder name one file.
bool sameName(const std::string& a, const std::string& b);

// A new temporary file beside a regular file's target, remembered in `slot` so that it goes
// however the process ends; null, with errno, when it cannot be made.
std::FILE* openTemporaryFile(const Target& target, std::string& temporary, int& slot);

// A FIFO, a device, a terminal or a pipe, opened to be written straight into; null with errno.
std::FILE* openDirect(const std::string& path);

// A stream of its own on an open descriptor, which closing it leaves open; null with errno.
std::FILE* writeThrough(int descriptor);

// Each gives 0, or the errno that says why it failed.
int syncToDisk(std::FILE* stream);
int replaceWith(const std::string& temporary, const std::string& target);

// A temporary file that is not wanted any more: removed, and forgotten.
void removeTemporaryFile(const std::string& temporary, int slot);
// A temporary file that is gone (renamed over its target): forgotten.
void forgetTemporaryFile(int slot);

// Says in error that path cannot be written, and why; always false.
bool cannotWrite(const std::string& path, int failure, std::string& error);

} // namespace output_target
