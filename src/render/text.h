// Formatted text appended to a string: the renderers build their output this way.
#pragma once

#include "lottery/money.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace render {

// The columns a UTF-8 text takes on a terminal: two for the wide characters of East Asian
// scripts, none for combining marks, one for the rest.
int displayWidth(std::string_view text);

// The text followed by spaces up to `width` columns.
std::string padded(std::string_view text, int width);

// The text on lines of at most `width` columns, broken at spaces, the lines after the first
// indented by two; each line ends with a line feed. A word wider than the width stands alone.
std::string wrapped(std::string_view text, int width = 80);

// A figure that is not a finite number cannot be written as one: a formatter given one throws
// std::invalid_argument ("the error bound is not a finite number (inf)") rather than print inf,
// nan, or a 0 that stands for either. `what` names the figure.
inline void requireFinite(double value, std::string_view what) {
    if (!std::isfinite(value))
        throw std::invalid_argument(fmt::format("{} is not a finite number ({})", what, value));
}

// A number's digits in groups of three, a comma between: "13,983,816", "-1,698.19". The number
// is given as the digits that fmt writes of it, a sign and a fraction allowed.
std::string grouped(std::string_view number);
inline std::string grouped(std::int64_t number) {
    return grouped(std::to_string(number));
}

// An amount of minor units in the currency's units, its digits grouped: "1,200,000", "1.20",
// "2.84"; a whole amount without its decimals unless every decimal is asked for ("2.00").
std::string amountText(const lottery::Currency& currency, std::int64_t minor,
                       bool everyDecimal = false);
// The same with the currency's code, when it has one: "1.20 EUR", "300,000".
std::string moneyText(const lottery::Currency& currency, std::int64_t minor,
                      bool everyDecimal = false);
// An average amount of minor units, to the hundredth of a unit at least: "0.58 USD", "101,891.43".
std::string meanMoneyText(const lottery::Currency& currency, double minor);

// Rows as a table: each column as wide as its widest entry, the first `leftColumns` aligned left
// and the others right, two spaces apart, or one where two would pass `width` columns. A row
// with fewer entries than the others lets its last one run on, unpadded.
std::string tableText(const std::vector<std::vector<std::string>>& rows,
                      std::size_t leftColumns = 0, int width = 80);

// Text with the characters that XML reserves in text escaped (&, <, >): an SVG label.
std::string xmlEscaped(std::string_view text);

template <class... Args>
void append(std::string& out, fmt::format_string<Args...> format, Args&&... args) {
    fmt::format_to(std::back_inserter(out), format, std::forward<Args>(args)...);
}

// A count with its noun, singular for one: "1 run", "3000 runs". The plural is the noun with an
// s unless given.
inline std::string counted(std::int64_t count, std::string_view noun,
                           std::string_view plural = {}) {
    if (count == 1)
        return fmt::format("1 {}", noun);
    if (plural.empty())
        return fmt::format("{} {}s", count, noun);
    return fmt::format("{} {}", count, plural);
}

} // namespace render
