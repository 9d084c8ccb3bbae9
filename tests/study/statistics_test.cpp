/*
 * Checks the study's statistics against values worked out by hand: quantiles, the summary of a few
 * runs, and the chi-square fit of tier counts to the exact odds. The tally helper builds the runs
 * that are summarized, with losing tickets at index 0 and each winning tier at its own index.
 */
#include "statistics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Tiers that are not listed stay 0. Nothing checks the total, so the caller picks counts that add
// up to 6000, as in 5847 + 3 + 4 + 51 + 95.
RunTally tally(std::uint16_t losing, std::initializer_list<std::pair<int, std::uint16_t>> wins) {
    RunTally result{};
    result[0] = losing;
    for (auto [tier, count] : wins)
        result[tier] = count;
    return result;
}

TEST(Quantile, InterpolatesBetweenNeighbours) {
    const std::vector<double> values = {1, 2, 3, 4, 5};
    EXPECT_DOUBLE_EQ(quantile(values, 0), 1);
    EXPECT_DOUBLE_EQ(quantile(values, 0.5), 3);
    EXPECT_DOUBLE_EQ(quantile(values, 1), 5);
    // The position is 0.05 * (5 - 1) = 0.2, a fifth of the way from 1 to 2.
    EXPECT_DOUBLE_EQ(quantile(values, 0.05), 1.2);
    EXPECT_DOUBLE_EQ(quantile({7}, 0.95), 7);
}

TEST(Summarize, ValuesEveryRunWithTheFixedTable) {
    const ExactOdds odds = exactOdds(ticketCount);
    const std::vector<RunTally> runs = {
        tally(5847, {{5, 3}, {6, 4}, {7, 51}, {8, 95}}), // 66258, 22.086%
        tally(5998, {{1, 2}}),                           // refused, valued all the same
        tally(6000, {}),                                 // nothing
        tally(5999, {{3, 1}}),                           // 32705
    };
    const StudySummary summary = summarize(runs.data(), 4, odds);
    EXPECT_EQ(summary.refusedRuns, 1);
    EXPECT_DOUBLE_EQ(summary.minimumRoi, 0);
    EXPECT_DOUBLE_EQ(summary.maximumRoi, 2 * 19100192 / 3000.0);
    EXPECT_NEAR(summary.meanRoi, (66258 + 2 * 19100192.0 + 0 + 32705) / 4 / 3000, 1e-9);
    // The stake is 300000, and only the run with two first prizes returns more; the other three of
    // the four fall below it.
    EXPECT_DOUBLE_EQ(summary.shareBelowStake, 0.75);
    EXPECT_EQ(summary.tierTickets[0], 5847 + 5998 + 6000 + 5999);
    EXPECT_EQ(summary.tierTickets[1], 2);
    EXPECT_LT(summary.confidenceLow, summary.meanRoi);
    EXPECT_GT(summary.confidenceHigh, summary.meanRoi);
}

TEST(TierGoodnessOfFit, PoolsRareTiersAndScoresAPerfectFit) {
    const ExactOdds odds = exactOdds(ticketCount);
    // Exactly the expected counts of all 13983816 tickets: chi-square 0. The one first prize
    // expects fewer than five tickets and pools with the second prize.
    const TierTest perfect = tierGoodnessOfFit(odds.winningTickets, odds);
    EXPECT_NEAR(perfect.chiSquare, 0, 1e-9);
    // Nine tiers, with the first two prizes sharing a cell.
    EXPECT_EQ(perfect.cells, 8);
    EXPECT_NEAR(perfect.pValue, 1, 1e-9);

    // 60000 tickets expect well under five in tiers 1 to 4, so they pool with tier 5.
    const std::int64_t few[tierCount] = {58144, 0, 0, 1, 3, 55, 74, 739, 984};
    const TierTest pooled = tierGoodnessOfFit(few, odds);
    // Tiers 1 to 5 become one cell beside tiers 0, 6, 7 and 8. Five cells leave four degrees of
    // freedom, because the total is fixed.
    EXPECT_EQ(pooled.cells, 5);
    EXPECT_EQ(pooled.degreesOfFreedom, 4);
    EXPECT_GT(pooled.pValue, 0.001);
}

} // namespace
