/*
 * Checks how random words become tickets. batchedPicks and ticketPicks split one word into several
 * picks, floydSet turns six picks into a bit set in which bit n stands for number n, and drawOfRun
 * and ticketSetsOfRun produce a run's draw and tickets from the seed and run number. Uniformity is
 * proved by trying every 16-bit word, and floydSet is compared with the plain partial shuffle.
 */
#include "run_randomness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Every tuple of picks from the accepted words of a small word size comes up equally often. The
// cases are small enough to try every word.
struct BatchedCase {
    // Also becomes the test's name once its spaces are replaced.
    const char* what;
    std::vector<std::uint32_t> ranges;
};

class BatchedPicks : public testing::TestWithParam<BatchedCase> {};

// rangeList must hold exactly count values, since they are copied into an array of that size.
template <int count> void checkEveryWord(const std::vector<std::uint32_t>& rangeList) {
    std::uint32_t ranges[count];
    std::copy(rangeList.begin(), rangeList.end(), ranges);
    constexpr std::uint64_t words = std::uint64_t{1} << 16;
    std::uint64_t product = 1;
    for (std::uint32_t range : ranges)
        product *= range;
    std::map<std::array<int, count>, int> seen;
    std::uint64_t rejected = 0;
    for (std::uint64_t word = 0; word < words; ++word) {
        std::array<int, count> picks{};
        if (!batchedPicks<16>(word, ranges, picks.data())) {
            ++rejected;
            continue;
        }
        for (int i = 0; i < count; ++i) {
            ASSERT_GE(picks[i], 0);
            ASSERT_LT(picks[i], static_cast<int>(ranges[i]));
        }
        ++seen[picks];
    }
    // Only the surplus words may be rejected. Ranges 7, 6 and 5 give 210 tuples: 65536 = 312 * 210
    // + 16, so 16 words are rejected and each tuple comes up 312 times. Ranges 8, 4 and 2 give 64
    // tuples, which divide 65536, so nothing is rejected.
    EXPECT_EQ(rejected, words % product);
    ASSERT_EQ(seen.size(), product);
    for (const auto& [picks, times] : seen)
        ASSERT_EQ(static_cast<std::uint64_t>(times), words / product);
}

TEST_P(BatchedPicks, AcceptedWordsGiveEveryTupleEquallyOften) {
    const std::vector<std::uint32_t>& ranges = GetParam().ranges;
    // The count is a template argument, so the run-time size has to be mapped to a constant. A
    // case with neither three nor four ranges would need a branch of its own.
    if (ranges.size() == 3)
        checkEveryWord<3>(ranges);
    else
        checkEveryWord<4>(ranges);
}

INSTANTIATE_TEST_SUITE_P(SixteenBitWords, BatchedPicks,
                         testing::Values(BatchedCase{"ranges 7 6 5", {7, 6, 5}},
                                         BatchedCase{"ranges 5 6 7", {5, 6, 7}},
                                         BatchedCase{"ranges 13 12 11 10", {13, 12, 11, 10}},
                                         BatchedCase{"a power of two", {8, 4, 2}}),
                         [](const testing::TestParamInfo<BatchedCase>& info) {
                             std::string name = info.param.what;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names.
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(TicketPicks, HalvesGiveThePicksInFloydsOrderAndRejectLowRemainders) {
    // A zero word: every pick 0, and both final remainders 0, below the thresholds.
    int picks[ticketSize];
    EXPECT_FALSE(ticketPicks(0, picks));
    // The largest word: each pick the largest in its range, and remainders that pass.
    ASSERT_TRUE(ticketPicks(~std::uint64_t{0}, picks));
    // The ranges shrink from 49 to 44, so the largest picks are 48, 47, 46, 45, 44 and 43.
    for (int i = 0; i < ticketSize; ++i)
        EXPECT_EQ(picks[i], poolSize - 1 - i) << i;
    // Only the low half rejects, then only the high half.
    EXPECT_FALSE(ticketPicks(0xFFFFFFFF00000000, picks));
    EXPECT_FALSE(ticketPicks(0x00000000FFFFFFFF, picks));
    // Each 32-bit half yields three picks, so the number of possible triples must not exceed the
    // number of half words; otherwise some triples could not come up at all.
    static_assert(std::uint64_t{47} * 48 * 49 <= std::uint64_t{1} << 32);
    static_assert(std::uint64_t{44} * 45 * 46 <= std::uint64_t{1} << 32);
}

// The picks, fed to the simulator's partial shuffle, select the set that floydSet builds.
TEST(FloydSet, SelectsTheNumbersOfThePartialShuffle) {
    std::mt19937_64 engine(17);
    for (int round = 0; round < 300000; ++round) {
        int picks[ticketSize];
        for (int i = 0; i < ticketSize; ++i) {
            const int range = poolSize - i;
            // Every other tuple crowds its picks into the top slots, where the swaps collide.
            picks[i] = round % 2 == 0 ? static_cast<int>(engine() % range)
                                      : range - 1 - static_cast<int>(engine() % 3);
        }
        int next = 0;
        int numbers[ticketSize];
        // The callback ignores the bound it is given and replays the prepared picks in order, so
        // both methods work from the same six values.
        drawNumbers(ticketSize, numbers, [&](int) { return picks[next++]; });
        // Sets are compared because the two methods need not find the numbers in the same order.
        ASSERT_EQ(floydSet(picks), numberSet(numbers, ticketSize)) << round;
    }
}

// The mask covers bits 1 to 49. A ticket has exactly six bits set and none outside the mask, so
// bit 0 must be clear too.
bool isTicket(std::uint64_t set) {
    return std::popcount(set) == ticketSize &&
           (set & ~(((std::uint64_t{1} << poolSize) - 1) << 1)) == 0;
}

TEST(DrawOfRun, SevenDistinctNumbersReproducibleFromSeedAndRun) {
    // Indexed by the number itself; slot 0 stays unused and is skipped in the count below.
    std::vector<int> specials(poolSize + 1, 0);
    for (std::uint64_t run = 0; run < 5000; ++run) {
        const RunDraw draw = drawOfRun(3, run);
        ASSERT_TRUE(isTicket(draw.winningSet)) << run;
        ASSERT_GE(draw.special, 1);
        ASSERT_LE(draw.special, poolSize);
        ASSERT_EQ((draw.winningSet >> draw.special) & 1, 0u) << run;
        ++specials[draw.special];
    }
    // 5000 runs give each number about 102 turns as the special one, so none should be missing.
    EXPECT_EQ(std::count(specials.begin() + 1, specials.end(), 0), 0);
    EXPECT_EQ(drawOfRun(3, 7).winningSet, drawOfRun(3, 7).winningSet);
    EXPECT_NE(drawOfRun(3, 7).winningSet, drawOfRun(3, 8).winningSet);
    EXPECT_NE(drawOfRun(3, 7).winningSet, drawOfRun(4, 7).winningSet);
}

TEST(TicketSetsOfRun, SixDistinctNumbersAndAShorterRunIsAPrefix) {
    // 1237 is odd, so code working in even-sized batches would have to stop partway through one
    // and still give the same tickets.
    std::vector<std::uint64_t> sets(10000), shorter(1237);
    ticketSetsOfRun(5, 2, 10000, sets.data());
    ticketSetsOfRun(5, 2, 1237, shorter.data());
    for (std::uint64_t set : sets)
        ASSERT_TRUE(isTicket(set)) << std::hex << set;
    EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), sets.begin()));
    std::vector<std::uint64_t> otherRun(1237);
    ticketSetsOfRun(5, 3, 1237, otherRun.data());
    EXPECT_NE(otherRun, shorter);
}

} // namespace
