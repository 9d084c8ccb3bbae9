#include "engine/exact/other_tiers.h"

#include "engine/exact/exact_integer.h"
#include "engine/exact/top_tiers.h"

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>

namespace engine {

OtherTiers otherTiers(const GameModel& game) {
    return otherTiers(game, topTiers(game));
}

OtherTiers otherTiers(const GameModel& game, const std::vector<int>& top) {
    std::map<std::int64_t, std::int64_t> ticketsByAmount; // tiers of one amount pay alike
    for (int tier = 0; tier < game.tierCount(); ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        if (std::find(top.begin(), top.end(), tier) == top.end())
            ticketsByAmount[game.tiers[t].prize] += game.tiers[t].winningTickets;
    }
    return otherTiersOf(ticketsByAmount);
}

OtherTiers otherTiersOf(std::map<std::int64_t, std::int64_t> unitsByAmount) {
    std::erase_if(unitsByAmount, [](const auto& entry) { return entry.second == 0; });
    OtherTiers tiers;
    if (unitsByAmount.empty()) // every unit wins a top prize: the other tiers add nothing
        return tiers;
    std::int64_t unit = 0, left = 0;
    for (const auto& [amount, units] : unitsByAmount) {
        unit = std::gcd(unit, amount);
        left += units;
    }
    tiers.unit = unit > 0 ? unit : 1;
    // When every ticket wins something, the smallest amount is every ticket's base.
    const auto& [smallest, smallestUnits] = *unitsByAmount.begin();
    tiers.base = smallest / tiers.unit;
    const std::int64_t losing = smallestUnits;
    tiers.losing = losing;
    tiers.left = left;
    BigInt prizeSum = 0;
    for (const auto& [amount, units] : unitsByAmount) {
        const std::int64_t above = amount / tiers.unit - tiers.base;
        if (above == 0)
            continue;
        tiers.prizes.push_back({above, Real(units) / Real(losing), units});
        prizeSum += BigInt(above) * units;
    }
    tiers.nothing = Real(losing) / Real(left);
    tiers.mean = toReal(prizeSum) / Real(left);
    tiers.roundings = std::max(10.0, static_cast<double>(tiers.prizes.size()) + 5);
    return tiers;
}

TicketShares ticketShares(const OtherTiers& tiers) {
    TicketShares shares;
    shares.amounts.push_back(0);
    shares.probability.push_back(shareOf(tiers.losing, tiers.left));
    for (const OtherPrize& prize : tiers.prizes) {
        shares.amounts.push_back(prize.amount);
        shares.probability.push_back(shareOf(prize.tickets, tiers.left));
    }
    return shares;
}

void setMoments(OtherTiersLaw& law, const OtherTiers& tiers, std::int64_t tickets) {
    BigInt money = 0, squares = 0; // over the tickets that win no top prize
    for (const OtherPrize& prize : tiers.prizes) {
        money += BigInt(prize.amount) * prize.tickets;
        squares += BigInt(prize.amount) * prize.amount * prize.tickets;
    }
    const BigInt left = tiers.left, n = tickets;
    law.mass = 1;
    law.sum = toReal(n * money) / toReal(left);
    law.squareSum = toReal(n * squares * left + n * (n - 1) * money * money) / toReal(left * left);
}

DoubleDouble shareOf(std::int64_t part, std::int64_t whole) {
    using std::frexp;
    using std::ldexp;
    const double high = static_cast<double>(Real(part) / Real(whole));
    if (high == 0)
        return {};
    int exponent = 0;
    const double mantissa = frexp(high, &exponent); // high = mantissa 2^exponent
    const auto integer = static_cast<std::int64_t>(ldexp(mantissa, 53));
    const int shift = 53 - exponent; // high = integer 2^-shift
    // part - high whole = (part 2^shift - integer whole) 2^-shift, exactly, in 128 bits: for a
    // share of at most 1, shift <= 115, and both products lie within a rounding of integer whole <
    // 2^116; their difference, at most an ulp of high times whole, within 2^64.
    const int128 rest = (static_cast<int128>(part) << shift) - static_cast<int128>(integer) * whole;
    // As a Real: an int64 exactly, as its constructor takes it; else (for a whole of nearly 2^63,
    // which no game's tickets come near) its top bits scaled and the low 32 added, within realUnit.
    using Limits = std::numeric_limits<std::int64_t>;
    const Real exact = rest >= Limits::min() && rest <= Limits::max()
                           ? Real(static_cast<std::int64_t>(rest))
                           : ldexp(Real(static_cast<std::int64_t>(rest >> 32)), 32) +
                                 Real(static_cast<std::uint32_t>(rest & 0xffffffff));
    const Real low = ldexp(exact / Real(whole), -shift);
    return fastTwoSum(high, static_cast<double>(low));
}

double OtherTiersLaw::atMost(std::int64_t x) const {
    if (x < lowest)
        return 0;
    const std::int64_t top = highest();
    if (x >= top)
        return 1;
    return x < median ? lowerTails[static_cast<std::size_t>(x - lowest)]
                      : 1 - upperTails[static_cast<std::size_t>(top - x)];
}

double OtherTiersLaw::above(std::int64_t x) const {
    if (x < lowest)
        return 1;
    const std::int64_t top = highest();
    if (x >= top)
        return 0;
    return x < median ? 1 - lowerTails[static_cast<std::size_t>(x - lowest)]
                      : upperTails[static_cast<std::size_t>(top - x)];
}

} // namespace engine
