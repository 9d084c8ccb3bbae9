// The ticket kernel of any game, written once against the lane operations of the built-in game's
// kernel (ticket_kernel_lanes.h) and a few more; each target's file instantiates
// tallyGameTicketLanes<L> with its lane type, as it does tallyTicketLanes<L>. It counts the
// tickets that game_runs.h defines. The further vocabulary:
//   template <int word> V numberBit(V pick)
//                              the bit of number pick + 1 in word `word` of a NumberSet, 0 when
//                              the number lies in the other word
//   V shiftLeft(V a, V count)  each lane of a shifted left by its count, 0 for counts of 64 or more
//   V orWhere(V a, V test, V b)
//                              a | b in the lanes where test is not zero, a elsewhere
//   V popcount(V a)            the number of bits set in each lane
//   V timesSmall(V a, std::uint32_t factor)
//                              a * factor, for lanes below 2^32
//   V below(V fraction, std::uint32_t threshold)
//                              all ones in the lanes whose fraction (low 32 bits) lies below
//                              threshold, else zero
//   plainLanes                 a constant that lane types of plain integers declare
//
// A ticket's numbers are bit sets as NumberSet lays them out: in one word per lane for a drum of
// up to 63 numbers, in two for one of up to 127. Its class, computed from three population counts,
// is counted in packed bytes on vectors: byte b of counting word w of a lane counts the tickets of
// class firstPrizeClass + 8 * w + b, so that a ticket adds 1 << (8 * (class - firstPrizeClass) -
// 64 * w) to each word, a shift that gives 0 outside the word, and a rejected ticket adds nothing.
// Lanes of plain integers count each class in a counter of their own.
#pragma once

#include "engine/simulation/builtin_streams.h"
#include "engine/simulation/game_runs.h"

#include <cstdint>
#include <tuple>
#include <utility>

namespace engine::game_kernel_lanes {

inline constexpr int maxCountingWords = maxPackedPrizeClasses / 8;
inline constexpr int flushRounds = 255; // tickets a lane counts in bytes before they spill

// One drum's numbers in every lane.
template <class L, int words> struct LaneNumbers {
    typename L::V word[words];

    // The drum's first number, pick + 1.
    [[gnu::always_inline]] void start(typename L::V pick) {
        word[0] = L::template numberBit<0>(pick);
        if constexpr (words == 2)
            word[1] = L::template numberBit<1>(pick);
    }

    // Floyd's step: number pick + 1 joins unless it is in, and then the number whose bit is
    // largest[] joins instead. That bit lies in one word, the same one in every ticket.
    [[gnu::always_inline]] void join(typename L::V pick, const std::uint64_t* largest) {
        using V = typename L::V;
        V bit[words];
        bit[0] = L::template numberBit<0>(pick);
        if constexpr (words == 2)
            bit[1] = L::template numberBit<1>(pick);
        V taken = word[0] & bit[0];
        if constexpr (words == 2)
            taken |= word[1] & bit[1];
        for (int w = 0; w < words; ++w) {
            word[w] |= bit[w];
            if (largest[w] != 0)
                word[w] = L::orWhere(word[w], taken, L::splat(largest[w]));
        }
    }

    [[gnu::always_inline]] typename L::V common(const NumberSet& other) const {
        typename L::V count = L::popcount(word[0] & L::splat(other.low));
        if constexpr (words == 2)
            count += L::popcount(word[1] & L::splat(other.high));
        return count;
    }
};

template <class L> struct LaneTicket {
    typename L::V shift;    // as above; all ones where rejected
    typename L::V rejected; // all ones where rejected
};

template <class L, int mainWords, int secondWords> struct GameLaneState {
    using V = typename L::V;
    V s0, s1, s2, s3;

    [[gnu::always_inline]] V nextWord() {
        const V word = L::rotateLeft(s0 + s3, 23) + s0;
        const V t = s1 << 17;
        s2 ^= s0;
        s3 ^= s1;
        s1 ^= s2;
        s0 ^= s3;
        s2 ^= t;
        s3 = L::rotateLeft(s3, 45);
        return word;
    }

    // One ticket per lane from the lanes' next words: the shift of 1 that counts its class,
    // 8 * (class - firstPrizeClass), and all ones where the ticket is rejected.
    // One pick of a shipped game's ticket, at its place known when compiled: a half's first pick
    // takes its fraction (a new word's for an even half), and its last checks it for rejection.
    template <class Shape, int pick>
    [[gnu::always_inline]] void fixedPick(LaneNumbers<L, mainWords>& main,
                                          LaneNumbers<L, secondWords>& second, V& fraction, V& high,
                                          V& low, V& rejected) {
        constexpr const TicketShape& shape = Shape::shape;
        constexpr int half = Shape::halfOf(pick);
        if constexpr (pick == (half == 0 ? 0 : shape.halfEnds[half - 1])) {
            if constexpr (half % 2 == 0)
                L::startFractions(nextWord(), high, low);
            fraction = half % 2 == 0 ? low : high;
        }
        const V number = L::nextPick(fraction, shape.ranges[pick]);
        if constexpr (pick == 0)
            main.start(number);
        else if constexpr (pick < shape.mainPick)
            main.join(number, shape.largest[pick]);
        else if constexpr (pick == shape.mainPick)
            second.start(number);
        else
            second.join(number, shape.largest[pick]);
        if constexpr (pick + 1 == shape.halfEnds[half])
            rejected |= L::below(fraction, shape.rejectBelow[half]);
    }

    template <class Shape>
    [[gnu::always_inline]] LaneTicket<L> nextTicket(const GameTickets& tickets,
                                                    const GameDraw& draw) {
        const TicketShape& game = Shape::of(tickets);
        LaneNumbers<L, mainWords> main{};     // every lane starts it at the first pick
        LaneNumbers<L, secondWords> second{}; // empty when the game has no second drum
        V rejected = L::splat(0), high = L::splat(0), low = L::splat(0);
        if constexpr (requires { Shape::shape; }) {
            V fraction = L::splat(0);
            [&]<int... picks>(std::integer_sequence<int, picks...>) {
                (fixedPick<Shape, picks>(main, second, fraction, high, low, rejected), ...);
            }
            (std::make_integer_sequence<int, Shape::shape.picks>());
        } else {
            int pick = 0;
            for (int half = 0; half < game.halves; ++half) {
                if (half % 2 == 0)
                    L::startFractions(nextWord(), high, low);
                V fraction = half % 2 == 0 ? low : high;
                const int end = game.halfEnds[half];
                // A drum's first pick cannot be taken already.
                for (const int mainEnd = end < game.mainPick ? end : game.mainPick; pick < mainEnd;
                     ++pick) {
                    const V number = L::nextPick(fraction, game.ranges[pick]);
                    if (pick == 0)
                        main.start(number);
                    else
                        main.join(number, game.largest[pick]);
                }
                for (; pick < end; ++pick) {
                    const V number = L::nextPick(fraction, game.ranges[pick]);
                    if (pick == game.mainPick)
                        second.start(number);
                    else
                        second.join(number, game.largest[pick]);
                }
                rejected |= L::below(fraction, game.rejectBelow[half]);
            }
        }
        V ticketClass = L::timesSmall(main.common(draw.winning),
                                      static_cast<std::uint32_t>(game.mainHitWeight)) +
                        second.common(draw.second);
        if (game.special > 0)
            ticketClass += L::timesSmall(main.common(draw.special),
                                         static_cast<std::uint32_t>(game.specialHitWeight));
        const auto firstPrizeClass = static_cast<std::uint64_t>(tickets.firstPrizeClass);
        return {((ticketClass - firstPrizeClass) << 3) | rejected, rejected};
    }
};

// Adds the tiers of the run's first `tickets` tickets to tierCounts[0 .. game.tierCount() - 1].
template <class L, class Shape, int mainWords, int secondWords>
[[gnu::always_inline]] inline void tallyShape(const GameTickets& game, const TicketLanes& start,
                                              std::int64_t tickets, const GameDraw& draw,
                                              std::int64_t* tierCounts) {
    using V = typename L::V;
    constexpr int width = L::width;
    static_assert(ticketLanes % width == 0);
    // Lanes of plain integers count in place, with a last cell for the tickets outside the prize
    // classes; vector lanes in packed bytes.
    constexpr bool countInPlace = requires {
        L::plainLanes;
    };
    const int countingWords = countInPlace ? 0 : (game.prizeClasses + 7) / 8;
    std::int64_t classCounts[maxPackedPrizeClasses] = {};
    std::int64_t laneCounts[countInPlace ? width : 1][maxPackedPrizeClasses + 1] = {};
    for (int first = 0; first < ticketLanes; first += width) {
        GameLaneState<L, mainWords, secondWords> state{
            L::load(start.lanes[0] + first), L::load(start.lanes[1] + first),
            L::load(start.lanes[2] + first), L::load(start.lanes[3] + first)};
        // Every lane of the group makes at least `common` tickets; the first lanes of the run
        // make one more when tickets % 8 != 0, and a rejected ticket costs its lane one more.
        const std::int64_t common = laneTickets(tickets, first + width - 1);
        std::int64_t owed[width];
        for (int lane = 0; lane < width; ++lane)
            owed[lane] = laneTickets(tickets, first + lane) - common;
        alignas(64) std::uint64_t packed[width];
        V rejectedTickets = L::splat(0);
        for (std::int64_t done = 0; done < common;) {
            const std::int64_t chunk = common - done < flushRounds ? common - done : flushRounds;
            V counts[maxCountingWords];
            for (V& count : counts)
                count = L::splat(0);
            for (std::int64_t left = chunk; left > 0; --left) {
                const LaneTicket<L> ticket = state.template nextTicket<Shape>(game, draw);
                rejectedTickets -= ticket.rejected;
                if constexpr (countInPlace) {
                    // Each lane in counts of its own: most tickets go to the last cell, and one
                    // count for every lane would make each lane wait for the others' additions.
                    L::store(packed, ticket.shift);
                    for (int lane = 0; lane < width; ++lane) {
                        const std::uint64_t shift = packed[lane];
                        ++laneCounts[lane][shift < 8 * maxPackedPrizeClasses
                                               ? shift / 8
                                               : maxPackedPrizeClasses];
                    }
                    continue;
                }
                for (int w = 0; w < countingWords; ++w)
                    counts[w] += L::shiftLeft(L::splat(1), ticket.shift - 64 * w);
            }
            for (int w = 0; w < countingWords; ++w) {
                L::store(packed, counts[w]);
                for (int lane = 0; lane < width; ++lane)
                    for (int b = 0; b < 8; ++b)
                        classCounts[8 * w + b] += (packed[lane] >> (8 * b)) & 0xFF;
            }
            done += chunk;
        }
        L::store(packed, rejectedTickets);
        for (int lane = 0; lane < width; ++lane)
            owed[lane] += static_cast<std::int64_t>(packed[lane]);
        // The owed tickets: one more ticket per lane and round, counted only in the lanes that
        // still owe one and accept it.
        for (;;) {
            bool anyOwed = false;
            for (int lane = 0; lane < width; ++lane)
                anyOwed |= owed[lane] > 0;
            if (!anyOwed)
                break;
            L::store(packed, state.template nextTicket<Shape>(game, draw).shift);
            for (int lane = 0; lane < width; ++lane) {
                if (owed[lane] > 0 && packed[lane] != ~std::uint64_t{0}) {
                    --owed[lane];
                    if (packed[lane] < 8 * maxPackedPrizeClasses)
                        ++classCounts[packed[lane] / 8];
                }
            }
        }
    }
    if constexpr (countInPlace)
        for (const auto& counts : laneCounts)
            for (int cell = 0; cell < maxPackedPrizeClasses; ++cell)
                classCounts[cell] += counts[cell];
    std::int64_t prizes = 0;
    for (int cell = 0; cell < game.prizeClasses; ++cell) {
        const int tier = game.prizeClassTier[cell];
        if (tier > 0) {
            tierCounts[tier] += classCounts[cell];
            prizes += classCounts[cell];
        }
    }
    tierCounts[0] += tickets - prizes;
}

// The kernel of a shipped game's drums, a function of its own, which the compiler optimises alone.
template <class L, class Shape>
[[gnu::noinline]] void tallyFixedShape(const GameTickets& game, const TicketLanes& start,
                                       std::int64_t tickets, const GameDraw& draw,
                                       std::int64_t* tierCounts) {
    tallyShape<L, Shape, Shape::mainWords, Shape::secondWords>(game, start, tickets, draw,
                                                               tierCounts);
}

// Adds the tiers of the run's first `tickets` tickets to tierCounts[0 .. game.tierCount() - 1],
// with the kernel of the game's drums when they are a shipped game's (unless asked not to), else
// with the one that reads them at run time. A game whose prizes spread over more classes than the
// packed counts hold is tallied plainly.
template <class L, bool shippedShapes = true>
[[gnu::always_inline]] inline void
tallyGameTicketLanes(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                     std::int64_t tickets, const GameDraw& draw, std::int64_t* tierCounts) {
    if (tickets <= 0)
        return;
    if (game.prizeClasses > maxPackedPrizeClasses)
        return tallyGameTicketsPlainly(game, seed, run, tickets, draw, tierCounts);
    const TicketLanes start = ticketLanesOfRun(seed, run);
    constexpr bool vectors = !requires {
        L::plainLanes;
    };
    if constexpr (shippedShapes && vectors) {
        const bool shipped = std::apply(
            [&]<class... Shapes>(Shapes...) {
                return (
                    (Shapes::fits(game) &&
                     (tallyFixedShape<L, Shapes>(game, start, tickets, draw, tierCounts), true)) ||
                    ...);
            },
            ShippedShapes{});
        if (shipped)
            return;
    }
    const bool wideMain = game.mainNumbers > 63, wideSecond = game.secondNumbers > 63;
    if (wideMain && wideSecond)
        tallyShape<L, RuntimeShape, 2, 2>(game, start, tickets, draw, tierCounts);
    else if (wideMain)
        tallyShape<L, RuntimeShape, 2, 1>(game, start, tickets, draw, tierCounts);
    else if (wideSecond)
        tallyShape<L, RuntimeShape, 1, 2>(game, start, tickets, draw, tierCounts);
    else
        tallyShape<L, RuntimeShape, 1, 1>(game, start, tickets, draw, tierCounts);
}

} // namespace engine::game_kernel_lanes
