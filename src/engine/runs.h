// Simulated runs as a front-end shows them one at a time or asks for them in parts: a run's drawn
// numbers and tally, and the counts of a stretch of runs. Each is a function of (seed, run) alone,
// as in the study's simulation, so a front-end that simulates in parts gets the study's figures.
#pragma once

#include "engine/game_model.h"
#include "engine/run_tally.h"
#include "lottery/entry.h"

#include <cstdint>
#include <vector>

namespace engine {

// The numbers a run's draw gave: the winning ones, the special ones, and a second drum's.
struct DrawnNumbers {
    std::vector<int> winning, special, second;
};

DrawnNumbers drawnNumbers(const GameModel& game, std::uint64_t seed, std::int64_t run);

// One run of `tickets` tickets of the game, as the study makes it: the run's draw and its tickets,
// tallied by the ticket kernels (the built-in game's for its draws, else any game's); or the
// player's own lines, when given, in each of its draws.
RunTally tallyRun(const GameModel& game, std::uint64_t seed, std::int64_t run, std::int64_t tickets,
                  const std::vector<lottery::Line>* lines = nullptr);

// The counts of runs firstRun .. firstRun + runs - 1 of the study seeded so, on one thread: merged
// part after part, they are the counts of the whole.
RunCounts simulatePart(const GameModel& game, std::uint64_t seed, std::int64_t tickets,
                       std::int64_t firstRun, std::int64_t runs,
                       const std::vector<lottery::Line>* lines = nullptr);

} // namespace engine
