#include "render/text_report.h"

#include "lottery/prize_table.h"
#include "render/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace render {

using namespace engine;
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

// A chi-square test's line.
void appendFit(std::string& out, const char* what, const FitTest& test, const char* cells,
               const char* tooFew) {
    if (test.degreesOfFreedom > 0)
        append(out, "{}: {:.2f} with {} degrees of freedom ({} {}): p = {:.3f}\n", what,
               test.statistic, test.degreesOfFreedom, test.cells, cells, test.pValue);
    else
        append(out, "{}: {} to test\n", what, tooFew);
}

} // namespace

// An error bound as text, rounded up to two significant digits so that it still holds: 2.7e-13.
std::string boundText(double bound) {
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
    if (!(probability > 0))
        return "0";
    const double oneIn = 1 / probability;
    if (probability > 0.5)
        return fmt::format("{:.6g}", probability);
    return fmt::format("{:.6g} (1 in {})", probability,
                       oneIn < 1000 ? fmt::format("{:.1f}", oneIn) : fmt::format("{:.0f}", oneIn));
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
    append(out, "A run of {} tickets at {} each: {} staked\n\n", odds.tickets, game.ticketPrice,
           odds.stake);
    append(out, "Exact odds of one ticket, out of {} = {} tickets\n", game.ticketsFormula,
           allTickets);
    append(out, "tier  {}  winning tickets  odds                expected in a run\n",
           padded("name", names));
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
        append(out, "{:4}  {}  {:15}  {:<18}  {:17.6f}\n", tier,
               padded(game.tierNames[tier], names), winning, oddsText,
               tickets * static_cast<double>(odds.probability[tier]));
    }
    std::string shared;
    for (int tier = 1; tier < tierCount; ++tier)
        if (game.sharedPrizes[static_cast<std::size_t>(tier)])
            shared += (shared.empty() ? "" : ", ") + game.tierNames[static_cast<std::size_t>(tier)];
    if (!shared.empty())
        append(out,
               "Shared among their winners, so valued at a typical amount (--prize sets another): "
               "{}\n",
               shared);
    append(out, "Expected return of a run: {:.2f} of the {} staked, an ROI of {:.2f}%\n",
           static_cast<double>(odds.expectedReturn), odds.stake,
           static_cast<double>(odds.roiPercent));
    append(out, "Standard deviation of one run's ROI: {:.2f} percentage points\n",
           static_cast<double>(odds.roiStandardDeviation));
    if (game.builtinDraws)
        append(out, "ROI without the first and second prize (what a typical run shows): {:.2f}%\n",
               static_cast<double>(odds.roiWithoutTopPercent));
    else
        append(out, "ROI without the {} (what a typical run shows): {:.2f}%\n", game.topPrizesText,
               static_cast<double>(odds.roiWithoutTopPercent));
    if (anyLimit(game))
        append(out, "Probability that the fixed prize table refuses a run: {:.2e}\n",
               static_cast<double>(odds.refusalProbability));

    append(out, "\nExact law of a run's return\n");
    append(out, "Probability of getting back at least the stake: {}\n",
           probabilityText(law.atLeastStake));
    append(out, "Probability of at least one {}: {}\n", game.topPrizesText,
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
    append(out,
           "  tickets        stake  back at least the stake   median ROI   "
           "ROI, 5% to 95%        {}\n",
           report.game.topPrizesText);
    for (const LawSummary& budget : *report.budgets) {
        const auto at = [&](int percent) {
            for (int i = 0; i < quantileCount; ++i)
                if (quantilePercents[i] == percent)
                    return roiPercent(budget.quantiles[i], budget.stake);
            return 0.0;
        };
        append(out, "{:9}  {:11}  {:<24}  {:10.2f}%  {:8.2f}% to {:7.2f}%  {}\n", budget.tickets,
               budget.stake, probabilityText(budget.atLeastStake), at(50), at(5), at(95),
               probabilityText(budget.topPrize));
    }
    return out;
}

std::string simulationReport(const StudyReport& report) {
    const SimulationReport& facts = *report.simulation;
    const SimulationSummary& summary = facts.summary;
    const ExactOdds& odds = report.odds;
    const LawSummary& law = report.exact;
    std::string out;
    append(out, "Simulation: {} runs of {} tickets, seed {}\n", facts.runsAsked, odds.tickets,
           facts.seed);
    if (facts.interrupted)
        append(out, "Interrupted: the figures below cover the {} runs completed.\n", summary.runs);
    if (summary.runs == 0) {
        append(out, "No run was completed.\n");
        return out;
    }
    append(out, "Runs refused by the prize table: {} (expected {:.2f})\n", summary.refusedRuns,
           summary.expectedRefusedRuns);
    if (summary.runs > 1)
        append(out,
               "Mean ROI: {:.2f}% (95% confidence interval {:.2f}% to {:.2f}%; exact {:.2f}%)\n",
               summary.meanRoi, summary.confidenceLow, summary.confidenceHigh,
               static_cast<double>(odds.roiPercent));
    else
        append(out, "Mean ROI: {:.2f}% (exact {:.2f}%)\n", summary.meanRoi,
               static_cast<double>(odds.roiPercent));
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
    appendFit(out, "Chi-square of the tiers", summary.tierTest, "cells", "too few tickets");
    appendFit(out, "Chi-square of the returns against the exact law", summary.returnTest,
              "bins of equal exact probability", "too few runs");
    return out;
}

} // namespace render
