// The random streams of a run of any game: where its draw and its tickets come from. As for the
// built-in game (builtin_streams.h), everything is a pure function of (seed, run), so any run can
// be reproduced alone, on any platform, whatever kernel, block size or thread count simulated it.
// Each run has the nine xoshiro256++ streams of builtin_streams.h, keyed streamKey(seed, run, k).
//
// Stream 0 makes the draw: the partial shuffle of the main drum (its winning numbers, then its
// special numbers), then of the second drum, each pick an exactly uniform slot by pickBelow.
//
// Streams 1 .. 8 are the ticket lanes 0 .. 7: ticket t of the run belongs to lane t % 8 and is made
// from that lane's next `words` 64-bit words (GameTickets::words). A ticket takes one pick per
// number, in this order: for the main drum of n numbers and a pick of k, a pick below j for
// j = n - k + 1 .. n; then the same for the second drum. The picks are grouped, in order, into
// halves: a half takes the next picks as long as the product of their ranges stays at most 2^20
// (so three picks at least, since 99 * 98 * 97 < 2^20). Half h is the low 32 bits of the ticket's
// word h / 2 when h is even, its high 32 bits when h is odd, and gives its picks by successive
// multiplies (batchedPicks<32>). The ticket is rejected, and the lane's next `words` words make
// it instead, when any half's final fraction lies below 2^32 mod the product of its ranges: then
// every tuple of picks is exactly equally likely (a half is rejected less than once in 4096).
//
// The picks select the numbers by Floyd's sampling: at the pick below j, number pick + 1 joins
// the ticket unless it holds it already, and then j joins instead. A ticket's tier is that of its
// class (GameModel::tierOf): how many winning numbers, special numbers and numbers of the second
// drum's draw it holds.
//
// For six numbers of 1..49 and no second drum, the halves are 44 * 45 * 46 and 47 * 48 * 49 in one
// word: the tickets of the built-in game's stream, ticket for ticket.
#pragma once

#include "engine/game_model.h"
#include "engine/run_tally.h"

#include <cstdint>

namespace engine {

// Numbers 1 .. 127 as the bits of two words.
struct NumberSet {
    std::uint64_t low = 0, high = 0; // numbers 1 .. 63 at their bit in low, 64 .. 127 in high

    void insert(int number) { (number < 64 ? low : high) |= std::uint64_t{1} << (number & 63); }
    bool holds(int number) const { return ((number < 64 ? low : high) >> (number & 63)) & 1; }
    int common(const NumberSet& other) const {
        return __builtin_popcountll(low & other.low) + __builtin_popcountll(high & other.high);
    }
    bool operator==(const NumberSet&) const = default;
};

struct GameDraw {
    NumberSet winning, special, second;
};

GameDraw drawOfGameRun(const GameModel& game, std::uint64_t seed, std::uint64_t run);

// The largest product of the ranges of a half's picks.
inline constexpr std::uint32_t halfRangeProductLimit = std::uint32_t{1} << 20;
inline constexpr int maxTicketPicks = 2 * lottery::maxDrumNumbers;
// Classes with prizes that the kernels count in packed bytes; a game whose prizes spread over more
// is tallied plainly.
inline constexpr int maxPackedPrizeClasses = 32;

// How a game's tickets are made and classified, worked out once from its model. Plain arrays, so
// that the kernels, built for other instruction sets, call no function that the rest of the
// program shares.
struct GameTickets {
    explicit GameTickets(const GameModel& game);

    const GameModel* game;
    int mainNumbers, mainPick, secondNumbers, secondPick, special;
    int picks; // a ticket's picks: mainPick + secondPick
    // The picks' ranges in order, the main drum's first. ranges[i] is also the number that joins
    // in place of a pick the ticket holds already; largest[i] is its bit in NumberSet's words.
    std::uint32_t ranges[maxTicketPicks];
    std::uint64_t largest[maxTicketPicks][2];
    int halves;
    int halfEnds[maxTicketPicks]; // half h holds picks halfEnds[h - 1] .. halfEnds[h] - 1
    std::uint32_t rejectBelow[maxTicketPicks]; // half h is rejected below rejectBelow[h]
    int words; // 64-bit words a ticket takes: halves / 2, rounded up
    // A ticket's class is mainHits * mainHitWeight + specialHits * specialHitWeight + secondHits,
    // its index in GameModel::classTier. The classes that win a prize lie in firstPrizeClass ..
    // firstPrizeClass + prizeClasses - 1 (none when prizeClasses is 0); when there are at most
    // maxPackedPrizeClasses of them, prizeClassTier[c] is the tier of class firstPrizeClass + c.
    int mainHitWeight, specialHitWeight;
    int firstPrizeClass, prizeClasses;
    int prizeClassTier[maxPackedPrizeClasses];
};

// The run's first `tickets` tickets, ticket t's numbers of the main drum in main[t] and of the
// second drum in second[t]: the definition of the ticket stream, written plainly, for tests to
// hold the kernels against. Returns the tickets rejected on the way.
std::int64_t gameTicketsOfRun(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                              std::int64_t tickets, NumberSet* main, NumberSet* second);

// Adds the tiers of the run's first `tickets` tickets against the draw to tierCounts[0 ..
// game.tierCount() - 1], from gameTicketsOfRun ticket by ticket.
void tallyGameTicketsPlainly(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                             std::int64_t tickets, const GameDraw& draw, std::int64_t* tierCounts);

} // namespace engine
