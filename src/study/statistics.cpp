/*
 * Turns the per-run tier tallies of a study into its summary figures. One pass over the runs
 * values each tally, adds up exact integer sums and tier totals, and collects the ROIs. The ROIs
 * are then sorted, since the quantiles, minimum and maximum are read by position. Mean, deviation
 * and confidence interval come from the integer sums, and the tier totals go last into a
 * chi-square test against the exact odds.
 */
#include "statistics.h"

#include "simulation_run.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>

namespace {

__extension__ using int128 = __int128; // exact sums of squared returns

// Widens the 16-bit tallies to the int array that totalReturns and tallyAccepted are called with.
void toCounts(const RunTally& tally, int* counts) {
    std::copy(tally.begin(), tally.end(), counts);
}

} // namespace

std::int64_t runReturns(const RunTally& tally) {
    int counts[tierCount];
    toCounts(tally, counts);
    return totalReturns(counts);
}

bool runAccepted(const RunTally& tally) {
    int counts[tierCount];
    toCounts(tally, counts);
    return tallyAccepted(counts);
}

// Expects ascending input. For five values and q = 0.95 the position is 3.8, so the result lies
// 0.8 of the way from sorted[3] to sorted[4].
double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty())
        return 0;
    const double position = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    // At q = 1 below is already the last index; the clamp keeps above inside the vector.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] +
           (position - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

TierTest tierGoodnessOfFit(const std::int64_t* tierTickets, const ExactOdds& odds) {
    std::int64_t tickets = 0;
    for (int tier = 0; tier < tierCount; ++tier)
        tickets += tierTickets[tier];
    struct Cell {
        double observed = 0, expected = 0;
    };
    // Tier 0 has a cell of its own, whatever it expects; only the tiers from 1 up are pooled.
    std::vector<Cell> cells{
        {static_cast<double>(tierTickets[0]),
         static_cast<double>(tickets) * static_cast<double>(odds.probability[0])}};
    Cell open;
    for (int tier = 1; tier < tierCount; ++tier) {
        open.observed += static_cast<double>(tierTickets[tier]);
        open.expected += static_cast<double>(tickets) * static_cast<double>(odds.probability[tier]);
        // Expected counts of 2, 4 and 7 give a cell of 6 and a cell of 7; a final 3 stays open for
        // the step below.
        if (open.expected >= 5) {
            cells.push_back(open);
            open = {};
        }
    }
    if (open.expected > 0) { // what is left joins the last prize cell, or stands alone
        if (cells.size() > 1) {
            cells.back().observed += open.observed;
            cells.back().expected += open.expected;
        } else {
            cells.push_back(open);
        }
    }
    TierTest test;
    test.cells = static_cast<int>(cells.size());
    for (const Cell& cell : cells)
        test.chiSquare +=
            (cell.observed - cell.expected) * (cell.observed - cell.expected) / cell.expected;
    // The cells must add up to the ticket total, which takes away one degree of freedom.
    test.degreesOfFreedom = test.cells - 1;
    // With a single cell there is nothing to compare, and the p-value stays 1.
    if (test.degreesOfFreedom > 0)
        test.pValue = boost::math::cdf(boost::math::complement(
            boost::math::chi_squared(test.degreesOfFreedom), test.chiSquare));
    return test;
}

StudySummary summarize(const RunTally* tallies, std::int64_t runs, const ExactOdds& odds) {
    StudySummary summary;
    summary.runs = runs;
    summary.expectedRefusedRuns =
        static_cast<double>(runs) * static_cast<double>(odds.refusalProbability);
    // Without runs the other figures keep their defaults; going on would divide by zero and read
    // the ends of an empty vector.
    if (runs == 0)
        return summary;

    int128 returnsSum = 0, returnsSquareSum = 0;
    std::int64_t belowStake = 0;
    summary.sortedRois.reserve(static_cast<std::size_t>(runs));
    for (std::int64_t run = 0; run < runs; ++run) {
        const RunTally& tally = tallies[run];
        const std::int64_t returns = runReturns(tally);
        returnsSum += returns;
        // The cast comes before the multiplication, so the product itself is formed in 128 bits.
        returnsSquareSum += static_cast<int128>(returns) * returns;
        belowStake += returns < investmentTotal;
        // A refused run is only counted here; its returns and tiers still enter every other
        // figure.
        summary.refusedRuns += !runAccepted(tally);
        for (int tier = 0; tier < tierCount; ++tier)
            summary.tierTickets[tier] += tally[tier];
        // The stake is not subtracted: a run that returns exactly its stake has an ROI of 100, not
        // 0.
        summary.sortedRois.push_back(static_cast<double>(returns) / investmentTotal * 100.0);
    }
    std::sort(summary.sortedRois.begin(), summary.sortedRois.end());

    const long double n = static_cast<long double>(runs);
    const long double meanReturns = static_cast<long double>(returnsSum) / n;
    summary.meanRoi = static_cast<double>(meanReturns / investmentTotal * 100);
    summary.confidenceLow = summary.confidenceHigh = summary.meanRoi;
    if (runs > 1) {
        // Sample variance from exact sums: (n * sum(x^2) - sum(x)^2) / (n (n - 1)).
        const int128 numerator = returnsSquareSum * runs - returnsSum * returnsSum;
        // Returns of 1 and 3 give (2 * 10 - 4 * 4) / (2 * 1) = 2. Subtracting in integers avoids
        // the digits that rounded, nearly equal terms would lose.
        const long double variance = static_cast<long double>(numerator) / (n * (n - 1));
        summary.roiStandardDeviation =
            static_cast<double>(std::sqrt(variance) / investmentTotal * 100);
        // 0.975 leaves 2.5% in each tail, hence a two-sided 95% interval.
        const double t =
            boost::math::quantile(boost::math::students_t(static_cast<double>(runs - 1)), 0.975);
        const double halfWidth =
            t * summary.roiStandardDeviation / std::sqrt(static_cast<double>(runs));
        summary.confidenceLow = summary.meanRoi - halfWidth;
        summary.confidenceHigh = summary.meanRoi + halfWidth;
    }
    summary.minimumRoi = summary.sortedRois.front();
    summary.percentile5 = quantile(summary.sortedRois, 0.05);
    summary.medianRoi = quantile(summary.sortedRois, 0.5);
    summary.percentile95 = quantile(summary.sortedRois, 0.95);
    summary.maximumRoi = summary.sortedRois.back();
    summary.shareBelowStake = static_cast<double>(belowStake) / static_cast<double>(runs);

    const double tickets = static_cast<double>(runs) * ticketCount;
    for (int tier = 0; tier < tierCount; ++tier)
        summary.simulatedFrequency[tier] = static_cast<double>(summary.tierTickets[tier]) / tickets;
    summary.tierTest = tierGoodnessOfFit(summary.tierTickets, odds);
    return summary;
}
