#include "engine/exact/return_law.h"

#include "engine/exact/characteristic_power.h"
#include "engine/exact/convolution_power.h"
#include "engine/exact/exact_integer.h"
#include "engine/exact/exact_odds.h"
#include "engine/exact/power_recurrence.h"
#include "engine/exact/scaled_float.h"
#include "engine/exact/top_tiers.h"
#include "engine/parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <optional>

namespace engine {

using std::fabs;
using std::ldexp;
using std::sqrt;

namespace {

// The top prizes' distinct amounts, in the order of their first tier, with their probabilities; a
// pool shared among the draw's winners is one of its own, whatever its amount.
struct TopPrize {
    std::int64_t amount;
    Real probability;
    int pool = -1; // the pool's tier, when it is one
};

std::vector<TopPrize> topPrizes(const GameModel& game, const ExactOdds& odds) {
    std::vector<TopPrize> top;
    for (const int tier : topTiers(game)) {
        const auto t = static_cast<std::size_t>(tier);
        if (game.sharesPools() && game.pools[t]) {
            top.push_back({game.prizes[t], odds.probability[t], tier});
            continue;
        }
        auto same = std::find_if(top.begin(), top.end(), [&](const TopPrize& prize) {
            return prize.pool < 0 && prize.amount == game.prizes[t];
        });
        if (same == top.end())
            top.push_back({game.prizes[t], odds.probability[t]});
        else
            same->probability += odds.probability[t];
    }
    return top;
}

} // namespace

namespace {

// Whole divisions that round down and up, for negative numerators too.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    return a / b - (a % b != 0 && a < 0 ? 1 : 0);
}

std::int64_t ceilDivide(std::int64_t a, std::int64_t b) {
    return -floorDivide(-a, b);
}

} // namespace

double ReturnLaw::atMost(std::int64_t x) const {
    Real sum = 0;
    for (const Piece& piece : pieces)
        sum += piece.weight * piece.rest->atMost(floorDivide(x - piece.shift, unit));
    return static_cast<double>(sum);
}

double ReturnLaw::atLeast(std::int64_t x) const {
    Real sum = 0;
    for (const Piece& piece : pieces)
        sum += piece.weight * piece.rest->above(ceilDivide(x - piece.shift, unit) - 1);
    return static_cast<double>(sum);
}

std::int64_t ReturnLaw::largestReturn() const {
    std::int64_t largest = 0;
    for (const Piece& piece : pieces)
        largest = std::max(largest, piece.shift + unit * piece.rest->highest());
    return largest;
}

std::int64_t ReturnLaw::quantile(double p) const {
    std::int64_t below = -1, atOrAbove = largestReturn(); // atMost(below) < p <= atMost(atOrAbove)
    while (atOrAbove - below > 1) {
        const std::int64_t middle = below + (atOrAbove - below) / 2;
        (atMost(middle) >= p ? atOrAbove : below) = middle;
    }
    return atOrAbove;
}

namespace {

// The laws of the other tiers' money above its base of tickets, tickets - 1, ... tickets, each as
// precise as its tolerance asks. Where the recurrence suits the game, it serves the laws that lie
// near nothing, the narrow and lumpy ones of fewer tickets, and the characteristic function those
// that spread over many values, whichever costs less; each gives way to the other when its bound
// outgrows its use, and both to repeated convolution, which serves every game.
std::vector<OtherTiersLaw> otherTiersLaws(const OtherTiers& tiers, std::int64_t tickets,
                                          const std::vector<double>& tolerances,
                                          const WorkControl& control) {
    if (tiers.prizes.empty()) { // nothing beyond the base: one value, held whole
        OtherTiersLaw nothingMore;
        nothingMore.upperTails.append(0);
        nothingMore.upperTails.finish();
        nothingMore.mass = 1;
        nothingMore.errorBound = 0x1p-52;
        return std::vector<OtherTiersLaw>(tolerances.size(), nothingMore);
    }
    // What the transform may cost a law in all, summed over its values: where the recurrence
    // stands by, no more than it costs there; elsewhere, no more than a law may carry beside the
    // rest of its bound.
    constexpr double closeLimit = 2e-13, looseLimit = 1e-11;
    std::optional<CharacteristicPlan> plan;
    std::optional<OutOfReach> tooWide; // for the transform, and so for repeated convolution
    try {
        plan = characteristicPlan(tiers, tickets, static_cast<int>(tolerances.size()));
    } catch (const OutOfReach& reason) {
        tooWide = reason;
    }
    bool tried = false;
    if (recurrenceFits(tiers)) {
        // Nanoseconds, as measured here: the recurrence about 9 per value and amount, up to
        // where the law ends.
        const double recurrenceCost =
            plan ? 9 * static_cast<double>(plan->end) * static_cast<double>(tiers.prizes.size())
                 : 0;
        if (plan && plan->cost < recurrenceCost) {
            tried = true;
            try {
                return characteristicLaws(tiers, tickets, tolerances, *plan, closeLimit, control);
            } catch (const CharacteristicUnfit&) {
            }
        }
        try {
            return recurrenceLaws(tiers, tickets, tolerances, control);
        } catch (const RecurrenceUnfit&) {
        }
    }
    if (tooWide)
        throw *tooWide;
    // A narrow law is cheap by repeated squaring, whose bound does not grow with the lumps of a
    // law of few tickets as the transform's does.
    constexpr std::int64_t narrowLaw = std::int64_t{1} << 16;
    if (!tried && plan->end - plan->first > narrowLaw) {
        try {
            return characteristicLaws(tiers, tickets, tolerances, *plan, looseLimit, control);
        } catch (const CharacteristicUnfit&) {
        }
    }
    return convolutionLaws(tiers, tickets, tolerances, control);
}

// The compositions of `count` top prizes among their amounts, each with its weight and what it
// wins: the first amount's count first, then the next one's among those left, each binomial with
// its share of the probability left.
void addPieces(ReturnLaw& law, const std::vector<TopPrize>& top, std::size_t next,
               std::int64_t left, Real share, Real weight, std::int64_t shift,
               const OtherTiersLaw& rest) {
    if (next + 1 >= top.size()) {
        const std::int64_t amount = top.empty() ? 0 : top[next].amount;
        law.pieces.push_back({weight, shift + left * amount, &rest});
        return;
    }
    const Real p = top[next].probability / share;
    for (std::int64_t count = 0; count <= left; ++count)
        addPieces(law, top, next + 1, left - count, share - top[next].probability,
                  weight * binomialTerm(left, count, p), shift + count * top[next].amount, rest);
}

// What the top prizes pay a run, with how many of its tickets win them: with pools shared among
// the draw's winners, the payment depends on the other tickets' winners too, and on the draw.
struct TopOutcomes {
    std::map<std::pair<std::int64_t, std::int64_t>, Real> weights; // (count, payment) -> P
    Real omitted = 0;                                              // the weight left out
};

// 1e-40 and 1e-25, as doubles round them: exact in Real.
constexpr Real negligible = 1e-40, tailTolerance = 1e-25;
constexpr std::size_t maxOutcomes = std::size_t{1} << 20;

// The other tickets' winners of each pool the run's tickets won (counts[j] > 0 for pool j), each
// binomial over the other tickets left with its share of the probability left; each outcome is
// added with what the run's winners of the pools are paid.
void addShares(const GameModel& game, const std::vector<TopPrize>& top,
               const std::vector<std::int64_t>& counts, std::size_t next, std::int64_t others,
               Real share, Real weight, std::int64_t count, std::int64_t payment,
               TopOutcomes& outcomes) {
    while (next < top.size() && (top[next].pool < 0 || counts[next] == 0))
        ++next;
    if (next == top.size()) {
        if (weight < negligible)
            outcomes.omitted += weight;
        else
            outcomes.weights[{count, payment}] += weight;
        return;
    }
    const TopPrize& pool = top[next];
    const Real p = pool.probability / share;
    const Real mean = static_cast<Real>(others) * p;
    for (std::int64_t winners = 0; winners <= others; ++winners) {
        addShares(game, top, counts, next + 1, others - winners, share - pool.probability,
                  weight * binomialTerm(others, winners, p), count,
                  payment + counts[next] * game.paid(pool.pool, counts[next] + winners), outcomes);
        if (static_cast<Real>(winners) >= mean) {
            const Real tail = binomialUpperTail(others, winners + 1, p);
            if (tail <= tailTolerance) {
                outcomes.omitted += weight * tail;
                return;
            }
        }
    }
}

// The compositions of `left` top prizes among the amounts from `next` on, as addPieces makes
// them, each then paid.
void addCompositions(const GameModel& game, const std::vector<TopPrize>& top, std::size_t next,
                     std::int64_t left, Real share, Real weight, std::vector<std::int64_t>& counts,
                     std::int64_t count, TopOutcomes& outcomes) {
    if (next + 1 >= top.size()) {
        counts[next] = left;
        std::int64_t payment = 0;
        for (std::size_t i = 0; i < top.size(); ++i)
            if (top[i].pool < 0)
                payment += counts[i] * top[i].amount;
        addShares(game, top, counts, 0, *game.terms.sold, 1, weight, count, payment, outcomes);
        return;
    }
    const Real p = top[next].probability / share;
    for (std::int64_t k = 0; k <= left; ++k) {
        counts[next] = k;
        addCompositions(game, top, next + 1, left - k, share - top[next].probability,
                        weight * binomialTerm(left, k, p), counts, count, outcomes);
    }
}

// Two independent parts' outcomes together, what holds least dropped while it weighs less than
// `budget` in all.
TopOutcomes together(const TopOutcomes& a, const TopOutcomes& b, Real budget,
                     const WorkControl& control) {
    TopOutcomes sum;
    sum.omitted = a.omitted + b.omitted;
    for (const auto& [first, firstWeight] : a.weights) {
        control.checkStop();
        for (const auto& [second, secondWeight] : b.weights)
            sum.weights[{first.first + second.first, first.second + second.second}] +=
                firstWeight * secondWeight;
    }
    std::vector<std::pair<Real, std::pair<std::int64_t, std::int64_t>>> lightest;
    for (const auto& [key, weight] : sum.weights)
        lightest.push_back({weight, key});
    std::sort(lightest.begin(), lightest.end());
    Real dropped = 0;
    for (const auto& [weight, key] : lightest) {
        if (dropped + weight > budget)
            break;
        dropped += weight;
        sum.weights.erase(key);
    }
    sum.omitted += dropped;
    if (sum.weights.size() > maxOutcomes)
        throw OutOfReach("has top prizes whose payments come in too many combinations to add up");
    return sum;
}

// The top prizes' outcomes in a run of `tickets` tickets in each of the terms' draws, pools
// shared: those of one draw (its count of top prizes binomial, their split among the amounts
// multinomial, the other tickets' winners of each pool won binomial), then those of the draws
// together, by repeated squaring.
TopOutcomes runTopOutcomes(const GameModel& game, const std::vector<TopPrize>& top,
                           std::int64_t tickets, Real topProbability, const WorkControl& control) {
    TopOutcomes draw;
    std::vector<std::int64_t> counts(top.size());
    for (std::int64_t count = 0; count <= tickets; ++count) {
        control.checkStop();
        addCompositions(game, top, 0, count, topProbability,
                        binomialTerm(tickets, count, topProbability), counts, count, draw);
        const Real tail = binomialUpperTail(tickets, count + 1, topProbability);
        if (tail <= tailTolerance) {
            draw.omitted += tail;
            break;
        }
    }
    TopOutcomes run;
    run.weights[{0, 0}] = 1;
    for (std::int64_t draws = game.terms.draws; draws > 0; draws >>= 1) {
        if (draws & 1)
            run = together(run, draw, tailTolerance, control);
        if (draws > 1)
            draw = together(draw, draw, tailTolerance, control);
    }
    return run;
}

} // namespace

ReturnLaw returnLaw(const GameModel& game, std::int64_t tickets, const WorkControl& control) {
    const ExactOdds odds = exactOdds(game, 1);
    const std::vector<TopPrize> top = topPrizes(game, odds);
    const OtherTiers tiers = otherTiers(game);
    Real topProbability = 0;
    for (const TopPrize& prize : top)
        topProbability += prize.probability;
    ReturnLaw law;
    law.tickets = tickets;
    law.stake = game.stakeOf(tickets);
    law.unit = tiers.unit;
    // Every ticket of every draw wins independently of the others: with prizes paid whole, the
    // tickets of all the draws are as many in one.
    const std::int64_t all = tickets * game.terms.draws;
    Real namedProbability = 0;
    for (const int tier : topPrizeTiers(game))
        namedProbability += odds.probability[static_cast<std::size_t>(tier)];
    law.topPrizeProbability = static_cast<double>(1 - power(1 - namedProbability, all).value());

    // The number c of top prizes is binomial; counts beyond the last one kept hold less than
    // omitTolerance together: so little that not even the moments, which the rare prizes
    // dominate, feel it. With pools shared, the counts come from the outcomes of the draws.
    constexpr Real omitTolerance = 1e-24;
    constexpr std::size_t mostCounts = 400;
    std::vector<Real> countWeights;
    TopOutcomes outcomes;
    if (game.sharesPools()) {
        outcomes = runTopOutcomes(game, top, tickets, topProbability, control);
        law.omittedWeight = outcomes.omitted;
        for (const auto& [outcome, weight] : outcomes.weights) {
            const auto count = static_cast<std::size_t>(outcome.first);
            if (count >= mostCounts)
                throw OutOfReach("has large prizes that come in too many counts to take apart");
            countWeights.resize(std::max(countWeights.size(), count + 1));
            countWeights[count] += weight;
        }
    } else {
        for (std::int64_t count = 0;; ++count) {
            countWeights.push_back(binomialTerm(all, count, topProbability));
            law.omittedWeight = binomialUpperTail(all, count + 1, topProbability);
            if (count == all || law.omittedWeight <= omitTolerance)
                break;
            if (countWeights.size() == mostCounts)
                throw OutOfReach("has large prizes that come in too many counts to take apart");
        }
    }

    // The law of the other tiers for every count, each as precise as its weight asks: the
    // lightest, which no figure feels, keep the half of their mass around the median.
    const int counts = static_cast<int>(countWeights.size());
    auto toleranceFor = [&](Real weight) {
        constexpr Real loosest = 0.25, shared = 1e-13, tiniest = 1e-300;
        return static_cast<double>(std::min(loosest, shared / counts / std::max(weight, tiniest)));
    };
    std::vector<double> tolerances;
    for (const Real weight : countWeights)
        tolerances.push_back(toleranceFor(weight));
    law.rests = otherTiersLaws(tiers, all, tolerances, control);

    Real errorSum = 0;
    for (int count = 0; count < counts; ++count)
        errorSum += countWeights[static_cast<std::size_t>(count)] *
                    law.rests[static_cast<std::size_t>(count)].errorBound;
    auto base = [&](std::int64_t count) { return (all - count) * tiers.base * tiers.unit; };
    if (game.sharesPools()) {
        for (const auto& [outcome, weight] : outcomes.weights)
            law.pieces.push_back({weight, outcome.second + base(outcome.first),
                                  &law.rests[static_cast<std::size_t>(outcome.first)]});
    } else {
        // Given c, the top prizes among them are multinomial with their shares of the probability.
        for (int count = 0; count < counts; ++count)
            addPieces(law, top, 0, count, topProbability,
                      countWeights[static_cast<std::size_t>(count)], base(count),
                      law.rests[static_cast<std::size_t>(count)]);
    }
    // Moments by pieces, each rest's exactly (setMoments), whatever its tails leave out.
    Real weights = 0, sum = 0, squareSum = 0;
    const auto unit = static_cast<Real>(law.unit);
    for (const ReturnLaw::Piece& piece : law.pieces) {
        const Real shift = static_cast<Real>(piece.shift);
        const OtherTiersLaw& rest = *piece.rest;
        const Real mean = unit * (rest.sum / rest.mass),
                   square = unit * unit * (rest.squareSum / rest.mass);
        weights += piece.weight;
        sum += piece.weight * (shift + mean);
        squareSum += piece.weight * (shift * shift + 2 * shift * mean + square);
    }
    law.mean = sum / weights;
    // Rounding may leave a law of one value a hair below no variance at all.
    law.standardDeviation = sqrt(std::max(squareSum / weights - law.mean * law.mean, Real(0)));
    // The weights round about 100 times at realUnit each; a probability of R sums one double per
    // piece.
    law.errorBound = static_cast<double>(errorSum + law.omittedWeight + 100 * realUnit) +
                     static_cast<double>(law.pieces.size() + 1) * 0x1p-53;
    // A figure is printed as exact only within 1e-10 of the truth.
    if (!(law.errorBound <= 1e-10))
        throw OutOfReach("cannot be held within 1e-10 of the truth");
    return law;
}

LawSummary summarizeLaw(const ReturnLaw& law) {
    LawSummary summary;
    summary.tickets = law.tickets;
    summary.stake = law.stake;
    summary.atLeastStake = law.atLeast(law.stake);
    summary.topPrize = law.topPrizeProbability;
    for (int i = 0; i < quantileCount; ++i)
        summary.quantiles[i] = law.quantile(quantilePercents[i] / 100.0);
    summary.errorBound = law.errorBound;
    return summary;
}

std::vector<LawSummary> summarizeLaws(const GameModel& game,
                                      const std::vector<std::int64_t>& tickets, int threads,
                                      const WorkControl& control) {
    std::vector<LawSummary> summaries(tickets.size());
    // The largest first, so that the others fill in beside it.
    std::vector<std::size_t> order(tickets.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return tickets[a] > tickets[b]; });
    std::atomic<std::size_t> next{0}, done{0};
    const WorkControl stopOnly{control.stop, {}};
    const auto total = static_cast<std::int64_t>(tickets.size());
    runInParallel(std::min<int>(threads, static_cast<int>(tickets.size())),
                  [&](int, const std::atomic<bool>& failed) {
                      for (std::size_t i; !failed && (i = next.fetch_add(1)) < order.size();) {
                          LawSummary& summary = summaries[order[i]];
                          try {
                              summary = summarizeLaw(returnLaw(game, tickets[order[i]], stopOnly));
                          } catch (const OutOfReach& reason) {
                              summary.tickets = tickets[order[i]];
                              summary.stake = game.stakeOf(summary.tickets);
                              summary.outOfReach = reason.what();
                          }
                          control.report(static_cast<std::int64_t>(++done), total);
                      }
                  });
    return summaries;
}

} // namespace engine
