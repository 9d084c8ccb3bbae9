// The law of a run's return for a few tickets by brute force, in exact integers, for the tests
// that hold the engine's law against it. It knows nothing of the engine: each tier's winning
// tickets come from trying every ticket against one draw, and the law from every tally of the
// tickets over the tiers.
#pragma once

#include "engine/exact/real.h"
#include "lottery/game.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <cstdint>
#include <map>
#include <vector>

namespace lawtest {

using boost::multiprecision::cpp_int;

// What the enumeration knows of a game: each tier's winning tickets, its prize and its limit.
struct TierTable {
    std::vector<std::int64_t> winning, prizes, limits; // tier 0 first; limit -1: none
    std::int64_t allTickets = 0;

    int tierCount() const { return static_cast<int>(winning.size()); }
};

// The tickets that hold h winning numbers, s special numbers and t of the second drum's, by trying
// every ticket of each drum against one draw: the winning numbers 1 .. pick, the special numbers
// after them, the second drum's 1 .. pick. The drums are tried apart (the hits in one do not
// depend on the other), so a drum of up to C(69,5) tickets takes a fraction of a second. Only the
// classes that some ticket is in.
struct TicketClass {
    int h = 0, s = 0, t = 0;
    std::int64_t tickets = 0;
};

std::vector<TicketClass> ticketsByClass(const lottery::Game& game);

// The tier that a ticket of those hits wins, from 1, or 0: the first whose conditions it meets.
int tierOf(const lottery::Game& game, int h, int s, int t);

// Each tier's winning tickets, from the tickets of each class.
TierTable tableOf(const lottery::Game& game, const std::vector<TicketClass>& classes);

inline TierTable bruteForceTable(const lottery::Game& game) {
    return tableOf(game, ticketsByClass(game));
}

// The law of R for a few tickets: every tally of the tiers, weighted by its multinomial count of
// ticket sequences.
struct EnumeratedLaw {
    std::map<std::int64_t, cpp_int> ways; // of each return, out of allTickets^tickets
    cpp_int all, refused;
};

EnumeratedLaw enumerate(const TierTable& table, int tickets);

// How many tallies enumerate visits: C(tickets + tiers - 1, tiers - 1), saturated at `cap`.
std::int64_t tallyCount(const TierTable& table, int tickets, std::int64_t cap);

// part / all, for part >= 0, to the precision of long double.
long double ratio(const cpp_int& part, const cpp_int& all);

// The engine's number in the reference's type: its two parts, added in long double.
inline long double wide(engine::Real x) {
    return static_cast<long double>(x.high()) + static_cast<long double>(x.low());
}

} // namespace lawtest
