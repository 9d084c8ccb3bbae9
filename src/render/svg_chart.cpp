#include "render/svg_chart.h"

#include "render/roi_labels.h"
#include "render/text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace render {

using engine::Histogram;
using engine::roundStep;
using Kind = SvgLayout::Slot::Kind;

namespace {

// A box that a label or a bar takes up, to keep labels off bars and off each other.
struct Box {
    // y grows downwards as in SVG, so top is the smaller number.
    double left, right, top, bottom;

    bool meets(const Box& other, double margin = 0) const {
        // The margin is the clear space wanted on all sides. With a margin of 8, a box that starts
        // at 107 meets one that ends at 100, and one that starts at 108 does not.
        return left < other.right + margin && other.left < right + margin &&
               top < other.bottom + margin && other.top < bottom + margin;
    }
};

// The box of a line of text at (x, y), its baseline, anchored at its start, middle or end.
Box textBox(std::string_view text, double x, double y, double anchor) {
    // anchor is the share of the text that lies left of x: a text 40 wide at x = 100 with anchor
    // 0.5 spans 80 to 120. The width and the heights around the baseline are estimates from the
    // font size, as no font is measured here.
    const double textWidth = svgTextWidth(text);
    const double from = x - anchor * textWidth;
    return {from, from + textWidth, y - SvgLayout::fontSize * 0.8, y + SvgLayout::fontSize * 0.25};
}

} // namespace

double svgTextWidth(std::string_view text, double fontSize) {
    std::size_t characters = 0;
    double wide = 0; // East Asian characters take about a whole em
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80)
            continue;
        ++characters;
        if (c >= 0xE3 && c <= 0xED)
            wide += 0.44;
    }
    return (static_cast<double>(characters) * 0.56 + wide) * fontSize;
}

double SvgLayout::xOf(double roi) const {
    for (const Slot& slot : slots) {
        // Tail slots carry 0 as a filler for their bins and would otherwise claim the range of the
        // first bin.
        if (slot.kind == Kind::Below || slot.kind == Kind::Above)
            continue;
        const double from = lowerRoi + static_cast<double>(slot.firstBin) * binWidth;
        const double to = lowerRoi + static_cast<double>(slot.lastBin + 1) * binWidth;
        // Linear within a slot, whether it holds one bin or many. If a break covers 20% to 70%,
        // then 45% lies in the middle of its single slot. An ROI on an edge takes the earlier
        // slot's right end, which is where the next slot begins.
        if (roi >= from && roi <= to)
            return slot.x + (roi - from) / (to - from) * slotWidth;
    }
    // An ROI outside the bins has no place on the axis and gets the plot's left edge, so callers
    // check the range first where that matters.
    return left;
}

SvgLayout layoutSvgChart(const Histogram& histogram, double width) {
    requireDrawable(histogram);
    SvgLayout layout;
    layout.width = std::clamp(std::round(width), SvgLayout::narrowest, SvgLayout::widest);
    if (layout.width < 600) {
        // A phone: the title and the legend take two lines each above the plot, and the
        // margins what the count axis's labels need.
        layout.narrow = true;
        layout.height = std::round(layout.width * 0.75 + 160);
        layout.left = 64;
        layout.right = 14;
        layout.top = 104;
        layout.bottom = 64;
    }
    const std::size_t bins = histogram.counts.size();
    const bool below = shown(histogram.belowCount, histogram.belowExpected);
    const bool above = shown(histogram.aboveCount, histogram.aboveExpected);
    // The bars below and beyond the bins stand apart, after a gap of one slot.
    double position = 0;
    if (below) {
        layout.slots.push_back({Kind::Below, 0, 0, position});
        position += 2;
    }
    for (std::size_t k = 0; k < bins;) {
        const std::size_t end = emptyRunEnd(histogram, k);
        if (end - k >= shortestBreak) {
            layout.slots.push_back({Kind::Break, k, end - 1, position++});
            k = end;
        } else {
            layout.slots.push_back({Kind::Bin, k, k, position++});
            ++k;
        }
    }
    if (above) {
        position += 1;
        layout.slots.push_back({Kind::Above, 0, 0, position++});
    }
    layout.slotWidth = layout.plotWidth() / std::max(position, 1.0);
    for (SvgLayout::Slot& slot : layout.slots)
        slot.x = layout.left + slot.x * layout.slotWidth;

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
    layout.countStep = roundStep(largest / 5);
    layout.countTop = std::ceil(largest / layout.countStep) * layout.countStep;
    requireFinite(layout.countTop, "the top of the chart's count axis");
    layout.lowerRoi = histogram.lowerRoi;
    layout.binWidth = histogram.binWidth;
    return layout;
}

namespace {

// The chart's text, part by part and in drawing order: the bars, then the words and the axes,
// which keep clear of the bars and of each other.
class ChartWriter {
  public:
    ChartWriter(const Histogram& histogram, const lottery::Currency& currency, double width,
                const ChartWords& words)
        : histogram_(histogram), currency_(currency), words_(words),
          layout_(layoutSvgChart(histogram, width)), width(layout_.width), height(layout_.height),
          left(layout_.left), top(layout_.top), plotWidth(layout_.plotWidth()),
          plotHeight(layout_.plotHeight()), axisY(top + plotHeight) {}

    // Can be called once per writer, because it moves the finished text out. Each step leaves
    // behind what later ones need: bars fills bars_ for tailLabels, and the labels placed there
    // are in labels_ when roiAxis looks for room.
    std::string write(double exactMeanRoi) {
        heading();
        bars();
        tailLabels();
        roiAxis();
        countAxis();
        legend(exactMeanRoi);
        append(out_, "</svg>\n");
        return std::move(out_);
    }

  private:
    const Histogram& histogram_;
    const lottery::Currency& currency_;
    const ChartWords& words_;
    const SvgLayout layout_;
    const double width, height, left, top, plotWidth, plotHeight, axisY;
    std::string out_;
    std::vector<Box> bars_;   // the boxes the bars take up
    std::vector<Box> labels_; // and the words drawn so far

    double binFrom(std::size_t k) const {
        return histogram_.lowerRoi + static_cast<double>(k) * histogram_.binWidth;
    }

    void heading() {
        append(out_, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        append(out_,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{:.0f}\" height=\"{:.0f}\" "
               "viewBox=\"0 0 {:.0f} {:.0f}\" font-family=\"sans-serif\" font-size=\"{:.0f}\">\n",
               width, height, width, height, SvgLayout::fontSize);
        append(out_, "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
        const std::string title =
            !words_.title.empty()
                ? words_.title
                : fmt::format("ROI of {} of {} ({} staked)", runs(histogram_.runs),
                              counted(histogram_.tickets, "ticket"),
                              moneyText(currency_, histogram_.stake));
        // Too wide for a narrow chart: two lines, broken before its last parenthesis (a full
        // width one, in Chinese) or else its last space.
        std::size_t breakAt = title.rfind(" (");
        std::size_t resume = breakAt + 1;
        if (const std::size_t full = title.rfind("\uFF08"); full != std::string::npos)
            breakAt = resume = full;
        if (breakAt == std::string::npos)
            resume = (breakAt = title.rfind(' ')) + 1;
        if (layout_.narrow && svgTextWidth(title, 15) > width - 16 &&
            breakAt != std::string::npos) {
            append(
                out_,
                "<text x=\"{:.0f}\" y=\"22\" text-anchor=\"middle\" font-size=\"15\">{}</text>\n"
                "<text x=\"{:.0f}\" y=\"42\" text-anchor=\"middle\" font-size=\"15\">{}</text>\n",
                width / 2, xmlEscaped(title.substr(0, breakAt)), width / 2,
                xmlEscaped(title.substr(resume)));
            return;
        }
        append(out_,
               "<text x=\"{:.0f}\" y=\"28\" text-anchor=\"middle\" font-size=\"{}\">{}</text>\n",
               width / 2, layout_.narrow ? 15 : 17, xmlEscaped(title));
    }

    // A count of runs in the chart's words.
    std::string runs(std::int64_t count) const {
        return std::to_string(count) + " " + (count == 1 ? words_.run : words_.runs);
    }

    // A bar for the runs simulated, and a black mark across it at the runs the law expects.
    void bar(double x, std::int64_t count, double expected, const char* colour,
             const std::string& label) {
        const double slotWidth = layout_.slotWidth;
        const double y = layout_.yOf(static_cast<double>(count));
        append(out_,
               "<rect x=\"{:.2f}\" y=\"{:.2f}\" width=\"{:.2f}\" height=\"{:.2f}\" "
               "fill=\"{}\"><title>{}: {}, {} {:.1f}</title></rect>\n",
               x, y, slotWidth * 0.9, axisY - y, colour, xmlEscaped(label), runs(count),
               words_.exact, expected);
        // The mark reaches a little beyond the bar on either side, never into the next one.
        const double expectedY = layout_.yOf(expected);
        const double overhang = std::min(slotWidth * 0.05, 4.0);
        append(out_,
               "<line x1=\"{:.2f}\" y1=\"{:.2f}\" x2=\"{:.2f}\" y2=\"{:.2f}\" stroke=\"black\" "
               "stroke-width=\"2\"/>\n",
               x - overhang, expectedY, x + slotWidth * 0.9 + overhang, expectedY);
        bars_.push_back(
            {x - overhang, x + slotWidth * 0.9 + overhang, std::min(y, expectedY) - 1, axisY});
    }

    void bars() {
        for (const SvgLayout::Slot& slot : layout_.slots) {
            switch (slot.kind) {
            case Kind::Below:
                bar(slot.x, histogram_.belowCount, histogram_.belowExpected, "#c0504d",
                    words_.below + " " + roiLabel(histogram_.lowerRoi, histogram_));
                break;
            case Kind::Above:
                bar(slot.x, histogram_.aboveCount, histogram_.aboveExpected, "#c0504d",
                    roiLabel(histogram_.upperRoi(), histogram_) + " " + words_.andMore);
                break;
            case Kind::Bin:
                bar(slot.x, histogram_.counts[slot.firstBin], histogram_.expected[slot.firstBin],
                    "#4a7ab5",
                    roiLabel(binFrom(slot.firstBin), histogram_) + " " + words_.to + " " +
                        roiLabel(binFrom(slot.firstBin + 1), histogram_));
                break;
            case Kind::Break:
                break;
            }
        }
    }

    // Words above a bar, clear of the bars that they reach over.
    void tailLabel(const SvgLayout::Slot& slot, const std::string& text, bool atEnd) {
        const double x = atEnd ? slot.x + layout_.slotWidth * 0.9 : slot.x;
        const Box box = textBox(text, x, 0, atEnd ? 1 : 0);
        double highest = axisY;
        for (const Box& taken : bars_)
            if (taken.left < box.right && box.left < taken.right)
                highest = std::min(highest, taken.top);
        const double y = std::max(highest - 6, top + SvgLayout::fontSize);
        labels_.push_back(textBox(text, x, y, atEnd ? 1 : 0));
        append(out_, "<text x=\"{:.2f}\" y=\"{:.2f}\"{} fill=\"#c0504d\">{}</text>\n", x, y,
               atEnd ? " text-anchor=\"end\"" : "", xmlEscaped(text));
    }

    // The runs below and beyond the bins, said in words.
    void tailLabels() {
        for (const SvgLayout::Slot& slot : layout_.slots) {
            if (slot.kind == Kind::Below)
                tailLabel(slot,
                          "< " + roiLabel(histogram_.lowerRoi, histogram_) + ": " +
                              runs(histogram_.belowCount),
                          false);
            if (slot.kind == Kind::Above)
                tailLabel(slot,
                          "\u2265 " + roiLabel(histogram_.upperRoi(), histogram_) + ": " +
                              runs(histogram_.aboveCount),
                          true);
        }
    }

    // The axes' lines, and the x axis's breaks where a run of empty bins is left out.
    void axisLines() {
        append(out_,
               "<path d=\"M{:.0f} {:.0f} V{:.0f} H{:.0f}\" fill=\"none\" stroke=\"black\"/>\n",
               left, top, axisY, left + plotWidth);
        for (const SvgLayout::Slot& slot : layout_.slots) {
            if (slot.kind != Kind::Break)
                continue;
            const double x = slot.x + layout_.slotWidth / 2;
            append(out_,
                   "<rect x=\"{:.2f}\" y=\"{:.2f}\" width=\"6\" height=\"5\" fill=\"white\">"
                   "<title>{} {} {}: {}</title>"
                   "</rect><path d=\"M{:.2f} {:.2f} L{:.2f} {:.2f} M{:.2f} {:.2f} L{:.2f} {:.2f}\" "
                   "stroke=\"black\"/>\n",
                   x - 3, axisY - 2.5, roiLabel(binFrom(slot.firstBin), histogram_), words_.to,
                   roiLabel(binFrom(slot.lastBin + 1), histogram_), words_.emptyBins, x - 6,
                   axisY + 6, x - 2, axisY - 6, x + 2, axisY + 6, x + 6, axisY - 6);
        }
    }

    // The x axis with its ROI labels, none over another: first the edges of the breaks and of
    // the bins, then round steps that leave about 60 pixels between labels.
    void roiAxis() {
        axisLines();
        std::vector<std::pair<double, std::string>> ticks;
        const double tickY = axisY + 22;
        auto tick = [&](double roi) {
            const std::string text = roiLabel(roi, histogram_);
            const double x = layout_.xOf(roi);
            const Box box = textBox(text, x, tickY, 0.5);
            for (const Box& taken : labels_)
                if (box.meets(taken, 8))
                    return;
            labels_.push_back(box);
            ticks.emplace_back(x, text);
        };
        std::vector<std::size_t> edges;
        for (const SvgLayout::Slot& slot : layout_.slots)
            if (slot.kind == Kind::Break) {
                edges.push_back(slot.firstBin);
                edges.push_back(slot.lastBin + 1);
            }
        edges.push_back(0);
        edges.push_back(histogram_.counts.size());
        for (std::size_t edge : edges)
            tick(binFrom(edge));
        const double roiStep = roundStep(std::max(
            histogram_.binWidth, histogram_.binWidth * 60 / std::max(layout_.slotWidth, 1.0)));
        for (double value = std::ceil(histogram_.lowerRoi / roiStep) * roiStep;
             value <= histogram_.upperRoi() + 1e-9; value += roiStep) {
            const double k = (value - histogram_.lowerRoi) / histogram_.binWidth;
            const bool inBreak =
                std::any_of(layout_.slots.begin(), layout_.slots.end(), [&](auto& s) {
                    return s.kind == Kind::Break && k > static_cast<double>(s.firstBin) + 1e-9 &&
                           k < static_cast<double>(s.lastBin + 1) - 1e-9;
                });
            if (!inBreak)
                tick(value);
            // Beside an ROI so large that a step is lost in its rounding, this tick is the last.
            if (value + roiStep == value)
                break;
        }
        std::sort(ticks.begin(), ticks.end());
        for (const auto& [x, text] : ticks)
            append(out_,
                   "<line x1=\"{:.2f}\" y1=\"{:.0f}\" x2=\"{:.2f}\" y2=\"{:.0f}\" "
                   "stroke=\"black\"/><text x=\"{:.2f}\" y=\"{:.0f}\" "
                   "text-anchor=\"middle\">{}</text>\n",
                   x, axisY, x, axisY + 6, x, tickY, text);
    }

    // The count axis's ticks, then both axes' titles.
    void countAxis() {
        for (double count = 0; count <= layout_.countTop + 1e-9; count += layout_.countStep) {
            const double y = layout_.yOf(count);
            append(out_,
                   "<line x1=\"{:.0f}\" y1=\"{:.2f}\" x2=\"{:.0f}\" y2=\"{:.2f}\" "
                   "stroke=\"black\"/><text x=\"{:.0f}\" y=\"{:.2f}\" "
                   "text-anchor=\"end\">{:.0f}</text>\n",
                   left - 6, y, left, y, left - 10, y + 4, count);
        }
        append(out_, "<text x=\"{:.0f}\" y=\"{:.0f}\" text-anchor=\"middle\">{}</text>\n",
               left + plotWidth / 2, height - 25, xmlEscaped(words_.roiAxis));
        append(out_,
               "<text transform=\"translate({} {:.0f}) rotate(-90)\" text-anchor=\"middle\">"
               "{}</text>\n",
               layout_.narrow ? 13 : 22, top + plotHeight / 2, xmlEscaped(words_.runsAxis));
    }

    // The legend, and the exact expected ROI where it falls inside the bins, named above the
    // plot where no bar reaches.
    void legend(double exactMeanRoi) {
        // Side by side, or on a narrow chart one under the other.
        const double second = layout_.narrow ? left : left + 150;
        const int secondY = layout_.narrow ? 78 : 52;
        const int firstY = layout_.narrow ? 60 : 52;
        append(out_,
               "<rect x=\"{:.0f}\" y=\"{}\" width=\"14\" height=\"10\" fill=\"#4a7ab5\"/>"
               "<text x=\"{:.0f}\" y=\"{}\">{}</text>"
               "<line x1=\"{:.0f}\" y1=\"{}\" x2=\"{:.0f}\" y2=\"{}\" stroke=\"black\" "
               "stroke-width=\"2\"/><text x=\"{:.0f}\" y=\"{}\">{}</text>\n",
               left, firstY - 10, left + 20, firstY, xmlEscaped(words_.runsSimulated), second,
               secondY - 5, second + 16, secondY - 5, second + 22, secondY,
               xmlEscaped(words_.runsExpected));
        if (exactMeanRoi < histogram_.lowerRoi || exactMeanRoi > histogram_.upperRoi())
            return;
        const double meanX = layout_.xOf(exactMeanRoi);
        const std::string text = fmt::format("{} {:.2f}%", words_.exactMean, exactMeanRoi);
        const double halfWidth = svgTextWidth(text) / 2;
        const double textX = std::clamp(meanX, left + halfWidth, left + plotWidth - halfWidth);
        append(
            out_,
            "<line x1=\"{:.2f}\" y1=\"{:.0f}\" x2=\"{:.2f}\" y2=\"{:.0f}\" "
            "stroke=\"#d62728\" stroke-width=\"2\" stroke-dasharray=\"6 4\"/>\n"
            "<text x=\"{:.2f}\" y=\"{:.0f}\" text-anchor=\"middle\" fill=\"#d62728\">{}</text>\n",
            meanX, top, meanX, axisY, textX, top - 8, text);
    }
};

} // namespace

std::string svgChart(const Histogram& histogram, double exactMeanRoi,
                     const lottery::Currency& currency, double width, const ChartWords& words) {
    requireFinite(exactMeanRoi, "the exact mean ROI");
    return ChartWriter(histogram, currency, width, words).write(exactMeanRoi);
}

} // namespace render
