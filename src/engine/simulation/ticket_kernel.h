// The ticket kernels: tally the tickets of a study's run, on the widest vector unit this
// processor has. Every build counts exactly the same tickets, those that builtin_streams.h
// defines for the built-in game and game_runs.h for any game, so results do not depend on which
// one runs.
#pragma once

#include "engine/simulation/builtin_streams.h"
#include "engine/simulation/game_runs.h"

#include <cstdint>
#include <vector>

namespace engine {

// Adds the tiers of the first `tickets` tickets of run `run` of the study with `seed`, against
// the run's draw, to tierCounts[0 .. 8] (tier 0: no prize). Nothing happens for tickets <= 0.
using TallyTickets = void (*)(std::uint64_t seed, std::uint64_t run, std::int64_t tickets,
                              RunDraw draw, std::int64_t* tierCounts);
// The same for any game, against the draw of the run, to tierCounts[0 .. game.tierCount() - 1].
using TallyGameTickets = void (*)(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                                  std::int64_t tickets, const GameDraw& draw,
                                  std::int64_t* tierCounts);

// One instruction set's builds of the kernels.
struct TicketKernel {
    const char* name; // "portable", "avx2" or "avx512"
    TallyTickets tally;
    TallyGameTickets tallyGame;
    // The same tickets, with the kernel that reads the game's drums at run time, which serves
    // every game that is not drawn as a shipped game is (for the tests and benchmarks).
    TallyGameTickets tallyAnyGame;
};

// Every kernel this program holds, whether or not this processor runs it, with what it needs.
struct BuiltTicketKernel {
    TicketKernel kernel;
    const char* needs; // the processor features it needs, for messages
    bool runsHere;     // this processor (and its operating system) has them
};
std::vector<BuiltTicketKernel> builtTicketKernels();

// The kernels this processor runs, portable first, the widest last.
std::vector<TicketKernel> kernelsThisCpuRuns();

// The kernel asked for by name (as in LOTTERY_KERNEL), or the widest this processor runs when
// `requested` is null or empty. Null when no kernel of that name runs here.
const TicketKernel* chooseKernel(const char* requested);

// The kernel the study uses: the one a front-end chose with useKernel, else the widest this
// processor runs. A kernel must come from chooseKernel; choose it before any work starts.
const TicketKernel& activeKernel();
void useKernel(const TicketKernel& kernel);

} // namespace engine
