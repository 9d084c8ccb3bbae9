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
    double left, right, top, bottom;

    bool meets(const Box& other, double margin = 0) const {
        return left < other.right + margin && other.left < right + margin &&
               top < other.bottom + margin && other.top < bottom + margin;
    }
};

// The box of a line of text at (x, y), its baseline, anchored at its start, middle or end.
Box textBox(std::string_view text, double x, double y, double anchor) {
    const double textWidth = svgTextWidth(text);
    const double from = x - anchor * textWidth;
    return {from, from + textWidth, y - SvgLayout::fontSize * 0.8, y + SvgLayout::fontSize * 0.25};
}

} // namespace

double svgTextWidth(std::string_view text) {
    std::size_t characters = 0;
    for (char c : text)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80; // UTF-8 lead bytes
    return static_cast<double>(characters) * SvgLayout::fontSize * 0.56;
}

double SvgLayout::xOf(double roi) const {
    for (const Slot& slot : slots) {
        if (slot.kind == Kind::Below || slot.kind == Kind::Above)
            continue;
        const double from = lowerRoi + static_cast<double>(slot.firstBin) * binWidth;
        const double to = lowerRoi + static_cast<double>(slot.lastBin + 1) * binWidth;
        if (roi >= from && roi <= to)
            return slot.x + (roi - from) / (to - from) * slotWidth;
    }
    return left;
}

SvgLayout layoutSvgChart(const Histogram& histogram) {
    requireDrawable(histogram);
    SvgLayout layout;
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
    layout.slotWidth = SvgLayout::plotWidth / std::max(position, 1.0);
    for (SvgLayout::Slot& slot : layout.slots)
        slot.x = SvgLayout::left + slot.x * layout.slotWidth;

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
    ChartWriter(const Histogram& histogram, const lottery::Currency& currency)
        : histogram_(histogram), currency_(currency), layout_(layoutSvgChart(histogram)) {}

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
    static constexpr double width = SvgLayout::width, height = SvgLayout::height;
    static constexpr double left = SvgLayout::left, top = SvgLayout::top;
    static constexpr double plotWidth = SvgLayout::plotWidth, plotHeight = SvgLayout::plotHeight;
    static constexpr double axisY = top + plotHeight;

    const Histogram& histogram_;
    const lottery::Currency& currency_;
    const SvgLayout layout_;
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
        append(out_,
               "<text x=\"{:.0f}\" y=\"28\" text-anchor=\"middle\" font-size=\"17\">ROI of {} of "
               "{} ({} staked)</text>\n",
               width / 2, counted(histogram_.runs, "run"), counted(histogram_.tickets, "ticket"),
               xmlEscaped(moneyText(currency_, histogram_.stake)));
    }

    // A bar for the runs simulated, and a black mark across it at the runs the law expects.
    void bar(double x, std::int64_t count, double expected, const char* colour,
             const std::string& label) {
        const double slotWidth = layout_.slotWidth;
        const double y = layout_.yOf(static_cast<double>(count));
        append(out_,
               "<rect x=\"{:.2f}\" y=\"{:.2f}\" width=\"{:.2f}\" height=\"{:.2f}\" "
               "fill=\"{}\"><title>{}: {}, exact {:.1f}</title></rect>\n",
               x, y, slotWidth * 0.9, axisY - y, colour, xmlEscaped(label), counted(count, "run"),
               expected);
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
                    "below " + roiLabel(histogram_.lowerRoi, histogram_));
                break;
            case Kind::Above:
                bar(slot.x, histogram_.aboveCount, histogram_.aboveExpected, "#c0504d",
                    roiLabel(histogram_.upperRoi(), histogram_) + " and more");
                break;
            case Kind::Bin:
                bar(slot.x, histogram_.counts[slot.firstBin], histogram_.expected[slot.firstBin],
                    "#4a7ab5",
                    roiLabel(binFrom(slot.firstBin), histogram_) + " to " +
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
                              counted(histogram_.belowCount, "run"),
                          false);
            if (slot.kind == Kind::Above)
                tailLabel(slot,
                          "\u2265 " + roiLabel(histogram_.upperRoi(), histogram_) + ": " +
                              counted(histogram_.aboveCount, "run"),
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
                   "<title>{} to {}: no run simulated, less than half of one expected</title>"
                   "</rect><path d=\"M{:.2f} {:.2f} L{:.2f} {:.2f} M{:.2f} {:.2f} L{:.2f} {:.2f}\" "
                   "stroke=\"black\"/>\n",
                   x - 3, axisY - 2.5, roiLabel(binFrom(slot.firstBin), histogram_),
                   roiLabel(binFrom(slot.lastBin + 1), histogram_), x - 6, axisY + 6, x - 2,
                   axisY - 6, x + 2, axisY + 6, x + 6, axisY - 6);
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
        append(out_,
               "<text x=\"{:.0f}\" y=\"{:.0f}\" text-anchor=\"middle\">ROI per run (% of the "
               "stake)</text>\n",
               left + plotWidth / 2, height - 25);
        append(out_,
               "<text transform=\"translate(22 {:.0f}) rotate(-90)\" text-anchor=\"middle\">"
               "runs</text>\n",
               top + plotHeight / 2);
    }

    // The legend, and the exact expected ROI where it falls inside the bins, named above the
    // plot where no bar reaches.
    void legend(double exactMeanRoi) {
        append(
            out_,
            "<rect x=\"{:.0f}\" y=\"42\" width=\"14\" height=\"10\" fill=\"#4a7ab5\"/>"
            "<text x=\"{:.0f}\" y=\"52\">runs simulated</text>"
            "<line x1=\"{:.0f}\" y1=\"47\" x2=\"{:.0f}\" y2=\"47\" stroke=\"black\" "
            "stroke-width=\"2\"/><text x=\"{:.0f}\" y=\"52\">runs the exact law expects</text>\n",
            left, left + 20, left + 150, left + 166, left + 172);
        if (exactMeanRoi < histogram_.lowerRoi || exactMeanRoi > histogram_.upperRoi())
            return;
        const double meanX = layout_.xOf(exactMeanRoi);
        const std::string text = fmt::format("exact mean {:.2f}%", exactMeanRoi);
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
                     const lottery::Currency& currency) {
    requireFinite(exactMeanRoi, "the exact mean ROI");
    return ChartWriter(histogram, currency).write(exactMeanRoi);
}

} // namespace render
