// What the web page's worker answers, as JSON text: the report's JSON as lotteryStudy writes it,
// byte for byte, and beside it what the page shows that the report lacks, in the page's naming
// (snake_case keys, probabilities as fractions, ROI in percent): the game's facts, the law drawn
// as bins and as its top-prize pieces, one run of the simulator. Every figure the page shows comes
// in its "view" as lotteryStudy writes it (render/figures.h), so that the page words them in its
// language and formats nothing that a rule decides.
#pragma once

#include "engine/comparison.h"
#include "engine/runs.h"
#include "engine/study.h"
#include "engine/study_setup.h"

#include <cstdint>
#include <string>
#include <vector>

namespace web {

// The shipped games, for the page's picker: [{"name", "description", "text"}], builtin first.
std::string gamesJson();

// A game's facts: {"name", "currency", "decimals", "ticket_price", "all_tickets",
// "tickets_formula", "top_prizes_text", "builtin_draws", "limited", "main_pick", "special",
// "second_pick" (the drums' picks and special numbers), "tiers": [{"tier", "name",
// "name_en" (the built-in game's English name), "prize", "max_winners" (-1: no limit),
// "winning_tickets"}], "view": {"ticket_price", "tiers": [{"prize", "odds"}], "any_prize"}}, the
// odds being X of "1 in X".
std::string gameJson(const engine::GameModel& game);

// The exact answer: {"report_json": the report's JSON text, "law": {"bins", "top_prizes",
// "pieces", "rest", "omitted_probability"}, "view": the figures of the answer, its details, its
// tables, the pools and the break-even jackpots}.
std::string exactAnswerJson(const engine::StudyReport& report);

// One point of what the budget changes: the law's answers as an entry of the report's budgets,
// with its "view".
std::string budgetJson(const engine::GameModel& game, const engine::LawSummary& law);

// A simulation's answer: {"report_json", "svg": the chart lotteryStudy --svg writes, "seconds",
// "view": the figures against the exact ones, the chi-square tests, the histogram's rows}. The
// report must hold a simulation.
std::string simulationAnswerJson(const engine::StudyReport& report);

// Every shipped game side by side: {"report_json": as lotteryStudy --compare --json writes it,
// "rows": [{"game", "description", and "problem" for a game left out, else "view": {"tickets",
// "draws", "stake", "back", "share", "any_prize", "stake_back", "top_prize", "top_prizes_text",
// "break_even" (null where the game has no jackpot, "" where none breaks even)}}], "best":
// {"back", "any_prize", "stake_back"}: the names of the games that do best}. The chances are
// table cells: {"one_in": X or null for none} or {"percent", "more_than"}.
std::string comparisonAnswerJson(const std::vector<engine::ComparedGame>& rows);

// One run as the console program reports it: {"seed" (as text: it has 64 bits), "run",
// "tickets", "stake", "draw": {"winning", "special", "second"}, "tally", "accepted", "returns",
// "lines": the console's two lines, or its one refusal line}.
std::string runJson(const engine::GameModel& game, std::uint64_t seed, std::int64_t run,
                    std::int64_t tickets, const engine::DrawnNumbers& draw,
                    const engine::RunTally& tally);

// {"error": message}, as every request that fails answers; with the setting it is about, as
// engine/study_setup.h names them ("tax_free"), where there is one.
std::string errorJson(const std::string& message, const std::string& field = {});
std::string problemJson(const engine::SetupProblem& problem);

} // namespace web
