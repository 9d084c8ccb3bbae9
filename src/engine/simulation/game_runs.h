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
#include <tuple>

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

// How a game's tickets are made, from its drums alone: plain arrays, worked out once, or when a
// kernel for a shipped game's drums is compiled (ticketShape is constexpr).
struct TicketShape {
    int mainNumbers = 0, mainPick = 0, secondNumbers = 0, secondPick = 0, special = 0;
    int picks = 0; // a ticket's picks: mainPick + secondPick
    // The picks' ranges in order, the main drum's first. ranges[i] is also the number that joins
    // in place of a pick the ticket holds already; largest[i] is its bit in NumberSet's words.
    std::uint32_t ranges[maxTicketPicks] = {};
    std::uint64_t largest[maxTicketPicks][2] = {};
    int halves = 0;
    int halfEnds[maxTicketPicks] = {}; // half h holds picks halfEnds[h - 1] .. halfEnds[h] - 1
    std::uint32_t rejectBelow[maxTicketPicks] = {}; // half h is rejected below rejectBelow[h]
    int words = 0; // 64-bit words a ticket takes: halves / 2, rounded up
    // A ticket's class is mainHits * mainHitWeight + specialHits * specialHitWeight + secondHits,
    // its index in GameModel::classTier.
    int mainHitWeight = 0, specialHitWeight = 0;
};

constexpr TicketShape ticketShape(int mainNumbers, int mainPick, int special, int secondNumbers,
                                  int secondPick) {
    TicketShape shape;
    shape.mainNumbers = mainNumbers;
    shape.mainPick = mainPick;
    shape.secondNumbers = secondNumbers;
    shape.secondPick = secondPick;
    shape.special = special;
    shape.mainHitWeight = (special + 1) * (secondPick + 1);
    shape.specialHitWeight = secondPick + 1;
    const auto addDrum = [&shape](int numbers, int pick) {
        for (int j = numbers - pick + 1; j <= numbers; ++j) {
            shape.ranges[shape.picks] = static_cast<std::uint32_t>(j);
            // Number j's bit in NumberSet's two words.
            shape.largest[shape.picks][j < 64 ? 0 : 1] = std::uint64_t{1} << (j & 63);
            ++shape.picks;
        }
    };
    addDrum(mainNumbers, mainPick);
    addDrum(secondNumbers, secondPick);
    std::uint64_t product = 1;
    for (int pick = 0; pick <= shape.picks; ++pick) {
        if (pick == shape.picks || product * shape.ranges[pick] > halfRangeProductLimit) {
            shape.halfEnds[shape.halves] = pick;
            shape.rejectBelow[shape.halves] =
                static_cast<std::uint32_t>((std::uint64_t{1} << 32) % product);
            ++shape.halves;
            product = 1;
        }
        if (pick < shape.picks)
            product *= shape.ranges[pick];
    }
    shape.words = (shape.halves + 1) / 2;
    return shape;
}

// How a game's tickets are made and classified, worked out once from its model. Plain arrays, so
// that the kernels, built for other instruction sets, call no function that the rest of the
// program shares.
struct GameTickets : TicketShape {
    explicit GameTickets(const GameModel& game);

    const GameModel* game;
    // The classes that win a prize lie in firstPrizeClass .. firstPrizeClass + prizeClasses - 1
    // (none when prizeClasses is 0); when there are at most maxPackedPrizeClasses of them,
    // prizeClassTier[c] is the tier of class firstPrizeClass + c.
    int firstPrizeClass, prizeClasses;
    int prizeClassTier[maxPackedPrizeClasses];
};

// The ticket shape as a kernel reads it: the game's own, at run time, or the constants of a
// shipped game's drums, which let the compiler unroll every pick with its range. Defined here,
// where every build of the kernels sees them compiled for any processor.
struct RuntimeShape {
    [[gnu::always_inline]] static const TicketShape& of(const GameTickets& game) { return game; }
};

template <int mainNumbers, int mainPick, int special, int secondNumbers, int secondPick>
struct FixedShape {
    static constexpr TicketShape shape =
        ticketShape(mainNumbers, mainPick, special, secondNumbers, secondPick);
    static constexpr int mainWords = mainNumbers > 63 ? 2 : 1;
    static constexpr int secondWords = secondNumbers > 63 ? 2 : 1;
    [[gnu::always_inline]] static const TicketShape& of(const GameTickets&) { return shape; }
    // The half that holds a pick.
    static constexpr int halfOf(int pick) {
        int half = 0;
        while (shape.halfEnds[half] <= pick)
            ++half;
        return half;
    }
    static bool fits(const GameTickets& game) {
        return game.mainNumbers == mainNumbers && game.mainPick == mainPick &&
               game.special == special && game.secondNumbers == secondNumbers &&
               game.secondPick == secondPick;
    }
};

// The shipped games' drums: Powerball, Mega Millions, Eurojackpot and EuroMillions, Lotto 6/49
// (the built-in game's drums, with tiers of its own), the UK's Lotto, Lotto 6aus49, France's
// Loto, Oz Lotto and Loto 6, 1.2 to 1.4 times as fast as the kernel that reads the drums at run
// time on vectors (BM_gameKernel against BM_anyGameKernel). SuperEnalotto's 90 numbers take two
// words, where the unrolled picks ran at half the speed: it keeps the kernel for any game, as do
// lanes of plain integers, where the unrolling ran slower still.
using ShippedShapes =
    std::tuple<FixedShape<69, 5, 0, 26, 1>, FixedShape<70, 5, 0, 24, 1>,
               FixedShape<50, 5, 0, 12, 2>, FixedShape<49, 6, 1, 0, 0>, FixedShape<59, 6, 1, 0, 0>,
               FixedShape<49, 6, 0, 10, 1>, FixedShape<49, 5, 0, 10, 1>, FixedShape<47, 7, 3, 0, 0>,
               FixedShape<43, 6, 1, 0, 0>>;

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
