// Every shipped game side by side, on the same settings: the tickets a budget buys in each game's
// own money (or the same number of tickets in each), the same years or draws, the same cash value
// and tax. Each game's row is the exact part of the study lotteryStudy makes of that game alone.
#pragma once

#include "engine/study.h"
#include "engine/study_setup.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct ComparedGame {
    std::string name;                  // as --game takes it
    std::optional<StudyReport> report; // the exact figures, no simulation
    SetupProblem problem;              // when the settings do not fit the game (a budget too small)
};

// The settings a comparison takes: amounts stand in each game's own currency, and a game keeps
// its own jackpot and prizes. The cash value applies to the games that advertise an annuity.
// Returns the field of a setting that no comparison takes (jackpot, prizes, tax_free, sold).
std::optional<SetupProblem> comparisonProblem(const SetupText& setup);

// Every shipped game, in the order they are listed, with `tickets` tickets a draw unless the
// setup's budget buys them. The work's progress counts the games done, out of their number; its
// stop throws Stopped.
std::vector<ComparedGame> compareGames(const SetupText& setup, std::int64_t tickets,
                                       const WorkControl& work = {});

} // namespace engine
