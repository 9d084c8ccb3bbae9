// The portable build of the ticket kernels, in C++ for any processor: the built-in game's one lane
// at a time, any game's four. On x86-64, the built-in game's Floyd step is spelled out in three
// instructions (23% more tickets a second here).
#include "engine/simulation/game_kernel_lanes.h"
#include "engine/simulation/ticket_kernel_lanes.h"
#include "engine/simulation/ticket_kernel_targets.h"

#include <array>

namespace engine {

namespace {

// The packed-count increment of each cell 2 * hits + specialHit (see ticket_kernel_lanes.h).
constexpr auto incrementByCell = [] {
    std::array<std::uint64_t, 2 * (ticketSize + 1)> increments{};
    for (int cell = ticket_kernel_lanes::firstPrizeCell; cell < 2 * ticketSize + 1; ++cell)
        increments[cell] = std::uint64_t{1} << (8 * (cell - ticket_kernel_lanes::firstPrizeCell));
    return increments;
}();

#if defined(__x86_64__)
// The values 0 .. 48, for instructions that read a constant from memory.
constexpr auto values = [] {
    std::array<std::uint64_t, poolSize> all{};
    for (int value = 0; value < poolSize; ++value)
        all[value] = static_cast<std::uint64_t>(value);
    return all;
}();
#endif

struct PortableLanes {
    using V = std::uint64_t;
    static constexpr int width = 1;

    [[gnu::always_inline]] static V load(const std::uint64_t* from) { return *from; }
    [[gnu::always_inline]] static void store(std::uint64_t* to, V a) { *to = a; }
    [[gnu::always_inline]] static V splat(std::uint64_t x) { return x; }
    [[gnu::always_inline]] static V rotateLeft(V a, int k) { return (a << k) | (a >> (64 - k)); }
    // A fraction is the low 32 bits of a word: times the range, the product's high half is the
    // pick and its low half the next fraction.
    [[gnu::always_inline]] static void startFractions(V word, V& high, V& low) {
        high = word >> 32;
        low = word;
    }
    [[gnu::always_inline]] static V nextPick(V& fraction, std::uint32_t range) {
        fraction = (fraction & 0xFFFFFFFF) * range;
        return fraction >> 32;
    }
    [[gnu::always_inline]] static bool anyRejected(V high, V low) {
        return ((static_cast<std::uint32_t>(high) < highHalfRejectBelow) |
                (static_cast<std::uint32_t>(low) < lowHalfRejectBelow)) != 0;
    }
    [[gnu::always_inline]] static V rejectedLanes(V high, V low) {
        return anyRejected(high, low) ? ~V{0} : 0;
    }
    // Sets hold value v (number v + 1) as bit v here; tierIncrement shifts the draw to match.
    [[gnu::always_inline]] static V numberSet(V pick) { return V{1} << pick; }
    [[gnu::always_inline]] static V join(V set, V pick, int largest) {
#if defined(__x86_64__)
        // Test, select and set by bit position: bt, cmovc, bts. GCC does not find them, and
        // builds the step from shifts, tests and moves instead.
        V value = pick;
        asm("btq %[value], %[set]\n\t"
            "cmovcq %[largest], %[value]\n\t"
            "btsq %[value], %[set]"
            : [set] "+r"(set), [value] "+r"(value)
            : [largest] "m"(values[largest])
            : "cc");
        return set;
#else
        const V bit = V{1} << pick;
        return set | ((set & bit) != 0 ? V{1} << largest : bit);
#endif
    }
    [[gnu::always_inline]] static V tierIncrement(V set, V winning, V specialBit) {
        const int hits = __builtin_popcountll(set & (winning >> 1));
        return incrementByCell[2 * hits + ((set & (specialBit >> 1)) != 0)];
    }
};

// Any game's kernel keeps four tickets in flight, in lanes of plain integers side by side: their
// independent chains of multiplies and Floyd's steps overlap in the processor (a lane at a time
// made two thirds as many tickets a second here, two lanes 5% fewer than four).
template <int n> struct ScalarVector {
    std::uint64_t x[n];

    template <class Op> [[gnu::always_inline]] friend ScalarVector each(ScalarVector a, Op op) {
        for (std::uint64_t& lane : a.x)
            lane = op(lane);
        return a;
    }
    template <class Op>
    [[gnu::always_inline]] friend ScalarVector each(ScalarVector a, ScalarVector b, Op op) {
        for (int i = 0; i < n; ++i)
            a.x[i] = op(a.x[i], b.x[i]);
        return a;
    }
    [[gnu::always_inline]] friend ScalarVector operator+(ScalarVector a, ScalarVector b) {
        return each(a, b, [](std::uint64_t p, std::uint64_t q) { return p + q; });
    }
    [[gnu::always_inline]] friend ScalarVector operator-(ScalarVector a, ScalarVector b) {
        return each(a, b, [](std::uint64_t p, std::uint64_t q) { return p - q; });
    }
    [[gnu::always_inline]] friend ScalarVector operator&(ScalarVector a, ScalarVector b) {
        return each(a, b, [](std::uint64_t p, std::uint64_t q) { return p & q; });
    }
    [[gnu::always_inline]] friend ScalarVector operator|(ScalarVector a, ScalarVector b) {
        return each(a, b, [](std::uint64_t p, std::uint64_t q) { return p | q; });
    }
    [[gnu::always_inline]] friend ScalarVector operator^(ScalarVector a, ScalarVector b) {
        return each(a, b, [](std::uint64_t p, std::uint64_t q) { return p ^ q; });
    }
    [[gnu::always_inline]] friend ScalarVector operator-(ScalarVector a, std::uint64_t b) {
        return each(a, [b](std::uint64_t p) { return p - b; });
    }
    [[gnu::always_inline]] friend ScalarVector operator&(ScalarVector a, std::uint64_t b) {
        return each(a, [b](std::uint64_t p) { return p & b; });
    }
    [[gnu::always_inline]] friend ScalarVector operator<<(ScalarVector a, int k) {
        return each(a, [k](std::uint64_t p) { return p << k; });
    }
    [[gnu::always_inline]] friend ScalarVector operator>>(ScalarVector a, int k) {
        return each(a, [k](std::uint64_t p) { return p >> k; });
    }
    [[gnu::always_inline]] ScalarVector& operator+=(ScalarVector b) { return *this = *this + b; }
    [[gnu::always_inline]] ScalarVector& operator-=(ScalarVector b) { return *this = *this - b; }
    [[gnu::always_inline]] ScalarVector& operator|=(ScalarVector b) { return *this = *this | b; }
    [[gnu::always_inline]] ScalarVector& operator^=(ScalarVector b) { return *this = *this ^ b; }
};

// The bits of numbers 1 .. 99 in a NumberSet's two words, by number - 1: a load where shifts and
// tests would take several instructions.
constexpr auto numberBits = [] {
    std::array<std::array<std::uint64_t, 2>, lottery::maxDrumNumbers> bits{};
    for (int number = 1; number <= lottery::maxDrumNumbers; ++number)
        bits[number - 1][number / 64] = std::uint64_t{1} << (number % 64);
    return bits;
}();

template <int n> struct ScalarLanes {
    using V = ScalarVector<n>;
    static constexpr int width = n;
    static constexpr bool plainLanes = true;

    [[gnu::always_inline]] static V load(const std::uint64_t* from) {
        V a;
        for (int i = 0; i < n; ++i)
            a.x[i] = from[i];
        return a;
    }
    [[gnu::always_inline]] static void store(std::uint64_t* to, V a) {
        for (int i = 0; i < n; ++i)
            to[i] = a.x[i];
    }
    [[gnu::always_inline]] static V splat(std::uint64_t value) {
        return each(V{}, [value](std::uint64_t) { return value; });
    }
    [[gnu::always_inline]] static V rotateLeft(V a, int k) {
        return each(a, [k](std::uint64_t p) { return PortableLanes::rotateLeft(p, k); });
    }
    [[gnu::always_inline]] static void startFractions(V word, V& high, V& low) {
        high = word >> 32;
        low = word;
    }
    [[gnu::always_inline]] static V nextPick(V& fraction, std::uint32_t range) {
        fraction = each(fraction, [range](std::uint64_t p) { return (p & 0xFFFFFFFF) * range; });
        return fraction >> 32;
    }
    template <int word> [[gnu::always_inline]] static V numberBit(V pick) {
        return each(pick, [](std::uint64_t p) { return numberBits[p][word]; });
    }
    [[gnu::always_inline]] static V shiftLeft(V a, V count) {
        return each(a, count, [](std::uint64_t p, std::uint64_t k) { return k < 64 ? p << k : 0; });
    }
    // A branch, which the rare collisions seldom mispredict, where a select would lengthen the
    // chain of Floyd's steps.
    [[gnu::always_inline]] static V orWhere(V a, V test, V b) {
        for (int i = 0; i < n; ++i)
            if (__builtin_expect(test.x[i] != 0, 0))
                a.x[i] |= b.x[i];
        return a;
    }
    [[gnu::always_inline]] static V popcount(V a) {
        return each(
            a, [](std::uint64_t p) { return static_cast<std::uint64_t>(__builtin_popcountll(p)); });
    }
    [[gnu::always_inline]] static V timesSmall(V a, std::uint32_t factor) {
        return each(a, [factor](std::uint64_t p) { return p * factor; });
    }
    [[gnu::always_inline]] static V below(V fraction, std::uint32_t threshold) {
        return each(fraction, [threshold](std::uint64_t p) {
            return static_cast<std::uint32_t>(p) < threshold ? ~std::uint64_t{0} : 0;
        });
    }
};

[[gnu::always_inline]] inline void tally(std::uint64_t seed, std::uint64_t run,
                                         std::int64_t tickets, RunDraw draw,
                                         std::int64_t* tierCounts) {
    const TicketLanes start = ticketLanesOfRun(seed, run);
    ticket_kernel_lanes::tallyTicketLanes<PortableLanes>(start, tickets, draw, tierCounts);
}

template <bool shippedShapes = true>
[[gnu::always_inline]] inline void tallyGame(const GameTickets& game, std::uint64_t seed,
                                             std::uint64_t run, std::int64_t tickets,
                                             const GameDraw& draw, std::int64_t* tierCounts) {
    game_kernel_lanes::tallyGameTicketLanes<ScalarLanes<4>, shippedShapes>(game, seed, run, tickets,
                                                                           draw, tierCounts);
}

} // namespace

void tallyTicketsPortable(std::uint64_t seed, std::uint64_t run, std::int64_t tickets, RunDraw draw,
                          std::int64_t* tierCounts) {
    tally(seed, run, tickets, draw, tierCounts);
}

void tallyGameTicketsPortable(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                              std::int64_t tickets, const GameDraw& draw,
                              std::int64_t* tierCounts) {
    tallyGame(game, seed, run, tickets, draw, tierCounts);
}

void tallyAnyGameTicketsPortable(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                                 std::int64_t tickets, const GameDraw& draw,
                                 std::int64_t* tierCounts) {
    tallyGame<false>(game, seed, run, tickets, draw, tierCounts);
}

#if defined(__x86_64__)
// The same code inlined into a function built with the popcnt instruction, which the population
// count then becomes (without it, a call into the compiler's runtime).
[[gnu::target("popcnt")]] void tallyTicketsPortablePopcnt(std::uint64_t seed, std::uint64_t run,
                                                          std::int64_t tickets, RunDraw draw,
                                                          std::int64_t* tierCounts) {
    tally(seed, run, tickets, draw, tierCounts);
}

[[gnu::target("popcnt")]] void tallyGameTicketsPortablePopcnt(const GameTickets& game,
                                                              std::uint64_t seed, std::uint64_t run,
                                                              std::int64_t tickets,
                                                              const GameDraw& draw,
                                                              std::int64_t* tierCounts) {
    tallyGame(game, seed, run, tickets, draw, tierCounts);
}

[[gnu::target("popcnt")]] void
tallyAnyGameTicketsPortablePopcnt(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                                  std::int64_t tickets, const GameDraw& draw,
                                  std::int64_t* tierCounts) {
    tallyGame<false>(game, seed, run, tickets, draw, tierCounts);
}
#endif

} // namespace engine
