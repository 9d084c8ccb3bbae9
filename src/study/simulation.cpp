#include "simulation.h"

#include <algorithm>
#include <thread>
#include <vector>

// Built for any x86-64, with a clone for processors that count bits in one instruction, picked
// when the program starts.
[[gnu::target_clones("popcnt", "default")]] std::int64_t
simulateBlock(std::uint64_t seed, std::int64_t block, std::int64_t runs, RunTally* tallies) {
    pcg32 generator = blockGenerator(seed, static_cast<std::uint64_t>(block));
    const std::int64_t first = block * runsPerBlock;
    const std::int64_t last = std::min(first + runsPerBlock, runs);
    for (std::int64_t run = first; run < last; ++run) {
        int tierCounts[tierCount] = {};
        simulateStudyRun(generator, tierCounts);
        std::copy(tierCounts, tierCounts + tierCount, tallies[run].begin());
    }
    return last - first;
}

std::int64_t runStudy(std::uint64_t seed, std::int64_t runs, int threads, RunTally* tallies,
                      const std::atomic<bool>& stop, std::atomic<std::int64_t>& runsDone) {
    const std::int64_t blocks = (runs + runsPerBlock - 1) / runsPerBlock;
    std::atomic<std::int64_t> nextBlock{0};
    auto work = [&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const std::int64_t block = nextBlock.fetch_add(1);
            if (block >= blocks)
                return;
            runsDone.fetch_add(simulateBlock(seed, block, runs, tallies),
                               std::memory_order_relaxed);
        }
    };
    std::vector<std::jthread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    workers.clear(); // joins
    // Blocks are claimed in order and every claimed block is finished, so the completed runs are
    // exactly the first ones.
    return std::min(nextBlock.load() * runsPerBlock, runs);
}
