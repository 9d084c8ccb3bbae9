// The whole report as JSON, for notebooks and scripts.
#pragma once

#include "engine/study.h"

#include <string>

namespace render {

// The version of the JSON's layout, its "schema" key: docs/report.schema.json describes it, and
// grows a version whenever a key changes its meaning or goes.
inline constexpr int reportSchema = 2;

std::string jsonReport(const engine::StudyReport& report);

// What the budgets' list of the report holds for the law of one number of tickets: {"tickets",
// "stake", "p_return_at_least_stake", "p_top_prize", "quantiles", "error_bound"}, on one line.
std::string budgetJson(const engine::GameModel& game, const engine::LawSummary& law);

} // namespace render
