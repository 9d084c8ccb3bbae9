// The money that tickets win in the tiers the law does not take apart (every tier but the rare
// large ones of top_tiers.h): one ticket's law of it, and the law of many tickets' sum as the
// methods that compute it hand it over.
#pragma once

#include "engine/exact/real.h"

#include "engine/game_model.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace engine {

// Thrown when a game's law cannot be computed for so many tickets in reasonable time and memory, or
// not within the error the reports promise; what() says why, as what the law does: "spreads over
// more than ... values".
struct OutOfReach : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr Real unitRoundoff = 0x1p-64L; // of a Real operation

// One ticket's prize among the other tiers: an amount in units of the amounts' greatest common
// divisor, the tickets that win it, and their number as a ratio to the number that win nothing.
struct OtherPrize {
    std::int64_t amount;
    Real ratio;
    std::int64_t tickets = 0;
};

struct OtherTiers {
    std::int64_t unit = 1;          // money per unit of amount
    std::int64_t base = 0;          // units every ticket wins, when none wins nothing
    std::vector<OtherPrize> prizes; // by ascending amount, above base
    Real nothing = 1;               // P(a ticket wins no more than base | no top prize)
    Real mean = 0;                  // of one ticket's prize above base, in units
    std::int64_t losing = 0;        // tickets that win no more than base
    std::int64_t left = 0;          // tickets that win no top prize
    // Roundings per value of the recurrence and of its undoing, for the error bounds: the ratio,
    // two products, the sum of the terms and the division; a product and a product and a
    // difference per term.
    Real roundings = 10, undoRoundings = 11;
};

OtherTiers otherTiers(const GameModel& game);

// The law of the money won by n tickets that are known to win no top prize, above what every such
// ticket wins (nothing, for a game where some ticket wins nothing), in units of OtherTiers::unit:
// held as tail probabilities over the values where all but a tolerance of it lies.
struct OtherTiersLaw {
    std::int64_t lowest = 0; // the values below hold less than the tolerance together
    std::int64_t median = 0; // tails[x - lowest] is P(X <= x) below the median, P(X > x) from it on
    std::vector<double> tails;
    Real mass = 0, sum = 0, squareSum = 0; // of the probabilities held, and their moments
    double errorBound = 0; // on every probability this law gives, truncation included

    std::int64_t highest() const { return lowest + static_cast<std::int64_t>(tails.size()) - 1; }
    double atMost(std::int64_t x) const; // P(X <= x)
    double above(std::int64_t x) const;  // P(X > x)
};

// The probabilities of n tickets' money on a window of whole values, with bounds on what lies
// outside it and on how far the values held are from the truth, summed over the window.
struct PowerWindow {
    std::int64_t lowest = 0;
    std::vector<Real> probability; // of lowest, lowest + 1, ...
    Real below = 0;                // at least the true probability below lowest
    Real above = 0;                // ... and above the last value held
    Real error = 0;                // at least the sum of |held - true| over the window
};

// The tails of a window, cut to where the law holds more than the tolerance.
OtherTiersLaw lawOf(const PowerWindow& window, Real tolerance);

// Sums positive and negative terms with a compensation (Neumaier), so that millions of small
// probabilities add up without losing what each rounding drops.
struct CompensatedSum {
    Real sum = 0, compensation = 0;
    void add(Real value) {
        using std::fabs;
        const Real next = sum + value;
        compensation += fabs(sum) >= fabs(value) ? (sum - next) + value : (value - next) + sum;
        sum = next;
    }
    Real value() const { return sum + compensation; }
};

} // namespace engine
