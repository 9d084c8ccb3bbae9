/*
 * Checks the counting of tickets from the bottom up: binomial coefficients, then the number of
 * tickets in a game, then how many fall in each class of hits and each tier. Known figures and the
 * edges of the number range come first. After them a few tiny games are counted a second way, by
 * going through every possible ticket, and both counts must agree in total, by tier and by class.
 * Tier counts are indexed by tier number, with index 0 for tickets that win nothing.
 */
#include "lottery/builtin_games.h"
#include "lottery/lottery_rules.h"
#include "lottery/ticket_classes.h"
#include "lottery/tier_of.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <string>
#include <tuple>

namespace {

using namespace lottery;

// Two outcomes are kept apart: a k outside 0..n gives 0, while a result too large for a signed
// 64-bit number gives no value. C(67, 33), about 1.42e19, is the first kind of case past that
// limit.
TEST(Choose, IsExactUpTo64Bits) {
    const struct {
        int n, k;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {49, 6, 13983816},
        {0, 0, 1},
        {5, 6, 0},
        {5, -1, 0},
        {99, 98, 99},
        {66, 33, 7219428434016265740}, // the largest central coefficient below 2^63
        {67, 33, std::nullopt},
        {99, 49, std::nullopt},
    };
    for (const auto& [n, k, expected] : cases)
        EXPECT_EQ(choose(n, k), expected) << "C(" << n << ", " << k << ")";
}

// Drums are written as numbers, pick, special numbers. Without a second argument the game has no
// second drum, and tiers are left for the caller to add.
Game gameOf(Drum main, Drum second = {}) {
    Game game;
    game.main = main;
    game.second = second;
    return game;
}

TEST(TicketTotal, StopsAt2To62) {
    EXPECT_EQ(ticketTotal(gameOf({49, 6, 1})), 13983816);
    EXPECT_EQ(ticketTotal(gameOf({99, 99, 0})), 1);
    // C(99, 16) = 1130522928399324306: four times it is below 2^62, five times above.
    EXPECT_EQ(ticketTotal(gameOf({99, 16, 0}, {4, 1, 0})), 4522091713597297224);
    // 5,652,614,641,996,621,530 would still fit in a signed 64-bit number, so this holds the limit
    // at 2^62 and not merely at overflow.
    EXPECT_EQ(ticketTotal(gameOf({99, 16, 0}, {5, 1, 0})), std::nullopt);
    EXPECT_EQ(ticketTotal(gameOf({99, 17, 0})), std::nullopt);
    // Drums no ticket can be drawn from.
    EXPECT_EQ(ticketTotal(gameOf({49, 6, 44})), std::nullopt);
    // Picking nothing is refused, not counted as the one empty ticket.
    EXPECT_EQ(ticketTotal(gameOf({49, 0, 0})), std::nullopt);
    // One number past the drum of 99 accepted above.
    EXPECT_EQ(ticketTotal(gameOf({100, 6, 0})), std::nullopt);
    EXPECT_EQ(ticketTotal(gameOf({49, 6, 0}, {12, 13, 0})), std::nullopt);
    // The second drum may not have special numbers of its own.
    EXPECT_EQ(ticketTotal(gameOf({49, 6, 0}, {12, 2, 1})), std::nullopt);
}

// The largest game counts its classes without overflow, down to the last ticket.
TEST(CountTickets, AddUpAtTheLimit) {
    Game game = gameOf({99, 16, 0}, {4, 1, 0});
    // The number of main hits is matched exactly: "None" takes tickets with 0 hits, not those with
    // 0 or more.
    game.tiers = {tierOf("All", 16), tierOf("None", 0)};
    const auto counts = countTickets(game);
    ASSERT_TRUE(counts);
    std::int64_t sum = 0;
    for (const TicketClass& ticketClass : counts->classes)
        sum += ticketClass.tickets;
    EXPECT_EQ(sum, counts->total);
    EXPECT_EQ(counts->tierTickets[1], 4); // the winning numbers, with any second-drum number
    // All 16 picks come from the 99 - 16 = 83 numbers not drawn, times the 4 choices of the second
    // drum.
    EXPECT_EQ(counts->tierTickets[2], *choose(83, 16) * 4);
}

// Tiers 1..8 of the built-in game, and the tier of every class as the simulator decides it.
TEST(CountTickets, BuiltinGame) {
    const Game& game = findBuiltinGame("builtin")->game;
    const auto counts = countTickets(game);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->total, 13983816);
    // The nine counts add up to the total. Tier 3, for example, is 5 hits without the special:
    // C(6, 5) = 6 ways times the 49 - 7 = 42 other numbers, 252.
    EXPECT_EQ(counts->tierTickets,
              (std::vector<std::int64_t>{13550992, 1, 6, 252, 630, 12915, 17220, 172200, 229600}));
    for (const TicketClass& ticketClass : counts->classes)
        EXPECT_EQ(ticketClass.tier, prizeTier(ticketClass.mainHits, ticketClass.specialHits))
            << ticketClass.mainHits << " hits, special " << ticketClass.specialHits;
    EXPECT_EQ(counts->classes.size(), 13u); // 0..6 hits with or without the special, but not 6
}

// Small games counted by brute force: every ticket against one fixed draw, each ticket's hits
// counted number by number.
struct TinyGame {
    const char* what;
    Game game;
    std::uint32_t winning, special, winning2; // the draw, as sets of numbers (bit n: number n)
};

std::vector<TinyGame> tinyGames() {
    std::vector<TinyGame> games;
    auto add = [&](const char* what, Drum main, Drum second, std::vector<Tier> tiers,
                   std::uint32_t winning, std::uint32_t special, std::uint32_t winning2) {
        Game game = gameOf(main, second);
        game.tiers = std::move(tiers);
        games.push_back({what, std::move(game), winning, special, winning2});
    };
    // Turns {2, 5, 9} into 4 + 32 + 512 = 548. Numbers must stay below 32, the width of the set.
    const auto bits = [](std::initializer_list<int> numbers) {
        std::uint32_t set = 0;
        for (int number : numbers)
            set |= 1u << number;
        return set;
    };
    // The draw must fit the drum: as many winning and special numbers as it states, with none in
    // both sets. Nothing checks this, and the brute-force count would otherwise describe another
    // draw than countTickets does.
    add("3 of 10 with one special number", {10, 3, 1}, {},
        {tierOf("a", 3), tierOf("b", 2, 1), tierOf("c", 2), tierOf("d", 1, 1), tierOf("e", 0, 0)},
        bits({2, 5, 9}), bits({7}), 0);
    add("2 of 8 plus 1 of 3", {8, 2, 0}, {3, 1, 0},
        {tierOf("a", 2, {}, 1), tierOf("b", 2), tierOf("c", 1, {}, 1), tierOf("d", 0, {}, 1),
         tierOf("e", 1, {}, 0)},
        bits({3, 8}), 0, bits({2}));
    add("3 of 9 with two special numbers", {9, 3, 2}, {},
        {tierOf("a", 3), tierOf("b", 2, 1), tierOf("c", 1, 2), tierOf("d", 2), tierOf("e", 0, 0)},
        bits({1, 4, 6}), bits({2, 9}), 0);
    add("3 of 8 with a special number plus 2 of 5", {8, 3, 1}, {5, 2, 0},
        {tierOf("a", 3, {}, 2), tierOf("b", 2, 1, 1), tierOf("c", 2), tierOf("d", 1, 1),
         tierOf("e", 0, {}, 2)},
        bits({1, 2, 8}), bits({5}), bits({3, 4}));
    return games;
}

class TinyGames : public testing::TestWithParam<TinyGame> {};

TEST_P(TinyGames, MatchBruteForce) {
    const TinyGame& tiny = GetParam();
    const Game& game = tiny.game;
    const int numbers2 = game.hasSecondDrum() ? game.second.numbers : 0;
    std::map<std::tuple<int, int, int>, std::int64_t> classes;
    // One more than the tiers, for the tickets without a prize at index 0.
    std::vector<std::int64_t> tierTickets(game.tiers.size() + 1, 0);
    std::int64_t total = 0;
    // Tickets as sets of numbers 1..numbers; without a second drum its one "ticket" is empty.
    for (std::uint32_t ticket = 0; ticket < 2u << game.main.numbers; ticket += 2) {
        if (std::popcount(ticket) != game.main.pick)
            continue;
        // Stepping by 2 keeps bit 0 clear, as no number is 0, and 2u << n is one past the highest
        // set of numbers 1..n. With numbers2 at 0 the bound is 2, so the body runs once, with the
        // empty set.
        for (std::uint32_t ticket2 = 0; ticket2 < 2u << numbers2; ticket2 += 2) {
            if (std::popcount(ticket2) != (game.hasSecondDrum() ? game.second.pick : 0))
                continue;
            int hits = 0, specialHits = 0, secondHits = 0;
            for (int number = 1; number <= game.main.numbers; ++number) {
                if (ticket >> number & 1) {
                    // The shift binds tighter than &, so this adds 0 or 1.
                    hits += tiny.winning >> number & 1;
                    specialHits += tiny.special >> number & 1;
                }
            }
            for (int number = 1; number <= numbers2; ++number)
                secondHits += (ticket2 & tiny.winning2) >> number & 1;
            int tier = 0;
            // Stops at the first tier met, so a ticket that meets several counts once, for the
            // earliest in the list.
            for (std::size_t i = 0; i < game.tiers.size() && tier == 0; ++i)
                if (meets(game.tiers[i], hits, specialHits, secondHits))
                    tier = static_cast<int>(i) + 1;
            ++classes[{hits, specialHits, secondHits}];
            ++tierTickets[static_cast<std::size_t>(tier)];
            ++total;
        }
    }

    const auto counts = countTickets(game);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->total, total);
    EXPECT_EQ(counts->tierTickets, tierTickets);
    std::map<std::tuple<int, int, int>, std::int64_t> counted;
    for (const TicketClass& ticketClass : counts->classes)
        counted[{ticketClass.mainHits, ticketClass.specialHits, ticketClass.secondHits}] =
            ticketClass.tickets;
    // The brute-force map holds only classes that occurred, so a class listed with zero tickets
    // would fail here. The order of the classes does not matter.
    EXPECT_EQ(counted, classes);
}

INSTANTIATE_TEST_SUITE_P(CountTickets, TinyGames, testing::ValuesIn(tinyGames()),
                         [](const auto& info) {
                             // GoogleTest takes no spaces in a test name and needs each to be
                             // unique, so two descriptions must differ in more than punctuation.
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
