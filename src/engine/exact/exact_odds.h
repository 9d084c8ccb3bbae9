// The exact figures of a run of any number of tickets of a game: the odds of each tier, what a run
// returns on average, how much it varies, and how likely the prize table is to refuse it. No
// randomness, no sampling.
#pragma once

#include "engine/exact/real.h"

#include "engine/exact/scaled_float.h"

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
    // That some ticket of the run wins a prize of any tier, and how far that may lie from the
    // truth.
    Real anyPrizeProbability = 0, anyPrizeErrorBound = 0;
    // Per tier, for a pool shared among the draw's winners (0 elsewhere): what one winning ticket
    // is expected to be paid, the other tickets' winners binomial, and the chance that it shares.
    std::vector<Real> expectedPayment;
    std::vector<Real> sharedProbability;
};

// E[paid(tier, 1 + K)] for K ~ Binomial(others, the tier's probability): what a winning ticket of
// a shared pool is expected to be paid, with `others` other tickets in the draw.
Real expectedShare(const GameModel& game, int tier, std::int64_t others);

// Advertised jackpots from `from` to `to`, both included.
struct JackpotRange {
    std::int64_t from = 0, to = 0;
    bool operator==(const JackpotRange&) const = default;
};

// The advertised amounts of the game's first pool tier (its jackpot) at which one ticket is
// expected to return at least its price, with the game's other prizes and payment terms, up to
// lottery::maxAmount, as ascending ranges: one, to the largest, when the mean grows with the
// jackpot; several where tax on a share above the tax-free amount makes a larger jackpot worth
// less; none when no jackpot pays. The game must have a pool tier.
std::vector<JackpotRange> breakEvenJackpots(const GameModel& game);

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

// (1 - p)^n, with a relative error of about (10 n p + 64) units of Real's roundoff, however many
// n are (by the logarithm and the exponential where p is small): not n of them, as a product of
// n roundings of 1 - p would have.
ScaledFloat complementPower(Real p, std::int64_t n);

// At least the relative error of binomialTerm(n, k, p), for p as given: the power of 1 - p, then
// k factors of four roundings each.
double binomialTermError(std::int64_t n, std::int64_t k, Real p);

} // namespace engine
