#include "engine/exact/exact_odds.h"
#include "enumerated_law.h"
#include "lottery/prize_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

using namespace engine;
using namespace lottery;

TEST(Binomial, SmallCases) {
    EXPECT_EQ(binomial(49, 6), 13983816);
    EXPECT_EQ(binomial(42, 3), 11480);
    EXPECT_EQ(binomial(6, 0), 1);
    EXPECT_EQ(binomial(1, 2), 0);
    EXPECT_EQ(binomial(42, -1), 0);
}

// Hand-checked: C(6,h) C(1,s) C(42, 6-h-s) for each tier's hits h and special s.
TEST(ExactOdds, WinningTicketsPerTier) {
    const ExactOdds odds = exactOdds(builtinModel(), ticketCount);
    const std::int64_t expected[tierSlots] = {13550992, 1,     6,      252,   630,
                                              12915,    17220, 172200, 229600};
    std::int64_t all = 0;
    for (int tier = 0; tier < tierSlots; ++tier) {
        EXPECT_EQ(odds.winningTickets[tier], expected[tier]) << "tier " << tier;
        all += odds.winningTickets[tier];
    }
    EXPECT_EQ(all, allTickets);
}

// Hand-checked: the prize money over all 13983816 tickets is 237471840, of which tiers 1 and 2
// take 28519460; the prize squares sum to 380037117127238.
TEST(ExactOdds, ExpectationSpreadAndRefusal) {
    const ExactOdds odds = exactOdds(builtinModel(), ticketCount);
    EXPECT_NEAR(static_cast<double>(odds.expectedReturn), 6000.0 * 237471840 / 13983816, 1e-9);
    EXPECT_NEAR(static_cast<double>(odds.roiPercent), 33.9638, 1e-4);
    EXPECT_NEAR(static_cast<double>(odds.roiWithoutTopPercent), 29.8848, 1e-4);
    const double ticketVariance =
        380037117127238.0 / 13983816 - (237471840.0 / 13983816) * (237471840.0 / 13983816);
    EXPECT_NEAR(static_cast<double>(odds.roiStandardDeviation),
                std::sqrt(6000 * ticketVariance) / 300000 * 100, 1e-9);
    // Two or more first prizes (about 9.2e-8) or second prizes (about 3.31e-6).
    EXPECT_NEAR(static_cast<double>(odds.refusalProbability), 3.40e-6, 0.005e-6);
    EXPECT_GT(odds.refusalProbability, 0);
    EXPECT_LT(odds.refusalErrorBound, 1e-18);
}

TEST(BinomialUpperTail, AnyThresholdAndProbability) {
    const struct {
        std::int64_t n, m;
        long double p, tail, tolerance;
    } cases[] = {
        {10, 3, 0.5L, 968.0L / 1024, 1e-18L},    // 1 - (1 + 10 + 45) / 2^10
        {10, 0, 0.5L, 1, 0},                     // sure
        {10, 11, 0.5L, 0, 0},                    // impossible
        {1000, 990, 1, 1, 0},                    // every one
        {1000000, 2, 0.25L, 1, 0},               // P(X < 2) is below 10^-124000
        {1000000, 2, 0.0164L, 1, 0},             // P(X < 2) of a mean of 16400
        {1000000, 10000, 0.0164L, 1, 1e-13L},    // P(X < 10000), some 10^-550, summed
        {1000000, 2, 1e-7L, 0.00467884L, 1e-8L}, // 1 - e^-0.1 (1 + 0.1), nearly
    };
    for (const auto& c : cases)
        EXPECT_NEAR(lawtest::wide(binomialUpperTail(c.n, c.m, static_cast<double>(c.p))), c.tail,
                    c.tolerance)
            << c.n << " " << c.m << " " << static_cast<double>(c.p);
}

// A million tickets win the general prize some 16400 times: with a limit of one winner, the
// table refuses every run.
TEST(ExactOdds, RefusesEveryRunFarBeyondALimit) {
    GameModel game = builtinModel();
    game.tiers.back().maxWinners = 1;
    const ExactOdds odds = exactOdds(game, 1000000);
    EXPECT_EQ(odds.refusalProbability, 1);
    EXPECT_TRUE(std::isfinite(static_cast<double>(odds.refusalErrorBound)));
}

// The refusal's sums look at the stop as they go: a long one ends when asked.
TEST(ExactOdds, StopsWhenAsked) {
    std::atomic<bool> stop{true};
    WorkControl control;
    control.stop = &stop;
    EXPECT_THROW(exactOdds(builtinModel(), 1000000, control), Stopped);
    EXPECT_THROW(binomialUpperTail(1000000, 300000, 0.25, control), Stopped);
    stop = false;
    EXPECT_NO_THROW(exactOdds(builtinModel(), 1000000, control));
}

} // namespace
