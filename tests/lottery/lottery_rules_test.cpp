/*
 * Tests how lottery numbers are drawn and how a ticket is ranked against a draw. Scripted
 * generators make the slot exchange of the draw predictable, while seeded random engines cover
 * many draws repeatably. Prize tiers are checked twice, first against a table of named cases and
 * then against a separate calculation with sets. In a draw the first six slots are the winning
 * numbers and the seventh is the special number.
 */
#include "lottery/lottery_rules.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace lottery;

// A generator that hands out fixed values in turn and records how many were taken.
struct ScriptedGenerator {
    // Must not be empty, because the call operator takes the index modulo its size. A short list
    // starts over when it runs out.
    std::vector<int> values;
    std::size_t calls = 0;
    int operator()() { return values[calls++ % values.size()]; }
};

TEST(GetNumbers, WorkedExamples) {
    int numbers[drawSize];
    // Slot 0 is picked each time. After 1 is taken, the last number still in play moves into the
    // gap, which yields 49, then 48 and so on down.
    ScriptedGenerator zeros{{0}};
    getNumbers(drawSize, numbers, zeros);
    EXPECT_EQ(std::vector<int>(numbers, numbers + drawSize),
              (std::vector<int>{1, 49, 48, 47, 46, 45, 44}));

    // Each value is the index of the last slot in play, so nothing has to move and the numbers
    // come out from the top.
    ScriptedGenerator lastSlot{{48, 47, 46, 45, 44, 43, 42}};
    getNumbers(drawSize, numbers, lastSlot);
    EXPECT_EQ(std::vector<int>(numbers, numbers + drawSize),
              (std::vector<int>{49, 48, 47, 46, 45, 44, 43}));
}

TEST(GetNumbers, ReducesEachValueByTheSlotsStillInPlay) {
    // 49 % 49 = 0 picks slot 0; 100 % 48 = 4 picks slot 4 of the pool after one exchange.
    ScriptedGenerator generator{{49, 100}};
    int numbers[2];
    getNumbers(2, numbers, generator);
    EXPECT_EQ(numbers[0], 1);
    EXPECT_EQ(numbers[1], 5);
}

TEST(GetNumbers, CallsTheGeneratorOncePerNumberInSlotOrder) {
    std::vector<int> divisorsSeen;
    int numbers[poolSize];
    // The callback receives the number of slots in play and returns the slot to take. Recording
    // its argument shows the pool shrinking by one per number.
    drawNumbers(drawSize, numbers, [&](int slotsInPlay) {
        divisorsSeen.push_back(slotsInPlay);
        return 0;
    });
    EXPECT_EQ(divisorsSeen, (std::vector<int>{49, 48, 47, 46, 45, 44, 43}));

    // A count of zero must neither call the generator nor write to the output, hence the -1
    // marker.
    ScriptedGenerator generator{{7}};
    int untouched[1] = {-1};
    getNumbers(0, untouched, generator);
    EXPECT_EQ(generator.calls, 0u);
    EXPECT_EQ(untouched[0], -1);

    getNumbers(ticketSize, numbers, generator);
    EXPECT_EQ(generator.calls, 6u);
}

// For the 49th number one slot is left, and any value modulo 1 is 0. Sorting the result must give
// 1 to 49 with no gap or repeat.
TEST(GetNumbers, FullCountIsAPermutationAndTheLastDrawIsSlotZero) {
    ScriptedGenerator generator{{12345, 678, 9, 31337}};
    int numbers[poolSize];
    getNumbers(poolSize, numbers, generator);
    EXPECT_EQ(generator.calls, 49u);
    std::vector<int> sorted(numbers, numbers + poolSize);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < poolSize; ++i)
        EXPECT_EQ(sorted[i], i + 1);
}

TEST(GetNumbers, DrawsAndTicketsHoldDistinctNumbersInRange) {
    std::mt19937 engine(2024);
    // The engine yields 32-bit unsigned values. Dropping one bit keeps them within a non-negative
    // int, since a negative value would leave a negative remainder as slot index.
    auto next = [&] { return static_cast<int>(engine() >> 1); };
    for (int round = 0; round < 20000; ++round) {
        int draw[drawSize];
        getNumbers(drawSize, draw, next);
        const std::set<int> distinct(draw, draw + drawSize);
        ASSERT_EQ(distinct.size(), 7u);
        ASSERT_GE(*distinct.begin(), 1);
        ASSERT_LE(*distinct.rbegin(), 49);
    }
}

TEST(GetNumbers, StandardRandDrawIsReproducibleFromTheSeed) {
    int first[drawSize], second[drawSize];
    std::srand(99);
    getNumbers(drawSize, first);
    // Seeding again restarts the sequence of std::rand, which the call without a generator relies
    // on.
    std::srand(99);
    getNumbers(drawSize, second);
    EXPECT_TRUE(std::equal(first, first + drawSize, second));
}

TEST(Matched, LooksOnlyAtTheFirstSixSlots) {
    const int draw[drawSize] = {3, 14, 15, 9, 26, 5, 35};
    for (int number : {3, 14, 15, 9, 26, 5})
        EXPECT_EQ(matched(number, draw), 1) << number;
    // 35 is in the draw but only as the special number, so it does not count as a match. Values
    // outside the pool simply give 0.
    for (int number : {35, 1, 49, 0, -3})
        EXPECT_EQ(matched(number, draw), 0) << number;
}

// Tier 1 is the highest prize and 0 means no prize. The text in `what` also becomes part of the
// test name, so it has to differ between cases.
struct TierCase {
    const char* what;
    int ticket[ticketSize];
    int tier;
};

// Winning numbers 1..6, special number 7.
const TierCase tierCases[] = {
    {"six hits", {1, 2, 3, 4, 5, 6}, 1},
    {"six hits in another order", {6, 5, 4, 3, 2, 1}, 1},
    {"five hits and the special", {1, 2, 3, 4, 5, 7}, 2},
    {"five hits", {1, 2, 3, 4, 5, 40}, 3},
    {"four hits and the special", {7, 1, 2, 3, 4, 40}, 4},
    {"four hits", {1, 2, 3, 4, 40, 41}, 5},
    {"three hits and the special", {1, 2, 3, 7, 40, 41}, 6},
    {"two hits and the special", {1, 2, 7, 40, 41, 42}, 7},
    {"three hits", {1, 2, 3, 40, 41, 42}, 8},
    {"two hits", {1, 2, 40, 41, 42, 43}, 0},
    {"one hit and the special", {1, 7, 40, 41, 42, 43}, 0},
    {"one hit", {1, 40, 41, 42, 43, 44}, 0},
    {"only the special", {7, 40, 41, 42, 43, 44}, 0},
    {"nothing", {40, 41, 42, 43, 44, 45}, 0},
};

// How GoogleTest shows a case, in a failure's "where GetParam() = ...".
void PrintTo(const TierCase& c, std::ostream* out) {
    *out << c.what;
}

class GetPrize : public testing::TestWithParam<TierCase> {};

TEST_P(GetPrize, GivesTheTierFor) {
    const int draw[drawSize] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(getPrize(GetParam().ticket, draw, draw[6]), GetParam().tier) << GetParam().what;
}

// No prefix: the names read GetPrize.GivesTheTierFor/six_hits.
INSTANTIATE_TEST_SUITE_P(, GetPrize, testing::ValuesIn(tierCases),
                         [](const testing::TestParamInfo<TierCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the spaces of the description cannot stay.
                             return testName(info.param.what);
                         });

// The tier from first principles: the size of the set intersection, and whether the special
// number is on the ticket.
int tierBySets(const int* ticket, const int* draw) {
    // std::set_intersection needs sorted ranges, which the sets provide whatever the order of
    // ticket and draw.
    const std::set<int> ticketSet(ticket, ticket + ticketSize);
    const std::set<int> winningSet(draw, draw + ticketSize);
    std::vector<int> common;
    std::set_intersection(ticketSet.begin(), ticketSet.end(), winningSet.begin(), winningSet.end(),
                          std::back_inserter(common));
    const bool special = ticketSet.count(draw[6]) == 1;
    // Tiers do not strictly follow the hit count: two hits with the special give 7, ahead of three
    // plain hits with 8.
    switch (common.size()) {
    case 6:
        return 1;
    case 5:
        return special ? 2 : 3;
    case 4:
        return special ? 4 : 5;
    case 3:
        return special ? 6 : 8;
    case 2:
        return special ? 7 : 0;
    default:
        return 0;
    }
}

TEST(GetPrizeOverRandomTickets, AgreesWithSetIntersection) {
    std::mt19937 engine(7);
    auto next = [&] { return static_cast<int>(engine() >> 1); };
    int tierSeen[tierSlots] = {};
    for (int round = 0; round < 200000; ++round) {
        int draw[drawSize], ticket[ticketSize];
        getNumbers(drawSize, draw, next);
        // Tickets drawn from a small pool so that high tiers come up as well.
        drawNumbers(ticketSize, ticket, [&](int n) { return static_cast<int>(engine() % n); });
        // Purely random tickets would rarely reach the top tiers. In even rounds each slot has
        // about a two in three chance of taking a number from the draw, and the offset by `round`
        // changes which of the seven is left out.
        if (round % 2 == 0)
            for (int slot = 0; slot < ticketSize; ++slot)
                if (engine() % 3 != 0)
                    ticket[slot] = draw[(slot + round) % drawSize];
        // A copied number may equal one already on the ticket. Such tickets are skipped, as the
        // set calculation would count the number once.
        if (std::set<int>(ticket, ticket + ticketSize).size() != ticketSize)
            continue;
        const int tier = getPrize(ticket, draw, draw[6]);
        ASSERT_EQ(tier, tierBySets(ticket, draw));
        ++tierSeen[tier];
    }
    // Guards against a run that agrees only because some tier was never tried.
    for (int tier = 0; tier < tierSlots; ++tier)
        EXPECT_GT(tierSeen[tier], 0) << "tier " << tier << " never came up";
}

} // namespace
