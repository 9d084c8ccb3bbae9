// The jackpot's cycle in the report's words, and one draw's answer at each of its jackpots: the
// table, where the mean return is highest, and where a ticket is worth its price.
#pragma once

#include "engine/study.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace render {

// Where the mean return is highest (the first such row), and the rows at which it is at least the
// stake, each run of them as its first and last row.
struct JackpotsFinding {
    std::size_t highest = 0;
    std::vector<std::pair<std::size_t, std::size_t>> worth;
};
JackpotsFinding jackpotsFinding(const std::vector<engine::JackpotRow>& rows, std::int64_t stake);

// The largest jackpot of the game's sales figures when the cycle, up to lastJackpot, goes beyond
// it: each draw past it is taken to sell as many as there, an assumption the player should see.
std::optional<std::int64_t> salesFiguresEnd(const engine::GameModel& game,
                                            std::int64_t lastJackpot);

// How the game's jackpot moves, in a sentence or two: its start, growth, cap and where it must be
// won, and the jackpots and sales of its cycle. The game must have jackpot rules.
std::string cycleText(const engine::GameModel& game);

// The table of one draw's answer at each jackpot, with the finding. The report must hold jackpots.
std::string jackpotsReport(const engine::StudyReport& report);

} // namespace render
