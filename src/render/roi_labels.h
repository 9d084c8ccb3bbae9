// What the terminal histogram and the SVG chart label alike.
#pragma once

#include "engine/histogram.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace render {

// A bin's runs are worth showing when any ran there or the law expects at least half of one.
inline bool shown(std::int64_t count, double expected) {
    return count > 0 || expected >= 0.5;
}

// The ROI as a label: whole when the bins are whole, else with one decimal.
inline std::string roiLabel(double value, const engine::Histogram& histogram) {
    const bool whole = histogram.binWidth >= 1 && std::fmod(histogram.binWidth, 1.0) == 0;
    return whole ? fmt::format("{:.0f}%", value) : fmt::format("{:.1f}%", value);
}

} // namespace render
