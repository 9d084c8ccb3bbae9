#include "lottery_odds.h"

#include "prize_table.h"

#include <cmath>

std::int64_t binomial(int n, int k) {
    if (k < 0 || k > n)
        return 0;
    std::int64_t result = 1;
    for (int i = 1; i <= k; ++i)
        result = result * (n - k + i) / i; // exact: each step is itself a binomial coefficient
    return result;
}

namespace {

constexpr int losingNumbers = poolSize - drawSize; // 42

// Sums of squared prizes over all tickets need more than 64 bits.
__extension__ using int128 = __int128;

// ln P(X = k) for X ~ Binomial(n, p).
long double logBinomialTerm(int n, int k, long double p) {
    return std::lgamma(static_cast<long double>(n) + 1) -
           std::lgamma(static_cast<long double>(k) + 1) -
           std::lgamma(static_cast<long double>(n - k) + 1) + k * std::log(p) +
           (n - k) * std::log1p(-p);
}

// P(X > limit) for X ~ Binomial(n, p), summed term by term from limit + 1.
long double binomialUpperTail(int n, int limit, long double p) {
    long double tail = 0;
    for (int k = limit + 1; k <= n; ++k) {
        const long double term = std::exp(logBinomialTerm(n, k, p));
        tail += term;
        if (term < tail * 1e-30L)
            break;
    }
    return tail;
}

} // namespace

ExactOdds exactOdds() {
    ExactOdds odds{};
    // A ticket with h of the six winning numbers and s (0 or 1) of the special number holds
    // 6 - h - s of the 42 numbers that were not drawn; its tier comes from the shared tier table.
    for (int hits = 0; hits <= ticketSize; ++hits)
        for (int special = 0; special <= 1; ++special)
            odds.winningTickets[prizeTier(hits, special)] +=
                binomial(ticketSize, hits) * binomial(1, special) *
                binomial(losingNumbers, ticketSize - hits - special);

    // Sums of the prize and its square over all tickets, exact in integers.
    int128 prizeSum = 0, prizeSquareSum = 0, topTwoSum = 0;
    for (int tier = 0; tier < tierCount; ++tier) {
        odds.probability[tier] = static_cast<long double>(odds.winningTickets[tier]) / allTickets;
        const int128 winners = odds.winningTickets[tier];
        prizeSum += winners * prizeAmounts[tier];
        prizeSquareSum += winners * prizeAmounts[tier] * prizeAmounts[tier];
        if (tier == 1 || tier == 2)
            topTwoSum += winners * prizeAmounts[tier];
    }
    const long double tickets = ticketCount;
    odds.expectedReturn = tickets * static_cast<long double>(prizeSum) / allTickets;
    odds.roiPercent = odds.expectedReturn / investmentTotal * 100;
    odds.roiWithoutTopTwoPercent = tickets * static_cast<long double>(prizeSum - topTwoSum) /
                                   allTickets / investmentTotal * 100;
    // Tickets are independent and alike, so a run's variance is 6000 times one ticket's:
    // Var = (N * sum(x^2) - sum(x)^2) / N^2, with an exact numerator.
    const int128 varianceNumerator = prizeSquareSum * allTickets - prizeSum * prizeSum;
    const long double ticketVariance = static_cast<long double>(varianceNumerator) /
                                       (static_cast<long double>(allTickets) * allTickets);
    odds.roiStandardDeviation = std::sqrt(tickets * ticketVariance) / investmentTotal * 100;

    // Refusal. Tiers 1 and 2 allow one winner each and are far the likeliest to overflow: the
    // chance that neither has two or more winners is a four-term multinomial sum, exact up to
    // rounding. Every other tier's limit lies dozens of standard deviations above its mean; their
    // chances of overflowing are added as binomial tails, and bound what this leaves out.
    const long double p1 = odds.probability[1], p2 = odds.probability[2];
    const int n = ticketCount;
    const long double logRest = std::log1p(-(p1 + p2));
    const long double noneOfBoth = std::exp(n * logRest);
    const long double oneFirst = n * p1 * std::exp((n - 1) * logRest);
    const long double oneSecond = n * p2 * std::exp((n - 1) * logRest);
    const long double oneOfEach =
        static_cast<long double>(n) * (n - 1) * p1 * p2 * std::exp((n - 2) * logRest);
    odds.refusalProbability = 1 - (noneOfBoth + oneFirst + oneSecond + oneOfEach);
    for (int tier = 3; tier < tierCount; ++tier)
        odds.refusalNeglectedBound +=
            binomialUpperTail(n, referenceWinners[tier], odds.probability[tier]);
    return odds;
}
