#include "lottery/fraction.h"

#include "lottery/game_check.h"
#include "lottery/money.h"

#include <cmath>

namespace lottery {

std::optional<Fraction> parseFraction(std::string_view text) {
    const bool percent = !text.empty() && text.back() == '%';
    if (percent)
        text.remove_suffix(1);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    const std::size_t places = percent ? 4 : 6;
    if ((whole.empty() && decimals.empty()) || whole.size() > 3 || decimals.size() > places ||
        (point != std::string_view::npos && decimals.empty()))
        return std::nullopt;
    std::int64_t digits = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9')
            return std::nullopt;
        digits = digits * 10 + (c - '0');
    }
    for (std::size_t i = 0; i < places; ++i) {
        const char c = i < decimals.size() ? decimals[i] : '0';
        if (c < '0' || c > '9')
            return std::nullopt;
        digits = digits * 10 + (c - '0');
    }
    // digits is in units of 10^-places of the number written: a millionth of a fraction either
    // way, since a percentage has two places fewer.
    if (digits > Fraction::whole)
        return std::nullopt;
    return Fraction{digits};
}

std::optional<Fraction> fractionOfDouble(double value) {
    if (!(value >= 0 && value <= 1))
        return std::nullopt;
    const auto millionths = static_cast<std::int64_t>(std::llround(value * 1e6));
    // The quotient rounds once, to the double nearest the six-place decimal: the one a reader
    // gives for it, and no other decimal of six places or fewer gives it.
    if (static_cast<double>(millionths) / 1e6 != value)
        return std::nullopt;
    return Fraction{millionths};
}

std::optional<std::int64_t> parseCount(std::string_view text, std::int64_t largest,
                                       std::string& error) {
    const std::string shown = printable(text.substr(0, 40)) + (text.size() > 40 ? "..." : "");
    const bool valid = isGroupedDigits(text);
    std::int64_t value = 0;
    bool inRange = true;
    for (std::size_t i = 0; valid && inRange && i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_' || c == ',')
            continue;
        // largest - digit may be negative, and then the quotient rounds up to 0.
        inRange = largest >= c - '0' && value <= (largest - (c - '0')) / 10;
        if (inRange)
            value = value * 10 + (c - '0');
    }
    if (!valid || !inRange) {
        error = "\"" + shown + "\" is not a whole number from 0 to " +
                groupedDigits(std::to_string(largest)) +
                (valid ? "" : " (digits, with ',' or '_' between groups of three if you like)");
        return std::nullopt;
    }
    return value;
}

std::string fractionText(Fraction fraction) {
    std::string text = std::to_string(fraction.millionths / Fraction::whole);
    std::int64_t rest = fraction.millionths % Fraction::whole;
    if (rest == 0)
        return text;
    text += '.';
    for (std::int64_t place = Fraction::whole / 10; rest > 0; place /= 10) {
        text += static_cast<char>('0' + rest / place);
        rest %= place;
    }
    return text;
}

std::string percentText(Fraction fraction) {
    // A percent is 10^4 millionths: what is left makes at most four decimal places.
    std::string text = std::to_string(fraction.millionths / 10'000);
    std::string rest = std::to_string(10'000 + fraction.millionths % 10'000).substr(1);
    rest.erase(rest.find_last_not_of('0') + 1);
    return text + (rest.empty() ? "" : "." + rest) + "%";
}

} // namespace lottery
