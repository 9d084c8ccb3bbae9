// Reads a FIFO on a thread of its own, for tests of programs that write into one.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

// Opens the FIFO at once, with a writer of its own held open, so that neither the reader nor the
// program's writer waits for the other, and the reader sees the end of the data only when
// finish() closes that writer too, whatever the program did with the FIFO.
class FifoReader {
  public:
    explicit FifoReader(const std::string& path)
        : reader_(open(path.c_str(), O_RDONLY | O_NONBLOCK)),
          writer_(open(path.c_str(), O_WRONLY | O_NONBLOCK)) {
        fcntl(reader_, F_SETFL, fcntl(reader_, F_GETFL) & ~O_NONBLOCK);
        thread_ = std::thread([this] {
            char buffer[4096];
            ssize_t got;
            while ((got = read(reader_, buffer, sizeof buffer)) > 0)
                received_.append(buffer, static_cast<std::size_t>(got));
        });
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    ~FifoReader() { finish(); }

    bool opened() const { return reader_ >= 0 && writer_ >= 0; }

    // Everything written into the FIFO, once every writer has closed it.
    const std::string& finish() {
        if (thread_.joinable()) {
            close(writer_);
            thread_.join();
            close(reader_);
        }
        return received_;
    }

  private:
    int reader_;
    int writer_;
    std::thread thread_;
    std::string received_;
};
