// The study's progress while it simulates: a line on the terminal, redrawn in place.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

// While it lives, redraws on `terminal` every 200 ms a line that fits the terminal's width: a
// bar, the share done, the runs done, the rate in tickets a second and the time left, the bar
// and the rate dropped first when the terminal is narrow; then clears the line. Does nothing when
// terminal is null.
class ProgressLine {
  public:
    ProgressLine(std::FILE* terminal, std::int64_t runs, std::int64_t tickets);

    // The runs completed so far; any thread may call it.
    void update(std::int64_t runsDone) { runsDone_.store(runsDone, std::memory_order_relaxed); }

  private:
    std::atomic<std::int64_t> runsDone_{0};
    std::jthread drawer_; // stopped and joined when the line goes out of scope
};

// The line, at most columns - 1 characters (the last column is left alone, where a terminal may
// wrap): "[#####     ]  45%  450000 of 1000000 runs  512 M tickets/s  0:03 left".
std::string progressText(std::int64_t done, std::int64_t total, std::int64_t tickets,
                         double seconds, int columns);
