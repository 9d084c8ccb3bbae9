// The portable build of the ticket kernel: one lane at a time, in C++ for any processor. On
// x86-64, Floyd's step is spelled out in three instructions (23% more tickets a second here).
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

[[gnu::always_inline]] inline void tally(std::uint64_t seed, std::uint64_t run,
                                         std::int64_t tickets, RunDraw draw,
                                         std::int64_t* tierCounts) {
    const TicketLanes start = ticketLanesOfRun(seed, run);
    ticket_kernel_lanes::tallyTicketLanes<PortableLanes>(start, tickets, draw, tierCounts);
}

} // namespace

void tallyTicketsPortable(std::uint64_t seed, std::uint64_t run, std::int64_t tickets, RunDraw draw,
                          std::int64_t* tierCounts) {
    tally(seed, run, tickets, draw, tierCounts);
}

#if defined(__x86_64__)
// The same code inlined into a function built with the popcnt instruction, which the population
// count then becomes (without it, a call into the compiler's runtime).
[[gnu::target("popcnt")]] void tallyTicketsPortablePopcnt(std::uint64_t seed, std::uint64_t run,
                                                          std::int64_t tickets, RunDraw draw,
                                                          std::int64_t* tierCounts) {
    tally(seed, run, tickets, draw, tierCounts);
}
#endif

} // namespace engine
