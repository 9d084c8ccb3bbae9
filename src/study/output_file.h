// A file that appears whole or not at all: written to a temporary file beside it, then renamed.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile(); // removes the temporary file unless committed

    // Creates the temporary file now, so that an unwritable path is known before any work. On
    // failure returns false and says why in error.
    bool open(const std::string& path, std::string& error);
    std::FILE* stream() const { return stream_; }
    bool isStandardOutput() const { return false; }
    // Flushes, closes and renames the temporary file over path.
    bool commit(std::string& error);

  private:
    std::string path_;
    std::string temporaryPath_;
    std::FILE* stream_ = nullptr;
};
