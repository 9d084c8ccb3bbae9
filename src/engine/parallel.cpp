/*
 * Runs one job on the calling thread and on helper threads, and brings the first exception back to
 * the caller. Indexed work is built on that: threads claim indices from a shared atomic counter
 * until they run out or one has failed. Failure travels through an atomic flag that the work must
 * poll, since nothing interrupts a running thread.
 */
#include "engine/parallel.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <vector>

namespace engine {

int runInParallel(int threads,
                  const std::function<void(int thread, const std::atomic<bool>& failed)>& work,
                  const std::function<void()>& onFailure, const ThreadStarter& startThread) {
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto guarded = [&](int thread) {
        try {
            work(thread, failed);
        } catch (...) {
            // The lock keeps the first exception when several threads throw; onFailure runs under
            // it, so its calls never overlap.
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            failed = true;
            if (onFailure)
                onFailure();
        }
    };
    // Threads joined by hand: WebAssembly's library has no std::jthread.
    std::vector<std::thread> helpers;
    // Room for every helper up front: a reallocation that threw would destroy a joinable
    // std::thread, which ends the program.
    helpers.reserve(static_cast<std::size_t>(std::max(threads - 1, 0)));
    for (int thread = 1; thread < threads; ++thread) {
        try {
            if (startThread)
                helpers.push_back(startThread([&guarded, thread] { guarded(thread); }));
            else
                helpers.emplace_back(guarded, thread);
        } catch (const std::system_error&) {
            break; // no more threads to be had: the ones running share the work
        }
    }
    guarded(0);
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
    return static_cast<int>(helpers.size()) + 1;
}

void forEachInParallel(std::size_t count, int threads,
                       const std::function<void(std::size_t index)>& each,
                       const std::function<void(std::size_t finished)>& done) {
    std::atomic<std::size_t> next{0}, finished{0};
    runInParallel(static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), count)),
                  [&](int, const std::atomic<bool>& failed) {
                      // Each index goes to one thread. With count 3 and two threads running, next
                      // ends at 5, as each stops on a value of its own past the end.
                      for (std::size_t i; !failed && (i = next.fetch_add(1)) < count;) {
                          each(i);
                          const std::size_t all = ++finished;
                          if (done)
                              done(all);
                      }
                  });
}

} // namespace engine
