// What the top prizes pay a run when pools are shared among each draw's winners: the payment
// depends on how many of the run's tickets win each top prize, and on how many of the other
// tickets win each pool, draw by draw. One draw's outcomes come from those counts, binomial and
// multinomial; the draws' together, by repeated squaring of that law on the payments' lattice.
// Every weight carries a bound on its error, and what is left out is counted, within a budget.
#pragma once

#include "engine/exact/real.h"

#include "engine/exact/exact_odds.h"
#include "engine/game_model.h"
#include "engine/work_control.h"

#include <cstdint>
#include <vector>

namespace engine {

// The top prizes' distinct amounts, in the order of their first tier, with their probabilities; a
// pool shared among the draw's winners is one of its own, whatever its amount.
struct TopPrize {
    std::int64_t amount;
    Real probability;
    int pool = -1;          // the pool's tier, when it is one
    std::vector<int> tiers; // that pay it
};
std::vector<TopPrize> topPrizes(const GameModel& game, const ExactOdds& odds);

// An outcome: what the run's winners of the top prizes are paid, and its probability.
struct PaidOutcome {
    std::int64_t payment = 0;
    Real weight = 0;
};

// The outcomes in which the run's tickets win so many of each top prize (in the order of the top
// prizes), by ascending payment.
struct TopPart {
    std::vector<std::int64_t> counts;
    std::vector<PaidOutcome> outcomes;
    std::int64_t total() const;
};

struct TopOutcomes {
    std::vector<TopPart> parts;      // by ascending total, then counts
    std::int64_t mostPrizes() const; // the largest total of a part
    Real error = 0;                  // at least the sum of |held - true| over the outcomes held
    Real omitted = 0;                // the weight of the outcomes left out
};

// The terms of Binomial(n, p) that hold all but `tolerance` of it: from the mode down and up,
// each the last times the ratio of neighbouring terms, until the ratio is below one half and
// twice the last term (a bound on all those beyond) is within half the tolerance. Each term's
// relative error: the mode's, and five roundings a step.
struct BinomialTable {
    std::int64_t first = 0;
    std::vector<Real> terms;
    std::vector<double> relative;
    Real cut = 0; // at least the weight of the terms left out
};
BinomialTable binomialTable(std::int64_t n, Real p, Real tolerance);

// The outcomes of a and b together, independent, counts added and payments summed, leaving out
// at most `budget` of weight: whole products of light parts first, then the lightest outcomes.
// Throws OutOfReach when the work or the outcomes held would be too many.
TopOutcomes together(const TopOutcomes& a, const TopOutcomes& b, Real budget,
                     const WorkControl& control);

// The outcomes of a run of `tickets` tickets in each of the terms' draws (topProbability: that
// one ticket wins a top prize), leaving out at most `budget` of weight in all. Throws OutOfReach
// when the outcomes would take too long to add up or too much memory, before it builds them;
// Stopped when asked to.
TopOutcomes runTopOutcomes(const GameModel& game, const std::vector<TopPrize>& top,
                           std::int64_t tickets, Real topProbability, Real budget,
                           const WorkControl& control);

} // namespace engine
