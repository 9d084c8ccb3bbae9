#include "engine/exact/other_tiers.h"

#include "engine/exact/exact_integer.h"
#include "engine/exact/top_tiers.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace engine {

OtherTiers otherTiers(const GameModel& game) {
    const std::vector<int> top = topTiers(game);
    std::map<std::int64_t, std::int64_t> ticketsByAmount; // tiers of one amount pay alike
    std::int64_t left = game.allTickets;
    for (int tier = 0; tier < game.tierCount(); ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        if (std::find(top.begin(), top.end(), tier) != top.end())
            left -= game.winningTickets[t];
        else
            ticketsByAmount[game.prizes[t]] += game.winningTickets[t];
    }
    std::erase_if(ticketsByAmount, [](const auto& entry) { return entry.second == 0; });
    OtherTiers tiers;
    std::int64_t unit = 0;
    for (const auto& [amount, tickets] : ticketsByAmount)
        unit = std::gcd(unit, amount);
    tiers.unit = unit > 0 ? unit : 1;
    // When every ticket wins something, the smallest amount is every ticket's base.
    const auto& [smallest, smallestTickets] = *ticketsByAmount.begin();
    tiers.base = smallest / tiers.unit;
    const std::int64_t losing = smallestTickets;
    tiers.losing = losing;
    tiers.left = left;
    int128 prizeSum = 0;
    for (const auto& [amount, tickets] : ticketsByAmount) {
        const std::int64_t units = amount / tiers.unit - tiers.base;
        if (units == 0)
            continue;
        tiers.prizes.push_back({units, static_cast<Real>(tickets) / losing, tickets});
        prizeSum += static_cast<int128>(units) * tickets;
    }
    tiers.nothing = static_cast<Real>(losing) / left;
    tiers.mean = static_cast<Real>(prizeSum) / left;
    const auto terms = static_cast<Real>(tiers.prizes.size());
    tiers.roundings = std::max(Real(10), terms + 5);
    tiers.undoRoundings = std::max(Real(11), 2 * terms + 1);
    return tiers;
}

double OtherTiersLaw::atMost(std::int64_t x) const {
    if (x < lowest)
        return 0;
    if (x >= highest())
        return 1;
    const double tail = tails[static_cast<std::size_t>(x - lowest)];
    return x < median ? tail : 1 - tail;
}

double OtherTiersLaw::above(std::int64_t x) const {
    if (x < lowest)
        return 1;
    if (x >= highest())
        return 0;
    const double tail = tails[static_cast<std::size_t>(x - lowest)];
    return x < median ? 1 - tail : tail;
}

OtherTiersLaw lawOf(const PowerWindow& window, Real tolerance) {
    const std::vector<Real>& held = window.probability;
    const std::size_t size = held.size();
    // The cut and the median from a pass from each end; then the tails, each summed from its
    // small end.
    CompensatedSum sum;
    std::size_t first = 0;
    for (; first + 1 < size && sum.value() + held[first] <= tolerance; ++first)
        sum.add(held[first]);
    const Real cutBelow = sum.value();
    std::size_t split = first;
    for (; split + 1 < size && sum.value() + held[split] < 0.5L; ++split)
        sum.add(held[split]);
    sum = {};
    std::size_t last = size - 1;
    for (; last > split && sum.value() + held[last] <= tolerance; --last)
        sum.add(held[last]);
    const Real cutAbove = sum.value();

    OtherTiersLaw law;
    law.lowest = window.lowest + static_cast<std::int64_t>(first);
    law.median = window.lowest + static_cast<std::int64_t>(split);
    law.tails.resize(last - first + 1);
    sum = {};
    sum.add(cutBelow);
    for (std::size_t i = first; i < split; ++i) {
        sum.add(held[i]);
        law.tails[i - first] = static_cast<double>(std::clamp(sum.value(), Real(0), Real(1)));
    }
    sum = {};
    sum.add(cutAbove);
    for (std::size_t i = last + 1; i-- > split;) {
        law.tails[i - first] = static_cast<double>(std::clamp(sum.value(), Real(0), Real(1)));
        sum.add(held[i]);
    }

    Real mass = 0, moment = 0, squareMoment = 0; // about the lowest value held
    for (std::size_t i = first; i <= last; ++i) {
        const Real money = static_cast<Real>(i - first);
        mass += held[i];
        moment += held[i] * money;
        squareMoment += held[i] * money * money;
    }
    const Real lowest = static_cast<Real>(law.lowest);
    law.mass = mass;
    law.sum = moment + lowest * mass;
    law.squareSum = squareMoment + 2 * lowest * moment + lowest * lowest * mass;
    // A probability read from the tails misses what lies below or above the values held, cut ones
    // included, and the held values' errors; then it rounds to double.
    law.errorBound = static_cast<double>(window.error + window.below + window.above + cutBelow +
                                         cutAbove + size * 4 * unitRoundoff) +
                     0x1p-52;
    return law;
}

} // namespace engine
