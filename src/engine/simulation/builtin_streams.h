// The random stream of one run of a study: where its draw and its tickets come from. Everything
// here is a pure function of (seed, run), so any run can be reproduced alone, on any platform,
// whatever kernel, block size or thread count simulated it.
//
// Each run has nine streams, each a xoshiro256++ generator whose state is four consecutive
// SplitMix64 outputs started at streamKey(seed, run, stream): stream 0 makes the draw, streams
// 1 .. 8 are the ticket lanes 0 .. 7. Ticket t of the run belongs to lane t % 8, and is made from
// that lane's next 64-bit word: its low half gives the picks below 44, 45 and 46, its high half
// those below 47, 48 and 49 (ticketPicks). A word whose halves fail the exactness test is skipped
// and the ticket takes the lane's next word. The picks select the numbers as drawNumbers does.
#pragma once

#include "lottery/lottery_rules.h"

#include <cstdint>

namespace engine {

using lottery::poolSize;
using lottery::ticketSize;
using lottery::tierSlots;

inline constexpr int ticketLanes = 8;       // interleaved ticket streams per run
inline constexpr int xoshiroStateWords = 4; // a xoshiro256++ state is four 64-bit words

struct RunDraw {
    std::uint64_t winningSet; // the six winning numbers as bits 1 .. 49
    int special;              // the special number, 1 .. 49, never a winning one
};

inline constexpr std::uint64_t splitMixIncrement = 0x9E3779B97F4A7C15;

// SplitMix64's output for a state that has just been advanced to x: a bijection of 64-bit words.
constexpr std::uint64_t splitMix(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EB;
    return x ^ (x >> 31);
}

// The key of stream `stream` of run `run` of the study seeded with `seed`.
constexpr std::uint64_t streamKey(std::uint64_t seed, std::uint64_t run, std::uint64_t stream) {
    return splitMix(splitMix(splitMix(seed + splitMixIncrement) ^ run) ^ stream);
}

struct Xoshiro256 {
    std::uint64_t s[xoshiroStateWords];

    // The state is the next four outputs of SplitMix64 started at key. They are four distinct
    // outputs of a bijection, so never all zero.
    static constexpr Xoshiro256 fromKey(std::uint64_t key) {
        Xoshiro256 generator{};
        for (std::uint64_t& word : generator.s) {
            key += splitMixIncrement;
            word = splitMix(key);
        }
        return generator;
    }

    constexpr std::uint64_t operator()() {
        const std::uint64_t result = rotateLeft(s[0] + s[3], 23) + s[0];
        const std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotateLeft(s[3], 45);
        return result;
    }

    static constexpr std::uint64_t rotateLeft(std::uint64_t x, int k) {
        return (x << k) | (x >> (64 - k));
    }
};

// The draw's own generator, stream 0 of the run.
inline Xoshiro256 drawGenerator(std::uint64_t seed, std::uint64_t run) {
    return Xoshiro256::fromKey(streamKey(seed, run, 0));
}

// The starting states of the run's ticket lanes, word by word: lanes[w][lane] is word w of the
// state of lane `lane`, so a vector kernel loads each state word of all lanes at once.
struct TicketLanes {
    std::uint64_t lanes[xoshiroStateWords][ticketLanes];
};
TicketLanes ticketLanesOfRun(std::uint64_t seed, std::uint64_t run);

// An exactly uniform slot below `slots` from the generator's next words (Lemire's multiply and
// reject on their high 32 bits): how a run's draw picks.
int pickBelow(Xoshiro256& generator, int slots);

// The run's draw: the simulator's partial shuffle of seven numbers, each pick an exactly uniform
// slot (Lemire's multiply-and-reject on the high 32 bits of a word of the draw's stream).
RunDraw drawOfRun(std::uint64_t seed, std::uint64_t run);

// How many tickets of a run of `tickets` lane `lane` makes: tickets lane, lane + 8, ...
constexpr std::int64_t laneTickets(std::int64_t tickets, int lane) {
    return tickets > lane ? (tickets - lane + ticketLanes - 1) / ticketLanes : 0;
}

// Several uniform picks from one random word of wordBits bits, by successive multiplies: each
// pick is the high part of the remaining fraction times its range, and the low part goes on to the
// next range. The picks are exactly uniform and independent over the accepted words: a word is
// rejected when the final low part lies below 2^wordBits mod (product of the ranges), which
// leaves every tuple of picks the same number of words (Brackett-Rozinsky and Lemire, "Batched
// ranged random integer generation", 2024). The product must not exceed 2^wordBits.
template <int wordBits, int count>
constexpr bool batchedPicks(std::uint64_t word, const std::uint32_t (&ranges)[count], int* picks) {
    static_assert(wordBits <= 32);
    constexpr std::uint64_t wordSpan = std::uint64_t{1} << wordBits;
    std::uint64_t product = 1;
    for (std::uint32_t range : ranges)
        product *= range;
    std::uint64_t fraction = word & (wordSpan - 1);
    for (int i = 0; i < count; ++i) {
        const std::uint64_t scaled = fraction * ranges[i];
        picks[i] = static_cast<int>(scaled >> wordBits);
        fraction = scaled & (wordSpan - 1);
    }
    return fraction >= wordSpan % product;
}

// A ticket's picks, in drawNumbers' order: picks[i] is a slot below 49 - i. The word's low half
// gives the picks below 44, 45 and 46 (picks 5, 4, 3) and its high half those below 47, 48 and 49
// (picks 2, 1, 0), in that order, the order in which floydSet uses them; each half's product of
// ranges fits below 2^32. False when the word is rejected.
static_assert(ticketSize == 6, "a ticket's six picks come from the two halves of one word");
inline constexpr std::uint32_t lowHalfRanges[3] = {poolSize - 5, poolSize - 4, poolSize - 3};
inline constexpr std::uint32_t highHalfRanges[3] = {poolSize - 2, poolSize - 1, poolSize};
inline constexpr std::uint32_t lowHalfRejectBelow =
    (std::uint64_t{1} << 32) % (lowHalfRanges[0] * lowHalfRanges[1] * lowHalfRanges[2]);
inline constexpr std::uint32_t highHalfRejectBelow =
    (std::uint64_t{1} << 32) % (highHalfRanges[0] * highHalfRanges[1] * highHalfRanges[2]);

constexpr bool ticketPicks(std::uint64_t word, int* picks) {
    int low[3], high[3];
    const bool lowAccepted = batchedPicks<32>(word, lowHalfRanges, low);
    const bool highAccepted = batchedPicks<32>(word >> 32, highHalfRanges, high);
    for (int i = 0; i < 3; ++i) {
        picks[ticketSize - 1 - i] = low[i];
        picks[2 - i] = high[i];
    }
    return lowAccepted && highAccepted;
}

// The numbers that drawNumbers selects with these picks, as bits 1 .. 49. Floyd's sampling fed the
// picks in reverse order selects the same set as the partial shuffle: pick 5 (below 44) first, then
// for each earlier pick i the value picks[i] joins unless it is already in, and then 48 - i
// (0-based) joins in its place. A few bit operations per pick, and no pool.
constexpr std::uint64_t floydSet(const int* picks) {
    std::uint64_t set = 0;
    for (int i = ticketSize - 1; i >= 0; --i) {
        const int largest = poolSize - 1 - i; // 0-based values 0 .. largest are in play
        const std::uint64_t bit = std::uint64_t{2} << picks[i];
        set |= (set & bit) != 0 ? std::uint64_t{2} << largest : bit;
    }
    return set;
}

// The run's first `tickets` tickets as sets of numbers (bits 1 .. 49), ticket t in sets[t]: the
// definition of the ticket stream, written plainly, for tests to hold the kernels against.
void ticketSetsOfRun(std::uint64_t seed, std::uint64_t run, std::int64_t tickets,
                     std::uint64_t* sets);

} // namespace engine
