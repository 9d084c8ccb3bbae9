// Work shared among threads that stop together: the one way the engine runs on several cores.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

namespace engine {

// Starts a thread that runs body, or throws std::system_error when the system has none to give.
// Empty means std::thread; tests put a starter that fails in its place.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// Runs work(thread, failed) on up to `threads` threads, the calling thread being thread 0, and
// returns once all have ended, with the number of threads that ran (0 to that number less one
// were the thread indices). A thread that cannot be started is done without: its share goes to
// the threads that did start. The first exception that work throws sets `failed`, which the others
// read to stop early, calls onFailure (to wake threads that wait), and is thrown again here.
int runInParallel(int threads,
                  const std::function<void(int thread, const std::atomic<bool>& failed)>& work,
                  const std::function<void()>& onFailure = {},
                  const ThreadStarter& startThread = {});

// Runs each(i) once for every i below count, on up to `threads` threads that take the next i as
// they finish one, and then done(finished) with how many have finished so far; stops taking more
// once one has thrown, and throws it again here.
void forEachInParallel(std::size_t count, int threads,
                       const std::function<void(std::size_t index)>& each,
                       const std::function<void(std::size_t finished)>& done = {});

} // namespace engine
