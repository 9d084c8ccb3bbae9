// The ROI of the simulated runs in bins of a round width, each bin with the number of runs the
// exact law expects in it, for the terminal and as an SVG chart.
#pragma once

#include "engine/return_law.h"
#include "engine/statistics.h"

#include <cstdint>
#include <cstdio>
#include <vector>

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

// One row per bin, the bars scaled to fit `columns` characters, the exact expectation marked on
// each, and the exact mean beside its bin.
void writeTerminalHistogram(std::FILE* out, const Histogram& histogram, double exactMeanRoi,
                            int columns);

void writeSvgHistogram(std::FILE* out, const Histogram& histogram, double exactMeanRoi);
