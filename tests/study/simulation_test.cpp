/*
 * Holds the fast simulator to slower or exact references: ticket tiers to getPrize, and tier
 * frequencies to the exact odds by a chi-square test. The study helper runs complete simulations
 * for the tests that compare seeds and thread counts or need tallies to summarize. The generators
 * are seeded with constants, so a failure can be repeated.
 */
#include "lottery_odds.h"
#include "simulation.h"
#include "statistics.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace {

TEST(TicketTier, AgreesWithGetPrizeOverRandomTickets) {
    std::mt19937 engine(11);
    // Dropping one of the engine's 32 bits keeps the value within a non-negative int.
    auto next = [&] { return static_cast<int>(engine() >> 1); };
    for (int round = 0; round < 500000; ++round) {
        int draw[drawSize], ticket[ticketSize];
        getNumbers(drawSize, draw, next);
        getNumbers(ticketSize, ticket, next);
        // Every other ticket takes some numbers of the draw, so that the high tiers come up too.
        if (round % 2 == 0)
            for (int slot = 0; slot < ticketSize; ++slot)
                if (engine() % 2 == 0)
                    ticket[slot] = draw[engine() % drawSize];
        // Copying from the draw can put the same number in two slots. Such a ticket is not valid,
        // so it is left out of the comparison.
        if (std::set<int>(ticket, ticket + ticketSize).size() != ticketSize)
            continue;
        // The first six drawn numbers form the winning set; the seventh, draw[6], is the special
        // number and is passed separately.
        ASSERT_EQ(ticketTier(ticket, numberSet(draw, ticketSize), draw[6]),
                  getPrize(ticket, draw, draw[6]));
    }
}

TEST(PickBelow, StaysBelowTheBoundAndReachesEverySlot) {
    pcg32 generator = blockGenerator(3, 0);
    for (int n : {1, 2, 43, 49}) {
        std::vector<int> seen(n, 0);
        // Even with 49 slots each one expects about 408 of the 20000 picks, so an empty slot
        // points to a value that cannot be reached.
        for (int i = 0; i < 20000; ++i) {
            const int pick = pickBelow(generator, n);
            ASSERT_GE(pick, 0);
            ASSERT_LT(pick, n);
            ++seen[pick];
        }
        for (int slot = 0; slot < n; ++slot)
            EXPECT_GT(seen[slot], 0) << n;
    }
}

// Runs a study to its end: stop stays false, so both the return value and done must equal runs.
// The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<RunTally> study(std::uint64_t seed, std::int64_t runs, int threads) {
    std::vector<RunTally> tallies(runs);
    const std::atomic<bool> stop{false};
    std::atomic<std::int64_t> done{0};
    EXPECT_EQ(runStudy(seed, runs, threads, tallies.data(), stop, done), runs);
    EXPECT_EQ(done.load(), runs);
    return tallies;
}

TEST(RunStudy, SameSeedSameRunsWhateverTheThreads) {
    const std::vector<RunTally> one = study(5, 1234, 1);
    EXPECT_EQ(study(5, 1234, 2), one);
    // 1234 is not a multiple of 7, so the runs cannot be shared out evenly.
    EXPECT_EQ(study(5, 1234, 7), one);
    EXPECT_NE(study(6, 1234, 2), one);
    for (const RunTally& tally : one)
        EXPECT_EQ(std::accumulate(tally.begin(), tally.end(), 0), ticketCount);
}

TEST(RunStudy, AStoppedStudyKeepsTheFirstRuns) {
    std::vector<RunTally> tallies(1000);
    const std::atomic<bool> stop{true};
    std::atomic<std::int64_t> done{0};
    EXPECT_EQ(runStudy(5, 1000, 2, tallies.data(), stop, done), 0);
    EXPECT_EQ(done.load(), 0);
}

// The fast path reproduces the exact odds. The seeds are fixed, so the outcome is too; 0.001 is
// the significance level (a sound simulator fails one seed in a thousand).
TEST(RunStudy, TierFrequenciesPassTheChiSquareTest) {
    const ExactOdds odds = exactOdds(ticketCount);
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        const std::vector<RunTally> tallies = study(seed, 2000, 2);
        const StudySummary summary = summarize(tallies.data(), 2000, odds);
        EXPECT_GT(summary.tierTest.pValue, 0.001) << "seed " << seed;
        // 2000 runs make 12 million tickets, fewer than one expected first prize, so rare tiers
        // are pooled. This floor makes sure that at least six cells remain to be tested.
        EXPECT_GE(summary.tierTest.degreesOfFreedom, 5);
    }
}

} // namespace
