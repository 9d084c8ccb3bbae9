// The simulated runs' ROI as an SVG chart: a bar per bin, the exact law's expectation marked
// across each, the runs below and beyond the bins apart, the exact mean marked.
#pragma once

#include "engine/histogram.h"

#include <string>

namespace render {

// Where the chart's pieces go: the plot's frame, a slot per bar, the scale of the counts.
struct SvgLayout {
    static constexpr double width = 960, height = 540;
    static constexpr double left = 80, right = 30, top = 70, bottom = 80;
    static constexpr double plotWidth = width - left - right, plotHeight = height - top - bottom;

    bool below = false, above = false;  // whether the runs below and beyond the bins have a bar
    double slotWidth = 0;               // of one bar and its gap
    double binsLeft = 0;                // where the first bin's slot begins
    double countStep = 1, countTop = 1; // the count axis: its tick step and its top
    double lowerRoi = 0, binWidth = 1;

    double yOf(double count) const { return top + plotHeight - count / countTop * plotHeight; }
    double xOf(double roi) const { return binsLeft + (roi - lowerRoi) / binWidth * slotWidth; }
};

SvgLayout layoutSvgChart(const engine::Histogram& histogram);

std::string svgChart(const engine::Histogram& histogram, double exactMeanRoi);

} // namespace render
