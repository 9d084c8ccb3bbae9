#include "render/text_report.h"

#include "lottery/prize_table.h"
#include "render/text_output.h"

#include <fmt/format.h>

#include <cmath>

namespace {

// A chi-square test's line.
void writeFit(std::FILE* out, const char* what, const FitTest& test, const char* cells,
              const char* tooFew) {
    if (test.degreesOfFreedom > 0)
        print(out, "{}: {:.2f} with {} degrees of freedom ({} {}): p = {:.3f}\n", what,
              test.statistic, test.degreesOfFreedom, test.cells, cells, test.pValue);
    else
        print(out, "{}: {} to test\n", what, tooFew);
}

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
    return fmt::format("{:.1f}e{:03}", std::ceil(mantissa * 10 * (1 - 1e-12)) / 10, exponent);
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

} // namespace

const char* tierLabel(int tier) {
    return tier == 0 ? "none" : tierNamesUtf8[tier];
}

void writeExactReport(std::FILE* out, const ExactOdds& odds, const LawSummary& law) {
    print(out, "A run of {} tickets at {} each: {} staked\n\n", odds.tickets, ticketPrice,
          odds.stake);
    print(out, "Exact odds of one ticket, out of C(49,6) = {} tickets\n", allTickets);
    print(out, "tier  name  winning tickets  odds                expected in a run\n");
    const double tickets = static_cast<double>(odds.tickets);
    for (int step = 1; step <= tierCount; ++step) {
        const int tier = step % tierCount; // prize tiers first, no prize last
        const std::int64_t winning = odds.winningTickets[tier];
        std::string oddsText;
        if (tier != 0)
            oddsText = allTickets % winning == 0
                           ? fmt::format("1 in {}", allTickets / winning)
                           : fmt::format("1 in {:.2f}", static_cast<double>(allTickets) /
                                                            static_cast<double>(winning));
        print(out, "{:4}  {}  {:15}  {:<18}  {:17.6f}\n", tier, tierLabel(tier), winning, oddsText,
              tickets * static_cast<double>(odds.probability[tier]));
    }
    print(out, "Expected return of a run: {:.2f} of the {} staked, an ROI of {:.2f}%\n",
          static_cast<double>(odds.expectedReturn), odds.stake,
          static_cast<double>(odds.roiPercent));
    print(out, "Standard deviation of one run's ROI: {:.2f} percentage points\n",
          static_cast<double>(odds.roiStandardDeviation));
    print(out, "ROI without the first and second prize (what a typical run shows): {:.2f}%\n",
          static_cast<double>(odds.roiWithoutTopTwoPercent));
    print(out, "Probability that the fixed prize table refuses a run: {:.2e}\n",
          static_cast<double>(odds.refusalProbability));

    print(out, "\nExact law of a run's return\n");
    print(out, "Probability of getting back at least the stake: {}\n",
          probabilityText(law.atLeastStake));
    print(out, "Probability of at least one first or second prize: {}\n",
          probabilityText(law.topPrize));
    print(out, "Return that a run stays at or below with probability p:\n");
    print(out, "    p       return       ROI\n");
    for (int i = 0; i < quantileCount; ++i)
        print(out, "{:4}%  {:11}  {:7.2f}%\n", quantilePercents[i], law.quantiles[i],
              roiPercent(law.quantiles[i], law.stake));
    const double bound = std::max(law.errorBound, static_cast<double>(odds.refusalErrorBound));
    print(out, "Every exact probability in this report lies within {} of the truth.\n",
          boundText(bound));
}

void writeBudgets(std::FILE* out, const std::vector<LawSummary>& budgets, double expectedRoi) {
    print(out, "What the budget changes (the expected ROI is {:.2f}% whatever the budget)\n",
          expectedRoi);
    print(out, "  tickets        stake  back at least the stake   median ROI   "
               "ROI, 5% to 95%        first or second prize\n");
    for (const LawSummary& budget : budgets) {
        const auto at = [&](int percent) {
            for (int i = 0; i < quantileCount; ++i)
                if (quantilePercents[i] == percent)
                    return roiPercent(budget.quantiles[i], budget.stake);
            return 0.0;
        };
        print(out, "{:9}  {:11}  {:<24}  {:10.2f}%  {:8.2f}% to {:7.2f}%  {}\n", budget.tickets,
              budget.stake, probabilityText(budget.atLeastStake), at(50), at(5), at(95),
              probabilityText(budget.topPrize));
    }
}

void writeSimulationSummary(std::FILE* out, const StudySummary& summary, const ExactOdds& odds,
                            const LawSummary& law, const SimulationFacts& facts) {
    print(out, "Simulation: {} runs of {} tickets, seed {}\n", facts.runsAsked, odds.tickets,
          facts.seed);
    if (facts.interrupted)
        print(out, "Interrupted: the figures below cover the {} runs completed.\n", summary.runs);
    if (summary.runs == 0) {
        print(out, "No run was completed.\n");
        return;
    }
    print(out, "Runs refused by the prize table: {} (expected {:.2f})\n", summary.refusedRuns,
          summary.expectedRefusedRuns);
    if (summary.runs > 1)
        print(out,
              "Mean ROI: {:.2f}% (95% confidence interval {:.2f}% to {:.2f}%; exact {:.2f}%)\n",
              summary.meanRoi, summary.confidenceLow, summary.confidenceHigh,
              static_cast<double>(odds.roiPercent));
    else
        print(out, "Mean ROI: {:.2f}% (exact {:.2f}%)\n", summary.meanRoi,
              static_cast<double>(odds.roiPercent));
    print(out, "Standard deviation of ROI: {:.2f} percentage points (exact {:.2f})\n",
          summary.roiStandardDeviation, static_cast<double>(odds.roiStandardDeviation));
    print(out, "Lowest return {} ({:.2f}%), highest {} ({:.2f}%)\n", summary.minimumReturn,
          roiPercent(summary.minimumReturn, summary.stake), summary.maximumReturn,
          roiPercent(summary.maximumReturn, summary.stake));
    print(out,
          "Return that a run stays at or below with probability p, simulated against exact:\n");
    print(out, "    p    simulated       ROI        exact       ROI\n");
    for (int i = 0; i < quantileCount; ++i)
        print(out, "{:4}%  {:11}  {:7.2f}%  {:11}  {:7.2f}%\n", quantilePercents[i],
              summary.quantiles[i], roiPercent(summary.quantiles[i], summary.stake),
              law.quantiles[i], roiPercent(law.quantiles[i], law.stake));
    print(out, "Runs that got back at least the stake: {} of {} ({:.4f}%; exact {:.4f}%)\n",
          summary.runsAtLeastStake, summary.runs,
          static_cast<double>(summary.runsAtLeastStake) / static_cast<double>(summary.runs) * 100,
          law.atLeastStake * 100);
    print(out, "Tier frequencies, simulated against exact:\n");
    print(out, "tier  name            tickets     simulated         exact\n");
    for (int step = 1; step <= tierCount; ++step) {
        const int tier = step % tierCount;
        print(out, "{:4}  {}  {:17}  {:12.6e}  {:12.6e}\n", tier, tierLabel(tier),
              summary.tierTickets[tier], summary.simulatedFrequency[tier],
              static_cast<double>(odds.probability[tier]));
    }
    writeFit(out, "Chi-square of the tiers", summary.tierTest, "cells", "too few tickets");
    writeFit(out, "Chi-square of the returns against the exact law", summary.returnTest,
             "bins of equal exact probability", "too few runs");
}

void writeCsvHeader(std::FILE* out) {
    std::fputs("run,tier0,tier1,tier2,tier3,tier4,tier5,tier6,tier7,tier8,accepted,total_returns,"
               "roi_percent\n",
               out);
}

bool writeCsvRows(std::FILE* out, std::int64_t firstRun, const RunTally* tallies,
                  std::int64_t count, std::int64_t stake) {
    fmt::memory_buffer rows;
    for (std::int64_t i = 0; i < count; ++i) {
        const RunTally& tally = tallies[i];
        const std::int64_t returns = runReturns(tally);
        fmt::format_to(std::back_inserter(rows), "{},{},{},{},{},{},{},{},{},{},{},{},{:.4f}\n",
                       firstRun + i + 1, tally[0], tally[1], tally[2], tally[3], tally[4], tally[5],
                       tally[6], tally[7], tally[8], runAccepted(tally) ? 1 : 0, returns,
                       roiPercent(returns, stake));
    }
    return std::fwrite(rows.data(), 1, rows.size(), out) == rows.size();
}
