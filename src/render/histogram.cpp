/*
 * Bins the returns of simulated runs by ROI and draws the bins, beside the counts an exact law
 * expects, as terminal rows or an SVG chart. makeHistogram takes the range and the bin width from
 * the law's quantiles, not from the runs, then turns the bin edges into whole returns. The runs
 * and the law are both cut at those returns, so a bin's count and its expectation cover the same
 * outcomes. The two writers only read the finished Histogram; they share the rules for when a tail
 * is shown and how an ROI is labelled, and scale to the largest count or expectation.
 */
#include "render/histogram.h"

#include "render/text_output.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The smallest of 1, 2, 2.5 and 5 times a power of ten that is at least value. The power comes
// from multiplications alone, which round alike on every platform.
double roundStep(double value) {
    // Zero, negative and NaN input gives a step of 1, so callers can divide by the result even
    // when their range is empty.
    if (!(value > 0))
        return 1;
    // The two loops leave the largest power of ten not above value: 320 gives 100, and 0.03 goes
    // from 1 through 0.1 to 0.01.
    double power = 1;
    while (power * 10 <= value)
        power *= 10;
    while (power > value)
        power /= 10;
    // For 3.2 the factors 1, 2 and 2.5 fall short and the step is 5; for 7 only the factor 10 is
    // enough. The tolerance lets a value that lies a rounding error above a round step keep that
    // step instead of jumping to the next.
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (factor * power >= value * (1 - 1e-12))
            return factor * power;
    return 10 * power;
}

// A bin's runs are worth showing when any ran there or the law expects at least half of one.
bool shown(std::int64_t count, double expected) {
    return count > 0 || expected >= 0.5;
}

// The ROI as a label: whole when the bins are whole, else with one decimal.
std::string roiLabel(double value, const Histogram& histogram) {
    // A width of 5 labels an edge 20%, while 2.5 labels it 20.0%, so that an edge such as 22.5
    // keeps its decimal.
    const bool whole = histogram.binWidth >= 1 && std::fmod(histogram.binWidth, 1.0) == 0;
    return whole ? fmt::format("{:.0f}%", value) : fmt::format("{:.1f}%", value);
}

} // namespace

Histogram makeHistogram(const ReturnCounts& returns, std::int64_t runs, const ReturnLaw& law,
                        int targetBins) {
    Histogram histogram;
    histogram.tickets = law.tickets;
    histogram.stake = law.stake;
    histogram.runs = runs;
    // The range depends on the law alone, so it stays the same whatever the runs drew; returns
    // outside it go to the below and above fields.
    const double low = roiPercent(law.quantile(0.001), law.stake);
    const double high = roiPercent(law.quantile(0.99), law.stake);
    // With quantiles at 23% and 87% and 20 target bins, 64 / 20 = 3.2 gives a width of 5. The
    // lower end rounds down to 20, and floor(67 / 5) + 1 = 14 bins reach up to 90. The added one
    // is the bin that holds the upper quantile itself.
    histogram.binWidth = roundStep((high - low) / targetBins);
    histogram.lowerRoi = std::floor(low / histogram.binWidth) * histogram.binWidth;
    const auto bins =
        static_cast<std::size_t>(std::floor((high - histogram.lowerRoi) / histogram.binWidth)) + 1;
    // A return's bin, as one function both for the runs and for the law's boundaries: bins are
    // monotone in the return, so each begins at a whole return found by bisection.
    auto binOf = [&](std::int64_t returns) {
        return std::floor((roiPercent(returns, law.stake) - histogram.lowerRoi) /
                          histogram.binWidth);
    };
    // One past the largest shift plus highest() among the pieces: the upper end of the bisection,
    // and the result for a bin that no return below it reaches.
    std::int64_t highest = 0;
    for (const ReturnLaw::Piece& piece : law.pieces)
        highest = std::max(highest, piece.shift + piece.rest->highest() + 1);
    std::vector<std::int64_t> begins(bins + 1); // the first return of bin k
    // The extra entry, begins[bins], is where the returns above the last bin start.
    for (std::size_t k = 0; k <= bins; ++k) {
        std::int64_t below = -1, atOrAbove = highest;
        // Throughout, below lies before bin k and atOrAbove does not, except that the two starting
        // ends are taken as given and not tested. With highest 8 and a bin that begins at 5, the
        // middles are 3, 5 and 4, and the loop ends with 4 and 5.
        while (atOrAbove - below > 1) {
            const std::int64_t middle = below + (atOrAbove - below) / 2;
            (binOf(middle) >= static_cast<double>(k) ? atOrAbove : below) = middle;
        }
        begins[k] = atOrAbove;
    }
    histogram.counts.assign(bins, 0);
    histogram.expected.assign(bins, 0);
    const double total = static_cast<double>(runs);
    // Returns are whole, so those before begins[0] are those of at most begins[0] - 1. A bin's
    // expectation is the difference of two such cumulative probabilities times the runs;
    // neighbours share a boundary, so no return is counted twice or falls between them.
    histogram.belowExpected = total * law.atMost(begins[0] - 1);
    for (std::size_t k = 0; k < bins; ++k)
        histogram.expected[k] = total * (law.atMost(begins[k + 1] - 1) - law.atMost(begins[k] - 1));
    histogram.aboveExpected = total * law.atLeast(begins[bins]);

    // One pass is enough because k only moves forward, which needs the returns in ascending order.
    // An entry adds all the runs that had its value.
    std::size_t k = 0;
    for (const auto& [value, count] : returns) {
        if (value < begins[0]) {
            histogram.belowCount += count;
            continue;
        }
        // Once k equals bins it stays there, which keeps begins[k + 1] inside the array and sends
        // the remaining values to aboveCount.
        while (k < bins && value >= begins[k + 1])
            ++k;
        (k < bins ? histogram.counts[k] : histogram.aboveCount) += count;
    }
    // Relies on the same ascending order; 0 stands for no runs.
    histogram.maximumReturn = returns.empty() ? 0 : returns.back().first;
    return histogram;
}

void writeTerminalHistogram(std::FILE* out, const Histogram& histogram, double exactMeanRoi,
                            int columns) {
    if (histogram.counts.empty())
        return;
    struct Row {
        std::string label;
        std::int64_t count;
        double expected;
        std::string note;
    };
    std::vector<Row> rows;
    // Both edges of a row are padded to the width of the uppermost label: with an upper end of
    // 110%, 20% takes four characters.
    const std::size_t edgeWidth = roiLabel(histogram.upperRoi(), histogram).size();
    if (shown(histogram.belowCount, histogram.belowExpected))
        rows.push_back({"below " + roiLabel(histogram.lowerRoi, histogram), histogram.belowCount,
                        histogram.belowExpected, ""});
    for (std::size_t k = 0; k < histogram.counts.size(); ++k) {
        const double from = histogram.lowerRoi + static_cast<double>(k) * histogram.binWidth;
        const double to = from + histogram.binWidth;
        // Half open like the bins, so a mean on an edge is noted beside the upper bin. A mean
        // outside the bins is not noted on a row.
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
    // Starts at 1 so that the scaling below never divides by zero.
    double largest = 1;
    for (const Row& row : rows) {
        labelWidth = std::max(labelWidth, row.label.size());
        largest = std::max({largest, static_cast<double>(row.count), row.expected});
    }
    // The label and 32 more columns come off the width, so 80 columns and a 12-character label
    // leave 36 for the bar; a narrow terminal still gets 10.
    const int room = std::max(10, columns - static_cast<int>(labelWidth) - 32);
    // The simulated runs as a bar; the exact expectation as a mark where a bar of that length
    // would end, shaded inside the bar and a line beyond it.
    auto bar = [&](std::int64_t count, double expected) {
        // With room for 40 cells and a largest value of 200, 150 runs fill 30 cells. An
        // expectation of 160 would fill 32, so its mark stands in cell 31, counted from 0, with
        // one blank before it.
        const auto length =
            static_cast<int>(std::lround(static_cast<double>(count) * room / largest));
        // A bin with any run keeps at least one cell, even when its length rounds to 0.
        const int drawn = std::max(length, count > 0 ? 1 : 0);
        const int mark = std::max(0, static_cast<int>(std::lround(expected * room / largest)) - 1);
        std::string text;
        // The loop goes on to whichever ends later, the bar or the mark. It counts cells, not
        // bytes, as the block characters take several bytes each.
        for (int i = 0; i < std::max(drawn, mark + 1); ++i)
            text += i == mark ? (i < drawn ? "\u2591" : "\u2502") : (i < drawn ? "\u2588" : " ");
        return text;
    };
    print(out,
          "ROI per run, one row per {}% of the stake: \u2588 runs simulated, \u2502 runs "
          "the exact law expects (\u2591 inside the bar)\n",
          histogram.binWidth);
    for (const Row& row : rows)
        print(out, "{:>{}} |{} {} (exact {:.1f}){}\n", row.label, labelWidth,
              bar(row.count, row.expected), row.count, row.expected, row.note);
}

// Writes the chart straight to out in drawing order. SVG paints later elements over earlier ones,
// so the axes lie over the bars and the dashed mean line over both.
void writeSvgHistogram(std::FILE* out, const Histogram& histogram, double exactMeanRoi) {
    constexpr double width = 960, height = 540;
    constexpr double left = 80, right = 30, top = 70, bottom = 80;
    constexpr double plotWidth = width - left - right, plotHeight = height - top - bottom;
    const std::size_t bins = histogram.counts.size();
    const bool below = shown(histogram.belowCount, histogram.belowExpected);
    const bool above = shown(histogram.aboveCount, histogram.aboveExpected);
    // The bars below and above the bins stand apart, after a gap of one bin.
    const double slots = static_cast<double>(bins) + (below ? 2 : 0) + (above ? 2 : 0);
    // With 14 bins and both tails there are 18 slots in 850 units, about 47.2 each, and the bins
    // start two slots in, at about 174.4.
    const double slotWidth = plotWidth / std::max(slots, 1.0);
    const double binsLeft = left + (below ? 2 * slotWidth : 0);
    double largest = 1;
    for (std::size_t k = 0; k < bins; ++k)
        largest =
            std::max({largest, static_cast<double>(histogram.counts[k]), histogram.expected[k]});
    if (below)
        largest =
            std::max({largest, static_cast<double>(histogram.belowCount), histogram.belowExpected});
    if (above)
        largest =
            std::max({largest, static_cast<double>(histogram.aboveCount), histogram.aboveExpected});
    // About five steps up the axis: a largest value of 430 gives 86, rounded to a step of 100, and
    // the axis ends at 500.
    const double countStep = roundStep(largest / 5);
    const double countTop = std::ceil(largest / countStep) * countStep;
    // SVG's y grows downwards, so a count of 0 lies at the bottom of the plot and countTop at its
    // top.
    auto yOf = [&](double count) { return top + plotHeight - count / countTop * plotHeight; };
    // Holds only between lowerRoi and upperRoi; the tails have no ROI scale.
    auto xOf = [&](double roiValue) {
        return binsLeft + (roiValue - histogram.lowerRoi) / histogram.binWidth * slotWidth;
    };

    print(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    print(out,
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{:.0f}\" height=\"{:.0f}\" "
          "viewBox=\"0 0 {:.0f} {:.0f}\" font-family=\"sans-serif\" font-size=\"13\">\n",
          width, height, width, height);
    print(out, "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
    print(out,
          "<text x=\"{:.0f}\" y=\"28\" text-anchor=\"middle\" font-size=\"17\">ROI of {} "
          "runs of {} tickets ({} staked)</text>\n",
          width / 2, histogram.runs, histogram.tickets, histogram.stake);
    // A bar for the runs simulated, and a black mark across it at the runs the law expects.
    auto bin = [&](double x, std::int64_t count, double expected, const char* colour,
                   const std::string& label) {
        // The label goes into the title unescaped, so it must hold no character that XML reserves.
        const double y = yOf(static_cast<double>(count));
        print(out,
              "<rect x=\"{:.2f}\" y=\"{:.2f}\" width=\"{:.2f}\" height=\"{:.2f}\" "
              "fill=\"{}\"><title>{}: {} runs, exact {:.1f}</title></rect>\n",
              x, y, slotWidth * 0.9, top + plotHeight - y, colour, label, count, expected);
        const double expectedY = yOf(expected);
        // The mark reaches 0.05 of a slot beyond the bar on both sides, so the marks of
        // neighbouring bins meet without overlapping.
        print(out,
              "<line x1=\"{:.2f}\" y1=\"{:.2f}\" x2=\"{:.2f}\" y2=\"{:.2f}\" stroke=\"black\" "
              "stroke-width=\"2\"/>\n",
              x - slotWidth * 0.05, expectedY, x + slotWidth * 0.95, expectedY);
    };
    if (below) {
        bin(left, histogram.belowCount, histogram.belowExpected, "#c0504d",
            "below " + roiLabel(histogram.lowerRoi, histogram));
        // Placed 8 units above the bar or its mark, whichever is higher, so that it covers
        // neither.
        print(out, "<text x=\"{:.2f}\" y=\"{:.2f}\" fill=\"#c0504d\">&lt; {}: {} runs</text>\n",
              left,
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
        // Skips the empty slot after the bins. This bar's slot ends at the plot's right edge,
        // which is why its text is anchored at the end and grows to the left.
        const double x = binsLeft + (static_cast<double>(bins) + 1) * slotWidth;
        const std::string label = roiLabel(histogram.upperRoi(), histogram) + " and more";
        bin(x, histogram.aboveCount, histogram.aboveExpected, "#c0504d", label);
        print(out,
              "<text x=\"{:.2f}\" y=\"{:.2f}\" text-anchor=\"end\" fill=\"#c0504d\">{}: {} "
              "runs</text>\n",
              x + slotWidth,
              yOf(std::max(static_cast<double>(histogram.aboveCount), histogram.aboveExpected)) - 8,
              "&#8805; " + roiLabel(histogram.upperRoi(), histogram), histogram.aboveCount);
    }
    // Axes, with ticks at round steps.
    print(out, "<path d=\"M{:.0f} {:.0f} V{:.0f} H{:.0f}\" fill=\"none\" stroke=\"black\"/>\n",
          left, top, top + plotHeight, left + plotWidth);
    // At most about eight steps over the bins: 14 bins of 5 span 70, 70 / 8 = 8.75, and the step
    // is 10.
    const double roiStep = roundStep(histogram.binWidth * static_cast<double>(bins) / 8);
    // Starts at the first multiple of the step inside the bins. The small allowance keeps a last
    // tick that repeated addition has pushed just past the end.
    for (double value = std::ceil(histogram.lowerRoi / roiStep) * roiStep;
         value <= histogram.upperRoi() + 1e-9; value += roiStep) {
        const double x = xOf(value);
        print(out,
              "<line x1=\"{:.2f}\" y1=\"{:.0f}\" x2=\"{:.2f}\" y2=\"{:.0f}\" stroke=\"black\"/>"
              "<text x=\"{:.2f}\" y=\"{:.0f}\" text-anchor=\"middle\">{}</text>\n",
              x, top + plotHeight, x, top + plotHeight + 6, x, top + plotHeight + 22,
              roiLabel(value, histogram));
    }
    for (double count = 0; count <= countTop + 1e-9; count += countStep) {
        const double y = yOf(count);
        print(out,
              "<line x1=\"{:.0f}\" y1=\"{:.2f}\" x2=\"{:.0f}\" y2=\"{:.2f}\" stroke=\"black\"/>"
              "<text x=\"{:.0f}\" y=\"{:.2f}\" text-anchor=\"end\">{:.0f}</text>\n",
              left - 6, y, left, y, left - 10, y + 4, count);
    }
    print(out,
          "<text x=\"{:.0f}\" y=\"{:.0f}\" text-anchor=\"middle\">ROI per run (% of the "
          "stake)</text>\n",
          left + plotWidth / 2, height - 25);
    print(out,
          "<text transform=\"translate(22 {:.0f}) rotate(-90)\" text-anchor=\"middle\">"
          "runs</text>\n",
          top + plotHeight / 2);
    // The legend, and the exact expected ROI where it falls inside the bins.
    print(out,
          "<rect x=\"{:.0f}\" y=\"42\" width=\"14\" height=\"10\" fill=\"#4a7ab5\"/>"
          "<text x=\"{:.0f}\" y=\"52\">runs simulated</text>"
          "<line x1=\"{:.0f}\" y1=\"47\" x2=\"{:.0f}\" y2=\"47\" stroke=\"black\" "
          "stroke-width=\"2\"/><text x=\"{:.0f}\" y=\"52\">runs the exact law expects</text>\n",
          left, left + 20, left + 150, left + 166, left + 172);
    // Drawn only inside the bins, the one stretch where xOf gives a position.
    if (exactMeanRoi >= histogram.lowerRoi && exactMeanRoi <= histogram.upperRoi()) {
        const double meanX = xOf(exactMeanRoi);
        print(out,
              "<line x1=\"{:.2f}\" y1=\"{:.0f}\" x2=\"{:.2f}\" y2=\"{:.0f}\" "
              "stroke=\"#d62728\" stroke-width=\"2\" stroke-dasharray=\"6 4\"/>\n"
              "<text x=\"{:.2f}\" y=\"{:.0f}\" fill=\"#d62728\">exact mean {:.2f}%</text>\n",
              meanX, top, meanX, top + plotHeight, meanX + 6, top + 14, exactMeanRoi);
    }
    print(out, "</svg>\n");
}
