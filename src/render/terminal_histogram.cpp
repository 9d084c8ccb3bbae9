#include "render/terminal_histogram.h"

#include "render/roi_labels.h"
#include "render/text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace render {

using engine::Histogram;
using engine::roiPercent;

namespace {

struct Row {
    std::string label;
    std::int64_t count;
    double expected;
    std::string note, shortNote; // the short one when the long one leaves no room
};

// A row for the runs below the bins, one for each bin (or run of empty bins, in one row), and one
// for the runs beyond, the bin of the exact mean noted.
std::vector<Row> rowsOf(const Histogram& histogram, double exactMeanRoi) {
    std::vector<Row> rows;
    const std::size_t edgeWidth = roiLabel(histogram.upperRoi(), histogram).size();
    if (shown(histogram.belowCount, histogram.belowExpected))
        rows.push_back({"below " + roiLabel(histogram.lowerRoi, histogram), histogram.belowCount,
                        histogram.belowExpected, "", ""});
    for (std::size_t k = 0; k < histogram.counts.size();) {
        std::size_t end = emptyRunEnd(histogram, k);
        if (end - k < shortestBreak)
            end = k + 1;
        double expected = 0;
        for (std::size_t bin = k; bin < end; ++bin)
            expected += histogram.expected[bin];
        const double from = histogram.lowerRoi + static_cast<double>(k) * histogram.binWidth;
        const double to = histogram.lowerRoi + static_cast<double>(end) * histogram.binWidth;
        const bool holdsMean = exactMeanRoi >= from && exactMeanRoi < to;
        rows.push_back({fmt::format("{:>{}} to {:>{}}", roiLabel(from, histogram), edgeWidth,
                                    roiLabel(to, histogram), edgeWidth),
                        end - k == 1 ? histogram.counts[k] : 0, expected,
                        holdsMean ? fmt::format("  <- exact mean {:.2f}%", exactMeanRoi) : "",
                        holdsMean ? "  <- mean" : ""});
        k = end;
    }
    if (shown(histogram.aboveCount, histogram.aboveExpected))
        rows.push_back({roiLabel(histogram.upperRoi(), histogram) + " and more",
                        histogram.aboveCount, histogram.aboveExpected,
                        histogram.aboveCount > 0
                            ? fmt::format(", up to {:.2f}%",
                                          roiPercent(histogram.maximumReturn, histogram.stake))
                            : "",
                        ""});
    return rows;
}

// Each row's tail, which gives its numbers, and the bars' length at the largest row: one scale
// for all, as long as lets every row fit the width (and at least ten); when the exact mean's note
// leaves too little room, it is shortened.
int barRoom(const std::vector<Row>& rows, int width, double largest,
            std::vector<std::string>& tails) {
    auto roomFor = [&](bool shortNotes) {
        tails.clear();
        double fitting = width;
        for (const Row& row : rows) {
            const std::string& note =
                shortNotes && !row.shortNote.empty() ? row.shortNote : row.note;
            tails.push_back(fmt::format(" {} (exact {:.1f}){}", row.count, row.expected, note));
            const double tallest = std::max(static_cast<double>(row.count), row.expected);
            const double left = width - static_cast<double>(tails.back().size());
            if (tallest > 0)
                fitting = std::min(fitting, std::floor(left * largest / tallest));
        }
        return static_cast<int>(fitting);
    };
    int room = roomFor(false);
    if (room < 10)
        room = roomFor(true);
    return std::max(room, 10);
}

// The simulated runs as a bar; the exact expectation as a mark where a bar of that length would
// end, shaded inside the bar and a line beyond it.
std::string bar(std::int64_t count, double expected, int room, double largest) {
    const auto length = static_cast<int>(std::lround(static_cast<double>(count) * room / largest));
    const int drawn = std::max(length, count > 0 ? 1 : 0);
    const int mark = std::max(0, static_cast<int>(std::lround(expected * room / largest)) - 1);
    std::string text;
    for (int i = 0; i < std::max(drawn, mark + 1); ++i)
        text += i == mark ? (i < drawn ? "\u2591" : "\u2502") : (i < drawn ? "\u2588" : " ");
    return text;
}

} // namespace

std::string terminalHistogram(const Histogram& histogram, double exactMeanRoi, int columns) {
    requireDrawable(histogram);
    requireFinite(exactMeanRoi, "the exact mean ROI");
    std::string out;
    if (histogram.counts.empty())
        return out;
    const std::vector<Row> rows = rowsOf(histogram, exactMeanRoi);
    // Each row is its label, " |", the bar and its tail.
    std::size_t labelWidth = 0;
    double largest = 1;
    for (const Row& row : rows) {
        labelWidth = std::max(labelWidth, row.label.size());
        largest = std::max({largest, static_cast<double>(row.count), row.expected});
    }
    const int width = std::clamp(columns, 1, widestTerminal) - static_cast<int>(labelWidth) - 2;
    std::vector<std::string> tails;
    const int room = barRoom(rows, width, largest, tails);
    out += "How do the runs' returns spread?\n";
    append(out, "ROI per run, in bins of {}% of the stake\n", histogram.binWidth);
    append(out, "\u2588 runs simulated; \u2502 or \u2591 runs the exact law expects\n");
    for (std::size_t i = 0; i < rows.size(); ++i)
        append(out, "{:>{}} |{}{}\n", rows[i].label, labelWidth,
               bar(rows[i].count, rows[i].expected, room, largest), tails[i]);
    return out;
}

} // namespace render
