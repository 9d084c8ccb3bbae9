/*
 * Checks jackpot growth, the ticket sales that feed it and the payment of a shared prize against
 * small cases worked by hand. A cycle is compared as a list of levels in which `next` is the index
 * of the level after a rollover, or -1 where the jackpot must be won. Expected lists therefore fix
 * the order of levels as well as their amounts.
 */
#include "lottery/game.h"
#include "lottery/jackpot.h"
#include "lottery/payment.h"

#include <gtest/gtest.h>

#include <ostream>

namespace lottery {

// GoogleTest finds this overload by argument-dependent lookup, so it has to sit in the namespace
// of JackpotLevel.
void PrintTo(const JackpotLevel& level, std::ostream* out) {
    *out << "{" << level.jackpot << ", sold " << level.sold << ", excess " << level.excess
         << ", rollovers " << level.rollovers << ", next " << level.next << "}";
}

} // namespace lottery

namespace {

using namespace lottery;

TEST(SalesTable, JoinsItsPointsByStraightLinesRoundedDown) {
    const SalesTable rising{{100, 200, 400}, {10, 30, 30}};
    // Amounts outside the table take the nearest end value. Between points, 133 gives 10 + 33 * 20
    // / 100 = 16.6, so 16.
    const struct {
        std::int64_t jackpot, tickets;
    } rises[] = {{0, 10}, {100, 10}, {133, 16}, {150, 20}, {199, 29}, {200, 30}, {1000, 30}};
    for (const auto& [jackpot, tickets] : rises)
        EXPECT_EQ(rising.ticketsAt(jackpot), tickets) << jackpot;
    // A falling line rounds down too, and amounts of 10^12 minor units stay exact.
    const SalesTable falling{{0, 3, maxAmount}, {10, 0, maxTicketsSold}};
    EXPECT_EQ(falling.ticketsAt(1), 6);
    EXPECT_EQ(falling.ticketsAt(2), 3);
    EXPECT_EQ(falling.ticketsAt(maxAmount - 1), maxTicketsSold - 2);
}

JackpotRules rulesOf(std::int64_t start, std::int64_t increase) {
    JackpotRules rules;
    rules.start = start;
    rules.increase = increase;
    return rules;
}

TEST(JackpotCycle, GrowsToTheCapAndIsForcedOutAfterItsDrawsThere) {
    JackpotRules rules = rulesOf(10, 4);
    rules.cap = 20;
    rules.excessTier = 2;
    rules.drawsAtCap = 2;
    rules.rollDownTier = 0;
    // Level 18 would grow to 22, so it records an excess of 2 and moves to 20. From 20 the step to
    // 24 leaves 4 over, and the second draw at the cap ends the cycle.
    const JackpotCycle cycle = jackpotCycle(rules, {}, 7);
    const std::vector<JackpotLevel> levels = {
        {10, 7, 0, 0, 1}, {14, 7, 0, 1, 2}, {18, 7, 2, 2, 3}, {20, 7, 4, 3, 4}, {20, 7, 4, 4, -1}};
    EXPECT_EQ(cycle.levels, levels);
    EXPECT_EQ(cycle.first, 0);
    EXPECT_TRUE(cycle.complete);
}

TEST(JackpotCycle, EndsWhereItMustBeWonOrStaysAtItsCap) {
    struct Case {
        const char* what;
        JackpotRules rules;
        std::optional<SalesTable> sales;
        std::vector<JackpotLevel> levels;
    };
    // Each step adds 3 per ticket sold at the current level: 100 + 3 * 5 = 115, where the table
    // gives 20 tickets, then 115 + 3 * 20 = 175.
    JackpotRules afterTwo = rulesOf(100, 0);
    afterTwo.increasePerTicket = 3;
    afterTwo.mustBeWonAfter = 2;
    // The amount is a threshold and not a cap: 120 still rolls over, and 140 is kept whole as the
    // last level.
    JackpotRules atAmount = rulesOf(100, 20);
    atAmount.mustBeWonAt = 130;
    JackpotRules capped = rulesOf(10, 6);
    capped.cap = 20;
    const Case cases[] = {
        {"after two rollovers, growing with the table's sales",
         afterTwo,
         SalesTable{{100, 200}, {5, 105}},
         {{100, 5, 0, 0, 1}, {115, 20, 0, 1, 2}, {175, 80, 0, 2, -1}}},
        {"at an amount", atAmount, {}, {{100, 0, 0, 0, 1}, {120, 0, 0, 1, 2}, {140, 0, 0, 2, -1}}},
        {"capped and never forced out",
         capped,
         {},
         {{10, 0, 0, 0, 1}, {16, 0, 0, 1, 2}, {20, 0, 0, 2, 2}}},
        {"held at the largest amount",
         rulesOf(maxAmount - 5, 10),
         {},
         {{maxAmount - 5, 0, 0, 0, 1}, {maxAmount, 0, 0, 1, 1}}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(jackpotCycle(test.rules, test.sales, {}).levels, test.levels) << test.what;
}

TEST(JackpotCycle, BeginsAtAJackpotOfItsOwnOrOneOfTheCycles) {
    JackpotRules rules = rulesOf(100, 20);
    rules.mustBeWonAt = 130;
    EXPECT_EQ(jackpotCycle(rules, {}, {}, 120).first, 1);
    // 110 is not a level of 100, 120, 140, so its own chain is appended after those three and
    // `first` points to index 3.
    const JackpotCycle own = jackpotCycle(rules, {}, {}, 110);
    ASSERT_EQ(own.levels.size(), 5u);
    EXPECT_EQ(own.first, 3);
    EXPECT_EQ(own.levels[3], (JackpotLevel{110, 0, 0, 0, 4}));
    EXPECT_EQ(own.levels[4], (JackpotLevel{130, 0, 0, 1, -1}));
    // Rollovers count from the largest jackpot of the cycle below it: after two in all.
    rules.mustBeWonAt.reset();
    rules.mustBeWonAfter = 2;
    // 125 lies above 120, which has one rollover behind it, so a single further rollover to 145
    // reaches the limit of two.
    const JackpotCycle counted = jackpotCycle(rules, {}, {}, 125);
    EXPECT_EQ(counted.levels.back(), (JackpotLevel{145, 0, 0, 2, -1}));
    EXPECT_EQ(counted.levels[static_cast<std::size_t>(counted.first)].rollovers, 1);
}

TEST(JackpotCycle, IsCutShortAfterItsMostLevels) {
    const JackpotCycle cycle = jackpotCycle(rulesOf(0, 1), {}, {});
    EXPECT_FALSE(cycle.complete);
    ASSERT_EQ(cycle.levels.size(), static_cast<std::size_t>(maxCycleLevels));
    // The last level points to itself, so following `next` never leaves the list.
    EXPECT_EQ(cycle.levels.back().next, maxCycleLevels - 1);
}

TEST(PaidWithShare, AddsTheShareRoundedDownAndTaxesTheWhole) {
    PaymentTerms terms;
    EXPECT_EQ(paidWithShare(100, 1001, 2, terms), 600);
    terms.tax = Fraction{100'000};
    terms.taxFree = 500;
    // 100 + 500 = 600 exceeds the tax-free 500, and the tax of 60 is taken on all 600. With three
    // winners, 433 stays below it and is paid in full.
    EXPECT_EQ(paidWithShare(100, 1001, 2, terms), 540);
    EXPECT_EQ(paidWithShare(100, 1001, 3, terms), 433);
}

} // namespace
