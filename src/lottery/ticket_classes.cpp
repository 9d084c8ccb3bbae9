#include "lottery/ticket_classes.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <numeric>

namespace lottery {

std::optional<std::int64_t> choose(int n, int k) {
    if (k < 0 || k > n)
        return 0;
    k = std::min(k, n - k);
    std::int64_t result = 1;
    // Step i turns C(n - k + i - 1, i - 1) into C(n - k + i, i), which grows with i: if the last
    // fits, every one before it did. i divides result (n - k + i), so dividing result by their
    // common factor g leaves i / g to divide n - k + i: the product is the next coefficient
    // itself, and it overflows only if that coefficient does not fit.
    for (int i = 1; i <= k; ++i) {
        const std::int64_t common = std::gcd(result, std::int64_t{i});
        if (__builtin_mul_overflow(result / common, (n - k + i) / (i / common), &result))
            return std::nullopt;
    }
    return result;
}

bool drumsValid(const Game& game) {
    const Drum& main = game.main;
    const Drum& second = game.second;
    const bool mainValid = main.numbers >= 1 && main.numbers <= maxDrumNumbers && main.pick >= 1 &&
                           main.special >= 0 && main.pick <= main.numbers - main.special;
    const bool secondValid = second.numbers == 0
                                 ? second.pick == 0 && second.special == 0
                                 : second.numbers <= maxDrumNumbers && second.pick >= 1 &&
                                       second.pick <= second.numbers && second.special == 0;
    return mainValid && secondValid;
}

std::optional<std::int64_t> ticketTotal(const Game& game) {
    if (!drumsValid(game))
        return std::nullopt;
    const auto mainTickets = choose(game.main.numbers, game.main.pick);
    const auto secondTickets =
        game.hasSecondDrum() ? choose(game.second.numbers, game.second.pick) : 1;
    std::int64_t total = 0;
    if (!mainTickets || !secondTickets ||
        __builtin_mul_overflow(*mainTickets, *secondTickets, &total) || total > maxTickets)
        return std::nullopt;
    return total;
}

namespace {

// The product of counts that are each at most maxTickets, or empty past maxTickets.
std::optional<std::int64_t> product(std::initializer_list<std::optional<std::int64_t>> factors) {
    std::int64_t result = 1;
    for (const auto& factor : factors)
        if (!factor || __builtin_mul_overflow(result, *factor, &result) || result > maxTickets)
            return std::nullopt;
    return result;
}

} // namespace

std::optional<TicketCounts> countTickets(const Game& game) {
    const auto total = ticketTotal(game);
    if (!total)
        return std::nullopt;
    const int pick = game.main.pick, special = game.main.special;
    const int notDrawn = game.main.numbers - pick - special;
    const int pick2 = game.hasSecondDrum() ? game.second.pick : 0;
    const int notDrawn2 = game.hasSecondDrum() ? game.second.numbers - pick2 : 0;

    TicketCounts counts;
    counts.total = *total;
    counts.tierTickets.assign(game.tiers.size() + 1, 0);
    // Only classes that hold a ticket: the numbers a ticket holds besides its hits must come from
    // those not drawn, so h + s >= pick - notDrawn. Every factor of such a class is then at most
    // the total, so the products cannot overflow; they are checked all the same.
    for (int h = 0; h <= pick; ++h)
        for (int s = std::max(0, pick - notDrawn - h); s <= std::min(special, pick - h); ++s)
            for (int t = std::max(0, pick2 - notDrawn2); t <= pick2; ++t) {
                const auto tickets =
                    product({choose(pick, h), choose(special, s), choose(notDrawn, pick - h - s),
                             choose(pick2, t), choose(notDrawn2, pick2 - t)});
                if (!tickets)
                    return std::nullopt;
                const auto won =
                    std::find_if(game.tiers.begin(), game.tiers.end(),
                                 [&](const Tier& tier) { return meets(tier, h, s, t); });
                const int tier =
                    won == game.tiers.end() ? 0 : static_cast<int>(won - game.tiers.begin()) + 1;
                counts.classes.push_back({h, s, t, *tickets, tier});
                counts.tierTickets[static_cast<std::size_t>(tier)] += *tickets;
            }
    return counts;
}

} // namespace lottery
