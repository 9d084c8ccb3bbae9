// The exact figures of a run: the odds of each tier, what a run returns on average, how much it
// varies, and how likely the fixed prize table is to refuse it. No randomness, no sampling.
#pragma once

#include "lottery_rules.h"

#include <cstdint>

inline constexpr std::int64_t allTickets = 13983816; // C(49, 6)

struct ExactOdds {
    std::int64_t winningTickets[tierCount]; // out of allTickets; slot 0 counts the losing ones
    long double probability[tierCount];
    long double expectedReturn;          // of one run, in money
    long double roiPercent;              // expected return over the stake
    long double roiStandardDeviation;    // of one run's ROI, in percentage points
    long double roiWithoutTopTwoPercent; // expected ROI when tiers 1 and 2 never win
    long double refusalProbability;      // that a run has more winners than the table allows
    long double refusalNeglectedBound;   // the most that the terms left out could add to it
};

ExactOdds exactOdds();

// C(n, k) for the small arguments of this lottery; 0 outside 0 <= k <= n.
std::int64_t binomial(int n, int k);
