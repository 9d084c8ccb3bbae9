#include "engine/statistics.h"
#include "lottery/prize_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace engine;
using namespace lottery;

RunTally tally(std::uint32_t losing, std::initializer_list<std::pair<int, std::uint32_t>> wins) {
    std::int64_t counts[maxTierSlots] = {losing};
    for (auto [tier, count] : wins)
        counts[tier] = count;
    return drawTally(builtinModel(), counts);
}

// The smallest return that at least p of the runs do not exceed, as for the exact law.
TEST(ReturnQuantile, IsTheSmallestReturnWithEnoughRunsAtOrBelow) {
    const ReturnCounts returns = {{10, 1}, {20, 2}, {30, 1}}; // 4 runs
    const struct {
        int percent;
        std::int64_t quantile;
    } cases[] = {{1, 10}, {25, 10}, {26, 20}, {50, 20}, {75, 20}, {76, 30}, {99, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(returnQuantile(returns, 4, c.percent), c.quantile) << c.percent << "%";
}

TEST(Summarize, ValuesEveryRunWithTheFixedTable) {
    const ExactOdds odds = exactOdds(builtinModel(), ticketCount);
    const ReturnLaw law = returnLaw(builtinModel(), ticketCount);
    RunCounts counts(builtinModel());
    for (const RunTally& run : {
             tally(5847, {{5, 3}, {6, 4}, {7, 51}, {8, 95}}), // 66258, 22.086%
             tally(5998, {{1, 2}}),                           // refused, valued all the same
             tally(6000, {}),                                 // nothing
             tally(5999, {{3, 1}}),                           // 32705
         })
        counts.add(run);
    const SimulationSummary summary = summarizeRuns(counts, odds, law);
    EXPECT_EQ(summary.refusedRuns, 1);
    EXPECT_EQ(summary.minimumReturn, 0);
    EXPECT_EQ(summary.maximumReturn, 2 * 19100192);
    EXPECT_NEAR(summary.meanRoi, (66258 + 2 * 19100192.0 + 0 + 32705) / 4 / 3000, 1e-9);
    EXPECT_EQ(summary.runsAtLeastStake, 1);
    EXPECT_EQ(summary.quantiles[3], 32705); // the median of 0, 32705, 66258, 38200384
    EXPECT_EQ(summary.tierTickets[0], 5847 + 5998 + 6000 + 5999);
    EXPECT_EQ(summary.tierTickets[1], 2);
    EXPECT_LT(summary.confidenceLow, summary.meanRoi);
    EXPECT_GT(summary.confidenceHigh, summary.meanRoi);
}

TEST(TierGoodnessOfFit, PoolsRareTiersAndScoresAPerfectFit) {
    const ExactOdds odds = exactOdds(builtinModel(), ticketCount);
    // Exactly the expected counts of all 13983816 tickets: chi-square 0. The one first prize
    // expects fewer than five tickets and pools with the second prize.
    const FitTest perfect = tierGoodnessOfFit(odds.winningTickets, odds);
    EXPECT_NEAR(perfect.statistic, 0, 1e-9);
    EXPECT_EQ(perfect.cells, 8);
    EXPECT_NEAR(perfect.pValue, 1, 1e-9);

    // 60000 tickets expect well under five in tiers 1 to 4, so they pool with tier 5.
    const std::vector<std::int64_t> few = {58144, 0, 0, 1, 3, 55, 74, 739, 984};
    const FitTest pooled = tierGoodnessOfFit(few, odds);
    EXPECT_EQ(pooled.cells, 5);
    EXPECT_EQ(pooled.degreesOfFreedom, 4);
    EXPECT_GT(pooled.pValue, 0.001);
}

// A test is made only when two cells or more each expect five tickets: one ticket, even a winning
// one, is no evidence against the odds (it once gave p = 2.2e-08).
TEST(TierGoodnessOfFit, MakesNoTestOfTooFewTickets) {
    const ExactOdds odds = exactOdds(builtinModel(), ticketCount);
    const struct {
        const char* what;
        std::vector<std::int64_t> tickets;
        bool valid;
    } cases[] = {
        {"one ticket that won nothing", {1, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"one ticket that won the eighth tier", {0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
        {"five tickets, which expect 4.85 without a prize", {5, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"200 tickets: the prizes pooled, and no prize", {193, 0, 0, 0, 0, 0, 0, 3, 4}, true},
    };
    for (const auto& c : cases) {
        const FitTest test = tierGoodnessOfFit(c.tickets, odds);
        EXPECT_EQ(test.valid(), c.valid) << c.what;
        EXPECT_EQ(test.degreesOfFreedom, c.valid ? 1 : 0) << c.what;
    }
}

} // namespace
