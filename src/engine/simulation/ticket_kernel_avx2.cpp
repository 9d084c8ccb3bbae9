// The AVX2 build of the ticket kernel: four lanes in one 256-bit register, two groups a run. For
// x86-64 processors with AVX2 but without the AVX-512 kernel's population count (Haswell to
// Skylake, Zen 1 to 3); ticket_kernel.cpp checks for AVX2.
#include "engine/simulation/ticket_kernel_targets.h"

#if defined(__x86_64__)

#include <cstdint>
#include <immintrin.h>

// Everything below is built for AVX2. Only code of this file follows, so no inline function
// shared with the other builds is compiled for it.
#pragma GCC push_options
#pragma GCC target("avx2")

#include "engine/simulation/game_kernel_lanes.h"
#include "engine/simulation/ticket_kernel_lanes.h"

namespace engine {

namespace {

using U64x4 = std::uint64_t __attribute__((vector_size(32)));

struct Avx2Lanes {
    using V = U64x4;
    static constexpr int width = 4;

    [[gnu::always_inline]] static __m256i raw(V a) { return reinterpret_cast<__m256i>(a); }
    [[gnu::always_inline]] static V lanes(__m256i a) { return reinterpret_cast<V>(a); }

    [[gnu::always_inline]] static V load(const std::uint64_t* from) {
        return lanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
    }
    [[gnu::always_inline]] static void store(std::uint64_t* to, V a) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), raw(a));
    }
    [[gnu::always_inline]] static V splat(std::uint64_t x) {
        return lanes(_mm256_set1_epi64x(static_cast<long long>(x)));
    }
    // A fraction is the low 32 bits of a lane; vpmuludq reads only those, so the product's high
    // half is the pick and its low half the next fraction.
    [[gnu::always_inline]] static void startFractions(V word, V& high, V& low) {
        high = word >> 32;
        low = word;
    }
    [[gnu::always_inline]] static V nextPick(V& fraction, std::uint32_t range) {
        fraction = lanes(_mm256_mul_epu32(raw(fraction), raw(splat(range))));
        return fraction >> 32;
    }
    [[gnu::always_inline]] static V numberSet(V pick) { return splat(2) << pick; }
    [[gnu::always_inline]] static V rotateLeft(V a, int k) { return (a << k) | (a >> (64 - k)); }
    [[gnu::always_inline]] static V isZero(V a) {
        return lanes(_mm256_cmpeq_epi64(raw(a), _mm256_setzero_si256()));
    }
    [[gnu::always_inline]] static V join(V set, V pick, int largest) {
        const V largestBit = splat(std::uint64_t{2} << largest);
        const V bit = lanes(_mm256_sllv_epi64(raw(splat(2)), raw(pick)));
        // Where the pick is taken, set | bit is set, and largestBit joins instead.
        const V free = isZero(set & bit);
        return set | bit | (~free & largestBit);
    }
    // The final low words are below 2^32 and the thresholds far below 2^63, so a signed 64-bit
    // comparison of the low halves decides.
    [[gnu::always_inline]] static V rejectedLanes(V high, V low) {
        return lanes(_mm256_or_si256(
            _mm256_cmpgt_epi64(raw(splat(highHalfRejectBelow)), raw(high & 0xFFFFFFFF)),
            _mm256_cmpgt_epi64(raw(splat(lowHalfRejectBelow)), raw(low & 0xFFFFFFFF))));
    }
    [[gnu::always_inline]] static bool anyRejected(V high, V low) {
        const __m256i rejected = raw(rejectedLanes(high, low));
        return !_mm256_testz_si256(rejected, rejected);
    }
    // Population count by nibbles through a table, summed per lane.
    [[gnu::always_inline]] static V popcount(V a) {
        const __m256i nibbleBits = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,
                                                    0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        const __m256i low = _mm256_and_si256(raw(a), nibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi64(raw(a), 4), nibble);
        const __m256i bytes = _mm256_add_epi8(_mm256_shuffle_epi8(nibbleBits, low),
                                              _mm256_shuffle_epi8(nibbleBits, high));
        return lanes(_mm256_sad_epu8(bytes, _mm256_setzero_si256()));
    }
    // The increment 1 << 8 * (2 * hits + specialHit - 5): a shift by 16 * hits - 40, plus 8 for
    // the special number. Shifts of 64 or more, negative ones included, give 0 in vpsllvq.
    [[gnu::always_inline]] static V tierIncrement(V set, V winning, V specialBit) {
        const V shift = (popcount(set & winning) << 4) - 32 + (isZero(set & specialBit) & -8);
        return lanes(_mm256_sllv_epi64(raw(splat(1)), raw(shift)));
    }
    // Any game's kernel.
    template <int word> [[gnu::always_inline]] static V numberBit(V pick) {
        return word == 0 ? shiftLeft(splat(2), pick) : shiftLeft(splat(1), pick - 63);
    }
    [[gnu::always_inline]] static V shiftLeft(V a, V count) {
        return lanes(_mm256_sllv_epi64(raw(a), raw(count)));
    }
    [[gnu::always_inline]] static V orWhere(V a, V test, V b) { return a | (~isZero(test) & b); }
    [[gnu::always_inline]] static V timesSmall(V a, std::uint32_t factor) {
        return lanes(_mm256_mul_epu32(raw(a), raw(splat(factor))));
    }
    [[gnu::always_inline]] static V below(V fraction, std::uint32_t threshold) {
        return lanes(_mm256_cmpgt_epi64(raw(splat(threshold)), raw(fraction & 0xFFFFFFFF)));
    }
};

} // namespace

void tallyTicketsAvx2(std::uint64_t seed, std::uint64_t run, std::int64_t tickets, RunDraw draw,
                      std::int64_t* tierCounts) {
    const TicketLanes start = ticketLanesOfRun(seed, run);
    ticket_kernel_lanes::tallyTicketLanes<Avx2Lanes>(start, tickets, draw, tierCounts);
}

void tallyGameTicketsAvx2(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                          std::int64_t tickets, const GameDraw& draw, std::int64_t* tierCounts) {
    game_kernel_lanes::tallyGameTicketLanes<Avx2Lanes>(game, seed, run, tickets, draw, tierCounts);
}

void tallyAnyGameTicketsAvx2(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                             std::int64_t tickets, const GameDraw& draw, std::int64_t* tierCounts) {
    game_kernel_lanes::tallyGameTicketLanes<Avx2Lanes, false>(game, seed, run, tickets, draw,
                                                              tierCounts);
}

} // namespace engine

#pragma GCC pop_options

#endif
