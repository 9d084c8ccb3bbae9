// The AVX-512 build of the ticket kernel: the run's eight lanes in one 512-bit register. Needs
// AVX512F and AVX512-VPOPCNTDQ (Ice Lake, Zen 4 and later); ticket_kernel.cpp checks for them.
#include "engine/simulation/ticket_kernel_targets.h"

#if defined(__x86_64__)

#include <cstdint>
#include <immintrin.h>

// Everything below is built for AVX-512. Only code of this file follows, so no inline function
// shared with the other builds is compiled for it.
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vpopcntdq")
// GCC 12's AVX-512 headers make their "undefined" vectors by initialising them from themselves,
// which -Wmaybe-uninitialized reports wherever an intrinsic inlines (GCC bug 105593).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "engine/simulation/game_kernel_lanes.h"
#include "engine/simulation/ticket_kernel_lanes.h"

namespace engine {

namespace {

using U64x8 = std::uint64_t __attribute__((vector_size(64)));

struct Avx512Lanes {
    using V = U64x8;
    static constexpr int width = 8;

    [[gnu::always_inline]] static __m512i raw(V a) { return reinterpret_cast<__m512i>(a); }
    [[gnu::always_inline]] static V lanes(__m512i a) { return reinterpret_cast<V>(a); }

    [[gnu::always_inline]] static V load(const std::uint64_t* from) {
        return lanes(_mm512_loadu_si512(from));
    }
    [[gnu::always_inline]] static void store(std::uint64_t* to, V a) {
        _mm512_storeu_si512(to, raw(a));
    }
    [[gnu::always_inline]] static V splat(std::uint64_t x) {
        return lanes(_mm512_set1_epi64(static_cast<long long>(x)));
    }
    // A fraction is the low 32 bits of a lane; vpmuludq reads only those, so the product's high
    // half is the pick and its low half the next fraction.
    [[gnu::always_inline]] static void startFractions(V word, V& high, V& low) {
        high = word >> 32;
        low = word;
    }
    [[gnu::always_inline]] static V nextPick(V& fraction, std::uint32_t range) {
        fraction = lanes(_mm512_mul_epu32(raw(fraction), raw(splat(range))));
        return fraction >> 32;
    }
    [[gnu::always_inline]] static V numberSet(V pick) { return splat(2) << pick; }
    [[gnu::always_inline]] static V rotateLeft(V a, int k) { return (a << k) | (a >> (64 - k)); }
    [[gnu::always_inline]] static V join(V set, V pick, int largest) {
        const V largestBit = splat(std::uint64_t{2} << largest);
        const V bit = splat(2) << pick;
        const __mmask8 taken = _mm512_test_epi64_mask(raw(set), raw(bit));
        // Where the pick is taken, set | bit is set, and largestBit joins instead.
        return lanes(_mm512_mask_or_epi64(raw(set | bit), taken, raw(set), raw(largestBit)));
    }
    // The final low words are the low 32-bit halves of the lanes; comparing 32-bit elements with
    // a threshold whose high halves are 0 tests just those.
    [[gnu::always_inline]] static __mmask16 rejected32(V high, V low) {
        return _mm512_cmplt_epu32_mask(raw(high), raw(splat(highHalfRejectBelow))) |
               _mm512_cmplt_epu32_mask(raw(low), raw(splat(lowHalfRejectBelow)));
    }
    [[gnu::always_inline]] static bool anyRejected(V high, V low) {
        return rejected32(high, low) != 0;
    }
    [[gnu::always_inline]] static V rejectedLanes(V high, V low) {
        const __mmask8 rejected =
            _mm512_cmplt_epu64_mask(raw(high & 0xFFFFFFFF), raw(splat(highHalfRejectBelow))) |
            _mm512_cmplt_epu64_mask(raw(low & 0xFFFFFFFF), raw(splat(lowHalfRejectBelow)));
        return lanes(_mm512_maskz_mov_epi64(rejected, _mm512_set1_epi64(-1)));
    }
    // The increment 1 << 8 * (2 * hits + specialHit - 5): a shift by 16 * hits - 40, plus 8 for
    // the special number. Shifts of 64 or more, negative ones included, give 0 in vpsllvq.
    [[gnu::always_inline]] static V tierIncrement(V set, V winning, V specialBit) {
        const V hits = lanes(_mm512_popcnt_epi64(raw(set & winning)));
        const V shift = (hits << 4) - 40;
        const __mmask8 special = _mm512_test_epi64_mask(raw(set), raw(specialBit));
        return lanes(_mm512_sllv_epi64(
            raw(splat(1)), _mm512_mask_add_epi64(raw(shift), special, raw(shift), raw(splat(8)))));
    }
    // Any game's kernel.
    template <int word> [[gnu::always_inline]] static V numberBit(V pick) {
        return word == 0 ? shiftLeft(splat(2), pick) : shiftLeft(splat(1), pick - 63);
    }
    [[gnu::always_inline]] static V shiftLeft(V a, V count) {
        return lanes(_mm512_sllv_epi64(raw(a), raw(count)));
    }
    [[gnu::always_inline]] static V orWhere(V a, V test, V b) {
        return lanes(_mm512_mask_or_epi64(raw(a), _mm512_test_epi64_mask(raw(test), raw(test)),
                                          raw(a), raw(b)));
    }
    [[gnu::always_inline]] static V popcount(V a) { return lanes(_mm512_popcnt_epi64(raw(a))); }
    [[gnu::always_inline]] static V timesSmall(V a, std::uint32_t factor) {
        return lanes(_mm512_mul_epu32(raw(a), raw(splat(factor))));
    }
    [[gnu::always_inline]] static V below(V fraction, std::uint32_t threshold) {
        const __mmask8 lanesBelow =
            _mm512_cmplt_epu64_mask(raw(fraction & 0xFFFFFFFF), raw(splat(threshold)));
        return lanes(_mm512_maskz_mov_epi64(lanesBelow, _mm512_set1_epi64(-1)));
    }
};

} // namespace

void tallyTicketsAvx512(std::uint64_t seed, std::uint64_t run, std::int64_t tickets, RunDraw draw,
                        std::int64_t* tierCounts) {
    const TicketLanes start = ticketLanesOfRun(seed, run);
    ticket_kernel_lanes::tallyTicketLanes<Avx512Lanes>(start, tickets, draw, tierCounts);
}

void tallyGameTicketsAvx512(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                            std::int64_t tickets, const GameDraw& draw, std::int64_t* tierCounts) {
    game_kernel_lanes::tallyGameTicketLanes<Avx512Lanes>(game, seed, run, tickets, draw,
                                                         tierCounts);
}

void tallyAnyGameTicketsAvx512(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                               std::int64_t tickets, const GameDraw& draw,
                               std::int64_t* tierCounts) {
    game_kernel_lanes::tallyGameTicketLanes<Avx512Lanes, false>(game, seed, run, tickets, draw,
                                                                tierCounts);
}

} // namespace engine

#pragma GCC diagnostic pop
#pragma GCC pop_options

#endif
