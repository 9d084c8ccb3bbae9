/*
 * Draws an SVG line chart as a string: each row's mean return, in percent of the stake, against
 * its advertised jackpot. The rows are first turned into shares, then both scales are fixed from
 * the extreme values, and the data points are placed through xOf and yOf. Elements are appended
 * back to front, so the grid lies under the curve and the curve under its dots. The jackpots are
 * expected to rise from row to row, since the first and last are taken as the ends of the axis.
 */
#include "render/jackpot_chart.h"

#include "engine/histogram.h"
#include "render/text.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace render {

namespace {

constexpr double width = 960, height = 540, left = 80, right = 30, top = 70, bottom = 80;
// The plot is 850 by 390 units; the margins around it hold the title, the labels and the axis
// captions.
constexpr double plotWidth = width - left - right, plotHeight = height - top - bottom;

} // namespace

std::string jackpotChart(const std::vector<engine::JackpotRow>& rows, std::int64_t tickets,
                         std::int64_t stake, const lottery::Currency& currency) {
    if (rows.empty())
        throw std::invalid_argument("a chart of the jackpots needs at least one");
    const double unit = static_cast<double>(lottery::minorPerUnit(currency.decimals));
    std::vector<double> shares;
    for (const engine::JackpotRow& row : rows) {
        shares.push_back(static_cast<double>(row.expectedReturn) / static_cast<double>(stake) *
                         100);
        // A zero stake would make the share infinite or NaN, which would otherwise end up as text
        // in the path.
        requireFinite(shares.back(), "a draw's mean return");
    }
    // Jackpots that grow by a factor of more than ten are drawn on a logarithmic axis.
    const double lowest = static_cast<double>(rows.front().jackpot) / unit;
    const double highest = std::max(lowest, static_cast<double>(rows.back().jackpot) / unit);
    // The test for lowest > 0 comes first because both the ratio and the logarithm need it.
    const bool logarithmic = lowest > 0 && highest / lowest > 10;
    // Gives 0 at the first jackpot and 1 at the last. From 20 to 640 million the ratio is 32, so
    // the scale is logarithmic and 80 million sits at 0.4, two doublings out of five. When both
    // ends are equal the point goes in the middle, as either formula would divide by zero.
    const auto position = [&](double jackpot) {
        if (highest == lowest)
            return 0.5;
        return logarithmic ? std::log10(jackpot / lowest) / std::log10(highest / lowest)
                           : (jackpot - lowest) / (highest - lowest);
    };
    const auto xOf = [&](std::int64_t jackpot) {
        return left + position(static_cast<double>(jackpot) / unit) * plotWidth;
    };
    // At least 120, so that the line at 100% stays inside the plot with room above it, even when
    // no share comes near it.
    const double most = std::max(120.0, *std::max_element(shares.begin(), shares.end()));
    const double step = engine::roundStep(most / 5);
    const double yTop = std::ceil(most / step) * step;
    // SVG's y grows downwards, hence the subtraction: with yTop at 150, a share of 100 lies at 70
    // + 390 - 260 = 200.
    const auto yOf = [&](double share) { return top + plotHeight - share / yTop * plotHeight; };

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    append(out,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{:.0f}\" height=\"{:.0f}\" "
           "viewBox=\"0 0 {:.0f} {:.0f}\" font-family=\"sans-serif\" font-size=\"13\">\n",
           width, height, width, height);
    append(out, "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
    append(out, "<text x=\"{:.0f}\" y=\"28\" font-size=\"16\" font-weight=\"bold\">{}</text>\n",
           left,
           xmlEscaped(fmt::format("Mean return of one draw of {} ({} staked) at each jackpot of "
                                  "the cycle",
                                  counted(tickets, "ticket"), moneyText(currency, stake))));
    // The half step of slack keeps the top line when repeated addition leaves tick slightly above
    // yTop.
    for (double tick = 0; tick <= yTop + step / 2; tick += step) {
        append(out,
               "<line x1=\"{:.0f}\" y1=\"{:.2f}\" x2=\"{:.0f}\" y2=\"{:.2f}\" stroke=\"#dddddd\"/>"
               "<text x=\"{:.0f}\" y=\"{:.2f}\" text-anchor=\"end\">{}%</text>\n",
               left, yOf(tick), left + plotWidth, yOf(tick), left - 8, yOf(tick) + 4,
               grouped(fmt::format("{:g}", tick)));
    }
    // The jackpot axis: the first and last jackpots, and a few between, none over another.
    std::vector<std::size_t> labelled = {0};
    // A jackpot between the ends is labelled only when it is more than 130 units from the previous
    // label and from the last row, whose own label is added afterwards.
    for (std::size_t k = 1; k < rows.size(); ++k)
        if (xOf(rows[k].jackpot) - xOf(rows[labelled.back()].jackpot) > 130 &&
            xOf(rows.back().jackpot) - xOf(rows[k].jackpot) > 130)
            labelled.push_back(k);
    if (rows.size() > 1)
        labelled.push_back(rows.size() - 1);
    for (const std::size_t k : labelled) {
        const double x = xOf(rows[k].jackpot);
        // The first label starts at its jackpot, the last ends there: both stay in the chart.
        const char* anchor = k == 0 && rows.size() > 1       ? "start"
                             : k + 1 == rows.size() && k > 0 ? "end"
                                                             : "middle";
        // The label drops the fraction of a unit: with 100 minor units to the unit, 123456 is
        // written as 123400 would be.
        append(out,
               "<line x1=\"{:.2f}\" y1=\"{:.0f}\" x2=\"{:.2f}\" y2=\"{:.0f}\" stroke=\"black\"/>"
               "<text x=\"{:.2f}\" y=\"{:.0f}\" text-anchor=\"{}\">{}</text>\n",
               x, top + plotHeight, x, top + plotHeight + 6, x, top + plotHeight + 22, anchor,
               amountText(currency,
                          rows[k].jackpot - rows[k].jackpot % static_cast<std::int64_t>(unit)));
    }
    append(out, "<path d=\"M{:.0f} {:.0f} V{:.0f} H{:.0f}\" fill=\"none\" stroke=\"black\"/>\n",
           left, top, top + plotHeight, left + plotWidth);
    append(
        out,
        "<text x=\"{:.0f}\" y=\"{:.0f}\" text-anchor=\"middle\">{}</text>\n"
        "<text transform=\"translate(22 {:.0f}) rotate(-90)\" text-anchor=\"middle\">{}</text>\n",
        left + plotWidth / 2, height - 25,
        xmlEscaped("advertised jackpot" +
                   (currency.code.empty() ? std::string() : " (" + currency.code + ")") +
                   (logarithmic ? ", on a logarithmic scale" : "")),
        top + plotHeight / 2, "mean return (% of the stake)");
    // The stake: above it, a ticket is worth its price.
    append(out,
           "<line x1=\"{:.0f}\" y1=\"{:.2f}\" x2=\"{:.0f}\" y2=\"{:.2f}\" stroke=\"#d62728\" "
           "stroke-width=\"2\" stroke-dasharray=\"6 4\"/>"
           "<text x=\"{:.0f}\" y=\"{:.2f}\" text-anchor=\"end\" fill=\"#d62728\">{}</text>\n",
           left, yOf(100), left + plotWidth, yOf(100), left + plotWidth - 4, yOf(100) - 6,
           "the stake back");
    // M starts the path and each L extends it in row order, so a single row gives a path without a
    // segment and just its dot shows.
    std::string line;
    for (std::size_t k = 0; k < rows.size(); ++k)
        line += fmt::format("{}{:.2f} {:.2f}", k == 0 ? "M" : " L", xOf(rows[k].jackpot),
                            yOf(shares[k]));
    append(out, "<path d=\"{}\" fill=\"none\" stroke=\"#4a7ab5\" stroke-width=\"2\"/>\n", line);
    // Browsers show the title element as a tooltip on the dot, which gives the values of jackpots
    // that have no label on the axis.
    for (std::size_t k = 0; k < rows.size(); ++k)
        append(out,
               "<circle cx=\"{:.2f}\" cy=\"{:.2f}\" r=\"4\" fill=\"{}\"><title>{}: {}{}</title>"
               "</circle>\n",
               xOf(rows[k].jackpot), yOf(shares[k]), rows[k].mustBeWon ? "#c0504d" : "#4a7ab5",
               xmlEscaped(moneyText(currency, rows[k].jackpot)),
               grouped(fmt::format("{:.2f}", shares[k])) + "%",
               rows[k].mustBeWon ? ", must be won" : "");
    append(out, "</svg>\n");
    return out;
}

} // namespace render
