#include "render/text_report.h"

#include "engine/exact/top_tiers.h"
#include "lottery/prize_table.h"
#include "render/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace render {

using namespace engine;

namespace {

// What the built-in game's tiers are called in English: its names say first prize, second prize...
constexpr const char* builtinTierWords[] = {"",      "first", "second",  "third",  "fourth",
                                            "fifth", "sixth", "seventh", "general"};

} // namespace

// "first or second prize", "Jackpot, Match 5 or Match 4 + Powerball prize": the top prizes that a
// report names.
std::string topPrizesText(const engine::GameModel& model) {
    const std::vector<int> top = engine::topPrizeTiers(model);
    if (top.empty())
        return "top prize";
    std::string text;
    for (std::size_t i = 0; i < top.size(); ++i) {
        const auto tier = static_cast<std::size_t>(top[i]);
        text += (i == 0                ? ""
                 : i + 1 == top.size() ? " or "
                                       : ", ") +
                std::string(model.builtinDraws ? builtinTierWords[tier] : model.tierNames[tier]);
    }
    return text + " prize";
}

namespace {

// The width of the tier names' column: the widest name, and at least the heading's.
int nameColumn(const GameModel& game) {
    int width = displayWidth("name");
    for (const std::string& name : game.tierNames)
        width = std::max(width, displayWidth(name));
    return width;
}

bool anyLimit(const GameModel& game) {
    for (int tier = 1; tier < game.tierCount(); ++tier)
        if (game.limited(tier))
            return true;
    return false;
}

// A chi-square test in two lines: what was tested and its p-value, then the statistic and its
// cells; or why there is no valid test.
void appendFit(std::string& out, const char* what, const FitTest& test, const char* cell,
               const char* cells, const char* tooFew) {
    if (test.valid()) {
        append(out, "Chi-square test of {}: p = {:.3f}\n", what, test.pValue);
        append(out, "  {:.2f} with {}, on {}\n", test.statistic,
               counted(test.degreesOfFreedom, "degree of freedom", "degrees of freedom"),
               counted(test.cells, cell, cells));
    } else {
        append(out, "Chi-square test of {}: none, {}\n", what, tooFew);
        append(out, "  (a valid test needs two cells or more that each expect five)\n");
    }
}

} // namespace

// An error bound as text, rounded up to two significant digits so that it still holds: 2.7e-13.
std::string boundText(double bound) {
    requireFinite(bound, "the error bound");
    if (!(bound > 0))
        return "0";
    int exponent = 0;
    double mantissa = bound;
    while (mantissa >= 10) {
        mantissa /= 10;
        ++exponent;
    }
    while (mantissa < 1) {
        mantissa *= 10;
        --exponent;
    }
    double tenths = std::ceil(mantissa * 10 * (1 - 1e-12));
    if (tenths >= 100) { // 9.96 rounds up to 10.0: say 1.0 of the next power
        tenths = 10;
        ++exponent;
    }
    return fmt::format("{:.1f}e{:03}", tenths / 10, exponent);
}

// A probability as text, with "1 in X" beside it when it is small enough to read that way.
std::string probabilityText(double probability) {
    requireFinite(probability, "a probability");
    if (!(probability > 0))
        return "0";
    if (probability > 0.5)
        return fmt::format("{:.6g}", probability);
    return fmt::format("{:.6g} ({})", probability, oneInText(probability));
}

std::string oneInText(double probability) {
    requireFinite(probability, "a probability");
    if (!(probability > 0))
        return "0";
    const double oneIn = 1 / probability;
    // Beyond 10^15 the digits mean nothing to a reader; beyond the doubles, there are none.
    if (std::isinf(oneIn))
        return "1 in more than 1e+308";
    if (oneIn >= 1e15)
        return fmt::format("1 in {:.3g}", oneIn);
    return oneIn < 1000 ? fmt::format("1 in {:.1f}", oneIn) : fmt::format("1 in {:.0f}", oneIn);
}

std::string ticketRateText(double ticketsPerSecond) {
    requireFinite(ticketsPerSecond, "a rate of tickets");
    static constexpr struct {
        double size;
        const char* name;
    } units[] = {{1e9, " billion"}, {1e6, " million"}, {1e3, " thousand"}, {1, ""}};
    for (const auto& unit : units) {
        const double value = ticketsPerSecond / unit.size;
        // 999.96 thousand would round to 1000 thousand: it is 1.00 million.
        if (value < 0.9995 && unit.size > 1)
            continue;
        if (value >= 99.95)
            return fmt::format("{:.0f}{}", value, unit.name);
        if (value >= 9.995)
            return fmt::format("{:.1f}{}", value, unit.name);
        return fmt::format("{:.2f}{}", value, unit.name);
    }
    return "0";
}

std::string throughputText(const StudyReport& report) {
    const SimulationReport& simulation = *report.simulation;
    const std::int64_t runs = simulation.summary.runs;
    const double tickets = static_cast<double>(runs) * static_cast<double>(report.odds.tickets);
    std::string out = fmt::format("{} in {:.2f} s", counted(runs, "run"), simulation.seconds);
    if (simulation.seconds > 0)
        append(out, ", {} tickets a second", ticketRateText(tickets / simulation.seconds));
    append(out, " on {}", counted(simulation.threads, "thread"));
    if (simulation.threads < simulation.threadsAsked)
        append(out, "\nonly {} of the {} threads asked for could be started", simulation.threads,
               simulation.threadsAsked);
    return out;
}

std::string exactReport(const StudyReport& report) {
    const GameModel& game = report.game;
    const ExactOdds& odds = report.odds;
    const LawSummary& law = report.exact;
    const std::int64_t allTickets = game.allTickets;
    const int tierCount = game.tierCount();
    const int names = nameColumn(game);
    std::string out;
    if (!game.description.empty())
        append(out, "{}\n", game.description);
    append(out, "A run of {} at {} each: {} staked\n\n", counted(odds.tickets, "ticket"),
           game.ticketPrice, odds.stake);
    append(out, "Exact odds of one ticket, out of {} = {} tickets\n", game.ticketsFormula,
           allTickets);
    // Two lines of headings keep the rows within 80 columns for names of up to 20.
    append(out, "tier  {}      prize     winning  odds                 expected\n",
           padded("name", names));
    append(out, "      {}                tickets                       in a run\n",
           padded("", names));
    const double tickets = static_cast<double>(odds.tickets);
    for (int step = 1; step <= tierCount; ++step) {
        const auto tier = static_cast<std::size_t>(step % tierCount); // prizes first, none last
        const std::int64_t winning = odds.winningTickets[tier];
        std::string oddsText;
        if (tier != 0)
            oddsText = allTickets % winning == 0
                           ? fmt::format("1 in {}", allTickets / winning)
                           : fmt::format("1 in {:.2f}", static_cast<double>(allTickets) /
                                                            static_cast<double>(winning));
        // Six significant digits: the first prizes expected in a run of one ticket (7.15112e-08)
        // do not read as 0.000000.
        append(out, "{:4}  {}  {:>9}  {:>10}  {:<16}  {:>11}\n", tier,
               padded(game.tierNames[tier], names),
               tier == 0 ? std::string() : std::to_string(game.prizes[tier]), winning, oddsText,
               fmt::format("{:#.6g}", tickets * static_cast<double>(odds.probability[tier])));
    }
    std::vector<std::string> shared;
    for (int tier = 1; tier < tierCount; ++tier)
        if (game.sharedPrizes[static_cast<std::size_t>(tier)])
            shared.push_back(game.tierNames[static_cast<std::size_t>(tier)]);
    if (static_cast<int>(shared.size()) == tierCount - 1) {
        append(out, "Every prize is shared among its winners: each is valued at a typical amount\n"
                    "(--prize sets another).\n");
    } else if (!shared.empty()) {
        // The tiers' names, on as many lines of at most 80 columns as they need.
        std::string line = "Shared among their winners, valued at a typical amount:";
        for (std::size_t i = 0; i < shared.size(); ++i) {
            std::string name = shared[i];
            if (i + 1 < shared.size())
                name += ',';
            if (displayWidth(line) + 1 + displayWidth(name) > 80) {
                append(out, "{}\n", line);
                line.assign(1, ' '); // GCC 12 warns falsely on assigning a literal
            }
            line += ' ';
            line += name;
        }
        append(out, "{}\n", line);
    }
    append(out, "Expected return of a run: {:.2f} of the {} staked, an ROI of {:.2f}%\n",
           static_cast<double>(odds.expectedReturn), odds.stake,
           static_cast<double>(odds.roiPercent));
    append(out, "Standard deviation of one run's ROI: {:.2f} percentage points\n",
           static_cast<double>(odds.roiStandardDeviation));
    append(out, "Expected ROI without the {}: {:.2f}%\n", topPrizesText(game),
           static_cast<double>(odds.roiWithoutTopPercent));
    if (anyLimit(game))
        append(out, "Probability that the fixed prize table refuses a run: {:.2e}\n",
               static_cast<double>(odds.refusalProbability));

    append(out, "\nExact law of a run's return\n");
    append(out, "Probability of getting back at least the stake: {}\n",
           probabilityText(law.atLeastStake));
    append(out, "Probability of at least one {}: {}\n", topPrizesText(game),
           probabilityText(law.topPrize));
    append(out, "Return that a run stays at or below with probability p:\n");
    append(out, "    p       return       ROI\n");
    for (int i = 0; i < quantileCount; ++i)
        append(out, "{:4}%  {:11}  {:7.2f}%\n", quantilePercents[i], law.quantiles[i],
               roiPercent(law.quantiles[i], law.stake));
    append(out, "Every exact probability in this report lies within {} of the truth.\n",
           boundText(report.errorBound()));
    return out;
}

std::string budgetsReport(const StudyReport& report) {
    const double expectedRoi = static_cast<double>(report.odds.roiPercent);
    std::string out;
    append(out, "What the budget changes (the expected ROI is {:.2f}% whatever the budget)\n",
           expectedRoi);
    // The last column is headed by the top prizes' names over two lines ("first or second",
    // "prize"), or, when they are too long for it, "top prize" with the names under the table.
    const std::string top = topPrizesText(report.game);
    const std::size_t lastSpace = top.rfind(' ');
    const bool named = displayWidth(top.substr(0, lastSpace)) <= 15;
    const std::string topFirst = named ? top.substr(0, lastSpace) : "top";
    const std::string topSecond = top.substr(lastSpace + 1);
    append(out, "                     back at least  median     ROI of a run      {:>15}\n",
           topFirst);
    append(out, "  tickets     stake      the stake     ROI        5% to 95%      {:>15}\n",
           topSecond);
    std::vector<const LawSummary*> outOfReach;
    for (const LawSummary& budget : *report.budgets) {
        if (!budget.outOfReach.empty()) {
            append(out, "{:9}  {:8}  out of reach\n", budget.tickets, budget.stake);
            outOfReach.push_back(&budget);
            continue;
        }
        const auto at = [&](int percent) {
            for (int i = 0; i < quantileCount; ++i)
                if (quantilePercents[i] == percent)
                    return roiPercent(budget.quantiles[i], budget.stake);
            return 0.0;
        };
        append(out, "{:9}  {:8}  {:>13}  {:6.2f}%  {:6.2f}% to {:6.2f}%  {:>15}\n", budget.tickets,
               budget.stake, oneInText(budget.atLeastStake), at(50), at(5), at(95),
               oneInText(budget.topPrize));
    }
    if (!named)
        append(out, "Top prize: a {}.\n", top);
    // Why, once for each reason: "The laws of 1000 and 6000 tickets are out of reach: each ...".
    for (std::size_t first = 0; first < outOfReach.size();) {
        const std::string& reason = outOfReach[first]->outOfReach;
        std::vector<std::string> counts;
        for (const LawSummary* budget : outOfReach)
            if (budget->outOfReach == reason)
                counts.push_back(std::to_string(budget->tickets));
        std::string list = counts.back();
        if (counts.size() > 1) {
            list = counts.front();
            for (std::size_t i = 1; i + 1 < counts.size(); ++i)
                list += ", " + counts[i];
            list += " and " + counts.back();
        }
        out += wrapped(
            counts.size() == 1
                ? fmt::format("The law of {} tickets is out of reach: it {}.", list, reason)
                : fmt::format("The laws of {} tickets are out of reach: each {}.", list, reason));
        while (first < outOfReach.size() && outOfReach[first]->outOfReach == reason)
            ++first;
    }
    return out;
}

std::string simulationReport(const StudyReport& report) {
    const SimulationReport& facts = *report.simulation;
    const SimulationSummary& summary = facts.summary;
    const ExactOdds& odds = report.odds;
    const LawSummary& law = report.exact;
    std::string out;
    append(out, "Simulation: {} of {}, seed {}\n", counted(facts.runsAsked, "run"),
           counted(odds.tickets, "ticket"), facts.seed);
    if (facts.interrupted)
        append(out, "Interrupted: the figures below cover the {} completed.\n",
               counted(summary.runs, "run"));
    if (summary.runs == 0) {
        append(out, "No run was completed.\n");
        return out;
    }
    if (anyLimit(report.game))
        append(out, "Runs refused by the prize table: {} (expected {:.2f})\n", summary.refusedRuns,
               summary.expectedRefusedRuns);
    if (summary.refusedRuns > 0)
        append(out,
               "Refused runs still count below, valued with the table, as in the exact law.\n");
    if (summary.runs > 1)
        append(out,
               "Mean ROI: {:.2f}% (95% confidence interval {:.2f}% to {:.2f}%; exact {:.2f}%)\n",
               summary.meanRoi, summary.confidenceLow, summary.confidenceHigh,
               static_cast<double>(odds.roiPercent));
    else
        append(out, "Mean ROI: {:.2f}% (exact {:.2f}%)\n", summary.meanRoi,
               static_cast<double>(odds.roiPercent));
    if (summary.runs > 1)
        append(out, "Standard deviation of ROI: {:.2f} percentage points (exact {:.2f})\n",
               summary.roiStandardDeviation, static_cast<double>(odds.roiStandardDeviation));
    append(out, "Lowest return {} ({:.2f}%), highest {} ({:.2f}%)\n", summary.minimumReturn,
           roiPercent(summary.minimumReturn, summary.stake), summary.maximumReturn,
           roiPercent(summary.maximumReturn, summary.stake));
    append(out,
           "Return that a run stays at or below with probability p, simulated against exact:\n");
    append(out, "    p    simulated       ROI        exact       ROI\n");
    for (int i = 0; i < quantileCount; ++i)
        append(out, "{:4}%  {:11}  {:7.2f}%  {:11}  {:7.2f}%\n", quantilePercents[i],
               summary.quantiles[i], roiPercent(summary.quantiles[i], summary.stake),
               law.quantiles[i], roiPercent(law.quantiles[i], law.stake));
    append(out, "Runs that got back at least the stake: {} of {} ({:.4f}%; exact {:.4f}%)\n",
           summary.runsAtLeastStake, summary.runs,
           static_cast<double>(summary.runsAtLeastStake) / static_cast<double>(summary.runs) * 100,
           law.atLeastStake * 100);
    const GameModel& game = report.game;
    const int tierCount = game.tierCount();
    const int names = nameColumn(game);
    append(out, "Tier frequencies, simulated against exact:\n");
    append(out, "tier  {}            tickets     simulated         exact\n", padded("name", names));
    for (int step = 1; step <= tierCount; ++step) {
        const auto tier = static_cast<std::size_t>(step % tierCount);
        append(out, "{:4}  {}  {:17}  {:12.6e}  {:12.6e}\n", tier,
               padded(game.tierNames[tier], names), summary.tierTickets[tier],
               summary.simulatedFrequency[tier], static_cast<double>(odds.probability[tier]));
    }
    appendFit(out, "the tier frequencies", summary.tierTest, "cell (rare tiers pooled)",
              "cells (rare tiers pooled)", "too few tickets");
    appendFit(out, "the returns against the exact law", summary.returnTest,
              "bin of equal exact probability", "bins of equal exact probability", "too few runs");
    return out;
}

} // namespace render
