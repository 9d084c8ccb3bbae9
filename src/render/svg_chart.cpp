#include "render/svg_chart.h"

#include "render/roi_labels.h"
#include "render/text.h"

#include <algorithm>
#include <cmath>

namespace render {

using engine::Histogram;
using engine::roundStep;

SvgLayout layoutSvgChart(const Histogram& histogram) {
    SvgLayout layout;
    const std::size_t bins = histogram.counts.size();
    layout.below = shown(histogram.belowCount, histogram.belowExpected);
    layout.above = shown(histogram.aboveCount, histogram.aboveExpected);
    // The bars below and above the bins stand apart, after a gap of one bin.
    const double slots =
        static_cast<double>(bins) + (layout.below ? 2 : 0) + (layout.above ? 2 : 0);
    layout.slotWidth = SvgLayout::plotWidth / std::max(slots, 1.0);
    layout.binsLeft = SvgLayout::left + (layout.below ? 2 * layout.slotWidth : 0);
    double largest = 1;
    for (std::size_t k = 0; k < bins; ++k)
        largest =
            std::max({largest, static_cast<double>(histogram.counts[k]), histogram.expected[k]});
    if (layout.below)
        largest =
            std::max({largest, static_cast<double>(histogram.belowCount), histogram.belowExpected});
    if (layout.above)
        largest =
            std::max({largest, static_cast<double>(histogram.aboveCount), histogram.aboveExpected});
    layout.countStep = roundStep(largest / 5);
    layout.countTop = std::ceil(largest / layout.countStep) * layout.countStep;
    layout.lowerRoi = histogram.lowerRoi;
    layout.binWidth = histogram.binWidth;
    return layout;
}

std::string svgChart(const Histogram& histogram, double exactMeanRoi) {
    const SvgLayout layout = layoutSvgChart(histogram);
    constexpr double width = SvgLayout::width, height = SvgLayout::height;
    constexpr double left = SvgLayout::left, top = SvgLayout::top;
    constexpr double plotWidth = SvgLayout::plotWidth, plotHeight = SvgLayout::plotHeight;
    const std::size_t bins = histogram.counts.size();
    const bool below = layout.below, above = layout.above;
    const double slotWidth = layout.slotWidth, binsLeft = layout.binsLeft;
    const double countStep = layout.countStep, countTop = layout.countTop;
    auto yOf = [&](double count) { return layout.yOf(count); };
    auto xOf = [&](double roi) { return layout.xOf(roi); };

    std::string out;
    append(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    append(out,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{:.0f}\" height=\"{:.0f}\" "
           "viewBox=\"0 0 {:.0f} {:.0f}\" font-family=\"sans-serif\" font-size=\"13\">\n",
           width, height, width, height);
    append(out, "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
    append(out,
           "<text x=\"{:.0f}\" y=\"28\" text-anchor=\"middle\" font-size=\"17\">ROI of {} "
           "runs of {} tickets ({} staked)</text>\n",
           width / 2, histogram.runs, histogram.tickets, histogram.stake);
    // A bar for the runs simulated, and a black mark across it at the runs the law expects.
    auto bin = [&](double x, std::int64_t count, double expected, const char* colour,
                   const std::string& label) {
        const double y = yOf(static_cast<double>(count));
        append(out,
               "<rect x=\"{:.2f}\" y=\"{:.2f}\" width=\"{:.2f}\" height=\"{:.2f}\" "
               "fill=\"{}\"><title>{}: {} runs, exact {:.1f}</title></rect>\n",
               x, y, slotWidth * 0.9, top + plotHeight - y, colour, label, count, expected);
        const double expectedY = yOf(expected);
        append(out,
               "<line x1=\"{:.2f}\" y1=\"{:.2f}\" x2=\"{:.2f}\" y2=\"{:.2f}\" stroke=\"black\" "
               "stroke-width=\"2\"/>\n",
               x - slotWidth * 0.05, expectedY, x + slotWidth * 0.95, expectedY);
    };
    if (below) {
        bin(left, histogram.belowCount, histogram.belowExpected, "#c0504d",
            "below " + roiLabel(histogram.lowerRoi, histogram));
        append(
            out, "<text x=\"{:.2f}\" y=\"{:.2f}\" fill=\"#c0504d\">&lt; {}: {} runs</text>\n", left,
            yOf(std::max(static_cast<double>(histogram.belowCount), histogram.belowExpected)) - 8,
            roiLabel(histogram.lowerRoi, histogram), histogram.belowCount);
    }
    for (std::size_t k = 0; k < bins; ++k) {
        const double from = histogram.lowerRoi + static_cast<double>(k) * histogram.binWidth;
        bin(binsLeft + static_cast<double>(k) * slotWidth, histogram.counts[k],
            histogram.expected[k], "#4a7ab5",
            roiLabel(from, histogram) + " to " + roiLabel(from + histogram.binWidth, histogram));
    }
    if (above) {
        const double x = binsLeft + (static_cast<double>(bins) + 1) * slotWidth;
        const std::string label = roiLabel(histogram.upperRoi(), histogram) + " and more";
        bin(x, histogram.aboveCount, histogram.aboveExpected, "#c0504d", label);
        append(out,
               "<text x=\"{:.2f}\" y=\"{:.2f}\" text-anchor=\"end\" fill=\"#c0504d\">{}: {} "
               "runs</text>\n",
               x + slotWidth,
               yOf(std::max(static_cast<double>(histogram.aboveCount), histogram.aboveExpected)) -
                   8,
               "&#8805; " + roiLabel(histogram.upperRoi(), histogram), histogram.aboveCount);
    }
    // Axes, with ticks at round steps.
    append(out, "<path d=\"M{:.0f} {:.0f} V{:.0f} H{:.0f}\" fill=\"none\" stroke=\"black\"/>\n",
           left, top, top + plotHeight, left + plotWidth);
    const double roiStep = roundStep(histogram.binWidth * static_cast<double>(bins) / 8);
    for (double value = std::ceil(histogram.lowerRoi / roiStep) * roiStep;
         value <= histogram.upperRoi() + 1e-9; value += roiStep) {
        const double x = xOf(value);
        append(out,
               "<line x1=\"{:.2f}\" y1=\"{:.0f}\" x2=\"{:.2f}\" y2=\"{:.0f}\" stroke=\"black\"/>"
               "<text x=\"{:.2f}\" y=\"{:.0f}\" text-anchor=\"middle\">{}</text>\n",
               x, top + plotHeight, x, top + plotHeight + 6, x, top + plotHeight + 22,
               roiLabel(value, histogram));
    }
    for (double count = 0; count <= countTop + 1e-9; count += countStep) {
        const double y = yOf(count);
        append(out,
               "<line x1=\"{:.0f}\" y1=\"{:.2f}\" x2=\"{:.0f}\" y2=\"{:.2f}\" stroke=\"black\"/>"
               "<text x=\"{:.0f}\" y=\"{:.2f}\" text-anchor=\"end\">{:.0f}</text>\n",
               left - 6, y, left, y, left - 10, y + 4, count);
    }
    append(out,
           "<text x=\"{:.0f}\" y=\"{:.0f}\" text-anchor=\"middle\">ROI per run (% of the "
           "stake)</text>\n",
           left + plotWidth / 2, height - 25);
    append(out,
           "<text transform=\"translate(22 {:.0f}) rotate(-90)\" text-anchor=\"middle\">"
           "runs</text>\n",
           top + plotHeight / 2);
    // The legend, and the exact expected ROI where it falls inside the bins.
    append(out,
           "<rect x=\"{:.0f}\" y=\"42\" width=\"14\" height=\"10\" fill=\"#4a7ab5\"/>"
           "<text x=\"{:.0f}\" y=\"52\">runs simulated</text>"
           "<line x1=\"{:.0f}\" y1=\"47\" x2=\"{:.0f}\" y2=\"47\" stroke=\"black\" "
           "stroke-width=\"2\"/><text x=\"{:.0f}\" y=\"52\">runs the exact law expects</text>\n",
           left, left + 20, left + 150, left + 166, left + 172);
    if (exactMeanRoi >= histogram.lowerRoi && exactMeanRoi <= histogram.upperRoi()) {
        const double meanX = xOf(exactMeanRoi);
        append(out,
               "<line x1=\"{:.2f}\" y1=\"{:.0f}\" x2=\"{:.2f}\" y2=\"{:.0f}\" "
               "stroke=\"#d62728\" stroke-width=\"2\" stroke-dasharray=\"6 4\"/>\n"
               "<text x=\"{:.2f}\" y=\"{:.0f}\" fill=\"#d62728\">exact mean {:.2f}%</text>\n",
               meanX, top, meanX, top + plotHeight, meanX + 6, top + 14, exactMeanRoi);
    }
    append(out, "</svg>\n");
    return out;
}

} // namespace render
