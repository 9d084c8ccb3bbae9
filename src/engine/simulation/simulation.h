// Many runs at once, on every core, reproducible from one seed: the study's simulation. A run's
// randomness is a function of (seed, run) alone (builtin_streams.h), so neither the blocks nor the
// threads that simulate it change any result.
#pragma once

#include "engine/parallel.h"
#include "engine/run_tally.h"
#include "engine/runs.h"
#include "engine/work_control.h"
#include "lottery/entry.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace engine {

// Runs per block of work: about a million tickets, a millisecond or two, so that the threads end
// together and a stop is quick.
std::int64_t runsPerBlock(std::int64_t tickets);

struct SimulationPlan {
    const GameModel* game = &builtinModel();
    std::uint64_t seed = 0;
    std::int64_t tickets = 0; // per run
    std::int64_t runs = 0;
    int threads = 1;
    std::int64_t firstRun = 0; // the runs are firstRun .. firstRun + runs - 1
    // The player's own lines, played in each draw in place of `tickets` random ones; null for
    // quick picks.
    const std::vector<lottery::Line>* lines = nullptr;
};

// Receives consecutive completed runs, in run order: the first one's index and their tallies.
using RunSink =
    std::function<void(std::int64_t firstRun, const RunTally* tallies, std::int64_t count)>;

// How a front-end follows and steers the runs; every member may be left empty. The functions are
// called from the working threads, one at a time for the sink, concurrently for progress.
struct SimulationControl {
    // Once its stop is set, no new block starts; its progress hears the plan's runs done, out of
    // the plan's runs, after each block.
    WorkControl work;
    RunSink sink;              // every completed run, in run order
    ThreadStarter startThread; // empty: std::thread
};

struct SimulatedRuns {
    std::int64_t completed = 0; // always the first runs of the plan
    RunCounts counts{builtinModel()};
    int threads = 0; // that ran: fewer than planned when the system had no more to give
};

// Simulates the plan's runs on plan.threads threads. A plan in parts, each from where the last one
// ended, gives the counts of the whole when the parts' counts are merged. Once stop is set, no new
// block starts and the blocks already started finish. A sink, when given, receives every completed
// run in run order; blocks that finish early wait in a reorder buffer of a few blocks per thread,
// so memory stays bounded.
SimulatedRuns simulateRuns(const SimulationPlan& plan, const SimulationControl& control = {});

} // namespace engine
