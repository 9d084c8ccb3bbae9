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

// Where the chart's pieces go: the plot's frame, a slot per bar, the scale of the counts. The
// chart is drawn for a width, in its own pixels, which a page shows one for one: its text keeps
// its size, and the frame and the words make room on a narrow screen.
struct SvgLayout {
    static constexpr double fontSize = 13;
    static constexpr double widest = 960, narrowest = 300;
    double width = widest, height = 540;
    double left = 80, right = 30, top = 84, bottom = 80;
    bool narrow = false; // the title and the legend on two lines each

    double plotWidth() const { return width - left - right; }
    double plotHeight() const { return height - top - bottom; }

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

    double yOf(double count) const { return top + plotHeight() - count / countTop * plotHeight(); }
    // Where an ROI within the bins lies on the x axis, a break's ROI spread across its slot.
    double xOf(double roi) const;
};

// The chart's words, English unless a front-end gives its own: the title (empty: "ROI of 3000
// runs of 100 tickets (5,000 staked)"), the legend, the axes, and what a bar's title says.
struct ChartWords {
    std::string title;
    std::string runsSimulated = "runs simulated", runsExpected = "runs the exact law expects";
    std::string roiAxis = "ROI per run (% of the stake)", runsAxis = "runs";
    std::string exactMean = "exact mean";
    std::string run = "run", runs = "runs"; // a count of runs: "1 run", "121 runs"
    std::string to = "to", below = "below", andMore = "and more", exact = "exact";
    std::string emptyBins = "no run simulated, less than half of one expected";
};

// Both throw std::invalid_argument for a histogram that holds what is not a finite number, or
// counts whose axis would reach beyond the doubles, and for an exact mean that is not one. A
// width below the narrowest is drawn at the narrowest.
SvgLayout layoutSvgChart(const engine::Histogram& histogram, double width = SvgLayout::widest);

// How wide a line of text in the chart's font is, near enough to keep labels apart.
double svgTextWidth(std::string_view text, double fontSize = SvgLayout::fontSize);

// The stake in the title is in the currency's units, with its code.
std::string svgChart(const engine::Histogram& histogram, double exactMeanRoi,
                     const lottery::Currency& currency = {}, double width = SvgLayout::widest,
                     const ChartWords& words = {});

} // namespace render
