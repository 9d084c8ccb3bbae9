#include "engine/exact/return_law.h"

#include "engine/exact/characteristic_power.h"
#include "engine/exact/convolution_power.h"
#include "engine/exact/exact_integer.h"
#include "engine/exact/exact_odds.h"
#include "engine/exact/jackpot_cycle.h"
#include "engine/exact/pool_outcomes.h"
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

namespace {

// Whole divisions that round down and up, for negative numerators too.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    return a / b - (a % b != 0 && a < 0 ? 1 : 0);
}

std::int64_t ceilDivide(std::int64_t a, std::int64_t b) {
    return -floorDivide(-a, b);
}

} // namespace

void ReturnLaw::indexPieces() {
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return std::pair(a.rest, a.shift) < std::pair(b.rest, b.shift);
    });
    groups.clear();
    weightsBefore.assign(pieces.size(), 0);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (groups.empty() || pieces[k].rest != pieces[groups.back().begin].rest) {
            groups.push_back({k, k});
        } else {
            weightsBefore[k] = weightsBefore[k - 1] + pieces[k - 1].weight;
        }
        groups.back().end = k + 1;
    }
}

namespace {

// The pieces of a group whose shifts lie in (low, high]: [first, last).
std::pair<std::size_t, std::size_t> shiftsBetween(const std::vector<ReturnLaw::Piece>& pieces,
                                                  const ReturnLaw::PieceGroup& group,
                                                  std::int64_t low, std::int64_t high) {
    const auto begin = pieces.begin() + static_cast<long>(group.begin);
    const auto end = pieces.begin() + static_cast<long>(group.end);
    const auto byShift = [](const ReturnLaw::Piece& piece, std::int64_t shift) {
        return piece.shift <= shift;
    };
    const auto first =
        std::partition_point(begin, end, [&](const auto& p) { return byShift(p, low); });
    const auto last =
        std::partition_point(first, end, [&](const auto& p) { return byShift(p, high); });
    return {static_cast<std::size_t>(first - pieces.begin()),
            static_cast<std::size_t>(last - pieces.begin())};
}

} // namespace

double ReturnLaw::atMost(std::int64_t x) const {
    Real sum = 0;
    if (groups.empty()) {
        for (const Piece& piece : pieces)
            sum += piece.weight * piece.rest->atMost(floorDivide(x - piece.shift, unit));
        return static_cast<double>(sum);
    }
    // A piece adds its whole weight where its shift is at most x - unit highest, nothing beyond
    // x - unit lowest.
    for (const PieceGroup& group : groups) {
        const OtherTiersLaw& rest = *pieces[group.begin].rest;
        const auto [first, last] =
            shiftsBetween(pieces, group, x - unit * rest.highest(), x - unit * rest.lowest);
        if (first > group.begin)
            sum += weightsBefore[first - 1] + pieces[first - 1].weight;
        for (std::size_t k = first; k < last; ++k)
            sum += pieces[k].weight * rest.atMost(floorDivide(x - pieces[k].shift, unit));
    }
    return static_cast<double>(sum);
}

double ReturnLaw::atLeast(std::int64_t x) const {
    Real sum = 0;
    if (groups.empty()) {
        for (const Piece& piece : pieces)
            sum += piece.weight * piece.rest->above(ceilDivide(x - piece.shift, unit) - 1);
        return static_cast<double>(sum);
    }
    // A piece adds nothing where its shift is below x - unit highest, its whole weight from
    // x - unit lowest on.
    for (const PieceGroup& group : groups) {
        const OtherTiersLaw& rest = *pieces[group.begin].rest;
        const auto [first, last] =
            shiftsBetween(pieces, group, x - unit * rest.highest() - 1, x - unit * rest.lowest - 1);
        for (std::size_t k = first; k < last; ++k)
            sum += pieces[k].weight * rest.above(ceilDivide(x - pieces[k].shift, unit) - 1);
        if (last < group.end) {
            const Piece& final = pieces[group.end - 1];
            sum += weightsBefore[group.end - 1] + final.weight - weightsBefore[last];
        }
    }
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

// The laws of the other tiers' money above its base of tickets, tickets - 1, ... tickets, each as
// precise as its tolerance asks. Where the recurrence suits the game, it serves the laws that lie
// near nothing, the narrow and lumpy ones of fewer tickets, and the characteristic function those
// that spread over many values, whichever costs less; each gives way to the other when its bound
// outgrows its use, and both to repeated convolution, which serves every game.
std::vector<OtherTiersLaw> otherTiersLaws(const OtherTiers& tiers, std::int64_t tickets,
                                          const std::vector<double>& tolerances,
                                          const WorkControl& control, double closeLimit) {
    if (tiers.prizes.empty()) { // nothing beyond the base: one value, held whole
        OtherTiersLaw nothingMore;
        nothingMore.upperTails.append(0);
        nothingMore.upperTails.finish();
        nothingMore.mass = 1;
        nothingMore.errorBound = 0x1p-52;
        return std::vector<OtherTiersLaw>(tolerances.size(), nothingMore);
    }
    // What the transform may cost a law in all, summed over its values: where the recurrence
    // stands by, no more than it costs there (closeLimit); elsewhere, no more than a law may carry
    // beside the rest of its bound.
    constexpr double looseLimit = 1e-11;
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
        throw OutOfReach(*tooWide);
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

namespace {

// The compositions of `count` top prizes among their amounts, each with its weight and what it
// wins: the first amount's count first, then the next one's among those left, each binomial with
// its share of the probability left.
void addPieces(ReturnLaw& law, const std::vector<TopPrize>& top, std::size_t next,
               std::int64_t left, Real share, Real weight, std::int64_t shift,
               const OtherTiersLaw& rest, std::vector<std::int64_t>& counts) {
    if (next + 1 >= top.size()) {
        const std::int64_t amount = top.empty() ? 0 : top[next].amount;
        if (!top.empty())
            counts[next] = left;
        law.compositions.push_back(counts);
        law.pieces.push_back({weight, shift + left * amount, &rest, law.compositions.size() - 1});
        return;
    }
    const Real p = top[next].probability / share;
    for (std::int64_t count = 0; count <= left; ++count) {
        counts[next] = count;
        addPieces(law, top, next + 1, left - count, share - top[next].probability,
                  weight * binomialTerm(left, count, p), shift + count * top[next].amount, rest,
                  counts);
    }
}

} // namespace

ReturnLaw returnLaw(const GameModel& game, std::int64_t tickets, const WorkControl& control) {
    const ExactOdds odds = exactOdds(game, 1);
    const std::vector<TopPrize> top = topPrizes(game, odds);
    const OtherTiers tiers = otherTiers(game);
    ReturnLaw law;
    for (const TopPrize& prize : top)
        law.topPrizes.push_back({prize.amount, prize.tiers});
    Real topProbability = 0;
    for (const TopPrize& prize : top)
        topProbability += prize.probability;
    law.tickets = tickets;
    law.stake = game.stakeOf(tickets);
    law.unit = tiers.unit;
    // Every ticket of every draw wins independently of the others: with prizes paid whole, the
    // tickets of all the draws are as many in one.
    const std::int64_t all = tickets * game.terms.draws;
    Real namedProbability = 0;
    for (const int tier : topPrizeTiers(game))
        namedProbability += odds.probability[static_cast<std::size_t>(tier)];
    const ScaledFloat noTopPrize = complementPower(namedProbability, all);
    law.topPrizeProbability = static_cast<double>(1 - noTopPrize.value());
    // Its error is the power's, and one rounding of the difference; the weights' errors below.
    Real weightError =
        noTopPrize.value() * static_cast<Real>(binomialTermError(all, 0, namedProbability)) +
        realUnit;

    // The number c of top prizes is binomial; counts beyond the last one kept hold less than
    // omitTolerance together: so little that not even the moments, which the rare prizes
    // dominate, feel it. With pools shared, the counts come from the outcomes of the draws.
    constexpr Real omitTolerance = 1e-24;
    constexpr std::size_t mostCounts = 400;
    std::vector<Real> countWeights;
    TopOutcomes outcomes;
    if (game.sharesPools()) {
        // The pools' payments come in many more outcomes: they may leave out 1e-14 in all, still
        // far below what the reports print.
        constexpr Real poolBudget = 1e-14;
        outcomes = runTopOutcomes(game, top, tickets, topProbability, poolBudget, control);
        law.omittedWeight = outcomes.omitted;
        weightError += outcomes.error;
        countWeights.assign(static_cast<std::size_t>(outcomes.mostPrizes() + 1), 0);
        for (const TopPart& part : outcomes.parts)
            for (const PaidOutcome& outcome : part.outcomes)
                countWeights[static_cast<std::size_t>(part.total())] += outcome.weight;
    } else {
        for (std::int64_t count = 0;; ++count) {
            countWeights.push_back(binomialTerm(all, count, topProbability));
            weightError += countWeights.back() *
                           static_cast<Real>(binomialTermError(all, count, topProbability));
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
        for (const TopPart& part : outcomes.parts) {
            law.compositions.push_back(part.counts);
            for (const PaidOutcome& outcome : part.outcomes)
                law.pieces.push_back({outcome.weight, outcome.payment + base(part.total()),
                                      &law.rests[static_cast<std::size_t>(part.total())],
                                      law.compositions.size() - 1});
        }
    } else {
        // Given c, the top prizes among them are multinomial with their shares of the probability.
        std::vector<std::int64_t> composition(top.size(), 0);
        for (int count = 0; count < counts; ++count)
            addPieces(law, top, 0, count, topProbability,
                      countWeights[static_cast<std::size_t>(count)], base(count),
                      law.rests[static_cast<std::size_t>(count)], composition);
    }
    finishLaw(law, errorSum + weightError);
    return law;
}

void finishLaw(ReturnLaw& law, Real error) {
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
    // The pieces' further roundings (about 100 at most at realUnit each, relative to the weights,
    // which add up to one); a probability of R sums one double per piece.
    law.errorBound = static_cast<double>(error + law.omittedWeight + 100 * realUnit) +
                     static_cast<double>(law.pieces.size() + 1) * 0x1p-53;
    // A figure is printed as exact only within 1e-10 of the truth.
    if (!(law.errorBound <= 1e-10))
        throw OutOfReach("cannot be held within 1e-10 of the truth");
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

LawSummary budgetSummary(const GameModel& game, std::int64_t tickets, const WorkControl& control) {
    try {
        if (game.cycle)
            return summarizeLaw(cycleLaw(game, tickets, control).law);
        return summarizeLaw(returnLaw(game, tickets, control));
    } catch (const OutOfReach& reason) {
        LawSummary unreached;
        unreached.tickets = tickets;
        unreached.stake = game.stakeOf(tickets);
        unreached.outOfReach = reason.what();
        return unreached;
    }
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
    const WorkControl stopOnly{control.stop, {}};
    const auto total = static_cast<std::int64_t>(tickets.size());
    forEachInParallel(
        order.size(), threads,
        [&](std::size_t i) {
            summaries[order[i]] = budgetSummary(game, tickets[order[i]], stopOnly);
        },
        [&](std::size_t finished) { control.report(static_cast<std::int64_t>(finished), total); });
    return summaries;
}

} // namespace engine
