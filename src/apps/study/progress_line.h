// The study's progress while it simulates: a line on the terminal, redrawn in place.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

// While it lives, redraws on `terminal` every 200 ms a bar, the runs done, the rate in tickets a
// second and the time left; then clears the line. Does nothing when terminal is null.
class ProgressLine {
  public:
    ProgressLine(std::FILE* terminal, std::int64_t runs, std::int64_t tickets);

    // The runs completed so far; any thread may call it.
    void update(std::int64_t runsDone) { runsDone_.store(runsDone, std::memory_order_relaxed); }

  private:
    std::atomic<std::int64_t> runsDone_{0};
    std::jthread drawer_; // stopped and joined when the line goes out of scope
};
