#include "engine/statistics.h"

#include "engine/exact/exact_integer.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

using std::sqrt;

namespace {

struct Cell {
    double observed = 0, expected = 0;
};

// Adds cells whose expectation is below five to their right neighbour; what is left at the end
// joins the last full cell.
std::vector<Cell> pooled(const std::vector<Cell>& cells) {
    // Expectations of 2, 4, 7 and 1 become two cells: 2 + 4 = 6, then 7 with the leftover 1,
    // making 8.
    std::vector<Cell> result;
    Cell open;
    for (const Cell& cell : cells) {
        open.observed += cell.observed;
        open.expected += cell.expected;
        if (open.expected >= 5) {
            result.push_back(open);
            open = {};
        }
    }
    // Observations count here even where nothing was expected, so that pooling loses no ticket or
    // run.
    if (open.expected > 0 || open.observed > 0) {
        if (result.empty()) {
            result.push_back(open);
        } else {
            result.back().observed += open.observed;
            result.back().expected += open.expected;
        }
    }
    return result;
}

FitTest chiSquare(const std::vector<Cell>& cells) {
    FitTest test;
    test.cells = static_cast<int>(cells.size());
    for (const Cell& cell : cells)
        if (cell.expected > 0)
            test.statistic +=
                (cell.observed - cell.expected) * (cell.observed - cell.expected) / cell.expected;
    // One degree is lost because observed and expected counts share the same total.
    test.degreesOfFreedom = test.cells - 1;
    // The distribution needs a positive number of degrees, so a lone cell keeps the default
    // pValue. The complement computes the upper tail directly, which keeps very small values
    // accurate where 1 - cdf would round to 0.
    if (test.degreesOfFreedom > 0)
        test.pValue = boost::math::cdf(boost::math::complement(
            boost::math::chi_squared(test.degreesOfFreedom), test.statistic));
    return test;
}

} // namespace

FitTest tierGoodnessOfFit(const std::vector<std::int64_t>& tierTickets, const ExactOdds& odds) {
    std::int64_t tickets = 0;
    for (const std::int64_t count : tierTickets)
        tickets += count;
    // The prize tiers from the rarest, then no prize: what the prize tiers leave short of five
    // joins the tickets that won nothing, and too few tickets leave a single cell and no test.
    const auto tierCount = static_cast<int>(tierTickets.size());
    std::vector<Cell> cells;
    // The remainder wraps the last step to tier 0: four tiers are visited as 1, 2, 3, 0.
    for (int step = 1; step <= tierCount; ++step) {
        const auto tier = static_cast<std::size_t>(step % tierCount);
        cells.push_back(
            {static_cast<double>(tierTickets[tier]),
             static_cast<double>(tickets) * static_cast<double>(odds.probability[tier])});
    }
    return chiSquare(pooled(cells));
}

FitTest returnGoodnessOfFit(const ReturnCounts& returns, const ReturnLaw& law) {
    std::int64_t runs = 0;
    for (const auto& [value, count] : returns)
        runs += count;
    // Bin k holds the returns up to the law's k/bins quantile; equal quantiles merge.
    const int bins = static_cast<int>(std::clamp<std::int64_t>(runs / 5, 1, 50));
    std::vector<std::int64_t> upper; // the largest return of each bin but the last
    for (int k = 1; k < bins; ++k) {
        const std::int64_t edge = law.quantile(static_cast<double>(k) / bins);
        // A repeated edge would add a bin that no return can fall into. If the smallest return
        // alone has probability 0.35, ten bins put their first three edges on it and one is kept.
        if (upper.empty() || edge > upper.back())
            upper.push_back(edge);
    }
    std::vector<Cell> cells(upper.size() + 1);
    double below = 0;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        const double atMost = law.atMost(upper[i]);
        cells[i].expected = static_cast<double>(runs) * (atMost - below);
        below = atMost;
    }
    // The last bin takes the upper tail from the law itself instead of subtracting from 1. Returns
    // are whole numbers, so it starts one above the last edge; without edges it expects every run.
    cells.back().expected =
        static_cast<double>(runs) * (upper.empty() ? 1 : law.atLeast(upper.back() + 1));
    // The cell index only moves forward, which relies on ascending returns, and stops at the last
    // bin, which has no upper edge.
    std::size_t cell = 0;
    for (const auto& [value, count] : returns) {
        while (cell < upper.size() && value > upper[cell])
            ++cell;
        cells[cell].observed += static_cast<double>(count);
    }
    return chiSquare(pooled(cells));
}

// Compares whole numbers in 128 bits, so neither rounding nor overflow shifts the result. With
// returns 0, 0, 5, 20 the 50 percent quantile is 0 (200 >= 200) and the 75 percent one is 5 (300
// >= 300).
std::int64_t returnQuantile(const ReturnCounts& returns, std::int64_t runs, int percent) {
    int128 cumulative = 0;
    for (const auto& [value, count] : returns) {
        cumulative += count;
        if (cumulative * 100 >= static_cast<int128>(percent) * runs)
            return value;
    }
    return returns.empty() ? 0 : returns.back().first;
}

SimulationSummary summarizeRuns(const RunCounts& counts, const ExactOdds& odds,
                                const ReturnLaw& law) {
    SimulationSummary summary;
    summary.runs = counts.runs;
    summary.stake = odds.stake;
    summary.refusedRuns = counts.refusedRuns;
    summary.expectedRefusedRuns =
        static_cast<double>(counts.runs) * static_cast<double>(odds.refusalProbability);
    if (counts.runs == 0)
        return summary;

    summary.returns.assign(counts.runsByReturn.begin(), counts.runsByReturn.end());
    std::sort(summary.returns.begin(), summary.returns.end());
    BigInt returnsSum = 0, returnsSquareSum = 0;
    for (const auto& [value, count] : summary.returns) {
        returnsSum += BigInt(value) * count;
        returnsSquareSum += BigInt(value) * value * count;
        if (value >= odds.stake)
            summary.runsAtLeastStake += count;
    }
    const Real n = static_cast<Real>(counts.runs);
    const Real stake = static_cast<Real>(odds.stake);
    summary.meanRoi = static_cast<double>(toReal(returnsSum) / n / stake * 100);
    summary.confidenceLow = summary.confidenceHigh = summary.meanRoi;
    if (counts.runs > 1) {
        // Sample variance from exact sums: (n * sum(x^2) - sum(x)^2) / (n (n - 1)).
        const Real numerator =
            toReal(returnsSquareSum) * n - toReal(returnsSum) * toReal(returnsSum);
        const Real variance = std::max(numerator, Real(0)) / (n * (n - 1));
        summary.roiStandardDeviation = static_cast<double>(sqrt(variance) / stake * 100);
        const double t = boost::math::quantile(
            boost::math::students_t(static_cast<double>(counts.runs - 1)), 0.975);
        const double halfWidth =
            t * summary.roiStandardDeviation / std::sqrt(static_cast<double>(counts.runs));
        summary.confidenceLow = summary.meanRoi - halfWidth;
        summary.confidenceHigh = summary.meanRoi + halfWidth;
    }
    summary.minimumReturn = summary.returns.front().first;
    summary.maximumReturn = summary.returns.back().first;
    for (int i = 0; i < quantileCount; ++i)
        summary.quantiles[i] = returnQuantile(summary.returns, counts.runs, quantilePercents[i]);

    // Each run buys its tickets in each of the draws.
    const Real tickets =
        n * static_cast<Real>(odds.tickets) * static_cast<Real>(counts.game->terms.draws);
    summary.tierTickets = counts.tierTickets;
    for (const std::int64_t count : counts.tierTickets)
        summary.simulatedFrequency.push_back(
            static_cast<double>(static_cast<Real>(count) / tickets));
    // A random ticket's tier is independent of the draw, so a run's tickets win independently:
    // the prizes that are not rare make a mean of the runs whose spread is sqrt(their variance a
    // ticket, times the tickets of a run, over the runs).
    const GameModel& game = *counts.game;
    Real commonMean = 0, commonSquares = 0;
    for (int tier = 1; tier < game.tierCount(); ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        const Real value = game.sharesPools() && game.tiers[t].pool
                               ? odds.expectedPayment[t]
                               : static_cast<Real>(game.tiers[t].prize);
        const Real wins = tickets * odds.probability[t];
        if (static_cast<double>(wins) >= rareWins || value == 0) {
            commonMean += odds.probability[t] * value;
            commonSquares += odds.probability[t] * value * value;
            continue;
        }
        summary.rareTiers.push_back(tier);
        summary.rareRoi += static_cast<double>(wins / n * value / stake * 100);
    }
    const Real commonVariance = std::max(commonSquares - commonMean * commonMean, Real(0));
    const double spreadOfMean =
        static_cast<double>(sqrt(commonVariance * tickets) / n / stake * 100);
    // The runs' mean misses the rare part most of the time: an interval that is to hold 95% of
    // the time can take a shift of a quarter of the mean's spread (it then holds 94%), no more.
    summary.intervalHolds = counts.runs > 1 && summary.rareRoi <= 0.25 * spreadOfMean;
    summary.tierTest = tierGoodnessOfFit(counts.tierTickets, odds);
    summary.returnTest = returnGoodnessOfFit(summary.returns, law);
    return summary;
}

} // namespace engine
