// What the web page shows beside the report's JSON, in its naming (snake_case keys, probabilities
// as fractions, ROI in percent): the game's facts, the law drawn as bins of ROI and as its
// top-prize pieces, one run of the simulator, and the envelopes that carry the report's JSON text
// (byte for byte lotteryStudy's) to the page with what the report lacks.
#pragma once

#include "engine/study.h"

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// The shipped games, for the page's picker: [{"name", "description", "text"}], builtin first.
std::string gamesJson();

// A game's facts: {"name", "currency", "ticket_price", "all_tickets", "tickets_formula",
// "top_prizes_text", "builtin_draws", "limited", "tiers": [{"tier", "name", "prize",
// "max_winners", "winning_tickets"}]}; max_winners is -1 for a tier without a limit.
std::string gameJson(const engine::GameModel& game);

// The law of a run's return as the page draws it: {"bins": its body in bins of ROI, "top_prizes",
// "pieces": one per count of top prizes, "rest", "omitted_probability"}.
std::string lawJson(const engine::GameModel& game, const engine::ReturnLaw& law);

// The exact answer for the page: {"report_json": the report's JSON text, "law": lawJson}.
std::string exactAnswerJson(const engine::StudyReport& report);

// A simulation's answer for the page: {"report_json", "svg": the chart lotteryStudy --svg writes,
// "seconds": the simulation's time, "fit_cells": {"tiers", "returns"}: the cells of its two
// chi-square tests}. The report must hold a simulation.
std::string simulationAnswerJson(const engine::StudyReport& report);

// The numbers a run's draw gave: the winning ones, the special ones, and a second drum's.
struct DrawnNumbers {
    std::vector<int> winning, special, second;
};

// One run as the console program reports it: {"seed" (as text: it has 64 bits), "run",
// "tickets", "stake", "draw": {"winning", "special", "second"}, "tally", "accepted", "returns",
// "lines": the console's two lines, or its one refusal line}.
std::string runJson(const engine::GameModel& game, std::uint64_t seed, std::int64_t run,
                    std::int64_t tickets, const DrawnNumbers& draw, const engine::RunTally& tally);

// {"error": message}, as every request that fails answers.
std::string errorJson(const std::string& message);

} // namespace render
