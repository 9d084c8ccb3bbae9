/*
 * Sorts the returns of simulated runs into ROI bins of a round width and sets beside them the runs
 * the exact law expects. The range comes from the law's quantiles and the width from roundStep;
 * each bin is then reduced to the first whole return in it. Counts and expectations both use those
 * boundaries, so they divide the returns alike.
 */
#include "engine/histogram.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

double roundStep(double value) {
    if (std::isinf(value)) // its powers of ten would climb for ever
        throw std::invalid_argument("no round step reaches an infinite value");
    if (!(value > 0))
        return 1;
    double power = 1;
    while (power * 10 <= value)
        power *= 10;
    while (power > value)
        power /= 10;
    // The small tolerance keeps a value that rounding left just above a step from jumping to the
    // next. For 0.03 the power is 0.01, and 5 is the first factor to reach it, giving 0.05.
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (factor * power >= value * (1 - 1e-12))
            return factor * power;
    return 10 * power;
}

Histogram makeHistogram(const ReturnCounts& returns, std::int64_t runs, const ReturnLaw& law,
                        int targetBins) {
    Histogram histogram;
    histogram.tickets = law.tickets;
    histogram.stake = law.stake;
    histogram.runs = runs;
    const double low = roiPercent(law.quantile(0.001), law.stake);
    const double high = roiPercent(law.quantile(0.99), law.stake);
    histogram.binWidth = roundStep((high - low) / targetBins);
    // Rounds down to a multiple of the width: with low at -87.3 and a width of 5, the first bin
    // starts at -90. If high is 12, floor(102 / 5) + 1 = 21 bins reach up to 15.
    histogram.lowerRoi = std::floor(low / histogram.binWidth) * histogram.binWidth;
    const auto bins =
        static_cast<std::size_t>(std::floor((high - histogram.lowerRoi) / histogram.binWidth)) + 1;
    // A return's bin, as one function both for the runs and for the law's boundaries: bins are
    // monotone in the return, so each begins at a whole return found by bisection.
    auto binOf = [&](std::int64_t returns) {
        return std::floor((roiPercent(returns, law.stake) - histogram.lowerRoi) /
                          histogram.binWidth);
    };
    const std::int64_t highest = law.largestReturn() + 1;
    std::vector<std::int64_t> begins(bins + 1); // the first return of bin k
    for (std::size_t k = 0; k <= bins; ++k) {
        // Below lies before bin k and atOrAbove in it or later; if no return gets that far, the
        // bin begins at highest, past them all.
        std::int64_t below = -1, atOrAbove = highest;
        while (atOrAbove - below > 1) {
            const std::int64_t middle = below + (atOrAbove - below) / 2;
            (binOf(middle) >= static_cast<double>(k) ? atOrAbove : below) = middle;
        }
        begins[k] = atOrAbove;
    }
    histogram.counts.assign(bins, 0);
    histogram.expected.assign(bins, 0);
    const double total = static_cast<double>(runs);
    histogram.belowExpected = total * law.atMost(begins[0] - 1);
    for (std::size_t k = 0; k < bins; ++k)
        histogram.expected[k] = total * (law.atMost(begins[k + 1] - 1) - law.atMost(begins[k] - 1));
    histogram.aboveExpected = total * law.atLeast(begins[bins]);

    std::size_t k = 0;
    for (const auto& [value, count] : returns) {
        if (value < begins[0]) {
            histogram.belowCount += count;
            continue;
        }
        // k never moves back, so returns must come in ascending order. Testing k < bins first
        // keeps begins[k + 1] in range.
        while (k < bins && value >= begins[k + 1])
            ++k;
        (k < bins ? histogram.counts[k] : histogram.aboveCount) += count;
    }
    histogram.maximumReturn = returns.empty() ? 0 : returns.back().first;
    return histogram;
}

} // namespace engine
