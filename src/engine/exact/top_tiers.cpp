#include "engine/exact/top_tiers.h"

#include <algorithm>
#include <numeric>

namespace engine {

std::vector<int> topTiers(const GameModel& game) {
    // A pool shared among the draw's winners is taken apart whatever its amount: what it pays
    // depends on how many of the run's tickets win it.
    std::vector<int> pools;
    for (int tier = 1; tier < game.tierCount(); ++tier)
        if (game.tiers[static_cast<std::size_t>(tier)].winningTickets > 0 && game.sharesPools() &&
            game.tiers[static_cast<std::size_t>(tier)].pool)
            pools.push_back(tier);
    return topTiers(game, pools);
}

std::vector<int> topTiers(const GameModel& game, const std::vector<int>& apart) {
    // Of the other paying tiers, the largest prize first, the largest leaves the others, with
    // every tier of its amount, while the ring cannot hold it beside the smallest, in units of the
    // others' common divisor.
    std::vector<int> pools, paying;
    for (int tier = 1; tier < game.tierCount(); ++tier)
        if (std::find(apart.begin(), apart.end(), tier) != apart.end())
            pools.push_back(tier);
        else if (game.tiers[static_cast<std::size_t>(tier)].prize > 0 &&
                 game.tiers[static_cast<std::size_t>(tier)].winningTickets > 0)
            paying.push_back(tier);
    std::stable_sort(paying.begin(), paying.end(), [&](int a, int b) {
        return game.tiers[static_cast<std::size_t>(a)].prize >
               game.tiers[static_cast<std::size_t>(b)].prize;
    });
    std::size_t top = 0;
    while (top < paying.size()) {
        std::int64_t unit = 0;
        for (std::size_t i = top; i < paying.size(); ++i)
            unit = std::gcd(unit, game.tiers[static_cast<std::size_t>(paying[i])].prize);
        const std::int64_t largest = game.tiers[static_cast<std::size_t>(paying[top])].prize / unit;
        const std::int64_t smallest =
            game.tiers[static_cast<std::size_t>(paying.back())].prize / unit;
        if (largest + smallest < ringSize)
            break;
        const std::int64_t amount = game.tiers[static_cast<std::size_t>(paying[top])].prize;
        while (top < paying.size() &&
               game.tiers[static_cast<std::size_t>(paying[top])].prize == amount)
            ++top;
    }
    std::vector<int> tiers(paying.begin(), paying.begin() + static_cast<long>(top));
    tiers.insert(tiers.end(), pools.begin(), pools.end());
    std::sort(tiers.begin(), tiers.end());
    return tiers;
}

std::vector<int> topPrizeTiers(const GameModel& game) {
    std::vector<int> tiers = topTiers(game);
    if (!tiers.empty())
        return tiers;
    std::int64_t largest = 0;
    for (int tier = 1; tier < game.tierCount(); ++tier)
        if (game.tiers[static_cast<std::size_t>(tier)].winningTickets > 0)
            largest = std::max(largest, game.tiers[static_cast<std::size_t>(tier)].prize);
    for (int tier = 1; largest > 0 && tier < game.tierCount(); ++tier)
        if (game.tiers[static_cast<std::size_t>(tier)].winningTickets > 0 &&
            game.tiers[static_cast<std::size_t>(tier)].prize == largest)
            tiers.push_back(tier);
    return tiers;
}

} // namespace engine
