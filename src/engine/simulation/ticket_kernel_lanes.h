// The ticket kernel, written once against a small vocabulary of lane operations. Each target's
// file (portable, AVX2, AVX-512) supplies the vocabulary as a struct L of static functions on its
// lane type L::V, which holds L::width of the run's eight ticket lanes, and instantiates
// tallyTicketLanes<L>. The vocabulary:
//   V load(const std::uint64_t*), void store(std::uint64_t*, V), V splat(std::uint64_t)
//   V rotateLeft(V a, int k)
//   void startFractions(V word, V& high, V& low)
//                           the word's halves as fractions, in the target's own form
//   V nextPick(V& fraction, std::uint32_t range)
//                           the pick below range (fraction times range, whole part); the
//                           fraction keeps the remainder
//   bool anyRejected(V high, V low)
//                           the final fractions fail the exactness test in some lane
//   V rejectedLanes(V high, V low)
//                           all ones in those lanes, else zero
//   V numberSet(V pick)     the set holding just the value pick, in the target's own form
//   V join(V set, V pick, int largest)
//                           Floyd's step: pick joins the set, or largest if pick is in it
//   V tierIncrement(V set, V winning, V specialBit)
//                           the ticket's tier as one byte of a packed count (below)
// The targets' files include this header after switching on their instruction set and give it
// lane types of their own, so each instantiation is compiled for its target and no inline
// function is shared between targets.
#pragma once

#include "engine/simulation/builtin_streams.h"

#include <cstdint>

namespace engine::ticket_kernel_lanes {

using lottery::tierByHits;

// Tier counts are kept as bytes packed in one 64-bit word per lane: byte p counts the tickets with
// 2 * hits + specialHit == p + 5, the cells of tiers 7, 8, 6, 5, 4, 3, 2, 1 in that order (every
// cell below 5 wins nothing, and 6 hits exclude the special number). A ticket adds 1 << 8p.
inline constexpr int firstPrizeCell = 5;
inline constexpr int tierFlushTickets = 252; // tickets a lane counts in bytes before they spill
inline constexpr int byteTier[8] = {
    tierByHits[2][1], tierByHits[3][0], tierByHits[3][1], tierByHits[4][0],
    tierByHits[4][1], tierByHits[5][0], tierByHits[5][1], tierByHits[6][0],
};

// One ticket per lane from the lanes' next words.
template <class L> struct LaneTicket {
    typename L::V tierIncrement; // what the ticket adds to its lane's packed count
    typename L::V highFinal;     // the final fractions of the two halves, for the exactness test
    typename L::V lowFinal;
};

template <class L> struct LaneState {
    using V = typename L::V;
    V s0, s1, s2, s3;

    [[gnu::always_inline]] LaneTicket<L> nextTicket(V winning, V specialBit) {
        // xoshiro256++ in every lane.
        const V word = L::rotateLeft(s0 + s3, 23) + s0;
        const V t = s1 << 17;
        s2 ^= s0;
        s3 ^= s1;
        s1 ^= s2;
        s0 ^= s3;
        s2 ^= t;
        s3 = L::rotateLeft(s3, 45);
        // Successive multiplies: each pick is the whole part of the fraction times its range.
        V high, low;
        L::startFractions(word, high, low);
        // Floyd's sampling, the last pick (below 44) first: values 0 .. 43 + i are in play at
        // step i. The picks come in the order Floyd takes them, so each is used as it is made.
        V set = L::numberSet(L::nextPick(low, lowHalfRanges[0]));
        set = L::join(set, L::nextPick(low, lowHalfRanges[1]), poolSize - 5);
        set = L::join(set, L::nextPick(low, lowHalfRanges[2]), poolSize - 4);
        set = L::join(set, L::nextPick(high, highHalfRanges[0]), poolSize - 3);
        set = L::join(set, L::nextPick(high, highHalfRanges[1]), poolSize - 2);
        set = L::join(set, L::nextPick(high, highHalfRanges[2]), poolSize - 1);
        return {L::tierIncrement(set, winning, specialBit), high, low};
    }
};

// Adds packed counts to the tiers; each byte is below 256 by the flush interval.
template <class L>
void addPackedCounts(const std::uint64_t* packed, int lanes, std::int64_t* tierCounts) {
    for (int lane = 0; lane < lanes; ++lane)
        for (int p = 0; p < 8; ++p)
            tierCounts[byteTier[p]] += (packed[lane] >> (8 * p)) & 0xFF;
}

// Adds the tiers of the run's first `tickets` tickets to tierCounts[0 .. 8].
template <class L>
[[gnu::always_inline]] inline void tallyTicketLanes(const TicketLanes& start, std::int64_t tickets,
                                                    RunDraw draw, std::int64_t* tierCounts) {
    using V = typename L::V;
    constexpr int width = L::width;
    static_assert(ticketLanes % width == 0);
    if (tickets <= 0)
        return;
    const V winning = L::splat(draw.winningSet);
    const V specialBit = L::splat(std::uint64_t{1} << draw.special);
    std::int64_t counts[tierSlots] = {};
    for (int first = 0; first < ticketLanes; first += width) {
        LaneState<L> state{L::load(start.lanes[0] + first), L::load(start.lanes[1] + first),
                           L::load(start.lanes[2] + first), L::load(start.lanes[3] + first)};
        // Every lane of the group makes at least `common` tickets; the first lanes of the run
        // make one more when tickets % 8 != 0, and a rejected word costs its lane one more word.
        const std::int64_t common = laneTickets(tickets, first + width - 1);
        std::int64_t owed[width];
        for (int lane = 0; lane < width; ++lane)
            owed[lane] = laneTickets(tickets, first + lane) - common;
        alignas(64) std::uint64_t packed[width];
        for (std::int64_t done = 0; done < common;) {
            const std::int64_t chunk =
                common - done < tierFlushTickets ? common - done : tierFlushTickets;
            V sum = L::splat(0);
            for (std::int64_t left = chunk; left > 0; --left) {
                const LaneTicket<L> ticket = state.nextTicket(winning, specialBit);
                V increment = ticket.tierIncrement;
                if (L::anyRejected(ticket.highFinal, ticket.lowFinal)) [[unlikely]] {
                    const V rejected = L::rejectedLanes(ticket.highFinal, ticket.lowFinal);
                    increment &= ~rejected;
                    L::store(packed, rejected);
                    for (int lane = 0; lane < width; ++lane)
                        owed[lane] += packed[lane] & 1;
                }
                sum += increment;
            }
            L::store(packed, sum);
            addPackedCounts<L>(packed, width, counts);
            done += chunk;
        }
        // The owed tickets, lane by lane: one more word per lane and round, counted only in the
        // lanes that still owe a ticket and accept the word.
        for (;;) {
            bool anyOwed = false;
            for (int lane = 0; lane < width; ++lane)
                anyOwed |= owed[lane] > 0;
            if (!anyOwed)
                break;
            const LaneTicket<L> ticket = state.nextTicket(winning, specialBit);
            alignas(64) std::uint64_t increments[width];
            L::store(increments, ticket.tierIncrement);
            L::store(packed, L::rejectedLanes(ticket.highFinal, ticket.lowFinal));
            for (int lane = 0; lane < width; ++lane) {
                if (owed[lane] > 0 && packed[lane] == 0) {
                    --owed[lane];
                    if (increments[lane] != 0)
                        ++counts[byteTier[__builtin_ctzll(increments[lane]) / 8]];
                }
            }
        }
    }
    std::int64_t prizes = 0;
    for (int tier = 1; tier < tierSlots; ++tier) {
        tierCounts[tier] += counts[tier];
        prizes += counts[tier];
    }
    tierCounts[0] += tickets - prizes;
}

} // namespace engine::ticket_kernel_lanes
