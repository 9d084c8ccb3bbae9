/*
 * Turns raw numbers into the strings the reports show, choosing the precision by the size of the
 * value. The chance functions build on one another: oneInDigits makes the digits, oneInFigure
 * groups them, chanceForm picks the wording, chanceText writes it and chanceFigure cuts it down
 * for a column. Where rounding would carry a figure into a longer form, several cut-offs sit just
 * below the round number, such as 9.95 for years.
 */
#include "render/figures.h"

#include "render/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace render {

std::string boundText(double bound) {
    requireFinite(bound, "the error bound");
    // Zero has no leading digit: the loop that multiplies up to 1 would never end. An infinite
    // bound would likewise stall the division loop, so requireFinite must come first.
    if (!(bound > 0))
        return "0";
    int exponent = 0;
    double mantissa = bound;
    while (mantissa >= 10) {
        mantissa /= 10;
        ++exponent;
    }
    while (mantissa < 1) {
        mantissa *= 10;
        --exponent;
    }
    // Rounds up: 2.61e-13 has the mantissa 2.61, so 26.1 becomes 27 and the text is 2.7e-13. The
    // factor 1 - 1e-12 absorbs the noise of repeated scaling, which could turn an exact 27 into
    // 27.000000000000004 and then into 28.
    double tenths = std::ceil(mantissa * 10 * (1 - 1e-12));
    if (tenths >= 100) { // 9.96 rounds up to 10.0: say 1.0 of the next power
        tenths = 10;
        ++exponent;
    }
    return fmt::format("{:.1f}e{:03}", tenths / 10, exponent);
}

namespace {

// X of "1 in X" before its digits are grouped.
std::string oneInDigits(double probability) {
    // The inverse of a subnormal probability can overflow to infinity, which gets words in place
    // of digits.
    const double oneIn = 1 / probability;
    if (std::isinf(oneIn))
        return "more than 1e+308";
    if (oneIn >= 1e15)
        return fmt::format("{:.3g}", oneIn);
    return oneIn < 1000 ? fmt::format("{:.1f}", oneIn) : fmt::format("{:.0f}", oneIn);
}

} // namespace

std::string oneInFigure(double probability) {
    requireFinite(probability, "a probability");
    if (!(probability > 0))
        return "0";
    const std::string digits = oneInDigits(probability);
    // The letter e marks both the exponent form and "more than 1e+308"; only plain digits are
    // grouped.
    return digits.find('e') == std::string::npos ? grouped(digits) : digits;
}

std::string oneInText(double probability) {
    requireFinite(probability, "a probability");
    if (!(probability > 0))
        return "0";
    return "1 in " + oneInDigits(probability);
}

std::string probabilityText(double probability) {
    requireFinite(probability, "a probability");
    if (!(probability > 0))
        return "0";
    if (probability > 0.5)
        return fmt::format("{:.6g}", probability);
    return fmt::format("{:.6g} ({})", probability, oneInText(probability));
}

std::string percentOfChance(double probability) {
    requireFinite(probability, "a probability");
    // The # flag keeps trailing zeros, so 0.5 gives 50.0% and not 50%.
    return fmt::format("{:#.3g}%", probability * 100);
}

ChanceForm chanceForm(double probability) {
    requireFinite(probability, "a probability");
    if (!(probability > 0))
        return {};
    if (probability > 0.999)
        return {ChanceForm::moreThan, "99.9%"};
    if (probability >= 0.5)
        return {ChanceForm::percent, percentOfChance(probability)};
    return {ChanceForm::oneIn, oneInFigure(probability)};
}

std::string chanceText(double probability) {
    const ChanceForm form = chanceForm(probability);
    switch (form.kind) {
    case ChanceForm::none:
        return "none";
    case ChanceForm::moreThan:
        return "more than " + form.figure;
    case ChanceForm::percent:
        return form.figure;
    case ChanceForm::oneIn:
        break;
    }
    if (probability < 1e-3)
        return "1 in " + form.figure;
    return "1 in " + form.figure + " (" + percentOfChance(probability) + ")";
}

std::string chanceFigure(double probability) {
    const std::string text = chanceText(probability);
    // Without " (" find returns npos and substr keeps the whole text, so "99.3%" passes unchanged
    // while "1 in 140.1 (0.714%)" loses its tail.
    return text.substr(0, text.find(" ("));
}

std::string percentText(double percent, int decimals) {
    requireFinite(percent, "a percentage");
    return fmt::format("{:.{}f}%", percent, decimals);
}

SpreadFigures spreadFigures(const lottery::Currency& currency, std::int64_t stake, double percent) {
    requireFinite(percent, "a spread");
    return {meanMoneyText(currency, percent / 100 * static_cast<double>(stake)),
            grouped(fmt::format("{:.2f}", percent)) + "%"};
}

std::string spreadText(const lottery::Currency& currency, std::int64_t stake, double percent) {
    const SpreadFigures figures = spreadFigures(currency, stake, percent);
    return figures.amount + " (" + figures.percent + " of the stake)";
}

std::string expectedCountText(double count) {
    requireFinite(count, "an expected count");
    return fmt::format("{:#.6g}", count);
}

std::string ticketOddsFigure(std::int64_t allTickets, std::int64_t winningTickets) {
    const double oneIn = static_cast<double>(allTickets) / static_cast<double>(winningTickets);
    // The integer remainder decides exactly whether the division is whole: 100 over 4 gives 25,
    // 100 over 3 gives 33.33. winningTickets must not be zero.
    return grouped(allTickets % winningTickets == 0 ? std::to_string(allTickets / winningTickets)
                   : oneIn >= 1e5                   ? fmt::format("{:.0f}", oneIn)
                                                    : fmt::format("{:.2f}", oneIn));
}

std::vector<std::string> amountColumn(const lottery::Currency& currency,
                                      const std::vector<std::int64_t>& amounts) {
    const std::int64_t unit = lottery::minorPerUnit(currency.decimals);
    const bool cents = std::any_of(amounts.begin(), amounts.end(),
                                   [&](std::int64_t amount) { return amount % unit != 0; });
    std::vector<std::string> column;
    for (const std::int64_t amount : amounts)
        column.push_back(amountText(currency, amount, cents));
    return column;
}

std::string shareText(const lottery::Currency& currency, std::int64_t members, std::int64_t minor) {
    // A single owner's amount stays an integer; a share goes through double, 25200 cents among 5
    // members being 5040.
    if (members == 1)
        return moneyText(currency, minor);
    return meanMoneyText(currency, static_cast<double>(minor) / static_cast<double>(members));
}

std::string shareText(const lottery::Currency& currency, std::int64_t members, double minor) {
    return meanMoneyText(currency, minor / static_cast<double>(members));
}

std::vector<std::string> shareColumn(const lottery::Currency& currency, std::int64_t members,
                                     const std::vector<std::int64_t>& amounts) {
    if (members == 1)
        return amountColumn(currency, amounts);
    const double unit = static_cast<double>(lottery::minorPerUnit(currency.decimals));
    std::vector<std::string> column;
    // At least two decimals, even for a currency without any, because a share need not be whole:
    // 1000 among 3 gives 333.33.
    for (const std::int64_t amount : amounts)
        column.push_back(grouped(fmt::format(
            "{:.{}f}", static_cast<double>(amount) / static_cast<double>(members) / unit,
            std::max(2, currency.decimals))));
    return column;
}

std::optional<double> yearsOfDraws(std::int64_t draws, std::int64_t drawsPerWeekThousandths) {
    if (drawsPerWeekThousandths <= 0)
        return std::nullopt;
    // Draws over draws a week gives weeks, times 7 gives days, over 365.25 gives years: 156 draws
    // at 3000 thousandths take 52 weeks, or 0.997 years.
    return static_cast<double>(draws) * 7 * 1000 /
           (365.25 * static_cast<double>(drawsPerWeekThousandths));
}

std::string yearsFigure(double years) {
    requireFinite(years, "a number of years");
    // With one decimal 9.96 would read 10.0, so from 9.95 on the figure is whole.
    return years >= 9.95 ? grouped(fmt::format("{:.0f}", years)) : fmt::format("{:.1f}", years);
}

std::string yearsText(double years) {
    const std::string figure = yearsFigure(years);
    // The rounded figure decides the word, so 0.997 also reads "1.0 year".
    return figure + (figure == "1.0" ? " year" : " years");
}

JackpotRowFigures jackpotRowFigures(const lottery::Currency& currency, std::int64_t stake,
                                    std::int64_t jackpot, std::int64_t sold, double expectedReturn,
                                    double atLeastStake, double shared) {
    requireFinite(expectedReturn, "a mean return");
    // The mean is written with an empty currency code. A stake of zero makes the share infinite or
    // NaN, and percentText then throws.
    return {amountText(currency, jackpot),
            grouped(sold),
            meanMoneyText(lottery::Currency{"", currency.decimals}, expectedReturn),
            percentText(expectedReturn / static_cast<double>(stake) * 100),
            chanceFigure(atLeastStake),
            chanceFigure(shared)};
}

std::string ticketRateText(double ticketsPerSecond) {
    requireFinite(ticketsPerSecond, "a rate of tickets");
    // Largest first, for the loop takes the first unit that fits; the last, of size 1, accepts
    // whatever remains.
    static constexpr struct {
        double size;
        const char* name;
    } units[] = {{1e9, " billion"}, {1e6, " million"}, {1e3, " thousand"}, {1, ""}};
    for (const auto& unit : units) {
        const double value = ticketsPerSecond / unit.size;
        // 999.96 thousand would round to 1000 thousand: it is 1.00 million.
        if (value < 0.9995 && unit.size > 1)
            continue;
        // The cut-offs sit where rounding would add a digit: 99.96 is written 100 and not 100.0,
        // and 9.996 is written 10.0 and not 10.00.
        if (value >= 99.95)
            return fmt::format("{:.0f}{}", value, unit.name);
        if (value >= 9.995)
            return fmt::format("{:.1f}{}", value, unit.name);
        return fmt::format("{:.2f}{}", value, unit.name);
    }
    return "0";
}

std::string roiLabel(double value, const engine::Histogram& histogram) {
    int decimals = 0;
    double width = histogram.binWidth;
    // Multiplies by ten until the width is whole within a small tolerance: 0.25, 2.5, 25 gives two
    // decimals.
    while (decimals < 4 && std::fabs(width - std::round(width)) > 1e-9 * std::max(1.0, width)) {
        width *= 10;
        ++decimals;
    }
    return fmt::format("{:.{}f}%", value, decimals);
}

} // namespace render
