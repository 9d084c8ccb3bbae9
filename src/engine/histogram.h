// The ROI of the simulated runs in bins of a round width, each bin with the number of runs the
// exact law expects in it: what the terminal histogram and the SVG chart draw.
#pragma once

#include "engine/exact/return_law.h"
#include "engine/statistics.h"

#include <cstdint>
#include <vector>

namespace engine {

struct Histogram {
    std::int64_t tickets = 0, stake = 0, runs = 0;
    double lowerRoi = 0; // bin k holds the ROI from lowerRoi + k binWidth, up to the next bin
    double binWidth = 1;
    std::vector<std::int64_t> counts;
    std::vector<double> expected;
    // The runs below the first bin, and from the end of the last one on, which the first and
    // second prizes reach.
    std::int64_t belowCount = 0, aboveCount = 0;
    double belowExpected = 0, aboveExpected = 0;
    std::int64_t maximumReturn = 0;

    double upperRoi() const { return lowerRoi + static_cast<double>(counts.size()) * binWidth; }
};

// Bins from the law's 0.1% quantile to its 99% quantile, about targetBins of them.
Histogram makeHistogram(const ReturnCounts& returns, std::int64_t runs, const ReturnLaw& law,
                        int targetBins);

// The smallest of 1, 2, 2.5 and 5 times a power of ten that is at least value (1 for a value that
// is not positive, or NaN; std::invalid_argument for an infinity): a bin width or an axis step that
// reads well. The power comes from multiplications alone, which round alike on every platform.
double roundStep(double value);

} // namespace engine
