// Many runs at once, on every core, reproducible from one seed: the simulation behind lotteryStudy.
// A run's randomness is a function of (seed, run) alone (run_randomness.h), so neither the blocks
// nor the threads that simulate it change any result.
#pragma once

#include "engine/statistics.h"

#include <atomic>
#include <cstdint>
#include <functional>

// One run of `tickets` tickets, as the study makes it: the run's draw and its tickets, tallied.
RunTally simulateRun(std::uint64_t seed, std::int64_t run, std::int64_t tickets);

// Runs per block of work: about a million tickets, a millisecond or two, so that the threads end
// together and a stop is quick.
std::int64_t runsPerBlock(std::int64_t tickets);

struct StudyPlan {
    std::uint64_t seed = 0;
    std::int64_t tickets = 0; // per run
    std::int64_t runs = 0;
    int threads = 1;
};

// Receives consecutive completed runs, in run order: the first one's index and their tallies.
using RunSink =
    std::function<void(std::int64_t firstRun, const RunTally* tallies, std::int64_t count)>;

struct StudyResult {
    std::int64_t completed = 0; // always the first runs
    RunCounts counts;
};

// Simulates runs 0 .. runs - 1 on plan.threads threads. Once stop is set, no new block starts and
// the blocks already started finish. runsDone counts completed runs as they finish, for a
// progress display. A sink, when given, receives every completed run in run order; blocks that
// finish early wait in a reorder buffer of a few blocks per thread, so memory stays bounded.
StudyResult runStudy(const StudyPlan& plan, const std::atomic<bool>& stop,
                     std::atomic<std::int64_t>& runsDone, const RunSink& sink = {});
