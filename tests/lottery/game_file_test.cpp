/*
 * Checks how TOML text becomes a Game, and how bad text is refused with one message that names the
 * file and, where there is one, the line. Good texts are compared with a Game built by hand. Bad
 * ones are made from a good base file by one edit per table row, so the expected line number
 * follows from that edit, and they also go through brokenInvariant, as the fuzzer's kept inputs
 * do. Later tests try the reader at its limits and on disk, change prizes with setPrize, and
 * compare the compiled-in games with their files and the simulator's constants.
 */
#include "lottery/builtin_games.h"
#include "lottery/game_edits.h"
#include "lottery/game_file.h"
#include "lottery/game_file_invariants.h"
#include "lottery/prize_table.h"
#include "lottery/tier_of.h"
#include "support/temporary_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

namespace lottery {

// Failures show a game's fields rather than its bytes.
void PrintTo(const Game& game, std::ostream* out) {
    *out << "{" << game.name << ", price " << game.ticketPrice << ", main " << game.main.numbers
         << "/" << game.main.pick << "/" << game.main.special << ", second " << game.second.numbers
         << "/" << game.second.pick << ", tiers";
    // An unset optional prints as -1, to tell it from 0: a tier with second 0 wants no hit in the
    // second drum, while one without it takes any number of hits. Currency, source, jackpot and
    // sales are not printed, so games that differ only there look alike in a failure.
    for (const Tier& tier : game.tiers)
        *out << " {" << tier.name << " main " << tier.main << " special "
             << tier.special.value_or(-1) << " second " << tier.second.value_or(-1) << " prize "
             << tier.prize << " max " << tier.maxWinners.value_or(-1) << " shared " << tier.shared
             << " note '" << tier.note << "'}";
    *out << "}";
}

} // namespace lottery

namespace {

using namespace lottery;

// The name given here opens each message, which is why the expected errors below start with
// "bad.toml:".
std::optional<Game> read(std::string_view text, std::string& error) {
    return readGame(text, "bad.toml", error);
}

// Binary mode keeps line ends as they are on disk, which the byte for byte comparison with the
// compiled-in text relies on. A file that cannot be opened gives an empty string, not an error.
std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text carries comments after keys and headers, so it also shows that these do not disturb the
// values beside them.
TEST(GameFile, ReadsTheOneDrumExample) {
    const char* text =
        R"(# One drum: six winning numbers and one special number drawn from 1..49, tickets of six.
name = "6 of 49 with a special number"
ticket_price = 50

[main]
numbers = 49      # the drum holds 1..numbers
pick = 6          # a ticket holds pick numbers; pick winning numbers are drawn
special = 1       # then this many special numbers from the same drum (0 if absent)

[[tiers]]         # tested in order, the first that holds wins; a ticket that meets none wins nothing
name = "First"
main = 6          # how many of the winning numbers the ticket holds
prize = 1000000
max_winners = 1   # optional: a run with more winners than this cannot be valued (the refusal)

[[tiers]]
name = "Second"
main = 5
special = true    # the ticket holds the special number (false: it does not; absent: either)
prize = 50000
)";
    Game expected;
    expected.name = "6 of 49 with a special number";
    expected.ticketPrice = 50;
    // The fields are the drum's numbers, the pick and the count of special numbers.
    expected.main = {49, 6, 1};
    // The file's "special = true" is kept as the count 1. The first tier gives no special, and
    // that stays unset rather than 0, since 0 would demand that the ticket does not hold the
    // special number.
    expected.tiers = {tierOf("First", 6, {}, {}, 1000000), tierOf("Second", 5, 1, {}, 50000)};
    expected.tiers[0].maxWinners = 1;
    std::string error;
    EXPECT_EQ(read(text, error), expected) << error;
}

// The two tiers differ only in their second-drum hits, 1 against 0, so "Five" needs its 0 to be
// kept as a value and not read as an absent key.
TEST(GameFile, ReadsTheTwoDrumExample) {
    const char* text = R"(# Two drums: five of 1..35 and one of 1..12.
name = "5 of 35 plus 1 of 12"
ticket_price = 2

[main]
numbers = 35
pick = 5

[second]
numbers = 12
pick = 1

[[tiers]]
name = "Jackpot"
main = 5
second = 1        # how many of the second drum's drawn numbers the ticket holds (absent: any)
prize = 2000000

[[tiers]]
name = "Five"
main = 5
second = 0
prize = 10000
)";
    Game expected;
    expected.name = "5 of 35 plus 1 of 12";
    expected.ticketPrice = 2;
    // No special key is given in [main], so the count is 0.
    expected.main = {35, 5, 0};
    expected.second = {12, 1, 0};
    expected.tiers = {tierOf("Jackpot", 5, {}, 1, 2000000), tierOf("Five", 5, {}, 0, 10000)};
    std::string error;
    EXPECT_EQ(read(text, error), expected) << error;
}

// The optional keys, special numbers counted rather than flagged, inline tables and a source that
// breaks lines.
TEST(GameFile, ReadsOptionalKeys) {
    // The numbers use TOML's other spellings: 0x10 is 16 and 1_000 is 1000. In the source, a
    // backslash at the end of a line swallows the break and the spaces that follow it, while the
    // plain break after it stays. The note is in single quotes, where a backslash is an ordinary
    // character.
    const char* text = R"(name = "Deux spéciaux"
ticket_price = 0x10
currency = "€"
source = """Written for a test, \
   économisé,
on two lines."""
note = 'literal \ text'
main = { numbers = 20, pick = 4, special = 2 }

[[tiers]]
name = "Tout"
main = 4
prize = 1_000
shared = true
note = "shared"

[[tiers]]
name = "Trois et deux"
main = 2
special = 2
prize = 0
max_winners = 0
)";
    Game expected;
    expected.name = "Deux spéciaux";
    expected.ticketPrice = 16;
    // A currency sign is not a code the reader knows, so amounts count whole units and the price
    // stays 16.
    expected.currency = {"€", 0};
    expected.source = "Written for a test, économisé,\non two lines.";
    expected.note = "literal \\ text";
    expected.main = {20, 4, 2};
    // With two special numbers drawn, the tier says how many the ticket holds. Here it is 2 main
    // hits and 2 special ones, which together fill the ticket of four.
    expected.tiers = {tierOf("Tout", 4, {}, {}, 1000), tierOf("Trois et deux", 2, 2)};
    expected.tiers[0].shared = true;
    expected.tiers[0].note = "shared";
    // A limit of 0 winners is a real value and must not be mistaken for no limit.
    expected.tiers[1].maxWinners = 0;
    std::string error;
    EXPECT_EQ(read(text, error), expected) << error;
}

// Amounts in the currency's units, with its decimals, are counted in its minor units; a file that
// says "EUR cents" and counts in cents, as files did before amounts had decimals, reads the same.
TEST(GameFile, CountsMoneyInTheCurrencysMinorUnits) {
    // Builds a game of one tier from the top-level keys in head and the prize as it is written.
    // The head must come first, because in TOML a key after the [main] header would belong to that
    // table.
    const auto game = [](const std::string& head, const std::string& prize) {
        std::string error;
        const auto read = readGame(head +
                                       "\n[main]\nnumbers = 10\npick = 3\n[[tiers]]\nname = "
                                       "\"Top\"\nmain = 3\nprize = " +
                                       prize + "\n",
                                   "game.toml", error);
        // GoogleTest's ASSERT macros return without a value, which a lambda returning a Game
        // cannot do. A failed read is therefore recorded here and an empty Game handed back.
        EXPECT_TRUE(read) << error;
        return read.value_or(Game{});
    };
    // Missing decimals are filled up to the currency's two: 1.20 becomes 120 cents, and 1_000.5
    // becomes 100,050.
    const Game euros = game("name = \"A\"\ncurrency = \"EUR\"\nticket_price = 1.20", "1_000.5");
    EXPECT_EQ(euros.currency, (Currency{"EUR", 2}));
    EXPECT_EQ(euros.ticketPrice, 120);
    EXPECT_EQ(euros.tiers[0].prize, 100'050);
    // The whole games are compared, so the currency itself must come out as EUR with two decimals
    // and not as the text "EUR cents".
    EXPECT_EQ(game("name = \"A\"\ncurrency = \"EUR cents\"\nticket_price = 120", "100_050"), euros);
    // The yen has no minor unit here, so 200 stays 200.
    const Game yen = game("name = \"A\"\ncurrency = \"JPY\"\nticket_price = 200", "1000");
    EXPECT_EQ(yen.currency, (Currency{"JPY", 0}));
    EXPECT_EQ(yen.ticketPrice, 200);
    // An amount without a decimal point is still in whole dollars and is scaled like the others: 2
    // becomes 200 cents.
    const Game dollars = game("name = \"A\"\ncurrency = \"USD\"\nticket_price = 2", "4");
    EXPECT_EQ(dollars.ticketPrice, 200);
    EXPECT_EQ(dollars.tiers[0].prize, 400);
    // A currency this reader does not know counts whole units, unless the file gives decimals.
    EXPECT_EQ(game("name = \"A\"\ncurrency = \"Pts\"\nticket_price = 3", "5").ticketPrice, 3);
    // Given decimals set the scale for a currency the reader does not know: with three, 0.125 is
    // 125 thousandths.
    const Game mills =
        game("name = \"A\"\ncurrency = \"XTS\"\ndecimals = 3\nticket_price = 0.125", "5");
    EXPECT_EQ(mills.currency, (Currency{"XTS", 3}));
    EXPECT_EQ(mills.ticketPrice, 125);
    // The way back from minor units to text keeps the trailing zero, so 120 cents reads as 1.20.
    EXPECT_EQ(describeGame(euros), "A: 3 of 1..10, 1.20 EUR a ticket");
    // Draws a week, for years of play: fortnightly is 0.5.
    EXPECT_EQ(
        game("name = \"A\"\nticket_price = 1\ndraws_per_week = 0.5", "5").drawsPerWeekThousandths,
        500);
}

// The bad files are this one with one edit each; the lines are numbered for reading the table.
constexpr std::string_view goodFile = //
    "name = \"Small\"\n"              //  1
    "ticket_price = 2\n"              //  2
    "\n"                              //  3
    "[main]\n"                        //  4
    "numbers = 10\n"                  //  5
    "pick = 3\n"                      //  6
    "special = 1\n"                   //  7
    "\n"                              //  8
    "[second]\n"                      //  9
    "numbers = 4\n"                   // 10
    "pick = 1\n"                      // 11
    "\n"                              // 12
    "[[tiers]]\n"                     // 13
    "name = \"Top\"\n"                // 14
    "main = 3\n"                      // 15
    "second = 1\n"                    // 16
    "prize = 1000\n"                  // 17
    "\n"                              // 18
    "[[tiers]]\n"                     // 19
    "name = \"Next\"\n"               // 20
    "main = 2\n"                      // 21
    "special = true\n"                // 22
    "prize = 10\n";                   // 23

// If the base were refused, the edited files could be refused for the base's fault instead of
// their own, and the table would prove little.
TEST(GameFile, TheBadFilesStartFromAGoodOne) {
    std::string error;
    EXPECT_TRUE(read(goodFile, error)) << error;
}

// One edit to a good base file and the refusal it must cause. The first field also makes the
// test's name, and GoogleTest needs those names to differ within a suite.
struct BadFile {
    const char* what;
    const char* from;  // the first occurrence of this in goodFile
    const char* to;    // is replaced by this
    const char* error; // the whole message; toml++'s own are compared up to "..."
};

const BadFile badFiles[] = {
    // Not TOML: toml++'s message, at its line.
    {"two values", "prize = 1000", "prize = 1000 1000", "bad.toml:17: not valid TOML (column..."},
    {"unterminated string", "\"Top\"", "\"Top", "bad.toml:14: not valid TOML (column..."},
    {"key given twice", "pick = 3", "pick = 3\npick = 4", "bad.toml:7: not valid TOML (column..."},
    {"number beyond 64 bits", "prize = 1000", "prize = 99999999999999999999",
     "bad.toml:17: not valid TOML (column..."},
    {"not UTF-8", "\"Small\"", "\"Sm\xff\"", "bad.toml:1: not valid TOML (column..."},
    {"table header without a key", "[second]", "[=]", "bad.toml:9: not valid TOML (column..."},
    {"accented bare key", "numbers = 10", "numéros = 10", "bad.toml:5: not valid TOML (column..."},
    // Missing keys, at the line of their table.
    {"missing name", "name = \"Small\"\n", "", "bad.toml:1: missing key \"name\""},
    {"missing price", "ticket_price = 2\n", "", "bad.toml:1: missing key \"ticket_price\""},
    {"missing main drum", "[main]\nnumbers = 10\npick = 3\nspecial = 1\n", "",
     "bad.toml:1: missing table [main]"},
    {"missing pick", "pick = 3\n", "", "bad.toml:4: [main]: missing key \"pick\""},
    {"missing tier hits", "main = 2\n", "", "bad.toml:19: tier 2 (\"Next\"): missing key \"main\""},
    {"missing prize", "prize = 10\n", "", "bad.toml:19: tier 2 (\"Next\"): missing key \"prize\""},
    // Unknown keys.
    {"misspelt top-level key", "ticket_price = 2", "ticket_price = 2\ncurrancy = \"EUR\"",
     "bad.toml:3: unknown key \"currancy\" at the top level; expected name, ticket_price, "
     "currency, decimals, source, note, cash_value, draws_per_week, main, second, tiers, jackpot "
     "or "
     "sales"},
    {"misspelt drum key", "pick = 3", "pik = 3",
     "bad.toml:6: [main]: unknown key \"pik\"; expected numbers, pick or special"},
    {"misspelt tier key", "prize = 1000", "prise = 1000",
     "bad.toml:17: tier 1 (\"Top\"): unknown key \"prise\"; expected name, main, special, second, "
     "prize, max_winners, shared, pool, annuity or note"},
    {"long unknown key", "pick = 3", "pick = 3\nabcdefghijabcdefghijabcdefghijabcdefghijXYZ = 1",
     "bad.toml:7: [main]: unknown key \"abcdefghijabcdefghijabcdefghijabcdefghij...\"; expected "
     "numbers, pick or special"},
    {"special numbers in the second drum", "pick = 1", "pick = 1\nspecial = 1",
     "bad.toml:12: [second]: unknown key \"special\"; expected numbers or pick (special numbers "
     "are drawn from the main drum only)"},
    // Wrong types.
    {"price as text", "ticket_price = 2", "ticket_price = \"2\"",
     "bad.toml:2: ticket_price must be an amount, not text"},
    {"decimal prize", "prize = 1000", "prize = 1000.5",
     "bad.toml:17: tier 1 (\"Top\"): prize must be a whole number: amounts have no decimals"},
    // Money in a currency's units, or in cents as files written before amounts had decimals.
    {"more decimals than the currency's", "ticket_price = 2",
     "ticket_price = 2.505\ncurrency = \"USD\"",
     "bad.toml:2: ticket_price has more decimals than amounts of USD have (2)"},
    {"a decimal amount in cents", "ticket_price = 2",
     "ticket_price = 2.50\ncurrency = \"EUR cents\"",
     "bad.toml:2: ticket_price must be a whole number of cents, as every amount of a file whose "
     "currency is \"EUR cents\"; or write currency = \"EUR\" and amounts such as 2.50"},
    {"decimals out of range", "ticket_price = 2", "ticket_price = 2\ndecimals = 4",
     "bad.toml:3: decimals must be from 0 to 3"},
    {"no draws a week", "ticket_price = 2", "ticket_price = 2\ndraws_per_week = 0",
     "bad.toml:3: draws_per_week must be more than 0 and at most 14, with at most three decimals"},
    {"draws a week as text", "ticket_price = 2", "ticket_price = 2\ndraws_per_week = \"2\"",
     "bad.toml:3: draws_per_week must be a number, not text"},
    {"cents of a currency that has none", "ticket_price = 2",
     "ticket_price = 2\ncurrency = \"JPY cents\"",
     "bad.toml:3: currency = \"JPY cents\" counts in cents, and JPY has none: give decimals = 2"},
    {"price over 10^12 minor units", "ticket_price = 2",
     "ticket_price = 10_000_000_000.01\ncurrency = \"USD\"",
     "bad.toml:2: ticket_price is more than the largest amount, 10,000,000,000 USD"},
    {"tier name a number", "name = \"Top\"", "name = 5",
     "bad.toml:14: tier 1: name must be text, not a whole number"},
    {"special as text", "special = true", "special = \"yes\"",
     "bad.toml:22: tier 2 (\"Next\"): special must be true, false or a whole number, not text"},
    {"shared as a number", "prize = 10\n", "prize = 10\nshared = 1\n",
     "bad.toml:24: tier 2 (\"Next\"): shared must be true or false, not a whole number"},
    {"drum as a number", "[main]\nnumbers = 10\npick = 3\nspecial = 1", "main = 6",
     "bad.toml:4: main must be a table ([main]), not a whole number"},
    // Out of range.
    {"count beyond an int", "numbers = 10", "numbers = 10000000000",
     "bad.toml:5: [main]: numbers = 10000000000 is out of range"},
    {"drum of 100", "numbers = 10", "numbers = 100",
     "bad.toml:5: [main]: a drum holds 1 to 99 numbers, not 100"},
    {"pick larger than the drum", "pick = 3", "pick = 11",
     "bad.toml:6: [main]: pick = 11 is more than the drum's 10 numbers"},
    {"no room for the special number", "numbers = 10", "numbers = 3",
     "bad.toml:7: [main]: pick = 3 and special = 1 draw more than the drum's 3 numbers"},
    {"second drum picks none", "pick = 1", "pick = 0",
     "bad.toml:11: [second]: pick must be at least 1"},
    {"free tickets", "ticket_price = 2", "ticket_price = 0",
     "bad.toml:2: ticket_price must be at least 1"},
    {"negative prize", "prize = 10\n", "prize = -10\n",
     "bad.toml:23: tier 2 (\"Next\"): prize must be 0 or more"},
    {"prize over 10^12", "prize = 1000", "prize = 1000000000001",
     "bad.toml:17: tier 1 (\"Top\"): prize is more than the largest amount, 1,000,000,000,000"},
    {"negative winner limit", "prize = 10\n", "prize = 10\nmax_winners = -1\n",
     "bad.toml:24: tier 2 (\"Next\"): max_winners must be 0 or more"},
    {"more than 2^62 tickets", "numbers = 10\npick = 3", "numbers = 99\npick = 40",
     "bad.toml:6: the game has more than 2^62 distinct tickets"},
    // Tiers that cannot be met or asked of a drum that is not there.
    {"more hits than a ticket holds", "main = 3", "main = 4",
     "bad.toml:15: tier 1 (\"Top\"): main = 4 is more than the 3 numbers on a ticket"},
    {"special without special numbers", "special = 1\n", "",
     "bad.toml:21: tier 2 (\"Next\"): special is given, but the game draws no special number"},
    {"second without a second drum", "[second]\nnumbers = 4\npick = 1\n", "",
     "bad.toml:13: tier 1 (\"Top\"): second is given, but the game has no second drum"},
    {"more second-drum hits than drawn", "second = 1", "second = 2",
     "bad.toml:16: tier 1 (\"Top\"): second = 2 is more than the 1 number drawn from the second "
     "drum"},
    {"more special hits than drawn", "special = true", "special = 2",
     "bad.toml:22: tier 2 (\"Next\"): special = 2 is more than the 1 special number drawn"},
    {"a flag for one of several special numbers", "special = 1\n", "special = 2\n",
     "bad.toml:22: tier 2 (\"Next\"): special = true or false is unclear when the game draws 2 "
     "special numbers; give how many the ticket holds"},
    {"no room for the hits and the special number", "main = 3\nsecond = 1",
     "main = 3\nspecial = true\nsecond = 1",
     "bad.toml:13: tier 1 (\"Top\"): no ticket can meet this tier: a ticket of 3 numbers cannot "
     "hold 3 winning numbers and 1 special number"},
    {"every ticket that meets it wins an earlier tier", "main = 3\nsecond = 1", "main = 2",
     "bad.toml:18: tier 2 (\"Next\"): never won: every ticket that meets it wins tier 1 (\"Top\") "
     "first"},
    // Names.
    {"two tiers of one name", "\"Next\"", "\"Top\"",
     "bad.toml:20: tier 2 (\"Top\"): the name is already tier 1's"},
    {"tier named by a number", "\"Next\"", "\"2\"",
     "bad.toml:20: tier 2 (\"2\"): a tier's name cannot be a plain number, which reads as a "
     "tier's number"},
    {"control character in a name", "\"Top\"", "\"T\\u0007p\"",
     "bad.toml:14: tier 1: name holds a control character"},
    // Format characters: invisible, they turn the rest of a line around or hide text.
    {"right-to-left override in a name", "\"Top\"", "\"T\\u202Ep\"",
     "bad.toml:14: tier 1: name holds a format character (U+202E)"},
    {"zero-width space in the game's name", "\"Small\"", "\"Sm\xe2\x80\x8b\"",
     "bad.toml:1: name holds a format character (U+200B)"},
    {"isolate in the currency", "ticket_price = 2", "ticket_price = 2\ncurrency = \"\\u2066EUR\"",
     "bad.toml:3: currency holds a format character (U+2066)"},
    {"Arabic letter mark in the source", "ticket_price = 2",
     "ticket_price = 2\nsource = \"\"\"a\nb\xd8\x9c\"\"\"",
     "bad.toml:3: source holds a format character (U+061C)"},
    {"byte order mark in a tier's note", "prize = 10\n", "prize = 10\nnote = \"\\uFEFF\"\n",
     "bad.toml:24: tier 2 (\"Next\"): note holds a format character (U+FEFF)"},
    {"tag character in a note", "ticket_price = 2", "ticket_price = 2\nnote = \"\\U000E0041\"",
     "bad.toml:3: note holds a format character (U+E0041)"},
    {"format character quoted in a message", "ticket_price = 2",
     "ticket_price = 2\n\"x\\u202Ey\" = 1",
     "bad.toml:3: unknown key \"x?y\" at the top level; expected name, ticket_price, currency, "
     "decimals, source, note, cash_value, draws_per_week, main, second, tiers, jackpot or sales"},
    {"empty game name", "\"Small\"", "\"\"", "bad.toml:1: the game needs a name"},
};

// Needs no state of its own; it only ties the table's rows to the test below.
class BadFiles : public testing::TestWithParam<BadFile> {};

// Makes the edited file, reads it, compares the message, then puts the same text through the
// general invariants.
TEST_P(BadFiles, AreRefusedWithTheirLine) {
    const BadFile& bad = GetParam();
    std::string text(goodFile);
    const std::size_t at = text.find(bad.from);
    // Catches a row whose searched text is no longer in the base file, for instance after the base
    // was changed. Without it the replace below would throw on a position past the end.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen(bad.from), bad.to);
    std::string error;
    EXPECT_FALSE(read(text, error));
    const std::string_view expected = bad.error;
    // Messages that carry toml++'s own words are compared only up to the three dots, which are cut
    // off first, so the test does not depend on that library's wording. The others must match in
    // full.
    if (expected.ends_with("..."))
        EXPECT_TRUE(error.starts_with(expected.substr(0, expected.size() - 3))) << error;
    else
        EXPECT_EQ(error, expected);
    // This reads the text again under another file name and checks the form of the refusal: a
    // file, a line number, and one printable line.
    EXPECT_EQ(brokenInvariant(text), "");
}

// The name generator turns each row's description into the test's name, so a failure says which
// edit it was.
INSTANTIATE_TEST_SUITE_P(GameFile, BadFiles, testing::ValuesIn(badFiles),
                         [](const auto& info) { return testName(info.param.what); });

// A jackpot that moves, with every key of [jackpot] and [sales]; the bad ones below are it with
// one edit each.
constexpr std::string_view jackpotFile = //
    "name = \"Rolling\"\n"               //  1
    "ticket_price = 2.50\n"              //  2
    "currency = \"EUR\"\n"               //  3
    "[main]\n"                           //  4
    "numbers = 10\n"                     //  5
    "pick = 3\n"                         //  6
    "[[tiers]]\n"                        //  7
    "name = \"Three\"\n"                 //  8
    "main = 3\n"                         //  9
    "prize = 1000\n"                     // 10
    "pool = true\n"                      // 11
    "[[tiers]]\n"                        // 12
    "name = \"Two\"\n"                   // 13
    "main = 2\n"                         // 14
    "prize = 5.50\n"                     // 15
    "[jackpot]\n"                        // 16
    "start = 1000\n"                     // 17
    "increase_per_ticket = 0.25\n"       // 18
    "cap = 5000\n"                       // 19
    "excess_to = \"Two\"\n"              // 20
    "draws_at_cap = 3\n"                 // 21
    "roll_down = \"next\"\n"             // 22
    "[sales]\n"                          // 23
    "jackpots = [1000, 2_000.50]\n"      // 24
    "tickets = [\n"                      // 25
    "  100,\n"                           // 26
    "  400]\n";                          // 27

// The file's amounts are in euros and the expected ones in cents: a start of 1000 is 100,000, and
// 0.25 per ticket is 25.
TEST(GameFile, ReadsHowTheJackpotMoves) {
    std::string error;
    const auto game = read(jackpotFile, error);
    ASSERT_TRUE(game) << error;
    JackpotRules rules;
    rules.start = 100'000;
    rules.increasePerTicket = 25;
    rules.cap = 500'000;
    // Tiers are numbered from 1 here, so the name "Two" is resolved to 2.
    rules.excessTier = 2;
    rules.drawsAtCap = 3;
    // The word "next" is kept as 0, which no tier has as its number. It must be set, because a
    // jackpot that can be forced out needs a roll-down.
    rules.rollDownTier = 0;
    EXPECT_EQ(game->jackpot, rules);
    // Only the jackpots are money and scaled, 2_000.50 becoming 200,050. The tickets sold are
    // plain counts and stay as written.
    EXPECT_EQ(game->sales, (SalesTable{{100'000, 200'050}, {100, 400}}));
    // The other rules, and tiers by number.
    std::string text(jackpotFile);
    // The lengths given to replace are those of the searched texts, 26 characters here, and must
    // change along with them.
    text.replace(text.find("increase_per_ticket = 0.25"), 26, "increase = 10");
    text.replace(text.find("draws_at_cap = 3"), 16, "must_be_won_after = 4");
    text.replace(text.find("\"next\""), 6, "2");
    // The 18 characters include the line break, so the whole line goes and no empty one is left.
    text.replace(text.find("excess_to = \"Two\"\n"), 18, "");
    const auto other = read(text, error);
    ASSERT_TRUE(other) << error;
    // The expected rules are changed from the first set instead of built anew, so each assignment
    // here answers one of the edits above. The fixed increase takes the place of the one per
    // ticket, and 10 euros are 1000 cents.
    rules.increasePerTicket = 0;
    rules.increase = 1000;
    // Here 0 means that no tier takes the excess, unlike the 0 of the roll-down, which means the
    // next tier with winners.
    rules.excessTier = 0;
    // The rules that force the jackpot out exclude one another, so the old one must be unset
    // before the new one is expected.
    rules.drawsAtCap.reset();
    rules.mustBeWonAfter = 4;
    // A bare 2 in the file is a tier's number and gives the same kind of value as a name would.
    rules.rollDownTier = 2;
    EXPECT_EQ(other->jackpot, rules);
}

const BadFile badJackpotFiles[] = {
    {"jackpot without a pool", "pool = true\n", "",
     "bad.toml:15: [jackpot]: no tier is a pool (pool = true): the jackpot is the first pool tier"},
    {"misspelt jackpot key", "cap = 5000", "capp = 5000",
     "bad.toml:19: [jackpot]: unknown key \"capp\"; expected start, increase, "
     "increase_per_ticket, cap, excess_to, must_be_won_after, must_be_won_at, draws_at_cap or "
     "roll_down"},
    {"missing start", "start = 1000\n", "", "bad.toml:16: [jackpot]: missing key \"start\""},
    {"two increases", "increase_per_ticket = 0.25", "increase = 5\nincrease_per_ticket = 0.25",
     "bad.toml:19: [jackpot]: give increase or increase_per_ticket, not both"},
    {"cap below the start", "cap = 5000", "cap = 999.99",
     "bad.toml:19: [jackpot]: the cap, 999.99 EUR, is below the start, 1,000 EUR"},
    {"excess without a cap", "cap = 5000\n", "",
     "bad.toml:19: [jackpot]: excess_to is given, but the jackpot has no cap"},
    {"no rollovers before it must be won", "draws_at_cap = 3", "must_be_won_after = 0",
     "bad.toml:21: [jackpot]: must_be_won_after must be at least 1: the rollovers after which the "
     "jackpot must be won"},
    {"two rules that force it out", "draws_at_cap = 3", "draws_at_cap = 3\nmust_be_won_at = 4000",
     "bad.toml:16: [jackpot]: give one of must_be_won_after, must_be_won_at and draws_at_cap, not "
     "several"},
    {"forced out to nowhere", "roll_down = \"next\"\n", "",
     "bad.toml:16: [jackpot]: a jackpot that must be won needs roll_down: a tier's name or "
     "number, or \"next\" for the next tier with winners"},
    {"roll-down never used", "draws_at_cap = 3\n", "",
     "bad.toml:21: [jackpot]: roll_down is given, but the jackpot never must be won "
     "(must_be_won_after, must_be_won_at or draws_at_cap)"},
    {"roll-down to no tier", "\"next\"", "\"Four\"",
     "bad.toml:22: [jackpot]: roll_down = \"Four\" is no tier's name; it must be a tier's name or "
     "number, or \"next\" for the next tier with winners"},
    {"roll-down to the jackpot", "\"next\"", "1",
     "bad.toml:22: [jackpot]: roll_down is the jackpot's own tier, tier 1 (\"Three\")"},
    {"excess to tier 3 of 2", "excess_to = \"Two\"", "excess_to = 3",
     "bad.toml:20: [jackpot]: excess_to = 3 is no tier: the tiers are numbered 1 to 2"},
    {"excess to next", "excess_to = \"Two\"", "excess_to = \"next\"",
     "bad.toml:20: [jackpot]: excess_to = \"next\" is no tier's name; it must be a tier's name or "
     "number"},
    {"negative increase", "increase_per_ticket = 0.25", "increase_per_ticket = -0.25",
     "bad.toml:18: [jackpot]: increase_per_ticket must be 0 or more"},
    {"sales jackpots that do not rise", "2_000.50", "1000",
     "bad.toml:24: [sales]: the jackpots must rise: 1,000 EUR comes after 1,000 EUR"},
    {"negative tickets sold", "  400]", "  -400]",
     "bad.toml:27: [sales]: tickets sold cannot be negative: -400"},
    {"a sales table of two lengths", "  400]", "  400, 500]",
     "bad.toml:25: [sales]: jackpots and tickets must be lists of one length, not 2 and 3"},
    {"an empty sales table", "[1000, 2_000.50]", "[]",
     "bad.toml:24: [sales]: jackpots must be a list of amounts, [ ... ], not an empty one"},
    {"tickets sold as decimals", "  100,", "  100.5,",
     "bad.toml:26: [sales]: tickets must be whole numbers, not a decimal number"},
};

// A suite apart from BadFiles, because its rows are edits to another base file.
class BadJackpotFiles : public testing::TestWithParam<BadFile> {};

// Works as the test for BadFiles does, on the jackpot file. These refusals are the reader's own
// and not toml++'s, so the messages are compared whole.
TEST_P(BadJackpotFiles, AreRefusedWithTheirLine) {
    const BadFile& bad = GetParam();
    std::string text(jackpotFile);
    const std::size_t at = text.find(bad.from);
    // A row that no longer matches its base file stops here, before the replace.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen(bad.from), bad.to);
    std::string error;
    EXPECT_FALSE(read(text, error));
    EXPECT_EQ(error, bad.error);
    EXPECT_EQ(brokenInvariant(text), "");
}

// The prefix may be the one used for BadFiles, since the suite's name is part of the full test
// name and keeps the two apart.
INSTANTIATE_TEST_SUITE_P(GameFile, BadJackpotFiles, testing::ValuesIn(badJackpotFiles),
                         [](const auto& info) { return testName(info.param.what); });

// A game file with the given drums and tiers, each tier on one line as inline-table keys.
std::string gameText(std::string_view drums, const std::vector<std::string>& tiers) {
    std::string text = "name = \"Generated\"\nticket_price = 1\n";
    // The drums go straight after the top-level keys, so a caller can also put a further top-level
    // key in front of its [main], as the tests of "tiers = []" do.
    text += drums;
    for (const std::string& tier : tiers)
        text += "\n[[tiers]]\n" + tier + "\n";
    return text;
}

// Thirty tiers fit: 5 of 30 and 5 of 10 have 36 classes, one tier each. A 31st does not.
TEST(GameFile, TakesThirtyTiersAndNoMore) {
    // With 5 picked from each drum, main hits and second hits both run from 0 to 5, which makes
    // the 36 classes. As each tier names one class exactly, none is hidden by an earlier one, and
    // the count of tiers is the only thing wrong.
    const std::string drums = "[main]\nnumbers = 30\npick = 5\n[second]\nnumbers = 10\npick = 5\n";
    std::vector<std::string> tiers;
    for (int main = 5; main >= 0; --main)
        for (int second = 5; second >= 0; --second)
            tiers.push_back("name = \"" + std::to_string(main) + "+" + std::to_string(second) +
                            "\"\nmain = " + std::to_string(main) +
                            "\nsecond = " + std::to_string(second) + "\nprize = 1");
    // The loops made 36 tiers; keeping 31 goes one past the limit.
    tiers.resize(31);
    std::string error;
    EXPECT_FALSE(read(gameText(drums, tiers), error));
    // The 31st tier's header: eight lines of game and drums, then six lines a tier.
    EXPECT_EQ(error,
              "bad.toml:" + std::to_string(8 + 2 + 6 * 30) + ": the game has more than 30 tiers");
    // Dropping the last tier alone must make the same text readable.
    tiers.resize(30);
    EXPECT_TRUE(read(gameText(drums, tiers), error)) << error;
}

// Covers four ways to lack tiers: no key at all, an empty list, a list of something else, and an
// empty text.
TEST(GameFile, RefusesAGameWithoutTiers) {
    const std::string drums = "[main]\nnumbers = 10\npick = 3\n";
    std::string error;
    EXPECT_FALSE(read(gameText(drums, {}), error));
    EXPECT_EQ(error, "bad.toml:1: missing tiers ([[tiers]])");
    EXPECT_FALSE(read(gameText("tiers = []\n" + drums, {}), error));
    EXPECT_EQ(error, "bad.toml:3: the game needs at least one tier");
    EXPECT_FALSE(read(gameText("tiers = [1]\n" + drums, {}), error));
    EXPECT_EQ(error, "bad.toml:3: tier 1 must be a table ([[tiers]]), not a whole number");
    // In an empty text nearly everything is missing, and the name is what gets reported.
    EXPECT_FALSE(read("", error));
    EXPECT_EQ(error, "bad.toml:1: missing key \"name\"");
}

// 16 of 99 has 1130522928399324306 tickets: four times that is below 2^62, five times above.
TEST(GameFile, TakesUpTo2To62Tickets) {
    // The tier asks for as many hits as the ticket has numbers, so it can be won and only the size
    // of the game is on trial.
    const std::vector<std::string> tier = {"name = \"Top\"\nmain = 16\nprize = 1"};
    std::string error;
    // Four times the main drum's count is 4,522,091,713,597,297,224, just under 2^62, which is
    // 4,611,686,018,427,387,904.
    EXPECT_TRUE(
        read(gameText("[main]\nnumbers = 99\npick = 16\n[second]\nnumbers = 4\npick = 1\n", tier),
             error))
        << error;
    EXPECT_FALSE(
        read(gameText("[main]\nnumbers = 99\npick = 16\n[second]\nnumbers = 5\npick = 1\n", tier),
             error));
    EXPECT_EQ(error, "bad.toml:5: the game has more than 2^62 distinct tickets");
}

// Chinese, combining marks, emoji with their variation selectors and skin tones: all are names.
TEST(GameFile, TakesEveryPrintableCharacter) {
    // The escapes spell out the characters that are hard to see in an editor: a combining accent,
    // a variation selector and a skin tone. They must not be taken for the format characters that
    // badFiles has refused.
    const std::string name = "頭獎 e\u0301 \U0001F389\u2764\uFE0F \U0001F44D\U0001F3FD";
    std::string error;
    const auto game = read(gameText("[main]\nnumbers = 10\npick = 3\n",
                                    {"name = \"" + name + "\"\nmain = 3\nprize = 1"}),
                           error);
    ASSERT_TRUE(game) << error;
    EXPECT_EQ(game->tiers[0].name, name);
    // In messages printable puts a question mark for what it will not show, as in "x?y" above.
    // Here it must leave the name as it is.
    EXPECT_EQ(printable(name), name);
}

// A tier name's 40 characters are characters, not bytes: 40 of 獎 are 120 bytes.
TEST(GameFile, MeasuresNamesInCharacters) {
    // Builds a whole game whose only tier has a name of the given length, so nothing but the
    // length differs between the two reads.
    const auto named = [](int characters) {
        std::string name;
        for (int i = 0; i < characters; ++i)
            name += "獎";
        return gameText("[main]\nnumbers = 10\npick = 3\n",
                        {"name = \"" + name + "\"\nmain = 3\nprize = 1"});
    };
    std::string error;
    EXPECT_TRUE(read(named(40), error)) << error;
    EXPECT_FALSE(read(named(41), error));
    EXPECT_EQ(error, "bad.toml:8: tier 1: name is longer than 40 characters");
}

// toml++ recurses through nested keys, arrays and inline tables: deep nesting is refused before
// it can exhaust the stack, while dots in quotes and comments are not keys and do not count.
TEST(GameFile, RefusesDeepNestingButNotDotsInText) {
    const std::string good(goodFile);
    // A single run of 300 is already over the limit of 200, so a run wrongly counted as part of a
    // key would by itself get the file refused.
    const std::string dots(300, '.');
    std::string error;
    // Escaped quotes, comments, and quotes just before a multi-line string's closing ones.
    const std::string inText = "source = \"" + dots + "\\\"" + dots + "\" # " + dots + "\n" +
                               "note = '''" + dots + "''''\n" + good + "note = \"\"\"\n" + dots +
                               "\\\"\"\"\"\"\"\n";
    // The text has two notes but no duplicate key: the one before the good file is at the top
    // level, the one after it belongs to the last tier.
    EXPECT_TRUE(read(inText, error)) << error;
    // The loop adds 300 more parts, so the key holds 300 dots outside any quotes.
    std::string dottedKey = "a";
    for (int i = 0; i < 300; ++i)
        dottedKey += ".a";
    // The brackets are balanced, so only their depth stands against this text.
    std::string deepArray = "x = " + std::string(300, '[') + std::string(300, ']');
    std::string deepTable = "x = ";
    for (int i = 0; i < 300; ++i)
        deepTable += "{a = ";
    const struct {
        std::string text;
        std::string error;
    } deep[] = {
        {good + dottedKey + " = 1\n",
         "bad.toml:24: keys nest too deeply: more than 200 dots outside quotes and comments"},
        {"[" + dottedKey + "]\n" + good,
         "bad.toml:1: keys nest too deeply: more than 200 dots outside quotes and comments"},
        {deepArray, "bad.toml:1: not valid TOML (column"},
        {deepTable, "bad.toml:1: not valid TOML (column"},
    };
    // Only the start is compared, since the column and the words after it are not given in the
    // table.
    for (const auto& [text, expected] : deep) {
        EXPECT_FALSE(read(text, error));
        EXPECT_TRUE(error.starts_with(expected)) << error;
    }
}

TEST(GameFile, RefusesTextsOver64KiB) {
    std::string text(goodFile);
    // Fills the file to exactly the limit with one comment. The 3 taken off are the hash sign, the
    // space and the line break around the filler.
    text += "# " + std::string(maxGameFileSize - text.size() - 3, 'x') + "\n";
    std::string error;
    EXPECT_TRUE(read(text, error)) << error;
    // A single byte more, harmless in itself, must be refused: the limit is the largest size
    // allowed.
    EXPECT_FALSE(read(text + "\n", error));
    EXPECT_EQ(error, "bad.toml:1: the file is larger than 64 KiB");
}

using GameFileOnDisk = TemporaryFolder;

TEST_F(GameFileOnDisk, NamesTheFileInEveryRefusal) {
    std::string error;
    const std::string good = path("good.toml");
    // The stream is a temporary that ends with the statement, so the file is written out and
    // closed before it is read.
    std::ofstream(good) << goodFile;
    EXPECT_TRUE(readGameFile(good, error)) << error;

    const std::string bad = path("bad.toml");
    std::ofstream(bad) << "name = 1\n";
    EXPECT_FALSE(readGameFile(bad, error));
    // The message opens with the path as it was given, not with the bare file name.
    EXPECT_EQ(error, bad + ":1: name must be text, not a whole number");

    // One byte past the limit is enough to refuse, however long the file is.
    const std::string large = path("large.toml");
    // The file is 5000 bytes too long, and the message is the same as for one byte.
    std::ofstream(large) << std::string(maxGameFileSize + 5000, '#');
    EXPECT_FALSE(readGameFile(large, error));
    EXPECT_EQ(error, large + ":1: the file is larger than 64 KiB");

    // Trouble with the file itself has no line to name, so the message is the path, what failed
    // and the system's reason.
    EXPECT_FALSE(readGameFile(path("missing.toml"), error));
    EXPECT_EQ(error, path("missing.toml") + ": cannot open the file: No such file or directory");
    // A folder can be opened but not read, so it takes the second kind of failure and not that of
    // the missing file.
    EXPECT_FALSE(readGameFile(folder.string(), error));
    EXPECT_EQ(error, folder.string() + ": cannot read the file: Is a directory");
}

// One call to setPrize and what must come of it. The tier and the amount are texts, as they are
// what setPrize has to parse.
struct PrizeChange {
    const char* tier;
    const char* amount;
    int changedTier;    // 1-based; 0: refused
    std::int64_t prize; // the tier's prize after the change
    const char* error;  // the start of the message when refused
};

// A tier is found by its full name or its number from 1 to 8; part of a name, 0 and a number too
// long for an integer find nothing. Leading zeros are accepted, so "00012" is 12. The largest
// amount, 10^12, is itself allowed and one more is not. Signs, exponents and spaces are refused,
// and decimals too, as this game counts whole amounts. The invisible character in one tier name
// comes back as a question mark.
const PrizeChange prizeChanges[] = {
    {"貳獎", "2000000", 2, 2000000, ""},
    {"3", "0", 3, 0, ""},
    {"8", "00012", 8, 12, ""},
    {"頭獎", "1000000000000", 1, 1000000000000, ""},
    {"9", "5", 0, 0, "no tier is named or numbered \"9\"; the tiers are 1 \"頭獎\", 2 \"貳獎\""},
    {"0", "5", 0, 0, "no tier is named or numbered \"0\""},
    {"頭", "5", 0, 0, "no tier is named or numbered \"頭\""},
    {"頭\u202e獎", "5", 0, 0, "no tier is named or numbered \"頭?獎\""},
    {"99999999999999999999", "5", 0, 0, "no tier is named or numbered"},
    {"1", "1000000000001", 0, 0,
     "the prize \"1000000000001\" is more than the largest amount, 1,000,000,000,000"},
    {"1", "99999999999999999999", 0, 0, "the prize \"99999999999999999999\" is more than"},
    {"1", "2.5", 0, 0, "the prize \"2.5\" has more decimals than whole amounts have"},
    {"1", "-5", 0, 0, "the prize \"-5\" is not"},
    {"1", "1e6", 0, 0, "the prize \"1e6\" is not"},
    {"1", " 5", 0, 0, "the prize \" 5\" is not"},
    {"1", "", 0, 0, "the prize \"\" is not"},
};

TEST(SetPrize, ChangesOneTierByNameOrNumber) {
    const Game builtin = findBuiltinGame("builtin")->game;
    for (const PrizeChange& change : prizeChanges) {
        SCOPED_TRACE(std::string(change.tier) + "=" + change.amount);
        // A fresh copy for each row, so that no change carries over to the next one.
        Game game = builtin;
        std::string error;
        const bool changed = setPrize(game, change.tier, change.amount, error);
        EXPECT_EQ(changed, change.changedTier != 0);
        // Starts from the unchanged game, so after a refusal the comparison below demands that
        // setPrize left everything as it was. After a change it demands that only the one prize
        // differs.
        Game expected = builtin;
        if (changed)
            expected.tiers[static_cast<std::size_t>(change.changedTier - 1)].prize = change.prize;
        else
            EXPECT_TRUE(error.starts_with(change.error)) << error;
        EXPECT_EQ(game, expected);
    }
}

// Every file in src/lottery/games is compiled in, byte for byte, and reads as a sound game.
TEST(ShippedGames, AreEveryGameFileCompiledIn) {
    // The names are gathered in the order of builtinGames, and the comparison below depends on
    // that order. A game that is added has to be put in the list at the same place.
    std::vector<std::string> names;
    for (const BuiltinGame& game : builtinGames()) {
        names.emplace_back(game.name);
        // The description must fit on one line, and a shipped game has to say where its rules come
        // from.
        EXPECT_EQ(game.description.find('\n'), std::string::npos) << game.description;
        EXPECT_FALSE(game.game.source.empty()) << game.name;
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"builtin", "lotto649", "powerball", "megamillions",
                                        "eurojackpot", "euromillions", "uklotto", "lotto6aus49",
                                        "franceloto", "superenalotto", "ozlotto", "loto6"}));
    // Looking up each file shows that it is compiled in. The count at the end covers the other
    // direction, a compiled-in game that has no file.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SHIPPED_GAMES)) {
        ++files;
        // A game goes by its file's name without the extension. The lookup also makes the test
        // independent of the order in which the folder is listed, which is unspecified.
        const BuiltinGame* shipped = findBuiltinGame(entry.path().stem().string());
        ASSERT_NE(shipped, nullptr) << entry.path() << " is not compiled in";
        EXPECT_EQ(shipped->text, contentsOf(entry.path()));
        EXPECT_EQ(entry.path().extension(), ".toml");
    }
    EXPECT_EQ(files, static_cast<int>(builtinGames().size()));
    // Part of a name is not enough, though "lotto" begins both "lotto649" and "lotto6aus49".
    EXPECT_EQ(findBuiltinGame("lotto"), nullptr);
}

// A jackpot pool's amount varies, so it is also a shared prize's typical amount; an annuity is a
// jackpot, and its game says what the cash option pays of it. Every real game has a jackpot.
TEST(ShippedGames, JackpotsArePoolsAndAnnuitiesHaveACashValue) {
    for (const BuiltinGame& shipped : builtinGames()) {
        SCOPED_TRACE(std::string(shipped.name));
        // Gathers over the tiers whether one of them pays an annuity, for the comparison with the
        // game's cash value after the loop.
        bool annuity = false;
        for (const Tier& tier : shipped.game.tiers) {
            // Both checks are implications: a pool must be shared, and an annuity must be a pool.
            // A tier that is neither passes them.
            EXPECT_TRUE(!tier.pool || tier.shared) << tier.name;
            EXPECT_TRUE(!tier.annuity || tier.pool) << tier.name;
            annuity = annuity || tier.annuity;
        }
        // This holds both ways: a game with an annuity must give a cash value, and one without
        // must not.
        EXPECT_EQ(shipped.game.cashValue.has_value(), annuity);
        // The first tier is the jackpot. Only "builtin" is exempt, as its prizes are fixed
        // amounts.
        EXPECT_EQ(shipped.game.tiers[0].pool, shipped.name != "builtin");
    }
}

// builtin.toml is the simulator's own prize table, as data.
TEST(ShippedGames, BuiltinIsTheSimulatorsPrizeTable) {
    const Game& game = findBuiltinGame("builtin")->game;
    // The special numbers are those drawn beyond the ticket's size, hence the subtraction. The
    // description checked at the end shows 6 of 49 and 1 special.
    EXPECT_EQ(game.main, (Drum{poolSize, ticketSize, drawSize - ticketSize}));
    EXPECT_FALSE(game.hasSecondDrum());
    EXPECT_EQ(game.ticketPrice, ticketPrice);
    // Must stop the test if it fails, since the loop indexes the tiers by this count. Slot 0 of
    // the simulator's tables has no tier in the file, so there is one tier fewer than slots.
    ASSERT_EQ(game.tiers.size(), static_cast<std::size_t>(tierSlots - 1));
    for (int tier = 1; tier < tierSlots; ++tier) {
        // The simulator's tables are indexed from 1 and the game's tiers from 0.
        const Tier& read = game.tiers[static_cast<std::size_t>(tier - 1)];
        EXPECT_EQ(read.name, tierNamesUtf8[tier]);
        EXPECT_EQ(read.prize, prizeAmounts[tier]);
        // The limit is an optional compared with a plain number, so a tier without one fails here
        // too.
        EXPECT_EQ(read.maxWinners, referenceWinners[tier]);
    }
    EXPECT_EQ(describeDrums(game), "6 of 1..49 and 1 special number");
}

// Every input the fuzzer kept, crashers included, holds to the reader's promises.
TEST(FuzzCorpus, EveryInputIsReadOrRefusedInOneLine) {
    // Counts the files, so that an empty folder cannot pass as a clean run.
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GAME_FILE_CORPUS)) {
        ++inputs;
        // An empty string means that everything held; otherwise the text says what did not, and
        // the path tells which input it was. Whether an input is read or refused does not matter
        // here.
        EXPECT_EQ(brokenInvariant(contentsOf(entry.path())), "") << entry.path();
    }
    EXPECT_GT(inputs, 0);
}

} // namespace
