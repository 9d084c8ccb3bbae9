// The built-in game's rules: drawing distinct numbers from 1..49 and deciding a ticket's prize
// tier, as the simulator and the built-in game's fast kernels play them. Other games take their
// numbers from their game files (lottery/game.h).
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

namespace lottery {

inline constexpr int poolSize = 49;  // the numbers 1 .. 49
inline constexpr int ticketSize = 6; // a ticket: six distinct numbers
inline constexpr int drawSize = 7;   // a draw: six winning numbers, then the special number
inline constexpr int tierSlots = 9;  // tier 0 (no prize) and the prize tiers 1 .. 8

// C(n, k) for the small arguments of this lottery; 0 outside 0 <= k <= n.
constexpr std::int64_t binomial(int n, int k) {
    if (k < 0 || k > n)
        return 0;
    std::int64_t result = 1;
    for (int i = 1; i <= k; ++i)
        result = result * (n - k + i) / i; // exact: each step is itself a binomial coefficient
    return result;
}

inline constexpr std::int64_t allTickets = binomial(poolSize, ticketSize); // 13983816

// Partial shuffle of a fresh pool 1 .. 49. Number i is the pool slot that pickBelow(49 - i)
// names, which must lie in 0 .. 48 - i; that slot is then exchanged with the last one still in
// play, so no number comes out twice. pickBelow is called once per number, in slot order.
template <class PickBelow>
[[gnu::always_inline]] inline void drawNumbers(int count, int* numbers, PickBelow&& pickBelow) {
    static constexpr auto freshPool = [] {
        std::array<int, poolSize> pool{};
        for (int slot = 0; slot < poolSize; ++slot)
            pool[slot] = slot + 1;
        return pool;
    }();
    std::array<int, poolSize> pool = freshPool;
    // Callers pass a constant count (7 or 6): straight-line code lets each divisor be a constant.
#pragma GCC unroll 7
    for (int i = 0; i < count; ++i) {
        const int last = poolSize - 1 - i;
        const int r = pickBelow(last + 1);
        numbers[i] = pool[r];
        pool[r] = pool[last];
        pool[last] = numbers[i];
    }
}

// Draws count numbers with a generator of non-negative ints: one call per number, reduced to the
// slots in play by the remainder, exactly as with rand().
template <class Generator> void getNumbers(int count, int* numbers, Generator&& next) {
    // The values are never negative, so the unsigned remainder equals the signed one, and costs
    // less where the divisor is known at compile time.
    drawNumbers(count, numbers, [&next](int slotsInPlay) {
        return static_cast<int>(static_cast<unsigned>(next()) % static_cast<unsigned>(slotsInPlay));
    });
}

// Draws count (0 .. 49) numbers with std::rand.
inline void getNumbers(int count, int* numbers) {
    getNumbers(count, numbers, [] { return std::rand(); });
}

// 1 when number is among numbers[0 .. 5], else 0. A draw's special number in slot 6 is not looked
// at, so it never counts as a hit.
int matched(int number, const int* numbers);

// The tier (0 .. 8) for a ticket holding `hits` winning numbers, with or without the special one.
// Tier 7 (two hits and the special number) ranks above tier 8 (three hits without it).
inline constexpr signed char tierByHits[ticketSize + 1][2] = {
    // without, with the special number
    {0, 0}, // 0 hits
    {0, 0}, // 1 hit
    {0, 7}, // 2 hits
    {8, 6}, // 3 hits
    {5, 4}, // 4 hits
    {3, 2}, // 5 hits
    {1, 1}, // 6 hits
};

inline int prizeTier(int hits, int specialHit) {
    return tierByHits[hits][specialHit];
}

// The tier that ticket wins against the six winning numbers and the special number.
int getPrize(const int* ticket, const int* winning, int special);

// Numbers 1 .. 49 as the bits of one word.
inline std::uint64_t numberSet(const int* numbers, int count) {
    std::uint64_t set = 0;
    for (int slot = 0; slot < count; ++slot)
        set |= std::uint64_t{1} << numbers[slot];
    return set;
}

} // namespace lottery
