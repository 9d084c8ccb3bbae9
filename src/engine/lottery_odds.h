// The exact figures of a run of any number of tickets of a game: the odds of each tier, what a run
// returns on average, how much it varies, and how likely the prize table is to refuse it. No
// randomness, no sampling.
#pragma once

#include "engine/game_model.h"

#include <cstdint>
#include <vector>

namespace engine {

struct ExactOdds {
    std::int64_t tickets = 0; // in the run
    std::int64_t stake = 0;   // what they cost
    // Per tier, tier 0 first: the winning tickets out of the game's allTickets, and their share.
    std::vector<std::int64_t> winningTickets;
    std::vector<long double> probability;
    long double expectedReturn = 0;       // of one run, in money
    long double roiPercent = 0;           // expected return over the stake
    long double roiStandardDeviation = 0; // of one run's ROI, in percentage points
    long double roiWithoutTopPercent = 0; // expected ROI when the rare top prizes never win
    long double refusalProbability = 0;   // that a tier has more winners than the table allows
    long double refusalErrorBound = 0;    // how far refusalProbability may lie from the truth
};

ExactOdds exactOdds(const GameModel& game, std::int64_t tickets);

// P(X >= m) for X ~ Binomial(n, p) and m at or beyond the mean n p, summed term by term with a
// relative error of about (m + 2 log2 n) 2^-64.
long double binomialUpperTail(std::int64_t n, std::int64_t m, long double p);

// P(X = k) for X ~ Binomial(n, p).
long double binomialTerm(std::int64_t n, std::int64_t k, long double p);

} // namespace engine
