// Many runs at once, on every core, reproducible from one seed: the simulation behind lotteryStudy.
#pragma once

#include "lottery_rules.h"
#include "prize_table.h"

#include <pcg_random.hpp>

#include <array>
#include <atomic>
#include <cstdint>

// Runs are simulated in fixed blocks; block b of a study with seed s draws from pcg32 with state
// seed s and stream b, so the results depend on the seed alone, not on the threads or platform.
inline constexpr int runsPerBlock = 100;

inline pcg32 blockGenerator(std::uint64_t seed, std::uint64_t block) {
    return pcg32(seed, block);
}

// A pool slot below n from 32 random bits by multiply-shift, without a division.
inline int pickBelow(pcg32& generator, int n) {
    return static_cast<int>((std::uint64_t{generator()} * static_cast<std::uint32_t>(n)) >> 32);
}

// One run as the simulator makes it, the numbers picked from generator: the draw, ticketCount
// tickets, each tallied into tierCounts.
inline void simulateStudyRun(pcg32& generator, int* tierCounts) {
    auto pick = [&generator](int n) { return pickBelow(generator, n); };
    int draw[drawSize];
    drawNumbers(drawSize, draw, pick);
    const std::uint64_t winningSet = numberSet(draw, ticketSize);
    const int special = draw[6];
    for (int i = 0; i < ticketCount; ++i) {
        int ticket[ticketSize];
        drawNumbers(ticketSize, ticket, pick);
        ++tierCounts[ticketTier(ticket, winningSet, special)];
    }
}

// A run's tally; no tier of a 6000-ticket run can exceed 16 bits.
using RunTally = std::array<std::uint16_t, tierCount>;

// Simulates the runs of one block, those of runs 0 .. runs - 1 that fall in it, into tallies;
// returns how many there were.
std::int64_t simulateBlock(std::uint64_t seed, std::int64_t block, std::int64_t runs,
                           RunTally* tallies);

// Simulates runs 0 .. runs - 1 into tallies on `threads` threads. Once stop is set, no new block
// is started; the blocks already started finish. Returns how many runs were completed, always the
// first ones. runsDone counts completed runs as they finish, for a progress display.
std::int64_t runStudy(std::uint64_t seed, std::int64_t runs, int threads, RunTally* tallies,
                      const std::atomic<bool>& stop, std::atomic<std::int64_t>& runsDone);
