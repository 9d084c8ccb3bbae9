// Money counted exactly in a currency's minor unit (the cent of EUR and USD, the yen itself), and
// read and written in the currency's own units with its decimals: 1.20 EUR is 120 cents, read
// from "1.20" and shown as "1.20".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lottery {

inline constexpr int maxDecimals = 3;

// How a game counts its money: the currency's code ("EUR"; empty for the built-in game) and the
// decimals of its units, 0 when its minor unit is the unit itself.
struct Currency {
    std::string code;
    int decimals = 0;

    bool operator==(const Currency&) const = default;
};

// The decimals of a currency that this table knows by its ISO 4217 code: 2 for the cent of EUR,
// USD, GBP, CAD, AUD and the like, 0 for JPY and KRW; empty for any other.
std::optional<int> knownDecimals(std::string_view code);

// Minor units in one unit: 10^decimals.
std::int64_t minorPerUnit(int decimals);

// An amount of minor units in the currency's units, digits not grouped: "1.20", "-0.05", and for
// a whole amount "2" (or "2.00" when every decimal is asked for).
std::string unitsText(std::int64_t minor, int decimals, bool everyDecimal = false);

// An amount as a player writes it in the currency's units: digits, with '_' or ',' between groups
// of three if they like, and up to `decimals` decimals after a point ("1,200,000,000", "1.20").
// In minor units, from 0 to `largest` of them; otherwise empty, with error saying why in words
// that name the currency ("... is not an amount from 0 to 10,000,000,000 USD").
std::optional<std::int64_t> parseMoney(std::string_view text, const Currency& currency,
                                       std::int64_t largest, std::string& error);

// Whether text is digits as a player groups them: all together, or a first group of one to three
// digits and then groups of three, with '_' or ',' before each ("1200000", "1,200,000").
bool isGroupedDigits(std::string_view text);

// The amount a decimal number of units stands for, from the double a TOML file gave: the whole
// minor units nearest to it when the number had at most `decimals` decimals (the double nearest to
// that many minor units divided by 10^decimals is the number read); else empty.
std::optional<std::int64_t> minorOfDouble(double units, int decimals);

// A number's digits in groups of three, a comma between: "13,983,816", "-1,698.19". The number
// is given as digits, a sign and a fraction allowed.
std::string groupedDigits(std::string_view number);

} // namespace lottery
