// Every shipped game side by side (engine/comparison.h): the tables lotteryStudy --compare
// prints, their JSON, and a row's figures as both write them, which the web page shows too.
#pragma once

#include "engine/comparison.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace render {

// A game's figures as the tables write them: "5", "156", "1,560 USD", "274.48 USD", "17.6%",
// "1 in 5.4", "0.324%", "1 in 374,617", "1,049,009,888.89 USD" ("none" where no jackpot breaks
// even, "-" for a game without one).
struct ComparedFigures {
    std::string tickets, draws, stake, back, share, anyPrize, stakeBack, topPrize, breakEven;
};
ComparedFigures comparedFigures(const engine::StudyReport& report);

// The games that do best by each measure, as indexes of the rows: the most back on average, the
// best chance of any prize, of the stake back. (The top prizes are each game's own, too unlike to
// rank.) Empty when no row has a report.
struct BestGames {
    std::optional<std::size_t> back, anyPrize, stakeBack;
};
BestGames bestGames(const std::vector<engine::ComparedGame>& rows);

// The comparison for people: what it is of, a table of what each game gives back, a table of its
// chances, the best of each, and the games the settings leave out, in 80 columns.
std::string comparisonReport(const std::vector<engine::ComparedGame>& rows,
                             const engine::SetupText& setup, std::int64_t tickets);

// {"schema", "compare": [{"game", "name", "currency", "decimals", "tickets", "draws", "stake",
// "expected_return", "p_any_prize", "p_return_at_least_stake", "p_top_prize",
// "break_even_jackpot", "error_bound"}, or {"game", "problem"} for a game left out]}:
// each figure as the game's own report has it under the same key.
std::string comparisonJson(const std::vector<engine::ComparedGame>& rows);

} // namespace render
