// The money that tickets win in the tiers the law does not take apart (every tier but the rare
// large ones of top_tiers.h): one ticket's law of it, and the law of many tickets' sum as the
// methods that compute it hand it over.
#pragma once

#include "engine/exact/real.h"
#include "engine/exact/tail_store.h"

#include "engine/game_model.h"
#include "engine/work_control.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

namespace engine {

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
    // Roundings per value of the recurrence, for its error bound: the ratio, two products, the
    // sum of the terms and the division.
    double roundings = 10;
};

OtherTiers otherTiers(const GameModel& game);
// Every tier but `top`, the tiers the law takes apart.
OtherTiers otherTiers(const GameModel& game, const std::vector<int>& top);

// The same of any unit (a ticket, a draw of a player's entry) from how many units win each amount
// of money, the units of a top prize left out: its amounts in units of their common divisor, above
// the smallest; nothing, when every unit wins a top prize.
OtherTiers otherTiersOf(std::map<std::int64_t, std::int64_t> unitsByAmount);

// The exact moments of n tickets' money above their base, in units, into the law: n m and
// n s + n (n - 1) m^2 for one ticket's mean m and mean square s, from exact sums of ticket counts.
struct OtherTiersLaw;
void setMoments(OtherTiersLaw& law, const OtherTiers& tiers, std::int64_t tickets);

// One ticket's law of the money above the base, in units: the amounts, 0 first and then
// ascending, and the probability of each, within 2^-104 of its quotient of ticket counts.
struct TicketShares {
    std::vector<std::int64_t> amounts;
    std::vector<DoubleDouble> probability;
};
TicketShares ticketShares(const OtherTiers& tiers);

// part / whole to double-double precision: the double nearest the quotient, then what is left of
// it, computed exactly in integers and divided once more. Within 2^-104 of the quotient, relative
// to it.
DoubleDouble shareOf(std::int64_t part, std::int64_t whole);

// The law of the money won by n tickets that are known to win no top prize, above what every such
// ticket wins (nothing, for a game where some ticket wins nothing), in units of OtherTiers::unit:
// held as tail probabilities over the values where all but a tolerance of it lies.
struct OtherTiersLaw {
    std::int64_t lowest = 0; // the values below hold less than the tolerance together
    std::int64_t median = 0; // the tails are held from the small end: P(X <= x) below it, ...
    TailStore lowerTails;    // at x = lowest, lowest + 1, ..., median - 1
    TailStore upperTails;    // ... and P(X > x) at x = highest(), highest() - 1, ..., median
    Real mass = 0, sum = 0, squareSum = 0; // the law's mass, 1, and its moments, exactly
    double errorBound = 0; // on every probability this law gives, truncation included

    std::int64_t highest() const {
        return lowest + static_cast<std::int64_t>(lowerTails.size() + upperTails.size()) - 1;
    }
    double atMost(std::int64_t x) const; // P(X <= x)
    double above(std::int64_t x) const;  // P(X > x)
};

} // namespace engine
