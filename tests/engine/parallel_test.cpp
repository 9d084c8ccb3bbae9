#include "engine/parallel.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <system_error>

namespace {

using namespace engine;

// A starter that gives `startable` threads, then none, as a system at its limit does.
ThreadStarter startingOnly(int startable) {
    return [startable, started = 0](std::function<void()> body) mutable {
        if (started == startable)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        ++started;
        return std::thread(std::move(body));
    };
}

// The threads that start share all the work, and their number comes back.
TEST(RunInParallel, CarriesOnWithTheThreadsThatStarted) {
    const struct {
        int asked, startable, ran;
    } cases[] = {{4, 0, 1}, {4, 2, 3}, {4, 3, 4}, {4, 9, 4}, {1, 0, 1}};
    for (const auto& c : cases) {
        std::mutex mutex;
        std::set<int> threads;
        std::atomic<int> next{0};
        int done = 0;
        const int ran = runInParallel(
            c.asked,
            [&](int thread, const std::atomic<bool>&) {
                while (next.fetch_add(1) < 1000) {
                    const std::lock_guard lock(mutex);
                    threads.insert(thread);
                    ++done;
                }
            },
            {}, startingOnly(c.startable));
        EXPECT_EQ(ran, c.ran) << c.asked << " asked, " << c.startable << " startable";
        EXPECT_EQ(done, 1000);
        for (int thread : threads)
            EXPECT_LT(thread, ran) << "work on a thread that never started";
    }
}

} // namespace
