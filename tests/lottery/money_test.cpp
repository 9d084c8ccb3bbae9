/*
 * Checks how amounts, counts and fractions typed by a player are read. One table pairs a text with
 * the value expected or with the start of the refusal; the other lists texts that every parser
 * must refuse. Both tests hand their rows to one helper, which picks the parser named in the row
 * and brings the three results to one type. A new case is therefore a new table row, with no
 * change to the tests.
 */
#include "lottery/fraction.h"
#include "lottery/game.h"
#include "lottery/money.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace lottery;

// The second member is the number of decimals and so sets the minor unit that values are counted
// in: "1,200" is 1,200 units of JPY, while "1,200.5" is 120,050 units of USD.
const Currency usd{"USD", 2}, jpy{"JPY", 0}, kwd{"KWD", 3}, builtin{"", 0};

enum class Parser { money, count, fraction };

// What a player types for an amount (parseMoney), a count (parseCount) or a fraction
// (parseFraction): the value read, or how the message refusing it starts (parseFraction gives
// none).
struct Parsed {
    Parser parser;
    std::string_view text;
    std::optional<std::int64_t> value; // minor units, a count or millionths; empty: refused
    // Only the start of the message, so a row may stop once it has said enough to tell one refusal
    // from another. Left out, it matches whatever message comes.
    std::string_view error = {};
    // Used for amounts only; parse() does not pass it on for counts or fractions.
    Currency currency = usd;
    // In the same units as value: for USD, 3 means 0.03 USD, while for a count it is the count
    // itself. The limit is inclusive, and fractions ignore it.
    std::int64_t largest = maxAmount;
};

// Rows are filled by position, so a row that sets a currency or a limit must also give the message
// before it, as an empty one when the text is accepted.
const Parsed parsed[] = {
    // Grouped with ',' or '_', or not at all; decimals up to the currency's.
    {Parser::money, "1,200,000", 120'000'000},
    {Parser::money, "1_200_000", 120'000'000},
    {Parser::money, "1200000", 120'000'000},
    {Parser::money, "1,200.5", 120'050},
    {Parser::money, "0.05", 5},
    {Parser::money, "0", 0},
    {Parser::money, "2.505", std::nullopt, R"("2.505" has more decimals than USD's 2)"},
    {Parser::money, "1.234", 1'234, "", kwd},
    {Parser::money, "1.2345", std::nullopt, R"("1.2345" has more decimals than KWD's 3)", kwd},
    // A currency with no decimals, named or not.
    {Parser::money, "1,200", 1'200, "", jpy},
    {Parser::money, "1.5", std::nullopt,
     R"("1.5" has more decimals than amounts of JPY have: they are whole numbers)", jpy},
    {Parser::money, "1.5", std::nullopt,
     R"("1.5" has more decimals than whole amounts have: they are whole numbers)", builtin},
    // Junk is told how amounts are written, in the currency's terms.
    {Parser::money, "1.2B", std::nullopt,
     R"("1.2B" is not an amount of USD: for 1,200,000,000 USD, write 1200000000 or 1,200,000,000)"},
    {Parser::money, "1.2e9", std::nullopt,
     R"("1.2e9" is not an amount of USD: for 1,200,000,000 USD, write 1200000000 or 1,200,000,000)"},
    {Parser::money, "12.5k", std::nullopt,
     R"("12.5k" is not an amount of USD: for 12,500 USD, write 12500 or 12,500)"},
    {Parser::money, "lots", std::nullopt,
     R"("lots" is not an amount of USD: write digits, with ',' or '_' between groups of three if )"
     R"(you like, and up to 2 decimals after a point (1,200,000 or 2.50))"},
    {Parser::money, "37%", std::nullopt,
     R"("37%" is not an amount: write digits, with ',' or '_' between groups of three if you )"
     R"(like (1,200,000))",
     builtin},
    {Parser::money, ".52", std::nullopt, R"(".52" is not an amount of USD)"},
    // Up to the largest, exactly, whatever the number of digits past it.
    {Parser::money, "10,000,000,000", maxAmount},
    {Parser::money, "10,000,000,000.01", std::nullopt,
     R"("10,000,000,000.01" is more than the largest amount, 10,000,000,000 USD)"},
    {Parser::money, "123456789012345678901234567890123456789012", std::nullopt,
     R"("1234567890123456789012345678901234567890..." is more than the largest amount)"},
    {Parser::money, "0.03", 3, "", usd, 3},
    {Parser::money, "0.05", std::nullopt, R"("0.05" is more than the largest amount, 0.03 USD)",
     usd, 3},
    {Parser::count, "200,000,000", 200'000'000},
    {Parser::count, "200_000_000", 200'000'000},
    {Parser::count, "0", 0},
    {Parser::count, "1,000,000,000,001", std::nullopt,
     R"("1,000,000,000,001" is not a whole number from 0 to 1,000,000,000,000)"},
    {Parser::count, "5", 5, "", usd, 5},
    {Parser::count, "7", std::nullopt, R"("7" is not a whole number from 0 to 5)", usd, 5},
    {Parser::count, "2.5", std::nullopt,
     R"("2.5" is not a whole number from 0 to 1,000,000,000,000 (digits, with ',' or '_' )"
     R"(between groups of three if you like))"},
    // Up to six decimal places, or four in a percentage; from 0 to 1.
    {Parser::fraction, "0.5", 500'000},
    {Parser::fraction, ".52", 520'000},
    {Parser::fraction, "0.123456", 123'456},
    {Parser::fraction, "0", 0},
    {Parser::fraction, "1", 1'000'000},
    {Parser::fraction, "1.0", 1'000'000},
    {Parser::fraction, "37%", 370'000},
    {Parser::fraction, "37.5%", 375'000},
    {Parser::fraction, "0.0001%", 1},
    {Parser::fraction, "100%", 1'000'000},
    {Parser::fraction, "0.1234567", std::nullopt},
    {Parser::fraction, "0.00001%", std::nullopt},
    {Parser::fraction, "1.000001", std::nullopt},
    {Parser::fraction, "100.0001%", std::nullopt},
    {Parser::fraction, "1000%", std::nullopt},
    {Parser::fraction, "%", std::nullopt},
    {Parser::fraction, "37 %", std::nullopt},
    {Parser::fraction, "37%%", std::nullopt},
};

// What every parser refuses: signs, spaces, exponents, symbols, other digits, and separators that
// do not stand between groups of three.
const std::string_view junk[] = {
    "",       " 5",       "5 ",     "-1",     "+1",
    "1e9",    "$1,200",   "1.2B",   "0x10",   "1.",
    "1.2.3",  "1,20",     "1,2000", ",200",   "1,200,",
    "1,,200", "1234,567", "1_2",    "1.5,00", "\xef\xbc\x91" /* a full-width 1 */,
};

// Expects an empty error from the caller: parseFraction takes no such argument, so for a fraction
// the string comes back as it went in.
std::optional<std::int64_t> parse(const Parsed& row, std::string& error) {
    switch (row.parser) {
    case Parser::money:
        return parseMoney(row.text, row.currency, row.largest, error);
    case Parser::count:
        return parseCount(row.text, row.largest, error);
    case Parser::fraction:
        // Unwraps the fraction to its millionths so that it compares like the other values:
        // "37.5%" gives 375,000.
        if (const auto fraction = parseFraction(row.text))
            return fraction->millionths;
        return std::nullopt;
    }
    // Reached only if parser holds none of the three enumerators; each case above returns by
    // itself.
    return std::nullopt;
}

TEST(Parsers, ReadWhatAPlayerWritesOrSayWhyNot) {
    for (const Parsed& row : parsed) {
        // Names the text in a failure, since all rows share the same expectations.
        SCOPED_TRACE(std::string(row.text));
        std::string error;
        EXPECT_EQ(parse(row, error), row.value);
        // A message shorter than the expected start is compared whole and fails, as substr from 0
        // cannot throw.
        EXPECT_EQ(error.substr(0, row.error.size()), row.error);
        // Ties message to outcome: none beside a value, and some message for each refused amount
        // or count. A fraction must leave the string empty even when refused.
        EXPECT_EQ(error.empty(), row.value.has_value() || row.parser == Parser::fraction);
    }
}

TEST(Parsers, RefuseJunk) {
    for (const std::string_view text : junk) {
        SCOPED_TRACE(std::string(text));
        for (const Parser parser : {Parser::money, Parser::count, Parser::fraction}) {
            std::string error;
            // The fields left out take their defaults, USD and the largest amount, which is why
            // the message below can name USD.
            EXPECT_EQ(parse({parser, text, std::nullopt}, error), std::nullopt);
            // Starts at the quotation mark that closes the quoted text, so one fragment serves all
            // the junk. It is searched for inside the message, not at its start, because the
            // message opens with the text itself.
            const std::string_view why = parser == Parser::money   ? "\" is not an amount of USD: "
                                         : parser == Parser::count ? "\" is not a whole number from"
                                                                   : "";
            EXPECT_NE(error.find(why), std::string::npos) << error;
        }
    }
}

} // namespace
