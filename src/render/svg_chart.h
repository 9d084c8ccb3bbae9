// The simulated runs' ROI as an SVG chart: a bar per bin, the exact law's expectation marked
// across each, the runs below and beyond the bins apart, the exact mean marked.
#pragma once

#include "engine/histogram.h"
#include "lottery/money.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace render {

// Where the chart's pieces go: the plot's frame, a slot per bar, the scale of the counts.
struct SvgLayout {
    static constexpr double width = 960, height = 540;
    static constexpr double left = 80, right = 30, top = 84, bottom = 80;
    static constexpr double plotWidth = width - left - right, plotHeight = height - top - bottom;
    static constexpr double fontSize = 13;

    // A slot holds a bar: one bin, the runs below or beyond the bins, or a run of empty bins
    // (emptyRunEnd) drawn as a break in the axis.
    struct Slot {
        enum class Kind { Bin, Break, Below, Above };
        Kind kind = Kind::Bin;
        std::size_t firstBin = 0, lastBin = 0; // of a bin or a break
        double x = 0;                          // the slot's left edge
    };
    std::vector<Slot> slots;
    double slotWidth = 0;               // of one bar and its gap
    double countStep = 1, countTop = 1; // the count axis: its tick step and its top
    double lowerRoi = 0, binWidth = 1;

    double yOf(double count) const { return top + plotHeight - count / countTop * plotHeight; }
    // Where an ROI within the bins lies on the x axis, a break's ROI spread across its slot.
    double xOf(double roi) const;
};

// Both throw std::invalid_argument for a histogram that holds what is not a finite number, or
// counts whose axis would reach beyond the doubles, and for an exact mean that is not one.
SvgLayout layoutSvgChart(const engine::Histogram& histogram);

// How wide a line of text in the chart's font is, near enough to keep labels apart.
double svgTextWidth(std::string_view text);

// The stake in the title is in the currency's units, with its code.
std::string svgChart(const engine::Histogram& histogram, double exactMeanRoi,
                     const lottery::Currency& currency = {});

} // namespace render
