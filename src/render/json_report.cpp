/*
 * Builds a study's results into one ordered JSON tree and writes it as text, keys in the order
 * they are inserted. Small helpers shape the pieces that recur (money, quantiles, fit tests, the
 * histogram, a budget's law), so that the same thing looks the same wherever it appears. The
 * report goes from the game and the entry through the exact odds to the optional simulation and
 * budgets. Two conventions run through it: a figure that does not exist is null, while a section
 * that was not asked for has no key. Where a syndicate shares the entry, returns are divided among
 * its members but percentages are not.
 */
#include "render/json_report.h"

#include "render/figures.h"
#include "render/json_money.h"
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
    // Zero and non-finite values go back as they are. Others make a round trip through text with
    // five digits after the point: 0.123456789 becomes 1.23457e-01, read back as 0.123457.
    if (!(value != 0) || !std::isfinite(value))
        return value;
    return std::stod(fmt::format("{:.5e}", value));
}

// The argument's type picks the overload: an integer amount can come out as a JSON whole number,
// while a double is always written as a floating-point one. A cast at the call site therefore
// changes the output.
Json money(const lottery::Currency& currency, std::int64_t minor) {
    return moneyJson(currency, minor);
}
Json money(const lottery::Currency& currency, double minor) {
    return moneyJson(currency, minor);
}

// The entry's money: one member's share of it when a syndicate shares the entry.
Json share(const lottery::Currency& currency, std::int64_t members, std::int64_t minor) {
    // A single member keeps the integer path, so whole amounts stay whole numbers. Otherwise the
    // division is done in double and keeps fractions of a minor unit: 1000 among 3 is 333.33...,
    // not 333. The count must not be zero.
    if (members == 1)
        return money(currency, minor);
    return moneyJson(currency, static_cast<double>(minor) / static_cast<double>(members));
}

// Here returns must point to at least quantileCount values, in the order of quantilePercents. Both
// returns and stake are the whole entry's: only the written return is divided by the members,
// because dividing both sides would leave the ROI unchanged.
Json quantiles(const lottery::Currency& currency, const std::int64_t* returns, std::int64_t stake,
               std::int64_t members = 1) {
    // Starting from an explicit array makes an empty list print as [] and not as null; the other
    // lists here do the same.
    Json list = Json::array();
    for (int i = 0; i < quantileCount; ++i)
        list.push_back({{"p", quantilePercents[i] / 100.0},
                        {"return", share(currency, members, returns[i])},
                        {"roi_percent", roiPercent(returns[i], stake)}});
    return list;
}

// A test that could not be made has no statistic and no p-value: null, not a number that reads
// as a result.
Json fit(const FitTest& test) {
    // Both results have the same three keys, so a reader can look them up without first asking
    // whether the test was made.
    if (!test.valid())
        return {{"statistic", nullptr}, {"df", 0}, {"p_value", nullptr}};
    // The degrees of freedom are a count, the same on every platform, and need no rounding.
    return {{"statistic", significant(test.statistic)},
            {"df", test.degreesOfFreedom},
            {"p_value", significant(test.pValue)}};
}

Json histogramOf(const Histogram& histogram) {
    Json bins = Json::array();
    for (std::size_t k = 0; k < histogram.counts.size(); ++k) {
        // Each edge is computed from the lower end, not by adding widths up, so rounding errors do
        // not pile up. With a lower end of -100 and a width of 5, bin 3 runs from -85 to -80. The
        // expected list is read by the same index and must be as long as the counts.
        const double from = histogram.lowerRoi + static_cast<double>(k) * histogram.binWidth;
        bins.push_back({{"from_percent", from},
                        {"to_percent", from + histogram.binWidth},
                        {"runs", histogram.counts[k]},
                        {"expected_runs", histogram.expected[k]}});
    }
    // The two tails are open, so each carries only the edge it shares with the bins. Dropping them
    // would lose the runs that fall outside the binned range.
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

Json budget(const lottery::Currency& currency, const LawSummary& law) {
    // A law that could not be worked out carries its reason in outOfReach; its probabilities and
    // quantiles are then left out, so that unset figures are not taken for results.
    if (!law.outOfReach.empty())
        return {{"tickets", law.tickets},
                {"stake", money(currency, law.stake)},
                {"out_of_reach", law.outOfReach}};
    return {{"tickets", law.tickets},
            {"stake", money(currency, law.stake)},
            {"p_return_at_least_stake", law.atLeastStake},
            {"p_top_prize", law.topPrize},
            {"quantiles", quantiles(currency, law.quantiles, law.stake)},
            {"error_bound", law.errorBound}};
}

} // namespace

// Going through the same builder as the report's budgets list keeps the two alike key for key.
// Calling dump() without an indent is what puts it on one line.
std::string budgetJson(const GameModel& game, const LawSummary& law) {
    return budget(game.currency, law).dump();
}

std::string jsonReport(const StudyReport& report) {
    const ExactOdds& odds = report.odds;
    const LawSummary& law = report.exact;
    const lottery::Currency& currency = report.game.currency;
    Json json;
    json["schema"] = reportSchema;
    // An empty description drops the whole game block, so a reader must not count on its key.
    if (!report.game.description.empty())
        json["game"] = {{"name", report.game.name},
                        {"description", report.game.description},
                        {"ticket_price", money(currency, report.game.ticketPrice)},
                        {"currency", currency.code},
                        {"decimals", currency.decimals},
                        {"draws_per_week",
                         report.game.drawsPerWeekThousandths > 0
                             ? Json(static_cast<double>(report.game.drawsPerWeekThousandths) / 1000)
                             : Json(nullptr)},
                        {"source", report.game.source}};
    json["tickets"] = odds.tickets;
    const std::int64_t members = report.entry.members;
    // The stake is one member's share, whereas the tickets above are those of the whole entry.
    json["stake"] = share(currency, members, odds.stake);
    const lottery::Entry& entry = report.entry;
    // Indexed by the numeric value of Entry::Kind, so the names must stay in the enum's order, and
    // a new kind needs a name here.
    static constexpr const char* kinds[] = {"quick_picks", "system", "lines"};
    Json play = {{"kind", kinds[static_cast<int>(entry.kind)]},
                 {"lines", odds.tickets},
                 {"members", entry.members}};
    if (entry.kind == lottery::Entry::Kind::system) {
        // The second count is null when the game has no second pick. A systemSecond of 0 means
        // that no count was given, and the game's own secondPick stands in for it. The null is
        // wrapped in Json because both arms of a conditional need a common type.
        play["numbers"] = entry.systemNumbers;
        play["second_numbers"] =
            report.game.secondPick == 0
                ? Json(nullptr)
                : Json(entry.systemSecond == 0 ? report.game.secondPick : entry.systemSecond);
    }
    json["play"] = play;
    const lottery::PaymentTerms& terms = report.game.terms;
    // An absent fraction becomes null, which keeps it apart from a stated fraction of 0. The cast
    // comes before the division so that it is not done in integers.
    const auto fraction = [](const std::optional<lottery::Fraction>& value) {
        return value ? Json(static_cast<double>(value->millionths) / lottery::Fraction::whole)
                     : Json(nullptr);
    };
    // Above 0 it is the index of the first pool tier; otherwise there is none, the jackpot is
    // null, and the break-even keys further down are left out.
    const int pool = report.game.firstPool();
    json["terms"] = {
        {"jackpot",
         pool > 0 ? money(currency, report.game.tiers[static_cast<std::size_t>(pool)].advertised)
                  : Json(nullptr)},
        {"cash_value", fraction(terms.cashValue)},
        {"tax", static_cast<double>(terms.tax.millionths) / lottery::Fraction::whole},
        {"tax_free", money(currency, terms.taxFree)},
        {"sold", terms.sold ? Json(*terms.sold) : Json(nullptr)},
        {"draws", terms.draws},
        {"cycle", report.game.cycle},
    };

    Json tiers = Json::array();
    const GameModel& game = report.game;
    Json pools = Json::array();
    // Tier 0 is listed as well, so a position in the array equals its tier number. The odds' lists
    // and game.tiers are read with the same index and must be at least as long as winningTickets.
    for (std::size_t tier = 0; tier < odds.winningTickets.size(); ++tier) {
        Json entry = {{"tier", tier},
                      {"name", game.tiers[tier].name},
                      {"prize", money(currency, game.tiers[tier].prize)},
                      {"winning_tickets", odds.winningTickets[tier]},
                      {"probability", static_cast<double>(odds.probability[tier])}};
        if (const auto english = englishTierName(game, static_cast<int>(tier)))
            entry["name_en"] = *english;
        tiers.push_back(entry);
        // Pool tiers are listed a second time with what they are expected to pay. Without sharing,
        // that is simply the tier's prize, and the chance of sharing is null because the question
        // does not arise.
        if (game.tiers[tier].pool)
            pools.push_back({{"tier", tier},
                             {"name", game.tiers[tier].name},
                             {"expected_payment",
                              game.sharesPools()
                                  ? money(currency, static_cast<double>(odds.expectedPayment[tier]))
                                  : money(currency, static_cast<double>(game.tiers[tier].prize))},
                             {"p_shared", game.sharesPools() ? Json(static_cast<double>(
                                                                   odds.sharedProbability[tier]))
                                                             : Json(nullptr)}});
    }
    Json ticketsForTopPrize = Json::array();
    for (std::size_t i = 0; i < report.ticketsForTopPrize.size(); ++i) {
        const std::optional<std::int64_t>& tickets = report.ticketsForTopPrize[i];
        // Rounds up to whole draws: 25 tickets at 10 a draw give (25 + 9) / 10 = 3. The 0 for a
        // missing ticket count is a mere placeholder, since the keys below test tickets again and
        // write null.
        const std::int64_t draws = tickets ? (*tickets + odds.tickets - 1) / odds.tickets : 0;
        const std::optional<double> years =
            yearsOfDraws(draws, report.game.drawsPerWeekThousandths);
        // The draws are shown only when the entry plays more than one; the years do not depend on
        // that, only on a known ticket count and on yearsOfDraws giving a value.
        ticketsForTopPrize.push_back(
            {{"chance", topPrizeChances[i]},
             {"tickets", tickets ? Json(*tickets) : Json(nullptr)},
             {"draws", tickets && terms.draws > 1 ? Json(draws) : Json(nullptr)},
             {"years", tickets && years ? Json(*years) : Json(nullptr)}});
    }
    // The mean return is divided among the members, while the ROI figures stand as they are: a
    // member's return and stake shrink by the same factor.
    json["exact"] = {
        {"expected_return",
         money(currency, static_cast<double>(odds.expectedReturn) / static_cast<double>(members))},
        {"roi_percent", static_cast<double>(odds.roiPercent)},
        {"roi_sd_percent", static_cast<double>(odds.roiStandardDeviation)},
        {"p_return_at_least_stake", law.atLeastStake},
        {"p_top_prize", law.topPrize},
        {"p_any_prize", static_cast<double>(odds.anyPrizeProbability)},
        {"p_refused", static_cast<double>(odds.refusalProbability)},
        {"error_bound", report.errorBound()},
        {"quantiles", quantiles(currency, law.quantiles, law.stake, members)},
        {"tiers", tiers},
        {"pools", pools},
        {"tickets_for_top_prize", ticketsForTopPrize},
    };
    if (!report.systemOutcomes.empty()) {
        Json outcomes = Json::array();
        for (const DrawClass& draw : report.systemOutcomes) {
            Json prizes = Json::array();
            std::int64_t paid = 0;
            // Starts at 1 because tier 0 is not a prize. Each line adds its tier's prize, so 2
            // lines at 500 and 1 at 10000 make 11000, in minor units for the whole entry; the
            // members' division comes later, in share().
            for (std::size_t tier = 1; tier < draw.lines.size(); ++tier)
                if (draw.lines[tier] > 0) {
                    prizes.push_back(
                        {{"tier", game.tiers[tier].name}, {"lines", draw.lines[tier]}});
                    paid += draw.lines[tier] * game.tiers[tier].prize;
                }
            // The probability is the number of draws in this class over all possible draws,
            // divided as doubles because both are counts.
            outcomes.push_back({{"main_hits", draw.mainHits},
                                {"special_hits", draw.specialHits},
                                {"second_hits", draw.secondHits},
                                {"probability", static_cast<double>(draw.draws) /
                                                    static_cast<double>(report.allDraws)},
                                {"return", share(currency, members, paid)},
                                {"prizes", prizes}});
        }
        json["exact"]["system_outcomes"] = outcomes;
    }
    // The comparison is left out altogether, not filled with nulls, when it was not made or its
    // law was out of reach.
    if (report.quickPicks && report.quickPicks->outOfReach.empty()) {
        const LawSummary& quick = *report.quickPicks;
        json["exact"]["quick_picks"] = {
            {"p_any_prize", report.quickPicksAnyPrize},
            {"p_return_at_least_stake", quick.atLeastStake},
            {"p_top_prize", quick.topPrize},
            {"quantiles", quantiles(currency, quick.quantiles, quick.stake, members)},
            {"error_bound", quick.errorBound}};
    }
    if (pool > 0) {
        const std::vector<JackpotRange>& ranges = report.breakEvenJackpots;
        // The single value repeats the lower end of the first range, or is null when no jackpot
        // breaks even; the list after it holds every range.
        json["exact"]["break_even_jackpot"] =
            ranges.empty() ? Json(nullptr) : money(currency, ranges.front().from);
        Json list = Json::array();
        // An upper end at the largest amount the program allows means that the range has no end of
        // its own, so it is written as null and not as a huge figure.
        for (const JackpotRange& range : ranges)
            list.push_back({{"from", money(currency, range.from)},
                            {"to", range.to == lottery::maxAmount ? Json(nullptr)
                                                                  : money(currency, range.to)}});
        json["exact"]["break_even_jackpots"] = list;
    }

    // The rows are optional: without them the key is missing, which differs from an empty list.
    if (report.jackpots) {
        Json rows = Json::array();
        for (const JackpotRow& row : *report.jackpots)
            rows.push_back(
                {{"jackpot", money(currency, row.jackpot)},
                 {"sold", row.sold},
                 {"expected_return", money(currency, static_cast<double>(row.expectedReturn))},
                 {"p_return_at_least_stake", row.atLeastStake},
                 {"p_shared", row.shared},
                 {"must_be_won", row.mustBeWon}});
        json["exact"]["jackpots"] = rows;
    }

    if (report.simulation) {
        const SimulationReport& facts = *report.simulation;
        const SimulationSummary& summary = facts.summary;
        // These four keys are written even when no run was finished. The runs asked for and the
        // runs completed are kept apart because an interrupted simulation has fewer of the latter.
        Json simulation = {
            {"seed", facts.seed},
            {"runs", facts.runsAsked},
            {"completed", summary.runs},
            {"interrupted", facts.interrupted},
        };
        // With no finished run there is nothing to average, and the division by summary.runs below
        // would be by zero.
        if (summary.runs > 0) {
            // Where the simulation estimates what the exact report gives, it has the same key.
            const bool spread = summary.runs > 1; // one run has no spread to estimate
            simulation["roi_percent"] = summary.meanRoi;
            // The interval is null when the summary says it does not hold. Its ends depend on the
            // t quantile, hence the rounding, which the mean above does without.
            simulation["roi_ci95_percent"] =
                summary.intervalHolds ? Json::array({significant(summary.confidenceLow),
                                                     significant(summary.confidenceHigh)})
                                      : Json(nullptr);
            simulation["rare_prizes"] = {{"tiers", summary.rareTiers},
                                         {"exact_roi_percent", summary.rareRoi}};
            // A null here keeps a single run from looking like a simulation with zero deviation.
            simulation["roi_sd_percent"] =
                spread ? Json(summary.roiStandardDeviation) : Json(nullptr);
            simulation["lowest_return"] = share(currency, members, summary.minimumReturn);
            simulation["highest_return"] = share(currency, members, summary.maximumReturn);
            // Both counts are cast first; an integer division would give 0 for anything short of
            // all the runs.
            simulation["p_return_at_least_stake"] =
                static_cast<double>(summary.runsAtLeastStake) / static_cast<double>(summary.runs);
            simulation["runs_at_least_stake"] = summary.runsAtLeastStake;
            simulation["refused_runs"] = summary.refusedRuns;
            simulation["expected_refused_runs"] = summary.expectedRefusedRuns;
            simulation["quantiles"] =
                quantiles(currency, summary.quantiles, summary.stake, members);
            Json simulatedTiers = Json::array();
            // The tier numbers match those of the exact tiers, so the two lists can be compared
            // entry by entry.
            for (std::size_t tier = 0; tier < summary.tierTickets.size(); ++tier)
                simulatedTiers.push_back({{"tier", tier},
                                          {"tickets", summary.tierTickets[tier]},
                                          {"probability", summary.simulatedFrequency[tier]}});
            simulation["tiers"] = simulatedTiers;
            simulation["return_fit"] = fit(summary.returnTest);
            simulation["tier_fit"] = fit(summary.tierTest);
            simulation["histogram"] = histogramOf(facts.histogram);
        }
        // Attached after it is filled, since the assignment copies the object: a key added to
        // simulation later would not reach the report.
        json["simulation"] = simulation;
    }

    if (report.budgets) {
        Json budgets = Json::array();
        // Within this loop law is the budget's own and hides the exact law of the entry.
        for (const LawSummary& law : *report.budgets)
            budgets.push_back(budget(currency, law));
        json["budgets"] = budgets;
    }
    // Indented by two spaces and ended with a newline, as a text file is. The library's dump
    // throws if a string, such as a game's name, is not valid UTF-8.
    return json.dump(2) + "\n";
}

} // namespace render
