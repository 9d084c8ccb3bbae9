#include "engine/lottery_odds.h"

#include "engine/exact_integer.h"
#include "engine/scaled_float.h"
#include "lottery/prize_table.h"

#include <algorithm>
#include <cmath>

namespace engine {

using lottery::allTickets;
using lottery::binomial;
using lottery::prizeAmounts;
using lottery::referenceWinners;

namespace {

constexpr int losingNumbers = lottery::poolSize - lottery::drawSize; // 42

ScaledFloat scaledBinomialTerm(std::int64_t n, std::int64_t k, long double p) {
    ScaledFloat term = power(1 - p, n - k);
    for (std::int64_t i = 0; i < k; ++i)
        term *= static_cast<long double>(n - i) / static_cast<long double>(i + 1) * p;
    return term;
}

} // namespace

long double binomialTerm(std::int64_t n, std::int64_t k, long double p) {
    if (k < 0 || k > n)
        return 0;
    return scaledBinomialTerm(n, k, p).value();
}

long double binomialUpperTail(std::int64_t n, std::int64_t m, long double p) {
    if (m <= 0)
        return 1;
    if (m > n || p <= 0)
        return 0;
    // Beyond the mean each term is the one before times (n - k) p / ((k + 1) q), a ratio that
    // keeps shrinking: once it is below one half and a term below 2^-70 of the sum, the terms
    // left add up to less than that. The sum is kept relative to the first term, which is the
    // largest.
    const ScaledFloat first = scaledBinomialTerm(n, m, p);
    const long double odds = p / (1 - p);
    long double term = first.mantissa, sum = 0;
    for (std::int64_t k = m; k <= n && term > 0; ++k) {
        sum += term;
        const long double ratio =
            static_cast<long double>(n - k) / static_cast<long double>(k + 1) * odds;
        if (ratio < 0.5L && term < sum * 0x1p-70L)
            break;
        term *= ratio;
    }
    ScaledFloat tail(sum);
    tail.exponent += first.exponent;
    return tail.value();
}

namespace {

// A ticket with h of the six winning numbers and s (0 or 1) of the special number holds
// 6 - h - s of the 42 numbers that were not drawn; its tier comes from the shared tier table.
void countWinningTickets(ExactOdds& odds) {
    using lottery::ticketSize;
    for (int hits = 0; hits <= ticketSize; ++hits)
        for (int special = 0; special <= 1; ++special)
            odds.winningTickets[lottery::prizeTier(hits, special)] +=
                binomial(ticketSize, hits) * binomial(1, special) *
                binomial(losingNumbers, ticketSize - hits - special);
    for (int tier = 0; tier < tierCount; ++tier)
        odds.probability[tier] = static_cast<long double>(odds.winningTickets[tier]) / allTickets;
}

// The expected return and its spread, from sums of the prize and its square over all tickets,
// exact in integers: only the final divisions and the square root round.
void addMoments(ExactOdds& odds) {
    int128 prizeSum = 0, prizeSquareSum = 0, topTwoSum = 0;
    for (int tier = 0; tier < tierCount; ++tier) {
        const int128 winners = odds.winningTickets[tier];
        prizeSum += winners * prizeAmounts[tier];
        prizeSquareSum += winners * prizeAmounts[tier] * prizeAmounts[tier];
        if (tier == 1 || tier == 2)
            topTwoSum += winners * prizeAmounts[tier];
    }
    const long double n = static_cast<long double>(odds.tickets);
    const long double stake = static_cast<long double>(odds.stake);
    odds.expectedReturn = n * static_cast<long double>(prizeSum) / allTickets;
    odds.roiPercent = odds.expectedReturn / stake * 100;
    odds.roiWithoutTopTwoPercent =
        n * static_cast<long double>(prizeSum - topTwoSum) / allTickets / stake * 100;
    // Tickets are independent and alike, so a run's variance is n times one ticket's:
    // Var = (N * sum(x^2) - sum(x)^2) / N^2, with an exact numerator.
    const int128 varianceNumerator = prizeSquareSum * allTickets - prizeSum * prizeSum;
    const long double ticketVariance = static_cast<long double>(varianceNumerator) /
                                       (static_cast<long double>(allTickets) * allTickets);
    odds.roiStandardDeviation = std::sqrt(n * ticketVariance) / stake * 100;
}

// Refusal: some tier t has more than referenceWinners[t] winners. Tiers 1 to 3 are taken
// together exactly, as a sum of positive terms: two first prizes or more; at most one first prize
// and two second prizes or more; at most one of each and too many third prizes. Given the counts
// of the tiers above it, a tier's count is binomial over the tickets left, with its probability
// among the tiers left.
void addRefusal(ExactOdds& odds) {
    const std::int64_t tickets = odds.tickets;
    const std::int64_t firstLimit = referenceWinners[1], secondLimit = referenceWinners[2],
                       thirdLimit = referenceWinners[3];
    const long double p1 = odds.probability[1], p2 = odds.probability[2], p3 = odds.probability[3];
    long double topThree = binomialUpperTail(tickets, firstLimit + 1, p1);
    for (std::int64_t first = 0; first <= firstLimit; ++first) {
        const long double firstWeight = binomialTerm(tickets, first, p1);
        topThree +=
            firstWeight * binomialUpperTail(tickets - first, secondLimit + 1, p2 / (1 - p1));
        for (std::int64_t second = 0; second <= secondLimit; ++second)
            topThree +=
                firstWeight * binomialTerm(tickets - first, second, p2 / (1 - p1)) *
                binomialUpperTail(tickets - first - second, thirdLimit + 1, p3 / (1 - p1 - p2));
    }
    // The other tiers' limits lie far above their means. Their overflows are added on; counts of
    // a multinomial are negatively associated, so two of these events (or one of them and the
    // top three's) meet with at most the product of their chances, which bounds what the sum
    // counts twice.
    long double sum = topThree, overlap = 0, seen = topThree;
    for (int tier = 4; tier < tierCount; ++tier) {
        const long double overflow =
            binomialUpperTail(tickets, referenceWinners[tier] + 1, odds.probability[tier]);
        overlap += seen * overflow;
        seen += overflow;
        sum += overflow;
    }
    odds.refusalProbability = std::min<long double>(sum, 1);
    // Rounding: the longest product has a term for each winner up to the limit, and the power of q
    // about 2 log2(n) more, each rounding by at most 2^-64 relative.
    const long double roundings = referenceWinners[tierCount - 1] + 200;
    odds.refusalErrorBound = overlap + odds.refusalProbability * roundings * 0x1p-63L;
}

} // namespace

ExactOdds exactOdds(std::int64_t tickets) {
    ExactOdds odds;
    odds.tickets = tickets;
    odds.stake = lottery::stakeOf(tickets);
    countWinningTickets(odds);
    addMoments(odds);
    addRefusal(odds);
    return odds;
}

} // namespace engine
