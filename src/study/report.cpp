/*
 * Formats the study's results as text, a terminal chart, an SVG chart and CSV rows. The histogram
 * is built once from the sorted ROIs and then drawn by both chart writers, so they share the same
 * bins and the same overflow count. The writers send their output to a stream that the caller owns
 * and do not check it for errors; the caller does that when it flushes or commits. ROI here is the
 * money returned over the stake, so 100% means that the stake came back exactly.
 */
#include "report.h"

#include "prize_table.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

namespace {

// Text beyond 511 characters is cut, as vsnprintf stays within the buffer and ends it with a null.
// The compiler does not check the arguments against the pattern here, so a long double needs %Lf
// and a double %f.
std::string format(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, pattern, arguments);
    va_end(arguments);
    return buffer;
}

const char* tierLabel(int tier) {
    return tier == 0 ? "none" : tierNamesUtf8[tier];
}

// The smallest of 1, 2, 2.5 and 5 times a power of ten that is at least value.
double roundStep(double value) {
    // Catches zero, negatives and NaN, which have no usable logarithm. Zero does occur: when the
    // binned runs share one ROI their range is 0, and the bins become 1 wide.
    if (!(value > 0))
        return 1;
    // For 37 the power is 10 and the candidates are 10, 20, 25 and 50, so the step is 50. The
    // small tolerance lets a value that rounding pushed just above a step keep that step.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (factor * power >= value * (1 - 1e-12))
            return factor * power;
    return 10 * power;
}

} // namespace

void writeExactFigures(std::FILE* out, const ExactOdds& odds) {
    std::fprintf(out, "Exact odds of one ticket, out of C(49,6) = %lld tickets\n",
                 static_cast<long long>(allTickets));
    std::fprintf(out, "tier  name  winning tickets  odds                expected in a run\n");
    for (int tier = 1; tier < tierCount; ++tier) {
        // A tier with 6 winning tickets divides the total exactly and prints "1 in 2330636"; one
        // with 252 leaves a remainder and prints "1 in 55491.33". The test for a whole ratio uses
        // the integers, so rounding cannot affect it.
        const long double oneIn = static_cast<long double>(allTickets) / odds.winningTickets[tier];
        const bool whole = allTickets % odds.winningTickets[tier] == 0;
        const std::string oddsText =
            whole ? format("1 in %.0Lf", oneIn) : format("1 in %.2Lf", oneIn);
        // Six decimals keep the rarest tiers visible: one winning ticket gives 6000 / 13983816 =
        // 0.000429 expected winners.
        std::fprintf(out, "%4d  %s  %15lld  %-18s  %17.6Lf\n", tier, tierLabel(tier),
                     static_cast<long long>(odds.winningTickets[tier]), oddsText.c_str(),
                     ticketCount * odds.probability[tier]);
    }
    // The losing tickets come last, with the odds column left blank.
    std::fprintf(out, "%4d  %s  %15lld  %-18s  %17.6Lf\n", 0, tierLabel(0),
                 static_cast<long long>(odds.winningTickets[0]), "",
                 ticketCount * odds.probability[0]);
    std::fprintf(out, "Expected return of a run: %.2Lf of the %d staked, an ROI of %.2Lf%%\n",
                 odds.expectedReturn, investmentTotal, odds.roiPercent);
    std::fprintf(out, "Standard deviation of one run's ROI: %.2Lf percentage points\n",
                 odds.roiStandardDeviation);
    std::fprintf(out,
                 "ROI without the first and second prize (what a typical run shows): %.2Lf%%\n",
                 odds.roiWithoutTopTwoPercent);
    std::fprintf(out, "Probability that the fixed prize table refuses a run: %.2Le\n",
                 odds.refusalProbability);
}

// Prints the runs asked for first. The figures after that cover summary.runs, which is smaller
// after an interruption.
void writeSimulationSummary(std::FILE* out, const StudySummary& summary, const ExactOdds& odds,
                            const StudySettings& settings) {
    std::fprintf(out, "Simulation: %lld runs of %d tickets, seed %llu\n",
                 static_cast<long long>(settings.runsAsked), ticketCount,
                 static_cast<unsigned long long>(settings.seed));
    if (settings.interrupted)
        std::fprintf(out, "Interrupted: the figures below cover the %lld runs completed.\n",
                     static_cast<long long>(summary.runs));
    // With no runs there is no mean, percentile or frequency to print.
    if (summary.runs == 0) {
        std::fprintf(out, "No run was completed.\n");
        return;
    }
    std::fprintf(out, "Runs refused by the prize table: %lld (expected %.2f)\n",
                 static_cast<long long>(summary.refusedRuns), summary.expectedRefusedRuns);
    // A single run gives no spread to build a confidence interval from.
    if (summary.runs > 1)
        std::fprintf(
            out, "Mean ROI: %.2f%% (95%% confidence interval %.2f%% to %.2f%%; exact %.2Lf%%)\n",
            summary.meanRoi, summary.confidenceLow, summary.confidenceHigh, odds.roiPercent);
    else
        std::fprintf(out, "Mean ROI: %.2f%% (exact %.2Lf%%)\n", summary.meanRoi, odds.roiPercent);
    std::fprintf(out, "Standard deviation of ROI: %.2f percentage points (exact %.2Lf)\n",
                 summary.roiStandardDeviation, odds.roiStandardDeviation);
    std::fprintf(out,
                 "ROI per run: minimum %.2f%%, 5th percentile %.2f%%, median %.2f%%, "
                 "95th percentile %.2f%%, maximum %.2f%%\n",
                 summary.minimumRoi, summary.percentile5, summary.medianRoi, summary.percentile95,
                 summary.maximumRoi);
    std::fprintf(out, "Runs that returned less than the stake: %.2f%%\n",
                 summary.shareBelowStake * 100);
    std::fprintf(out, "Tier frequencies, simulated against exact:\n");
    std::fprintf(out, "tier  name       tickets     simulated         exact\n");
    // Runs one step past the last tier so that the remainder wraps to 0: tiers 1 to 8, then 9 % 9
    // = 0.
    for (int tier = 1; tier <= tierCount; ++tier) {
        const int t = tier % tierCount; // prize tiers first, no prize last
        std::fprintf(out, "%4d  %s  %12lld  %12.6e  %12.6e\n", t, tierLabel(t),
                     static_cast<long long>(summary.tierTickets[t]), summary.simulatedFrequency[t],
                     static_cast<double>(odds.probability[t]));
    }
    // No degrees of freedom means that no test was made, so the other fields are not printed.
    const TierTest& test = summary.tierTest;
    if (test.degreesOfFreedom > 0)
        std::fprintf(out, "Chi-square %.2f with %d degrees of freedom (%d cells): p = %.3f\n",
                     test.chiSquare, test.degreesOfFreedom, test.cells, test.pValue);
    else
        std::fprintf(out, "Chi-square: too few tickets to test\n");
}

// The input must be in ascending order, since the minimum, maximum and percentile are read by
// position. With 24 target bins, a lowest ROI of 23 and a 99th percentile of 123, the width is 100
// / 24 = 4.17 rounded up to 5. The lower edge is then 20, there are 21 bins, and overflow starts
// at 125.
Histogram makeHistogram(const std::vector<double>& sortedRois, int targetBins) {
    Histogram histogram;
    if (sortedRois.empty())
        return histogram;
    const double low = sortedRois.front();
    histogram.maximum = sortedRois.back();
    // The first and second prizes put a run hundreds or thousands of points out: the bins cover
    // the runs up to the 99th percentile, and the rest share one labelled overflow bin.
    const double high = std::min(histogram.maximum, quantile(sortedRois, 0.99));
    histogram.binWidth = roundStep((high - low) / targetBins);
    // Aligns the bin edges to multiples of the width, so that the labels are round numbers.
    // Rounding down keeps the lowest run inside the first bin.
    histogram.lower = std::floor(low / histogram.binWidth) * histogram.binWidth;
    // The extra bin holds the 99th percentile itself. Bins exclude their upper edge, so a value
    // exactly on an edge needs the bin that starts there.
    const auto bins =
        static_cast<std::size_t>(std::floor((high - histogram.lower) / histogram.binWidth)) + 1;
    histogram.counts.assign(bins, 0);
    histogram.overflowFrom = histogram.lower + static_cast<double>(bins) * histogram.binWidth;
    for (double roi : sortedRois) {
        // Rounding can make the division and the computed overflow edge disagree by a hair, so
        // both are tested. The index test also keeps the write below within counts.
        const auto bin = static_cast<std::size_t>((roi - histogram.lower) / histogram.binWidth);
        if (roi >= histogram.overflowFrom || bin >= bins)
            ++histogram.overflowCount;
        else
            ++histogram.counts[bin];
    }
    return histogram;
}

void writeTerminalHistogram(std::FILE* out, const Histogram& histogram, double exactMean,
                            int columns) {
    if (histogram.counts.empty())
        return;
    // A width of 0.5 or 2.5 needs one decimal to tell neighbouring edges apart; a width of 5 needs
    // none.
    const int decimals = histogram.binWidth < 1 || std::fmod(histogram.binWidth, 1.0) != 0 ? 1 : 0;
    // The overflow row shares the scale of the other rows. A histogram with bins holds at least
    // one run, so the division in bar has a nonzero divisor.
    std::int64_t largest = histogram.overflowCount;
    for (std::int64_t count : histogram.counts)
        largest = std::max(largest, count);
    const int labelWidth = 2 * (7 + decimals) + 6; // "1234.5% to 1234.5% |"
    // Reserves 22 columns beside the label for what follows the bar: 80 columns without decimals
    // leave 80 - 20 - 22 = 38 for it. The minimum of 10 keeps bars readable on a narrow terminal,
    // where rows may then wrap.
    const int barRoom = std::max(10, columns - labelWidth - 22);
    // A count that rounds to nothing still gets one block, so a rare result differs from an empty
    // bin: 3 of a largest 1000 over 38 columns is 0.11, drawn as 1.
    auto bar = [&](std::int64_t count) {
        std::string text;
        const auto length = static_cast<int>(
            std::llround(static_cast<double>(count) * barRoom / static_cast<double>(largest)));
        for (int i = 0; i < std::max(length, count > 0 ? 1 : 0); ++i)
            text += "\u2588";
        return text;
    };
    std::fprintf(out, "ROI per run: one row per %g%% of the stake\n", histogram.binWidth);
    for (std::size_t bin = 0; bin < histogram.counts.size(); ++bin) {
        const double from = histogram.lower + static_cast<double>(bin) * histogram.binWidth;
        const double to = from + histogram.binWidth;
        // The upper edge is excluded, as in the binning, so a mean on an edge marks the row that
        // starts there. A mean past the last bin marks no row.
        const bool holdsMean = exactMean >= from && exactMean < to;
        std::fprintf(out, "%*.*f%% to %*.*f%% |%s %lld%s\n", 5 + decimals, decimals, from,
                     5 + decimals, decimals, to, bar(histogram.counts[bin]).c_str(),
                     static_cast<long long>(histogram.counts[bin]),
                     holdsMean ? format("  <- exact mean %.2f%%", exactMean).c_str() : "");
    }
    // This row has no upper edge, so it names the highest ROI instead.
    if (histogram.overflowCount > 0)
        std::fprintf(out, "%*.*f%% and more |%s %lld, up to %.2f%%\n", 5 + decimals + 5, decimals,
                     histogram.overflowFrom, bar(histogram.overflowCount).c_str(),
                     static_cast<long long>(histogram.overflowCount), histogram.maximum);
}

// Lays out the chart in a fixed 960 by 540 frame, with a plot area of 850 by 400 inside the
// margins. Later elements are painted over earlier ones, so the axes and the mean line come after
// the bars.
void writeSvgHistogram(std::FILE* out, const Histogram& histogram, double exactMean,
                       std::int64_t runs) {
    constexpr double width = 960, height = 540;
    constexpr double left = 80, right = 30, top = 60, bottom = 80;
    constexpr double plotWidth = width - left - right, plotHeight = height - top - bottom;
    const std::size_t bins = histogram.counts.size();
    const bool overflow = histogram.overflowCount > 0;
    // The overflow bar stands apart, after a gap of one bin.
    const double slots = static_cast<double>(bins) + (overflow ? 2 : 0);
    // 21 bins and an overflow bar take 23 slots of 850 / 23 = 36.96 each.
    const double slotWidth = slots > 0 ? plotWidth / slots : plotWidth;
    // Starting from at least 1 keeps countTop above zero, which yOf divides by.
    std::int64_t largest = std::max<std::int64_t>(histogram.overflowCount, 1);
    for (std::int64_t count : histogram.counts)
        largest = std::max(largest, count);
    // Aims at about five ticks and ends the axis on one of them: a largest count of 730 gives 146,
    // rounded up to a step of 200, and a top of 800.
    const double countStep = roundStep(static_cast<double>(largest) / 5);
    const double countTop = std::ceil(static_cast<double>(largest) / countStep) * countStep;
    // SVG's y grows downwards, so a count of 0 lies at 460 and countTop at 60.
    auto yOf = [&](double count) { return top + plotHeight - count / countTop * plotHeight; };
    // Places an ROI on the scale of the bins: the lower edge at x = 80, and one slot further for
    // each bin width. The scale ends at overflowFrom, as the overflow bar beyond it is not drawn
    // to scale.
    auto xOf = [&](double roi) {
        return left + (roi - histogram.lower) / histogram.binWidth * slotWidth;
    };

    std::fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    std::fprintf(out,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                 "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"13\">\n",
                 width, height, width, height);
    std::fprintf(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    std::fprintf(out,
                 "<text x=\"%.0f\" y=\"30\" text-anchor=\"middle\" font-size=\"17\">ROI of %lld "
                 "runs of %d tickets (%d staked)</text>\n",
                 width / 2, static_cast<long long>(runs), ticketCount, investmentTotal);
    // Bars fill 95% of their slot to leave a thin gap. The title element shows the range and the
    // count as a tooltip.
    for (std::size_t bin = 0; bin < bins; ++bin) {
        const double x = left + static_cast<double>(bin) * slotWidth;
        const double y = yOf(static_cast<double>(histogram.counts[bin]));
        std::fprintf(out,
                     "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#4a7ab5\">"
                     "<title>%g%% to %g%%: %lld runs</title></rect>\n",
                     x, y, slotWidth * 0.95, top + plotHeight - y,
                     histogram.lower + static_cast<double>(bin) * histogram.binWidth,
                     histogram.lower + static_cast<double>(bin + 1) * histogram.binWidth,
                     static_cast<long long>(histogram.counts[bin]));
    }
    if (overflow) {
        // The added 1 skips the empty slot that separates this bar from the bins.
        const double x = left + (static_cast<double>(bins) + 1) * slotWidth;
        const double y = yOf(static_cast<double>(histogram.overflowCount));
        std::fprintf(out,
                     "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#c0504d\">"
                     "<title>%g%% and more: %lld runs</title></rect>\n",
                     x, y, slotWidth * 0.95, top + plotHeight - y, histogram.overflowFrom,
                     static_cast<long long>(histogram.overflowCount));
        // Anchored at its end, the label grows leftwards from the right edge of the plot instead
        // of running out of the picture.
        std::fprintf(out,
                     "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"end\" fill=\"#c0504d\">&#8805; "
                     "%g%%: %lld runs, up to %.0f%%</text>\n",
                     x + slotWidth, y - 8, histogram.overflowFrom,
                     static_cast<long long>(histogram.overflowCount), histogram.maximum);
    }
    // Axes, with ticks at round steps.
    std::fprintf(out, "<path d=\"M%.0f %.0f V%.0f H%.0f\" fill=\"none\" stroke=\"black\"/>\n", left,
                 top, top + plotHeight, left + plotWidth);
    // Aims at about eight ticks: 21 bins of 5 span 105, and 105 / 8 = 13.1 rounds up to 20. From a
    // lower edge of 20 the ticks run from 20 to 120, since 140 lies past 125. The tolerance in the
    // loop keeps a last tick that repeated addition pushed slightly over the edge.
    const double roiStep = roundStep(histogram.binWidth * static_cast<double>(bins) / 8);
    for (double roi = std::ceil(histogram.lower / roiStep) * roiStep;
         roi <= histogram.overflowFrom + 1e-9; roi += roiStep) {
        const double x = xOf(roi);
        std::fprintf(out,
                     "<line x1=\"%.2f\" y1=\"%.0f\" x2=\"%.2f\" y2=\"%.0f\" stroke=\"black\"/>"
                     "<text x=\"%.2f\" y=\"%.0f\" text-anchor=\"middle\">%g%%</text>\n",
                     x, top + plotHeight, x, top + plotHeight + 6, x, top + plotHeight + 22, roi);
    }
    // countTop is a multiple of countStep, so the last tick falls on the top of the axis.
    for (double count = 0; count <= countTop + 1e-9; count += countStep) {
        const double y = yOf(count);
        std::fprintf(out,
                     "<line x1=\"%.0f\" y1=\"%.2f\" x2=\"%.0f\" y2=\"%.2f\" stroke=\"black\"/>"
                     "<text x=\"%.0f\" y=\"%.2f\" text-anchor=\"end\">%.0f</text>\n",
                     left - 6, y, left, y, left - 10, y + 4, count);
    }
    std::fprintf(out,
                 "<text x=\"%.0f\" y=\"%.0f\" text-anchor=\"middle\">ROI per run (%% of the "
                 "stake)</text>\n",
                 left + plotWidth / 2, height - 25);
    std::fprintf(out,
                 "<text transform=\"translate(22 %.0f) rotate(-90)\" text-anchor=\"middle\">"
                 "runs</text>\n",
                 top + plotHeight / 2);
    // The exact expected ROI, where it falls inside the bins.
    const double meanX = xOf(exactMean);
    // Past the last bin the position would fall in the gap or on the overflow bar, where the scale
    // no longer holds, so the line is left out.
    if (exactMean >= histogram.lower && exactMean <= histogram.overflowFrom)
        std::fprintf(out,
                     "<line x1=\"%.2f\" y1=\"%.0f\" x2=\"%.2f\" y2=\"%.0f\" stroke=\"#d62728\" "
                     "stroke-width=\"2\" stroke-dasharray=\"6 4\"/>\n"
                     "<text x=\"%.2f\" y=\"%.0f\" fill=\"#d62728\">exact mean %.2f%%</text>\n",
                     meanX, top, meanX, top + plotHeight, meanX + 6, top + 14, exactMean);
    std::fprintf(out, "</svg>\n");
}

// Writes the first runs tallies in order, numbered from 1. Refused runs are kept, with 0 in the
// accepted column. The header's names must stay in the order of the values printed below. With no
// runs the header stands alone.
void writeCsv(std::FILE* out, const RunTally* tallies, std::int64_t runs) {
    std::fputs("run,tier0,tier1,tier2,tier3,tier4,tier5,tier6,tier7,tier8,accepted,total_returns,"
               "roi_percent\n",
               out);
    for (std::int64_t run = 0; run < runs; ++run) {
        const RunTally& tally = tallies[run];
        const std::int64_t returns = runReturns(tally);
        // The cast comes before the division, which would otherwise drop the fraction.
        std::fprintf(out, "%lld,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%lld,%.4f\n",
                     static_cast<long long>(run + 1), tally[0], tally[1], tally[2], tally[3],
                     tally[4], tally[5], tally[6], tally[7], tally[8], runAccepted(tally) ? 1 : 0,
                     static_cast<long long>(returns),
                     static_cast<double>(returns) / investmentTotal * 100.0);
    }
}
