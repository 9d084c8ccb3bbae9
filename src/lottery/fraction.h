// A fraction from 0 to 1 with at most six decimal places, held exactly in millionths: the cash
// value of an annuity, a tax rate. Amounts are whole numbers of minor units, and a fraction of one
// rounds down to a whole number of them, so that every figure built on it is reproducible.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lottery {

struct Fraction {
    static constexpr std::int64_t whole = 1'000'000;
    std::int64_t millionths = 0;

    // amount times the fraction, rounded down: exact in 128 bits for any amount.
    std::int64_t of(std::int64_t amount) const {
        __extension__ using int128 = __int128;
        return static_cast<std::int64_t>(static_cast<int128>(amount) * millionths / whole);
    }
    bool operator==(const Fraction&) const = default;
};

// "0.5", ".52", "1", "0", "37%", "37.5%": a fraction from 0 to 1 written with at most six decimal
// places (at most four in a percentage); nothing else.
std::optional<Fraction> parseFraction(std::string_view text);

// The fraction a decimal number was written as, from the double it was read into, when it had at
// most six decimal places and lies from 0 to 1.
std::optional<Fraction> fractionOfDouble(double value);

// The fraction as the shortest decimal: "0.5", "0.37", "1".
std::string fractionText(Fraction fraction);

// The fraction as a percentage, shortest: "37%", "37.5%", "0.0001%".
std::string percentText(Fraction fraction);

// A count from 0 to `largest` as a player writes it: digits, with '_' or ',' between groups of
// three if they like ("200_000_000", "200,000,000"). Otherwise empty, with error saying why.
std::optional<std::int64_t> parseCount(std::string_view text, std::int64_t largest,
                                       std::string& error);

} // namespace lottery
