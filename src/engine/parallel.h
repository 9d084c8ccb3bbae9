// Work shared among threads that stop together: the one way the engine runs on several cores.
#pragma once

#include <atomic>
#include <functional>

namespace engine {

// Runs work(thread, failed) on up to `threads` threads, the calling thread being thread 0, and
// returns once all have ended. A thread that cannot be started is done without: its share goes to
// the threads that did start. The first exception that work throws sets `failed`, which the others
// read to stop early, calls onFailure (to wake threads that wait), and is thrown again here.
void runInParallel(int threads,
                   const std::function<void(int thread, const std::atomic<bool>& failed)>& work,
                   const std::function<void()>& onFailure = {});

} // namespace engine
