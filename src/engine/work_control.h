// What a long computation is told and tells while it works: whether to stop, and how far it has
// come. Both work the same way for the command line and for a web worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>

namespace engine {

// Thrown out of a computation that was asked to stop before it had anything to give back.
struct Stopped : std::exception {
    const char* what() const noexcept override { return "stopped"; }
};

// Thrown when a game's law cannot be computed for so many tickets in reasonable time and memory, or
// not within the error the reports promise; what() says why, as what the law does: "spreads over
// more than ... values".
struct OutOfReach : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct WorkControl {
    const std::atomic<bool>* stop = nullptr; // once set, the work stops as soon as it can
    // How much of the work is done, out of a total that may be an estimate; called from any of
    // the working threads.
    std::function<void(std::int64_t done, std::int64_t total)> progress;

    bool stopRequested() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }
    // Throws Stopped when a stop was asked for.
    void checkStop() const {
        if (stopRequested())
            throw Stopped();
    }
    void report(std::int64_t done, std::int64_t total) const {
        if (progress)
            progress(done, total);
    }
};

} // namespace engine
