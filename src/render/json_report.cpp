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

// What comes from the platform's mathematical library (test statistics, p-values, the t quantile
// of the confidence interval) may differ in its last bits from one platform to another; six
// significant digits say all it means, and every platform writes the same bytes.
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

// A test that could not be made has no statistic and no p-value: null, not a number that reads
// as a result.
Json fit(const FitTest& test) {
    if (!test.valid())
        return {{"statistic", nullptr}, {"df", 0}, {"p_value", nullptr}};
    return {{"statistic", significant(test.statistic)},
            {"df", test.degreesOfFreedom},
            {"p_value", significant(test.pValue)}};
}

Json histogramOf(const Histogram& histogram) {
    Json bins = Json::array();
    for (std::size_t k = 0; k < histogram.counts.size(); ++k) {
        const double from = histogram.lowerRoi + static_cast<double>(k) * histogram.binWidth;
        bins.push_back({{"from_percent", from},
                        {"to_percent", from + histogram.binWidth},
                        {"runs", histogram.counts[k]},
                        {"expected_runs", histogram.expected[k]}});
    }
    return {
        {"bin_width_percent", histogram.binWidth},
        {"below",
         {{"to_percent", histogram.lowerRoi},
          {"runs", histogram.belowCount},
          {"expected_runs", histogram.belowExpected}}},
        {"bins", bins},
        {"above",
         {{"from_percent", histogram.upperRoi()},
          {"runs", histogram.aboveCount},
          {"expected_runs", histogram.aboveExpected}}},
    };
}

Json budget(const LawSummary& law) {
    if (!law.outOfReach.empty())
        return {{"tickets", law.tickets}, {"stake", law.stake}, {"out_of_reach", law.outOfReach}};
    return {{"tickets", law.tickets},
            {"stake", law.stake},
            {"p_return_at_least_stake", law.atLeastStake},
            {"p_top_prize", law.topPrize},
            {"quantiles", quantiles(law.quantiles, law.stake)},
            {"error_bound", law.errorBound}};
}

} // namespace

std::string budgetJson(const LawSummary& law) {
    return budget(law).dump();
}

std::string jsonReport(const StudyReport& report) {
    const ExactOdds& odds = report.odds;
    const LawSummary& law = report.exact;
    Json json;
    json["schema"] = reportSchema;
    if (!report.game.description.empty())
        json["game"] = {{"name", report.game.name},
                        {"description", report.game.description},
                        {"ticket_price", report.game.ticketPrice},
                        {"currency", report.game.currency},
                        {"source", report.game.source}};
    json["tickets"] = odds.tickets;
    json["stake"] = odds.stake;
    const lottery::PaymentTerms& terms = report.game.terms;
    const auto fraction = [](const std::optional<lottery::Fraction>& value) {
        return value ? Json(static_cast<double>(value->millionths) / lottery::Fraction::whole)
                     : Json(nullptr);
    };
    const int pool = report.game.firstPool();
    json["terms"] = {
        {"jackpot",
         pool > 0 ? Json(report.game.advertised[static_cast<std::size_t>(pool)]) : Json(nullptr)},
        {"cash_value", fraction(terms.cashValue)},
        {"tax", static_cast<double>(terms.tax.millionths) / lottery::Fraction::whole},
        {"tax_free", terms.taxFree},
        {"sold", terms.sold ? Json(*terms.sold) : Json(nullptr)},
        {"draws", terms.draws},
    };

    Json tiers = Json::array();
    const GameModel& game = report.game;
    Json pools = Json::array();
    for (std::size_t tier = 0; tier < odds.winningTickets.size(); ++tier) {
        Json entry = {{"tier", tier},
                      {"name", game.tierNames[tier]},
                      {"prize", game.prizes[tier]},
                      {"winning_tickets", odds.winningTickets[tier]},
                      {"probability", static_cast<double>(odds.probability[tier])}};
        if (const auto english = englishTierName(game, static_cast<int>(tier)))
            entry["name_en"] = *english;
        tiers.push_back(entry);
        if (game.pools[tier])
            pools.push_back(
                {{"tier", tier},
                 {"name", game.tierNames[tier]},
                 {"expected_payment", game.sharesPools()
                                          ? static_cast<double>(odds.expectedPayment[tier])
                                          : static_cast<double>(game.prizes[tier])},
                 {"p_shared", game.sharesPools()
                                  ? Json(static_cast<double>(odds.sharedProbability[tier]))
                                  : Json(nullptr)}});
    }
    Json ticketsForTopPrize = Json::array();
    for (std::size_t i = 0; i < report.ticketsForTopPrize.size(); ++i) {
        const std::optional<std::int64_t>& tickets = report.ticketsForTopPrize[i];
        ticketsForTopPrize.push_back(
            {{"chance", topPrizeChances[i]},
             {"tickets", tickets ? Json(*tickets) : Json(nullptr)},
             {"draws", tickets && terms.draws > 1
                           ? Json((*tickets + odds.tickets - 1) / odds.tickets)
                           : Json(nullptr)}});
    }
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
        {"pools", pools},
        {"tickets_for_top_prize", ticketsForTopPrize},
    };
    if (pool > 0)
        json["exact"]["break_even_jackpot"] =
            report.breakEvenJackpot ? Json(*report.breakEvenJackpot) : Json(nullptr);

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
            // Where the simulation estimates what the exact report gives, it has the same key.
            const bool spread = summary.runs > 1; // one run has no spread to estimate
            simulation["roi_percent"] = summary.meanRoi;
            simulation["roi_ci95_percent"] =
                spread ? Json::array({significant(summary.confidenceLow),
                                      significant(summary.confidenceHigh)})
                       : Json(nullptr);
            simulation["roi_sd_percent"] =
                spread ? Json(summary.roiStandardDeviation) : Json(nullptr);
            simulation["lowest_return"] = summary.minimumReturn;
            simulation["highest_return"] = summary.maximumReturn;
            simulation["p_return_at_least_stake"] =
                static_cast<double>(summary.runsAtLeastStake) / static_cast<double>(summary.runs);
            simulation["runs_at_least_stake"] = summary.runsAtLeastStake;
            simulation["refused_runs"] = summary.refusedRuns;
            simulation["expected_refused_runs"] = summary.expectedRefusedRuns;
            simulation["quantiles"] = quantiles(summary.quantiles, summary.stake);
            Json simulatedTiers = Json::array();
            for (std::size_t tier = 0; tier < summary.tierTickets.size(); ++tier)
                simulatedTiers.push_back({{"tier", tier},
                                          {"tickets", summary.tierTickets[tier]},
                                          {"probability", summary.simulatedFrequency[tier]}});
            simulation["tiers"] = simulatedTiers;
            simulation["return_fit"] = fit(summary.returnTest);
            simulation["tier_fit"] = fit(summary.tierTest);
            simulation["histogram"] = histogramOf(facts.histogram);
        }
        json["simulation"] = simulation;
    }

    if (report.budgets) {
        Json budgets = Json::array();
        for (const LawSummary& law : *report.budgets)
            budgets.push_back(budget(law));
        json["budgets"] = budgets;
    }
    return json.dump(2) + "\n";
}

} // namespace render
