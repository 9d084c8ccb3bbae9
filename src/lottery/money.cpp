#include "lottery/money.h"

#include "lottery/game_check.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lottery {

namespace {

// What was typed, quoted in a message: printable, and cut short past 40 bytes. Appended:
// mingw-w64's GCC 12 at -O3 warns falsely (-Wrestrict) of a literal before a temporary.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    out.append(printable(text.substr(0, 40))).append(text.size() > 40 ? "...\"" : "\"");
    return out;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string named(const Currency& currency) {
    return currency.code.empty() ? std::string() : " " + currency.code;
}

// What a player who wrote "1.2B", "1.2e9", "$1,200,000,000" or "2.5 million" meant, as it is to
// be written ("1,200,000,000"), or empty when it reads as nothing of the kind.
std::string meant(std::string_view text, const Currency& currency) {
    std::string rest(text);
    bool read = false; // a sign, a code, a word or a power of ten was taken off
    const auto strip = [&](std::string_view part) {
        if (rest.starts_with(part))
            rest.erase(0, part.size());
        else if (rest.ends_with(part))
            rest.erase(rest.size() - part.size());
        else
            return;
        read = true;
    };
    for (const std::string_view sign : {"$", "\u20ac", "\u00a3", "\u00a5"})
        strip(sign);
    if (!currency.code.empty())
        strip(currency.code);
    while (!rest.empty() && rest.front() == ' ')
        rest.erase(0, 1);
    while (!rest.empty() && rest.back() == ' ')
        rest.pop_back();
    // Words and letters for thousands, millions and billions.
    static constexpr struct {
        std::string_view suffix;
        int zeros;
    } scales[] = {{"billion", 9}, {"million", 6}, {"thousand", 3}, {"bn", 9}, {"B", 9},
                  {"b", 9},       {"M", 6},       {"m", 6},        {"K", 3},  {"k", 3}};
    int zeros = 0;
    for (const auto& scale : scales)
        if (rest.size() > scale.suffix.size() && rest.ends_with(scale.suffix)) {
            rest.erase(rest.size() - scale.suffix.size());
            while (!rest.empty() && rest.back() == ' ')
                rest.pop_back();
            zeros = scale.zeros;
            read = true;
            break;
        }
    if (const std::size_t e = rest.find_first_of("eE"); e != std::string::npos && zeros == 0) {
        const std::string power = rest.substr(e + 1);
        if (power.empty() || power.size() > 2 ||
            power.find_first_not_of("0123456789") != std::string::npos)
            return {};
        zeros = std::stoi(power);
        rest.erase(e);
        read = true;
    }
    if (!read)
        return {};
    std::erase(rest, ',');
    std::erase(rest, '_');
    const std::size_t point = rest.find('.');
    std::string digits = rest.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : rest.substr(point + 1);
    if (digits.empty() ||
        (digits + fraction).find_first_not_of("0123456789") != std::string::npos ||
        (point != std::string::npos && fraction.empty()))
        return {};
    // Move the point `zeros` places to the right.
    for (; zeros > 0; --zeros) {
        digits += fraction.empty() ? '0' : fraction.front();
        if (!fraction.empty())
            fraction.erase(0, 1);
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    return digits + (fraction.empty() ? "" : "." + fraction);
}

} // namespace

std::optional<int> knownDecimals(std::string_view code) {
    static constexpr std::array<std::string_view, 12> cents = {
        "EUR", "USD", "GBP", "CAD", "AUD", "NZD", "CHF", "SEK", "NOK", "DKK", "ZAR", "HKD"};
    static constexpr std::array<std::string_view, 2> whole = {"JPY", "KRW"};
    if (std::find(cents.begin(), cents.end(), code) != cents.end())
        return 2;
    if (std::find(whole.begin(), whole.end(), code) != whole.end())
        return 0;
    return std::nullopt;
}

std::int64_t minorPerUnit(int decimals) {
    std::int64_t factor = 1;
    for (int i = 0; i < decimals; ++i)
        factor *= 10;
    return factor;
}

std::string unitsText(std::int64_t minor, int decimals, bool everyDecimal) {
    const std::int64_t factor = minorPerUnit(decimals);
    // The magnitude as unsigned: the most negative amount has no positive twin.
    const std::uint64_t magnitude =
        minor < 0 ? ~static_cast<std::uint64_t>(minor) + 1 : static_cast<std::uint64_t>(minor);
    const auto unit = static_cast<std::uint64_t>(factor);
    // Appended: GCC 12 warns falsely (-Wstringop-overflow) of a literal before a temporary.
    std::string text = minor < 0 ? "-" : "";
    text.append(std::to_string(magnitude / unit));
    const std::uint64_t rest = magnitude % unit;
    if (decimals > 0 && (rest != 0 || everyDecimal)) {
        const std::string digits = std::to_string(unit + rest).substr(1);
        text += "." + digits;
    }
    return text;
}

bool isGroupedDigits(std::string_view text) {
    const auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), isDigit);
    };
    const std::size_t first = text.find_first_of("_,");
    if (first == std::string_view::npos)
        return digits(text);
    if (first > 3 || !digits(text.substr(0, first)))
        return false;
    // Each separator then stands before three digits, and the next separator or the end.
    for (std::size_t at = first; at < text.size(); at += 4)
        if (text.size() - at < 4 || (text[at] != '_' && text[at] != ',') ||
            !digits(text.substr(at + 1, 3)))
            return false;
    return true;
}

std::optional<std::int64_t> parseMoney(std::string_view text, const Currency& currency,
                                       std::int64_t largest, std::string& error) {
    const std::string example = currency.decimals > 0 ? "1,200,000 or 2.50" : "1,200,000";
    const std::string how =
        "write digits, with ',' or '_' between groups of three if you like" +
        std::string(currency.decimals > 0 ? ", and up to " + std::to_string(currency.decimals) +
                                                " decimals after a point"
                                          : "") +
        " (" + example + ")";
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    bool valid = isGroupedDigits(whole) && (point == std::string_view::npos || !decimals.empty());
    for (const char c : decimals)
        valid = valid && isDigit(c);
    if (!valid) {
        const std::string meaning = meant(text, currency);
        error = quoted(text) + " is not an amount" +
                (currency.code.empty() ? "" : " of " + currency.code) + ": " +
                (meaning.empty() ? how
                                 : "for " + groupedDigits(meaning) + named(currency) + ", write " +
                                       meaning + " or " + groupedDigits(meaning));
        return std::nullopt;
    }
    if (decimals.size() > static_cast<std::size_t>(currency.decimals)) {
        error = quoted(text) + " has more decimals than " +
                (currency.decimals == 0
                     ? (currency.code.empty() ? std::string("whole amounts have")
                                              : "amounts of " + currency.code + " have")
                     : currency.code + "'s " + std::to_string(currency.decimals)) +
                (currency.decimals == 0 ? ": they are whole numbers" : "");
        return std::nullopt;
    }
    // Minor units, digit by digit, checked against the largest as they come.
    std::int64_t value = 0;
    bool inRange = true;
    const auto addDigit = [&](char c) {
        // largest - digit may be negative, and then the quotient rounds up to 0.
        inRange = inRange && largest >= c - '0' && value <= (largest - (c - '0')) / 10;
        if (inRange)
            value = value * 10 + (c - '0');
    };
    for (const char c : whole)
        if (isDigit(c))
            addDigit(c);
    for (int i = 0; i < currency.decimals; ++i)
        addDigit(static_cast<std::size_t>(i) < decimals.size()
                     ? decimals[static_cast<std::size_t>(i)]
                     : '0');
    if (!inRange) {
        error = quoted(text) + " is more than the largest amount, " +
                groupedDigits(unitsText(largest, currency.decimals)) + named(currency);
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> minorOfDouble(double units, int decimals) {
    const auto factor = static_cast<double>(minorPerUnit(decimals));
    if (!(units >= 0 && units * factor < 0x1p62))
        return std::nullopt;
    const double minor = std::nearbyint(units * factor);
    // The quotient rounds once, to the double nearest the decimal of that many places: the one a
    // reader gives for it, and no other decimal of as many places or fewer gives it.
    if (minor / factor != units)
        return std::nullopt;
    return static_cast<std::int64_t>(minor);
}

std::string groupedDigits(std::string_view number) {
    const std::size_t start = number.find_first_of("0123456789");
    if (start == std::string_view::npos)
        return std::string(number);
    const std::size_t end = std::min(number.find_first_not_of("0123456789", start), number.size());
    std::string out(number.substr(0, start));
    for (std::size_t i = start; i < end; ++i) {
        out += number[i];
        if (i + 1 < end && (end - i - 1) % 3 == 0)
            out += ',';
    }
    return out + std::string(number.substr(end));
}

} // namespace lottery
