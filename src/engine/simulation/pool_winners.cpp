/*
 * Draws how many of the other tickets win each shared pool, as a chain of binomials. The
 * constructor fixes the pools and their conditional probabilities; draw walks them in that order,
 * taking each pool's winners off the tickets left. Without shared pools, draw does nothing.
 */
#include "engine/simulation/pool_winners.h"

#include "engine/simulation/builtin_streams.h"

namespace engine {

PoolWinners::PoolWinners(const GameModel& game) {
    if (!game.sharesPools())
        return;
    sold_ = *game.terms.sold;
    double left = 1;
    for (int tier = 1; tier < game.tierCount(); ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        if (!game.tiers[t].pool || game.tiers[t].winningTickets == 0)
            continue;
        const double p = static_cast<double>(game.tiers[t].winningTickets) /
                         static_cast<double>(game.allTickets);
        // Pools of probability 0.2 and 0.4 are stored as 0.2 and 0.4 / 0.8 = 0.5.
        pools_.push_back({tier, p / left});
        left -= p;
    }
}

// Writes the pools' entries alone, so the caller zeroes the array first.
void PoolWinners::draw(std::uint64_t seed, std::uint64_t drawIndex,
                       std::int64_t* otherWinners) const {
    if (pools_.empty())
        return;
    Xoshiro256 generator = Xoshiro256::fromKey(streamKey(seed, drawIndex, poolStream));
    std::int64_t others = sold_;
    for (const Pool& pool : pools_) {
        const double u = static_cast<double>(generator() >> 11) * 0x1p-53;
        const std::int64_t winners = binomialByInversion(others, pool.probability, u);
        otherWinners[pool.tier] = winners;
        others -= winners;
    }
}

std::int64_t binomialByInversion(std::int64_t n, double p, double u) {
    if (n <= 0 || p <= 0)
        return 0;
    if (p >= 1)
        return n;
    double term = 1, square = 1 - p;
    for (std::int64_t bits = n; bits > 0; bits >>= 1) {
        if (bits & 1)
            term *= square;
        square *= square;
    }
    const double odds = p / (1 - p);
    double below = term;
    std::int64_t k = 0;
    // For n = 2, p = 0.5, u = 0.6, below goes from 0.25 to 0.75 and k is 1. The last two
    // conditions end the loop when rounding keeps below from passing u.
    while (u >= below && k < n && term > 0) {
        term *= static_cast<double>(n - k) / static_cast<double>(k + 1) * odds;
        ++k;
        below += term;
    }
    return k;
}

} // namespace engine
