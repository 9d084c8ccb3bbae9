// What the terminal histogram and the SVG chart label alike.
#pragma once

#include "engine/histogram.h"

#include <fmt/format.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace render {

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

// The ROI as a label: whole when the bins are whole, else with one decimal.
inline std::string roiLabel(double value, const engine::Histogram& histogram) {
    const bool whole = histogram.binWidth >= 1 && std::fmod(histogram.binWidth, 1.0) == 0;
    return whole ? fmt::format("{:.0f}%", value) : fmt::format("{:.1f}%", value);
}

} // namespace render
