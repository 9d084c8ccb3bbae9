// How a game's jackpot moves from draw to draw, and how many other tickets a draw sells at each
// jackpot: the rules a game file states in [jackpot] and [sales], and the jackpots of the cycle
// they make. Whole numbers throughout, in minor units: every platform walks the same cycle.
//
// The cycle: the jackpot (the game's first pool tier) starts at `start`; a draw that nobody wins
// adds `increase`, or `increasePerTicket` for each other ticket the draw sold; it grows no further
// than `cap`, and what it would have grown by beyond it goes to the winners of `excessTier` in
// that draw (or nowhere). A must-be-won draw (after `mustBeWonAfter` rollovers, at `mustBeWonAt`
// or more, or in the `drawsAtCap`-th draw at the cap) that nobody wins pays it out to the winners
// of `rollDownTier`, or of the next tier after the jackpot that has winners. A win, or a draw
// that must be won, starts the cycle again at `start`.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace lottery {

struct Game;

// The most other tickets a draw may sell, in a sales table or for --sold.
inline constexpr std::int64_t maxTicketsSold = 1'000'000'000'000;

// Other tickets sold in a draw at each advertised jackpot: joined by straight lines, constant
// beyond the ends, rounded down.
struct SalesTable {
    std::vector<std::int64_t> jackpots; // rising, in minor units
    std::vector<std::int64_t> tickets;  // as many, each 0 or more

    std::int64_t ticketsAt(std::int64_t jackpot) const;
    bool operator==(const SalesTable&) const = default;
};

struct JackpotRules {
    std::int64_t start = 0;             // the advertised amount after a win
    std::int64_t increase = 0;          // added by a draw nobody wins
    std::int64_t increasePerTicket = 0; // ... for each other ticket the draw sold
    std::optional<std::int64_t> cap;
    int excessTier =
        0; // the tier (1 = the game's first) the growth beyond the cap goes to; 0: none
    std::optional<int> mustBeWonAfter;       // rollovers
    std::optional<std::int64_t> mustBeWonAt; // an advertised amount
    std::optional<int> drawsAtCap;           // the last of them at the cap must be won
    int rollDownTier = 0; // the tier a must-be-won jackpot goes to; 0: the next with winners

    bool grows() const { return increase > 0 || increasePerTicket > 0; }
    bool mustBeWon() const { return mustBeWonAfter || mustBeWonAt || drawsAtCap; }
    bool operator==(const JackpotRules&) const = default;
};

// The most jackpots a cycle may have: its draws until the jackpot must be won, reaches its cap
// or the largest amount, or this many.
inline constexpr int maxCycleLevels = 2000;

// One draw of the cycle: its advertised jackpot, the other tickets it sells, what goes to the
// excess tier, and the draw after it when nobody wins (-1: the jackpot must be won).
struct JackpotLevel {
    std::int64_t jackpot = 0;
    std::int64_t sold = 0;
    std::int64_t excess = 0;
    int rollovers = 0; // draws since the cycle began
    int next = -1;     // a draw of the cycle; itself at the cap that is never forced out
    bool operator==(const JackpotLevel&) const = default;
};

struct JackpotCycle {
    std::vector<JackpotLevel> levels; // the cycle from start; then the draws from `from`, if any
    int first = 0;                    // the level the draws begin at
    bool complete = true; // false: cut at maxCycleLevels, the last level growing no further
};

// The cycle of the rules, with `sold` other tickets in every draw when given, else the table's
// (none without one), and its draws from an advertised jackpot `from` (the start when empty): a
// jackpot of the cycle begins there, another one its own draws, which count the rollovers of the
// largest jackpot of the cycle at or below it. A jackpot grows no further than maxAmount, the
// largest amount there is (as though capped there, the growth beyond going nowhere).
JackpotCycle jackpotCycle(const JackpotRules& rules, const std::optional<SalesTable>& sales,
                          std::optional<std::int64_t> sold, std::optional<std::int64_t> from = {});

// What each of `winners` winning tickets of a tier is paid when the tier's own amount (`own`,
// as paid alone: at the cash value, before tax) is joined by a share of `extra` (the jackpot's or
// the excess's cash amount) among them: own + extra / winners rounded down, taxed as one prize.
struct PaymentTerms;
std::int64_t paidWithShare(std::int64_t own, std::int64_t extra, std::int64_t winners,
                           const PaymentTerms& terms);

} // namespace lottery
