#include "engine/exact/exact_odds.h"

#include "engine/exact/exact_integer.h"
#include "engine/exact/other_tiers.h"
#include "engine/exact/scaled_float.h"
#include "engine/exact/top_tiers.h"

#include <algorithm>
#include <cmath>

namespace engine {

using std::sqrt;

namespace {

// The loops below run up to a million steps for a million tickets; a stop is looked for once in
// this many, a few hundred microseconds of work.
constexpr std::int64_t stepsBetweenStopChecks = 1 << 14;

} // namespace

ScaledFloat complementPower(Real p, std::int64_t n) {
    // In double-double, 1 - p keeps p to 2^-106 of one, so that even 10^12 factors of it lie within
    // 10^12 2^-106 of the truth, relative: squaring is enough.
    return power(1 - p, n);
}

double binomialTermError(std::int64_t n, std::int64_t k, Real) {
    // 1 - p rounds once, and its power multiplies that by n - k; the squarings round 2 log2 n times
    // at most, and each of the k factors four times.
    return (static_cast<double>(n - k) + 4 * static_cast<double>(k) + 130) * realUnit;
}

namespace {

ScaledFloat scaledBinomialTerm(std::int64_t n, std::int64_t k, Real p,
                               const WorkControl& control = {}) {
    ScaledFloat term = complementPower(p, n - k);
    for (std::int64_t i = 0; i < k; ++i) {
        if (i % stepsBetweenStopChecks == stepsBetweenStopChecks - 1)
            control.checkStop();
        term *= static_cast<Real>(n - i) / static_cast<Real>(i + 1) * p;
    }
    return term;
}

} // namespace

Real binomialTerm(std::int64_t n, std::int64_t k, Real p) {
    if (k < 0 || k > n)
        return 0;
    return scaledBinomialTerm(n, k, p).value();
}

Real binomialUpperTail(std::int64_t n, std::int64_t m, Real p, const WorkControl& control) {
    if (m <= 0)
        return 1;
    if (m > n || p <= 0)
        return 0;
    if (p >= 1) // every ticket; a share of the probability left that rounds to all of it
        return 1;
    // Beyond the mean each term is the one before times (n - k) p / ((k + 1) q), a ratio that
    // keeps shrinking: once it is below one half and a term below 2^-110 of the sum, the terms
    // left add up to less than that. The sum is kept relative to the first term, which is the
    // largest there.
    const ScaledFloat first = scaledBinomialTerm(n, m, p, control);
    const Real odds = p / (1 - p);
    Real term = first.mantissa, sum = 0;
    for (std::int64_t k = m; k <= n && term > 0; ++k) {
        if ((k - m) % stepsBetweenStopChecks == stepsBetweenStopChecks - 1)
            control.checkStop();
        sum += term;
        const Real ratio = static_cast<Real>(n - k) / static_cast<Real>(k + 1) * odds;
        if (ratio < 0.5 && term < sum * 0x1p-110)
            break;
        term *= ratio;
        // Far below the mean the terms climb, soon beyond a double's range. Once one is 2^900
        // times the first, the first lies below the mode, and so do the m terms before it, which
        // then weigh less than m 2^-900 together (m < 2^63): the tail is 1 to the last bit.
        if (term > 0x1p900)
            return 1;
    }
    ScaledFloat tail(sum);
    tail.exponent += first.exponent;
    return tail.value();
}

namespace {

void countWinningTickets(const GameModel& game, ExactOdds& odds) {
    odds.winningTickets = game.column(&TierModel::winningTickets);
    for (const std::int64_t winning : odds.winningTickets)
        odds.probability.push_back(static_cast<Real>(winning) / static_cast<Real>(game.allTickets));
}

// What a run's pools shared among the draw's winners pay on average, per ticket: each winning
// ticket shares with the other tickets' winners and with the run's other tickets in its draw,
// which all win alike.
Real expectedSharedPools(const GameModel& game, ExactOdds& odds) {
    odds.expectedPayment.assign(odds.probability.size(), 0);
    odds.sharedProbability.assign(odds.probability.size(), 0);
    if (!game.sharesPools())
        return 0;
    Real perTicket = 0;
    for (int tier = 1; tier < game.tierCount(); ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        if (!game.tiers[t].pool || odds.winningTickets[t] == 0)
            continue;
        const std::int64_t others = *game.terms.sold;
        odds.expectedPayment[t] = expectedShare(game, tier, others);
        odds.sharedProbability[t] = 1 - complementPower(odds.probability[t], others).value();
        perTicket += odds.probability[t] * expectedShare(game, tier, others + odds.tickets - 1);
    }
    return perTicket;
}

// The expected return and its spread, from sums of the prize and its square over all tickets,
// exact in integers: only the final divisions and the square root round. A shared pool's spread
// is left to the law.
void addMoments(const GameModel& game, ExactOdds& odds) {
    BigInt prizeSum = 0, prizeSquareSum = 0, topSum = 0;
    const std::vector<int> top = topPrizeTiers(game);
    for (int tier = 0; tier < game.tierCount(); ++tier) {
        const BigInt winners = odds.winningTickets[static_cast<std::size_t>(tier)];
        // A shared pool's payment is not one amount: it is taken apart below.
        const std::int64_t prize =
            game.sharesPools() && game.tiers[static_cast<std::size_t>(tier)].pool
                ? 0
                : game.tiers[static_cast<std::size_t>(tier)].prize;
        prizeSum += winners * prize;
        prizeSquareSum += winners * prize * prize;
        if (std::find(top.begin(), top.end(), tier) != top.end())
            topSum += winners * prize;
    }
    const Real all = static_cast<Real>(game.allTickets);
    // Every ticket of every draw counts alike.
    const Real n = static_cast<Real>(odds.tickets * game.terms.draws);
    const Real stake = static_cast<Real>(odds.stake);
    odds.expectedReturn = n * toReal(prizeSum) / all;
    if (game.sharesPools())
        odds.expectedReturn += n * expectedSharedPools(game, odds);
    else
        expectedSharedPools(game, odds);
    odds.roiPercent = odds.expectedReturn / stake * 100;
    odds.roiWithoutTopPercent = n * toReal(prizeSum - topSum) / all / stake * 100;
    // Tickets are independent and alike, so a run's variance is n times one ticket's:
    // Var = (N * sum(x^2) - sum(x)^2) / N^2, with an exact numerator.
    const BigInt varianceNumerator = prizeSquareSum * game.allTickets - prizeSum * prizeSum;
    const Real ticketVariance = toReal(varianceNumerator) / (all * all);
    odds.roiStandardDeviation = sqrt(n * ticketVariance) / stake * 100;
}

// Refusal: some tier t has more than its limit of winners. The limited tiers with the smallest
// limits, as many as a nested sum of at most jointBudget terms allows, are taken together exactly,
// as a sum of positive terms: too many winners of the first; within its limit and too many of the
// second; and so on. Given the counts of the tiers before it, a tier's count is binomial over the
// tickets left, with its probability among the tiers left.
struct JointRefusal {
    const ExactOdds& odds;
    const GameModel& game;
    const std::vector<int>& tiers; // taken together, in this order
    const WorkControl& control;

    // Adds to total P(the tiers from `next` on overflow first | those before leave `left` tickets
    // and `share` of the probability), times `weight`: one running sum, term by term.
    void add(std::size_t next, std::int64_t left, Real share, Real weight, Real& total) const {
        control.checkStop();
        const auto tier = static_cast<std::size_t>(tiers[next]);
        const Real p = odds.probability[tier] / share;
        const std::int64_t limit = game.tiers[tier].maxWinners;
        total += weight * binomialUpperTail(left, limit + 1, p, control);
        if (next + 1 == tiers.size())
            return;
        for (std::int64_t count = 0; count <= limit; ++count)
            add(next + 1, left - count, share - odds.probability[tier],
                weight * binomialTerm(left, count, p), total);
    }
};

void addRefusal(const GameModel& game, ExactOdds& odds, const WorkControl& control) {
    // The limited tiers, the smallest limits first.
    std::vector<int> limited;
    for (int tier = 1; tier < game.tierCount(); ++tier)
        if (game.limited(tier))
            limited.push_back(tier);
    if (limited.empty())
        return;
    std::stable_sort(limited.begin(), limited.end(), [&](int a, int b) {
        return game.tiers[static_cast<std::size_t>(a)].maxWinners <
               game.tiers[static_cast<std::size_t>(b)].maxWinners;
    });
    constexpr std::int64_t jointBudget = 100;
    std::size_t joint = 1;
    for (std::int64_t terms = 1; joint < limited.size(); ++joint) {
        terms *= game.tiers[static_cast<std::size_t>(limited[joint - 1])].maxWinners + 1;
        if (terms > jointBudget)
            break;
    }
    const std::vector<int> together(limited.begin(), limited.begin() + static_cast<long>(joint));
    Real first = 0;
    JointRefusal{odds, game, together, control}.add(0, odds.tickets, 1, 1, first);

    // The other limited tiers' limits lie far above their means. Their overflows are added on, in
    // tier order; counts of a multinomial are negatively associated, so two of these events (or
    // one of them and the first ones') meet with at most the product of their chances, which
    // bounds what the sum counts twice.
    std::vector<int> others(limited.begin() + static_cast<long>(joint), limited.end());
    std::sort(others.begin(), others.end());
    Real sum = first, overlap = 0, seen = first;
    for (const int tier : others) {
        const auto t = static_cast<std::size_t>(tier);
        const Real overflow = binomialUpperTail(odds.tickets, game.tiers[t].maxWinners + 1,
                                                odds.probability[t], control);
        overlap += seen * overflow;
        seen += overflow;
        sum += overflow;
    }
    odds.refusalProbability = std::min<Real>(sum, 1);
    // Rounding: the longest product has a term for each winner up to the limit, and the power of q
    // about 2 log2(n) more, each rounding by at most realUnit relative (two roundings, the ratio's
    // and the product's, per term).
    std::int64_t largestLimit = 0;
    for (const int tier : limited)
        largestLimit =
            std::max(largestLimit, game.tiers[static_cast<std::size_t>(tier)].maxWinners);
    const Real roundings = static_cast<Real>(largestLimit + 200);
    // The reports and the JSON give the probability as a double: one more rounding, 2^-53.
    odds.refusalErrorBound =
        overlap + odds.refusalProbability * (roundings * 2 * realUnit + 0x1p-53);
}

} // namespace

namespace {

// The most a winning ticket of the tier is paid, whatever the winners: a share of more winners is
// smaller, but one paid untaxed under the tax-free amount may be more than a lone winner's after
// tax.
std::int64_t largestPayment(const GameModel& game, int tier) {
    const std::int64_t alone = game.paid(tier, 1);
    const auto t = static_cast<std::size_t>(tier);
    lottery::PaymentTerms untaxed;
    untaxed.cashValue = game.terms.cashValue;
    const std::int64_t cash =
        lottery::paidAmount(game.tiers[t].advertised, game.tiers[t].annuity, 1, untaxed);
    return std::max(alone, std::min(cash, game.terms.taxFree));
}

} // namespace

Real expectedShare(const GameModel& game, int tier, std::int64_t others) {
    const Real p = static_cast<Real>(game.tiers[static_cast<std::size_t>(tier)].winningTickets) /
                   static_cast<Real>(game.allTickets);
    const Real largest = static_cast<Real>(largestPayment(game, tier));
    if (largest == 0)
        return 0;
    if (p <= 0 || others == 0)
        return static_cast<Real>(game.paid(tier, 1));
    // From the mode down and up, each term the last times the ratio of neighbouring terms: once
    // the ratio is below one half, the terms left add up to less than twice the last, each paid
    // at most `largest`; they stop once that is below 2^-110 of the sum, or of the mode's term
    // paid in full when every payment so far is nothing.
    const auto mode =
        std::min(others, static_cast<std::int64_t>(static_cast<Real>(others + 1) * p));
    const Real start = scaledBinomialTerm(others, mode, p).value();
    const Real scale = start * largest;
    const Real odds = p / (1 - p);
    const auto negligible = [&](Real term, Real sum) {
        return 2 * term * largest < std::max(sum, scale) * 0x1p-110;
    };
    Real sum = 0, term = start;
    for (std::int64_t k = mode; k >= 0; --k) {
        sum += term * static_cast<Real>(game.paid(tier, 1 + k));
        if (k == 0)
            break;
        const Real ratio = static_cast<Real>(k) / (static_cast<Real>(others - k + 1) * odds);
        term *= ratio;
        if (ratio < 0.5 && negligible(term, sum))
            break;
    }
    term = start;
    for (std::int64_t k = mode; k < others; ++k) {
        const Real ratio = static_cast<Real>(others - k) / static_cast<Real>(k + 1) * odds;
        term *= ratio;
        sum += term * static_cast<Real>(game.paid(tier, 2 + k));
        if (ratio < 0.5 && negligible(term, sum))
            break;
    }
    return sum;
}

namespace {

// Whether one ticket returns on average at least its price, the other tickets of the draw its
// pools' sharers. With no pool shared the mean is a ratio of whole numbers and compared exactly,
// so that a tie is a tie.
bool worthItsPrice(const GameModel& game) {
    if (!game.sharesPools()) {
        BigInt paid = 0;
        for (int tier = 1; tier < game.tierCount(); ++tier)
            paid += BigInt(game.tiers[static_cast<std::size_t>(tier)].winningTickets) *
                    game.paid(tier, 1);
        return paid >= BigInt(game.ticketPrice) * game.allTickets;
    }
    const Real all = static_cast<Real>(game.allTickets);
    Real sum = 0;
    for (int tier = 1; tier < game.tierCount(); ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        const Real p = static_cast<Real>(game.tiers[t].winningTickets) / all;
        sum += p * (game.tiers[t].pool ? expectedShare(game, tier, *game.terms.sold)
                                       : static_cast<Real>(game.paid(tier, 1)));
    }
    return sum >= static_cast<Real>(game.ticketPrice);
}

// The smallest advertised jackpot whose cash amount is at least `cash`, or more than maxAmount.
std::int64_t jackpotPaying(const GameModel& game, int pool, int128 cash) {
    const auto t = static_cast<std::size_t>(pool);
    if (!game.tiers[t].annuity || !game.terms.cashValue)
        return static_cast<std::int64_t>(std::min<int128>(cash, lottery::maxAmount + 1));
    // floor(J m / 10^6) >= cash exactly when J >= ceil(cash 10^6 / m).
    const int128 millionths = game.terms.cashValue->millionths;
    const int128 jackpot = (cash * lottery::Fraction::whole + millionths - 1) / millionths;
    return static_cast<std::int64_t>(std::min<int128>(jackpot, lottery::maxAmount + 1));
}

} // namespace

std::vector<JackpotRange> breakEvenJackpots(const GameModel& game) {
    const int pool = game.firstPool();
    GameModel at = game;
    const auto worth = [&](std::int64_t jackpot) {
        at.tiers[static_cast<std::size_t>(pool)].advertised = jackpot;
        return worthItsPrice(at);
    };
    // What a winner is paid grows with the jackpot but where a share passes the tax-free amount
    // and is taxed: for w winners, from the jackpot whose cash amount is w (taxFree + 1). Between
    // such jackpots the mean never falls, so the jackpots that pay are a final part of each.
    std::vector<std::int64_t> starts = {0};
    const lottery::PaymentTerms& terms = game.terms;
    if (terms.tax.millionths > 0 && terms.taxFree > 0) {
        std::int64_t fewest = 1, most = 1;
        if (game.sharesPools()) {
            // The other winners, binomial: beyond 40 standard deviations and 40 more from their
            // mean lies far less than what a double can tell.
            const double mean =
                static_cast<double>(*terms.sold) *
                static_cast<double>(game.tiers[static_cast<std::size_t>(pool)].winningTickets) /
                static_cast<double>(game.allTickets);
            const double reach = 40 * std::sqrt(mean) + 40;
            fewest = 1 + std::max<std::int64_t>(0, static_cast<std::int64_t>(mean - reach));
            most = 1 + std::min<std::int64_t>(*terms.sold, static_cast<std::int64_t>(mean + reach));
        }
        for (std::int64_t winners = fewest; winners <= most; ++winners) {
            const std::int64_t from =
                jackpotPaying(game, pool, static_cast<int128>(winners) * (terms.taxFree + 1));
            if (from > lottery::maxAmount)
                break;
            starts.push_back(from);
        }
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    }
    std::vector<JackpotRange> ranges;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::int64_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : lottery::maxAmount;
        if (!worth(end))
            continue;
        std::int64_t low = starts[i] - 1,
                     high = end; // !worth(low) (or below the part), worth(high)
        while (high - low > 1) {
            const std::int64_t middle = low + (high - low) / 2;
            (worth(middle) ? high : low) = middle;
        }
        if (!ranges.empty() && ranges.back().to + 1 == high)
            ranges.back().to = end;
        else
            ranges.push_back({high, end});
    }
    return ranges;
}

std::optional<std::int64_t> ticketsForChance(double probability, double chance) {
    if (!(probability > 0))
        return std::nullopt;
    if (probability >= 1)
        return 1;
    // The smallest n with (1 - p)^n <= 1 - chance, by bisection on the powers themselves, which
    // fall as n grows: the same bits everywhere, where a logarithm's last bit may differ.
    const Real miss = 1 - Real(probability);
    const ScaledFloat target(1 - Real(chance));
    const auto enough = [&](std::int64_t tickets) {
        const ScaledFloat left = power(miss, tickets);
        return left.exponent != target.exponent ? left.exponent < target.exponent
                                                : left.mantissa <= target.mantissa;
    };
    constexpr std::int64_t most = std::int64_t{1} << 62;
    if (!enough(most))
        return std::nullopt;
    std::int64_t low = 0, high = most; // enough(high), not enough(low)
    while (high - low > 1) {
        const std::int64_t middle = low + (high - low) / 2;
        (enough(middle) ? high : low) = middle;
    }
    return high;
}

namespace {

// Every ticket of every draw wins a prize of some tier, or none, independently of the others: no
// prize in all is (1 - q)^n for q the share of tickets that win one. The power's error, relative
// to it (binomialTermError, whose 10 n q units cover the share's own rounding), and the
// difference's.
void addAnyPrize(const GameModel& game, ExactOdds& odds) {
    std::int64_t winning = 0;
    for (int tier = 1; tier < game.tierCount(); ++tier)
        if (game.tiers[static_cast<std::size_t>(tier)].advertised > 0)
            winning += game.tiers[static_cast<std::size_t>(tier)].winningTickets;
    const Real share = static_cast<Real>(winning) / static_cast<Real>(game.allTickets);
    const std::int64_t n = odds.tickets * game.terms.draws;
    const Real none = complementPower(share, n).value();
    odds.anyPrizeProbability = 1 - none;
    odds.anyPrizeErrorBound =
        none * static_cast<Real>(binomialTermError(n, 0, share)) + 2 * realUnit;
}

} // namespace

ExactOdds exactOdds(const GameModel& game, std::int64_t tickets, const WorkControl& control) {
    ExactOdds odds;
    odds.tickets = tickets;
    odds.stake = game.stakeOf(tickets);
    countWinningTickets(game, odds);
    addMoments(game, odds);
    addAnyPrize(game, odds);
    addRefusal(game, odds, control);
    if (game.terms.draws > 1 && odds.refusalProbability > 0) {
        // A run is refused when any of its draws is; the draws are independent.
        const Real draws = static_cast<Real>(game.terms.draws);
        odds.refusalProbability =
            1 - complementPower(odds.refusalProbability, game.terms.draws).value();
        odds.refusalErrorBound = odds.refusalErrorBound * draws +
                                 odds.refusalProbability * (2 * draws + 200) * 2 * realUnit;
    }
    return odds;
}

} // namespace engine
