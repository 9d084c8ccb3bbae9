#include "render/terminal_histogram.h"

#include "render/roi_labels.h"
#include "render/text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace render {

using engine::Histogram;
using engine::roiPercent;

std::string terminalHistogram(const Histogram& histogram, double exactMeanRoi, int columns) {
    std::string out;
    if (histogram.counts.empty())
        return out;
    struct Row {
        std::string label;
        std::int64_t count;
        double expected;
        std::string note;
    };
    std::vector<Row> rows;
    const std::size_t edgeWidth = roiLabel(histogram.upperRoi(), histogram).size();
    if (shown(histogram.belowCount, histogram.belowExpected))
        rows.push_back({"below " + roiLabel(histogram.lowerRoi, histogram), histogram.belowCount,
                        histogram.belowExpected, ""});
    for (std::size_t k = 0; k < histogram.counts.size(); ++k) {
        const double from = histogram.lowerRoi + static_cast<double>(k) * histogram.binWidth;
        const double to = from + histogram.binWidth;
        const bool holdsMean = exactMeanRoi >= from && exactMeanRoi < to;
        rows.push_back({fmt::format("{:>{}} to {:>{}}", roiLabel(from, histogram), edgeWidth,
                                    roiLabel(to, histogram), edgeWidth),
                        histogram.counts[k], histogram.expected[k],
                        holdsMean ? fmt::format("  <- exact mean {:.2f}%", exactMeanRoi) : ""});
    }
    if (shown(histogram.aboveCount, histogram.aboveExpected))
        rows.push_back({roiLabel(histogram.upperRoi(), histogram) + " and more",
                        histogram.aboveCount, histogram.aboveExpected,
                        histogram.aboveCount > 0
                            ? fmt::format(", up to {:.2f}%",
                                          roiPercent(histogram.maximumReturn, histogram.stake))
                            : ""});

    std::size_t labelWidth = 0;
    double largest = 1;
    for (const Row& row : rows) {
        labelWidth = std::max(labelWidth, row.label.size());
        largest = std::max({largest, static_cast<double>(row.count), row.expected});
    }
    const int room = std::max(10, columns - static_cast<int>(labelWidth) - 32);
    // The simulated runs as a bar; the exact expectation as a mark where a bar of that length
    // would end, shaded inside the bar and a line beyond it.
    auto bar = [&](std::int64_t count, double expected) {
        const auto length =
            static_cast<int>(std::lround(static_cast<double>(count) * room / largest));
        const int drawn = std::max(length, count > 0 ? 1 : 0);
        const int mark = std::max(0, static_cast<int>(std::lround(expected * room / largest)) - 1);
        std::string text;
        for (int i = 0; i < std::max(drawn, mark + 1); ++i)
            text += i == mark ? (i < drawn ? "\u2591" : "\u2502") : (i < drawn ? "\u2588" : " ");
        return text;
    };
    append(out,
           "ROI per run, one row per {}% of the stake: \u2588 runs simulated, \u2502 runs "
           "the exact law expects (\u2591 inside the bar)\n",
           histogram.binWidth);
    for (const Row& row : rows)
        append(out, "{:>{}} |{} {} (exact {:.1f}){}\n", row.label, labelWidth,
               bar(row.count, row.expected), row.count, row.expected, row.note);
    return out;
}

} // namespace render
