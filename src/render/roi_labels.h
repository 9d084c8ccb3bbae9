// What the terminal histogram and the SVG chart label alike.
#pragma once

#include "engine/histogram.h"
#include "render/figures.h"
#include "render/text.h"

#include <fmt/format.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace render {

// Throws std::invalid_argument unless every figure of the histogram is a finite number and its bins
// have a width: the chart and the rows would show nan or inf, or never end their axis.
inline void requireDrawable(const engine::Histogram& histogram) {
    requireFinite(histogram.lowerRoi, "the histogram's lowest ROI");
    requireFinite(histogram.binWidth, "the histogram's bin width");
    if (!(histogram.binWidth > 0))
        throw std::invalid_argument(
            fmt::format("the histogram's bin width is not positive ({})", histogram.binWidth));
    requireFinite(histogram.belowExpected, "the runs expected below the histogram's bins");
    requireFinite(histogram.aboveExpected, "the runs expected beyond the histogram's bins");
    for (const double expected : histogram.expected)
        requireFinite(expected, "the runs expected in a bin");
}

// A bin's runs are worth showing when any ran there or the law expects at least half of one.
inline bool shown(std::int64_t count, double expected) {
    return count > 0 || expected >= 0.5;
}

// Runs of this many bins or more that hold no run, and together expect less than half of one,
// are drawn as one row or one break in the axis, not bin by bin: a run of one ticket returns
// nothing or 400, and the bins between are all empty.
inline constexpr std::size_t shortestBreak = 3;

// The end of the run of such bins that begins at bin `first` (first itself when it is not one).
inline std::size_t emptyRunEnd(const engine::Histogram& histogram, std::size_t first) {
    std::size_t end = first;
    double expected = 0;
    while (end < histogram.counts.size() && histogram.counts[end] == 0 &&
           expected + histogram.expected[end] < 0.5)
        expected += histogram.expected[end++];
    return end;
}

} // namespace render
