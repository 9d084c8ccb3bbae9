#include "render/json_report.h"

#include "render/text_report.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace render {

using namespace engine;

namespace {

using Json = nlohmann::ordered_json;

// Test statistics come from the platform's mathematical library, whose last bits may differ from
// one platform to another; six significant digits say all they mean.
double significant(double value) {
    if (!(value != 0) || !std::isfinite(value))
        return value;
    return std::stod(fmt::format("{:.5e}", value));
}

Json quantiles(const std::int64_t* returns, std::int64_t stake) {
    Json list = Json::array();
    for (int i = 0; i < quantileCount; ++i)
        list.push_back({{"p", quantilePercents[i] / 100.0},
                        {"return", returns[i]},
                        {"roi_percent", roiPercent(returns[i], stake)}});
    return list;
}

Json fit(const FitTest& test) {
    return {{"statistic", significant(test.statistic)},
            {"df", test.degreesOfFreedom},
            {"p_value", significant(test.pValue)}};
}

} // namespace

std::string jsonReport(const StudyReport& report) {
    const ExactOdds& odds = report.odds;
    const LawSummary& law = report.exact;
    Json json;
    if (!report.game.description.empty())
        json["game"] = {{"name", report.game.name},
                        {"description", report.game.description},
                        {"ticket_price", report.game.ticketPrice},
                        {"currency", report.game.currency},
                        {"source", report.game.source}};
    json["tickets"] = odds.tickets;
    json["stake"] = odds.stake;

    Json tiers = Json::array();
    const GameModel& game = report.game;
    for (std::size_t tier = 0; tier < odds.winningTickets.size(); ++tier)
        tiers.push_back({{"tier", tier},
                         {"name", game.tierNames[tier]},
                         {"winning_tickets", odds.winningTickets[tier]},
                         {"probability", static_cast<double>(odds.probability[tier])}});
    json["exact"] = {
        {"expected_return", static_cast<double>(odds.expectedReturn)},
        {"roi_percent", static_cast<double>(odds.roiPercent)},
        {"roi_sd_percent", static_cast<double>(odds.roiStandardDeviation)},
        {"p_return_at_least_stake", law.atLeastStake},
        {"p_top_prize", law.topPrize},
        {"p_refused", static_cast<double>(odds.refusalProbability)},
        {"error_bound", report.errorBound()},
        {"quantiles", quantiles(law.quantiles, law.stake)},
        {"tiers", tiers},
    };

    if (report.simulation) {
        const SimulationReport& facts = *report.simulation;
        const SimulationSummary& summary = facts.summary;
        Json simulation = {
            {"seed", facts.seed},
            {"runs", facts.runsAsked},
            {"completed", summary.runs},
            {"interrupted", facts.interrupted},
        };
        if (summary.runs > 0) {
            simulation["mean_roi_percent"] = summary.meanRoi;
            simulation["share_at_least_stake"] =
                static_cast<double>(summary.runsAtLeastStake) / static_cast<double>(summary.runs);
            simulation["refused_runs"] = summary.refusedRuns;
            simulation["quantiles"] = quantiles(summary.quantiles, summary.stake);
            simulation["fit"] = fit(summary.returnTest);
            simulation["tier_fit"] = fit(summary.tierTest);
        }
        json["simulation"] = simulation;
    }

    if (report.budgets) {
        Json budgets = Json::array();
        for (const LawSummary& budget : *report.budgets)
            budgets.push_back({{"tickets", budget.tickets},
                               {"stake", budget.stake},
                               {"p_return_at_least_stake", budget.atLeastStake},
                               {"p_top_prize", budget.topPrize},
                               {"quantiles", quantiles(budget.quantiles, budget.stake)},
                               {"error_bound", budget.errorBound}});
        json["budgets"] = budgets;
    }
    return json.dump(2) + "\n";
}

} // namespace render
