// The exact figures of a run of any number of tickets of a game: the odds of each tier, what a run
// returns on average, how much it varies, and how likely the prize table is to refuse it. No
// randomness, no sampling.
#pragma once

#include "engine/exact/real.h"

#include "engine/game_model.h"
#include "engine/work_control.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

struct ExactOdds {
    std::int64_t tickets = 0; // in each draw of the run
    std::int64_t stake = 0;   // what they cost, in all the draws
    // Per tier, tier 0 first: the winning tickets out of the game's allTickets, and their share.
    std::vector<std::int64_t> winningTickets;
    std::vector<Real> probability;
    Real expectedReturn = 0;       // of one run, in money
    Real roiPercent = 0;           // expected return over the stake
    Real roiStandardDeviation = 0; // of one run's ROI, in percentage points
    Real roiWithoutTopPercent = 0; // expected ROI when the rare top prizes never win
    Real refusalProbability = 0;   // that a tier has more winners than the table allows
    Real refusalErrorBound = 0;    // how far refusalProbability may lie from the truth
    // Per tier, for a pool shared among the draw's winners (0 elsewhere): what one winning ticket
    // is expected to be paid, the other tickets' winners binomial, and the chance that it shares.
    std::vector<Real> expectedPayment;
    std::vector<Real> sharedProbability;
};

// E[paid(tier, 1 + K)] for K ~ Binomial(others, the tier's probability): what a winning ticket of
// a shared pool is expected to be paid, with `others` other tickets in the draw.
Real expectedShare(const GameModel& game, int tier, std::int64_t others);

// The advertised amount of the game's first pool tier (its jackpot) from which one ticket is
// expected to return at least its price, with the game's other prizes and payment terms; empty
// when none up to lottery::maxAmount does. The game must have a pool tier.
std::optional<std::int64_t> breakEvenJackpot(const GameModel& game);

// The tickets needed for at least `chance` (0 < chance < 1) of at least one win of a tier that
// each ticket wins with `probability`, independently: the smallest n with (1 - probability)^n <=
// 1 - chance. Empty when no number of tickets up to 2^62 gives that chance.
std::optional<std::int64_t> ticketsForChance(double probability, double chance);

// Throws Stopped once control's stop is set: the refusal's sums, long for a game of many limited
// tiers and a million tickets, look at it often enough to end within a fraction of a second.
ExactOdds exactOdds(const GameModel& game, std::int64_t tickets, const WorkControl& control = {});

// P(X >= m) for X ~ Binomial(n, p). At or beyond the mean n p, summed term by term with a relative
// error of about (3m + 2 log2 n) realUnit; so far below it that P(X < m) is under 2^-15900,
// exactly 1.
// Throws Stopped once control's stop is set.
Real binomialUpperTail(std::int64_t n, std::int64_t m, Real p, const WorkControl& control = {});

// P(X = k) for X ~ Binomial(n, p).
Real binomialTerm(std::int64_t n, std::int64_t k, Real p);

} // namespace engine
