#include "engine/exact/exact_odds.h"
#include "engine/simulation/ticket_kernel.h"
#include "engine/simulation/ticket_kernel_targets.h"
#include "engine/statistics.h"
#include "lottery/prize_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace engine;
using namespace lottery;

using Tally = std::array<std::int64_t, tierSlots>;

// Every tuple of picks from the accepted words of a small word size comes up equally often. The
// cases are small enough to try every word.
struct BatchedCase {
    const char* what;
    std::vector<std::uint32_t> ranges;
};

void PrintTo(const BatchedCase& batched, std::ostream* out) {
    *out << batched.what;
}

class BatchedPicks : public testing::TestWithParam<BatchedCase> {};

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
    EXPECT_EQ(rejected, words % product);
    ASSERT_EQ(seen.size(), product);
    for (const auto& [picks, times] : seen)
        ASSERT_EQ(static_cast<std::uint64_t>(times), words / product);
}

TEST_P(BatchedPicks, AcceptedWordsGiveEveryTupleEquallyOften) {
    const std::vector<std::uint32_t>& ranges = GetParam().ranges;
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
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(TicketPicks, HalvesGiveThePicksInFloydsOrderAndRejectLowRemainders) {
    // A zero word: every pick 0, and both final remainders 0, below the thresholds.
    int picks[ticketSize];
    EXPECT_FALSE(ticketPicks(0, picks));
    // The largest word: each pick the largest in its range, and remainders that pass.
    ASSERT_TRUE(ticketPicks(~std::uint64_t{0}, picks));
    for (int i = 0; i < ticketSize; ++i)
        EXPECT_EQ(picks[i], poolSize - 1 - i) << i;
    // Only the low half rejects, then only the high half.
    EXPECT_FALSE(ticketPicks(0xFFFFFFFF00000000, picks));
    EXPECT_FALSE(ticketPicks(0x00000000FFFFFFFF, picks));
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
        drawNumbers(ticketSize, numbers, [&](int) { return picks[next++]; });
        ASSERT_EQ(floydSet(picks), numberSet(numbers, ticketSize)) << round;
    }
}

bool isTicket(std::uint64_t set) {
    return std::popcount(set) == ticketSize &&
           (set & ~(((std::uint64_t{1} << poolSize) - 1) << 1)) == 0;
}

TEST(DrawOfRun, SevenDistinctNumbersReproducibleFromSeedAndRun) {
    std::vector<int> specials(poolSize + 1, 0);
    for (std::uint64_t run = 0; run < 5000; ++run) {
        const RunDraw draw = drawOfRun(3, run);
        ASSERT_TRUE(isTicket(draw.winningSet)) << run;
        ASSERT_GE(draw.special, 1);
        ASSERT_LE(draw.special, poolSize);
        ASSERT_EQ((draw.winningSet >> draw.special) & 1, 0u) << run;
        ++specials[draw.special];
    }
    EXPECT_EQ(std::count(specials.begin() + 1, specials.end(), 0), 0);
    EXPECT_EQ(drawOfRun(3, 7).winningSet, drawOfRun(3, 7).winningSet);
    EXPECT_NE(drawOfRun(3, 7).winningSet, drawOfRun(3, 8).winningSet);
    EXPECT_NE(drawOfRun(3, 7).winningSet, drawOfRun(4, 7).winningSet);
}

TEST(TicketSetsOfRun, SixDistinctNumbersAndAShorterRunIsAPrefix) {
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

// The tally of the ticket stream's definition, ticket by ticket.
Tally referenceTally(std::uint64_t seed, std::uint64_t run, std::int64_t tickets, RunDraw draw) {
    std::vector<std::uint64_t> sets(static_cast<std::size_t>(tickets));
    ticketSetsOfRun(seed, run, tickets, sets.data());
    Tally tally{};
    for (std::uint64_t set : sets)
        ++tally[prizeTier(std::popcount(set & draw.winningSet),
                          static_cast<int>((set >> draw.special) & 1))];
    return tally;
}

// Words the lanes of a run skip, by replaying the stream's definition.
int rejectedWords(std::uint64_t seed, std::uint64_t run, std::int64_t tickets) {
    int rejected = 0;
    for (int lane = 0; lane < ticketLanes; ++lane) {
        Xoshiro256 generator = Xoshiro256::fromKey(streamKey(seed, run, 1 + lane));
        for (std::int64_t t = lane; t < tickets; t += ticketLanes) {
            int picks[ticketSize];
            while (!ticketPicks(generator(), picks))
                ++rejected;
        }
    }
    return rejected;
}

// A draw of 24 winning numbers spreads the tickets over every tier, so nearly any ticket that a
// kernel got wrong would move the tally. Not a real draw, but the kernels count any set.
const RunDraw wideDraw = [] {
    RunDraw draw{0, 2};
    for (int number = 3; number <= poolSize; number += 2)
        draw.winningSet |= std::uint64_t{1} << number;
    return draw;
}();

class TicketKernelTest : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        for (const BuiltTicketKernel& built : builtTicketKernels()) {
            if (std::string(built.kernel.name) != GetParam())
                continue;
            if (!built.runsHere)
                GTEST_SKIP() << "the " << built.kernel.name << " kernel needs " << built.needs
                             << ", which this processor lacks";
            kernel = built.kernel;
            return;
        }
        GTEST_SKIP() << "the " << GetParam() << " kernel is not built for this processor family";
    }

    Tally tally(std::uint64_t seed, std::uint64_t run, std::int64_t tickets, RunDraw draw) const {
        Tally counts{};
        kernel.tally(seed, run, tickets, draw, counts.data());
        return counts;
    }

    TicketKernel kernel{};
};

// Ticket counts around the lanes (8) and the byte counts' flush (252 tickets a lane).
TEST_P(TicketKernelTest, CountsTheTicketsOfTheStreamWhateverTheCount) {
    for (std::int64_t tickets : {1, 2, 7, 8, 9, 15, 63, 2016, 2017, 2023, 2024, 6000, 20171})
        for (std::uint64_t run : {0u, 1u, 99u}) {
            const RunDraw draw = run == 1 ? wideDraw : drawOfRun(8, run);
            ASSERT_EQ(tally(8, run, tickets, draw), referenceTally(8, run, tickets, draw))
                << tickets << " tickets, run " << run;
        }
}

TEST_P(TicketKernelTest, SkipsRejectedWordsLikeTheStream) {
    // Runs of the largest size: a million tickets skip about 21 words.
    constexpr std::int64_t tickets = 1000000;
    for (std::uint64_t run : {4u, 5u}) {
        ASSERT_GT(rejectedWords(8, run, tickets), 0);
        ASSERT_EQ(tally(8, run, tickets, wideDraw), referenceTally(8, run, tickets, wideDraw))
            << "run " << run;
    }
}

TEST_P(TicketKernelTest, AddsToTheCountsAndCountsNothingForNoTickets) {
    Tally counts{};
    counts.fill(5);
    kernel.tally(1, 1, 0, wideDraw, counts.data());
    kernel.tally(1, 1, -3, wideDraw, counts.data());
    Tally expected{};
    expected.fill(5);
    EXPECT_EQ(counts, expected);
    kernel.tally(1, 1, 100, wideDraw, counts.data());
    const Tally once = tally(1, 1, 100, wideDraw);
    for (int tier = 0; tier < tierSlots; ++tier)
        EXPECT_EQ(counts[tier], once[tier] + 5);
}

// The tiers come up as often as the exact odds say. The seed is fixed, so the outcome is too;
// 0.001 is the significance level (a sound kernel fails one seed in a thousand).
TEST_P(TicketKernelTest, TierFrequenciesPassTheChiSquareTest) {
    constexpr std::int64_t runs = 1000;
    std::vector<std::int64_t> tierTickets(tierSlots);
    for (std::int64_t run = 0; run < runs; ++run) {
        const auto r = static_cast<std::uint64_t>(run);
        const Tally counts = tally(21, r, ticketCount, drawOfRun(21, r));
        for (int tier = 0; tier < tierSlots; ++tier)
            tierTickets[tier] += counts[tier];
    }
    const FitTest test = tierGoodnessOfFit(tierTickets, exactOdds(builtinModel(), ticketCount));
    EXPECT_GT(test.pValue, 0.001);
    EXPECT_GE(test.degreesOfFreedom, 5);
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, TicketKernelTest,
                         testing::Values("portable", "avx2", "avx512"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// The portable kernel as built for any processor (it is otherwise run with popcnt on x86-64).
TEST(PortableBuild, CountsTheTicketsOfTheStream) {
    for (std::int64_t tickets : {9, 2017, 6000}) {
        Tally counts{};
        tallyTicketsPortable(8, 1, tickets, wideDraw, counts.data());
        EXPECT_EQ(counts, referenceTally(8, 1, tickets, wideDraw)) << tickets;
    }
}

TEST(ChooseKernel, ByNameOrTheWidest) {
    const std::vector<TicketKernel> kernels = kernelsThisCpuRuns();
    ASSERT_FALSE(kernels.empty());
    EXPECT_STREQ(kernels.front().name, "portable");
    EXPECT_STREQ(chooseKernel(nullptr)->name, kernels.back().name);
    EXPECT_STREQ(chooseKernel("")->name, kernels.back().name);
    EXPECT_STREQ(chooseKernel("portable")->name, "portable");
    EXPECT_EQ(chooseKernel("sse9"), nullptr);
    for (const BuiltTicketKernel& built : builtTicketKernels()) {
        if (!built.runsHere) {
            EXPECT_EQ(chooseKernel(built.kernel.name), nullptr) << built.kernel.name;
        }
    }
}

} // namespace
