// The exact combinatorics of a game: for any one draw, how many distinct tickets hold h of the
// winning numbers, s of the special numbers and t of the second drum's drawn numbers, and which
// tier each such class of tickets wins. Every count is an exact 64-bit integer.
#pragma once

#include "lottery/game.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lottery {

struct TicketClass {
    int mainHits = 0;         // winning numbers of the main drum on the ticket
    int specialHits = 0;      // special numbers on the ticket
    int secondHits = 0;       // second drum's drawn numbers on the ticket
    std::int64_t tickets = 0; // distinct tickets in the class, at least 1
    int tier = 0;             // the tier they win, 1-based; 0 for none
};

struct TicketCounts {
    std::int64_t total = 0;                // distinct tickets, at most maxTickets
    std::vector<TicketClass> classes;      // every class that holds a ticket, in order of the hits
    std::vector<std::int64_t> tierTickets; // [0] win nothing, [t] win tier t; sums to total
};

// C(n, k) exactly; 0 outside 0 <= k <= n; empty when it exceeds 64 bits.
std::optional<std::int64_t> choose(int n, int k);

// Whether the drums are ones a ticket can be drawn from: 1..99 numbers, a pick of at least one,
// special numbers that fit beside it, and a second drum that is absent or draws no special.
bool drumsValid(const Game& game);

// Distinct tickets of the game; empty when the drums are not valid or there are more than
// maxTickets.
std::optional<std::int64_t> ticketTotal(const Game& game);

// The classes and the tickets that win each tier; empty when ticketTotal is.
std::optional<TicketCounts> countTickets(const Game& game);

} // namespace lottery
