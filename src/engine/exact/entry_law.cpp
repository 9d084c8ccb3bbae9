#include "engine/exact/entry_law.h"

#include "engine/exact/exact_odds.h"
#include "engine/exact/other_tiers.h"
#include "engine/exact/top_tiers.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace engine {

namespace {

__extension__ using int128 = __int128;

// A draw that wins the entry a top prize: its probability, its whole return, and the lines that
// win each top tier.
struct TopDraw {
    Real probability = 0;
    std::int64_t amount = 0;
    std::vector<std::int64_t> composition; // per tier of the law's topPrizes
};

// The probability of a class, and a bound on its relative error: one rounding of the division.
Real shareOfDraws(std::int64_t draws, std::int64_t allDraws) {
    return static_cast<Real>(draws) / static_cast<Real>(allDraws);
}

// Every composition of `left` top draws among the kinds from `next` on, with its weight: the
// first kind's count binomial with its share of the probability left, and so on.
void addTopPieces(ReturnLaw& law, const std::vector<TopDraw>& top, std::size_t next,
                  std::int64_t left, Real share, Real weight, std::int64_t shift,
                  const OtherTiersLaw& rest, std::vector<std::int64_t>& composition,
                  Real& weightError, std::size_t mostPieces) {
    if (law.pieces.size() >= mostPieces)
        throw OutOfReach("wins its top prizes in too many ways to take apart");
    if (left == 0 || next + 1 == top.size()) {
        std::vector<std::int64_t> counts = composition;
        if (left > 0)
            for (std::size_t k = 0; k < counts.size(); ++k)
                counts[k] += left * top[next].composition[k];
        law.compositions.push_back(counts);
        law.pieces.push_back({weight, shift + (left > 0 ? left * top[next].amount : 0), &rest,
                              law.compositions.size() - 1});
        return;
    }
    const Real p = std::min(Real(1), top[next].probability / share);
    for (std::int64_t count = 0; count <= left; ++count) {
        const Real term = binomialTerm(left, count, p);
        weightError += weight * term * static_cast<Real>(binomialTermError(left, count, p));
        for (std::size_t k = 0; k < composition.size(); ++k)
            composition[k] += count * top[next].composition[k];
        addTopPieces(law, top, next + 1, left - count, share - top[next].probability, weight * term,
                     shift + count * top[next].amount, rest, composition, weightError, mostPieces);
        for (std::size_t k = 0; k < composition.size(); ++k)
            composition[k] -= count * top[next].composition[k];
    }
}

} // namespace

EntryChances entryChances(const GameModel& game, const EntryDraws& draws) {
    std::int64_t winning = 0, refused = 0;
    for (const DrawClass& draw : draws.classes) {
        if (draw.lines[0] < draws.lines)
            winning += draw.draws;
        for (int tier = 1; tier < game.tierCount(); ++tier)
            if (game.limited(tier) && draw.lines[static_cast<std::size_t>(tier)] >
                                          game.tiers[static_cast<std::size_t>(tier)].maxWinners) {
                refused += draw.draws;
                break;
            }
    }
    const std::int64_t d = game.terms.draws;
    EntryChances chances;
    const auto atLeastOnce = [&](std::int64_t count, Real& chance, Real& error) {
        const Real p = shareOfDraws(count, draws.allDraws);
        const ScaledFloat none = complementPower(p, d);
        chance = 1 - none.value();
        error = none.value() * static_cast<Real>(binomialTermError(d, 0, p)) + 4 * realUnit;
    };
    atLeastOnce(winning, chances.anyPrize, chances.anyPrizeError);
    atLeastOnce(refused, chances.refusal, chances.refusalError);
    return chances;
}

ReturnLaw entryLaw(const GameModel& game, const EntryDraws& draws, const WorkControl& control) {
    const std::int64_t d = game.terms.draws;
    std::vector<int> top = topTiers(game);
    const bool shares = game.sharesPools();
    for (int tier = 1; tier < game.tierCount(); ++tier)
        if (shares && game.tiers[static_cast<std::size_t>(tier)].pool &&
            std::find(top.begin(), top.end(), tier) == top.end())
            top.push_back(tier);
    std::sort(top.begin(), top.end());
    const std::vector<int> named = topPrizeTiers(game);

    ReturnLaw law;
    law.tickets = draws.lines;
    law.stake = game.stakeOf(draws.lines);
    for (const int tier : top)
        law.topPrizes.push_back({game.tiers[static_cast<std::size_t>(tier)].prize, {tier}});

    // Each class: what it pays for certain, and its top prizes.
    struct Outcome {
        std::int64_t draws = 0, fixed = 0;
        std::vector<std::int64_t> composition;
        bool top = false;
        const DrawClass* draw = nullptr;
    };
    std::vector<Outcome> outcomes;
    std::int64_t namedDraws = 0;
    for (const DrawClass& draw : draws.classes) {
        Outcome outcome{draw.draws, 0, std::vector<std::int64_t>(top.size(), 0), false, &draw};
        bool anyNamed = false;
        for (int tier = 1; tier < game.tierCount(); ++tier) {
            const std::int64_t lines = draw.lines[static_cast<std::size_t>(tier)];
            if (lines == 0)
                continue;
            const auto at = std::find(top.begin(), top.end(), tier);
            if (at != top.end()) {
                outcome.top = true;
                outcome.composition[static_cast<std::size_t>(at - top.begin())] = lines;
            }
            anyNamed = anyNamed || std::find(named.begin(), named.end(), tier) != named.end();
            if (!(shares && game.tiers[static_cast<std::size_t>(tier)].pool))
                outcome.fixed += lines * game.tiers[static_cast<std::size_t>(tier)].prize;
        }
        if (anyNamed)
            namedDraws += draw.draws;
        outcomes.push_back(std::move(outcome));
    }
    // As for tickets' top tiers: the largest sums leave the others, with every class of the same
    // sum, while the ring cannot hold the largest beside the smallest in units of the others'
    // common divisor.
    while (true) {
        std::int64_t unit = 0, largest = 0, smallest = 0;
        for (const Outcome& outcome : outcomes)
            if (!outcome.top && outcome.fixed > 0) {
                unit = std::gcd(unit, outcome.fixed);
                largest = std::max(largest, outcome.fixed);
                smallest = smallest == 0 ? outcome.fixed : std::min(smallest, outcome.fixed);
            }
        // And while the draws of the largest sum are rare over all the draws: a lump so far from
        // the rest slows every method that sums the draws, and taken apart it costs a few pieces.
        std::int64_t largestDraws = 0;
        for (const Outcome& outcome : outcomes)
            if (!outcome.top && outcome.fixed == largest)
                largestDraws += outcome.draws;
        const bool rare = static_cast<double>(largestDraws) * static_cast<double>(8 * d) <
                          static_cast<double>(draws.allDraws);
        if (unit == 0 || (largest / unit + smallest / unit < ringSize && !rare))
            break;
        for (Outcome& outcome : outcomes)
            if (!outcome.top && outcome.fixed == largest)
                outcome.top = true;
    }

    // The top outcomes, each shared pool's payments expanded over the other tickets' winners:
    // the entry's w winning lines are paid paid(tier, w + K) each, K binomial.
    std::map<std::int64_t, std::int64_t> otherByAmount;
    std::map<std::pair<std::int64_t, std::vector<std::int64_t>>, Real> topByOutcome;
    Real weightError = 0, omitted = 0;
    constexpr double poolBudget = 1e-16; // of a class's weight, left out of its pools' sharing
    for (const Outcome& outcome : outcomes) {
        control.checkStop();
        if (!outcome.top) {
            otherByAmount[outcome.fixed] += outcome.draws;
            continue;
        }
        const Real probability = shareOfDraws(outcome.draws, draws.allDraws);
        weightError += probability * realUnit;
        std::vector<std::pair<std::int64_t, Real>> paid = {{outcome.fixed, probability}};
        if (shares)
            for (int tier = 1; tier < game.tierCount(); ++tier) {
                const auto t = static_cast<std::size_t>(tier);
                const std::int64_t lines = outcome.draw->lines[t];
                if (!game.tiers[t].pool || lines == 0)
                    continue;
                const std::int64_t others = *game.terms.sold;
                const Real p = static_cast<Real>(game.tiers[t].winningTickets) /
                               static_cast<Real>(game.allTickets);
                std::vector<std::pair<std::int64_t, Real>> shared;
                Real kept = 0;
                for (std::int64_t k = 0; k <= others; ++k) {
                    const Real term = binomialTerm(others, k, p);
                    kept += term;
                    for (const auto& [amount, weight] : paid) {
                        shared.push_back(
                            {amount + lines * game.paid(tier, lines + k), weight * term});
                        weightError +=
                            weight * term * static_cast<Real>(binomialTermError(others, k, p));
                    }
                    if (static_cast<Real>(k) > static_cast<Real>(others) * p &&
                        1 - kept <= Real(poolBudget))
                        break;
                }
                const Real tail = std::max(Real(0), 1 - kept);
                for (const auto& [amount, weight] : paid)
                    omitted += weight * tail;
                paid = std::move(shared);
            }
        for (const auto& [amount, weight] : paid)
            topByOutcome[{amount, outcome.composition}] += weight;
    }
    std::vector<TopDraw> topDraws;
    Real topProbability = 0;
    for (const auto& [outcome, weight] : topByOutcome) {
        topDraws.push_back({weight, outcome.first, outcome.second});
        topProbability += weight;
    }
    law.omittedWeight = omitted * static_cast<Real>(d);
    const ScaledFloat noNamed = complementPower(shareOfDraws(namedDraws, draws.allDraws), d);
    law.topPrizeProbability = static_cast<double>(1 - noNamed.value());

    // The draws with a top prize are binomial among the d; the counts left out hold less than
    // omitTolerance together.
    const Real omitTolerance = 1e-24;
    constexpr std::size_t mostCounts = 400;
    std::vector<Real> countWeights;
    for (std::int64_t count = 0;; ++count) {
        countWeights.push_back(topDraws.empty() ? Real(count == 0)
                                                : binomialTerm(d, count, topProbability));
        weightError +=
            countWeights.back() * static_cast<Real>(binomialTermError(d, count, topProbability));
        const Real tail =
            topDraws.empty() ? Real(0) : binomialUpperTail(d, count + 1, topProbability);
        if (count == d || tail <= omitTolerance) {
            law.omittedWeight += tail;
            break;
        }
        if (countWeights.size() == mostCounts)
            throw OutOfReach("wins top prizes in too many draws to take apart");
    }
    const int counts = static_cast<int>(countWeights.size());
    // Each count's law as precise as its weight asks, as returnLaw's are.
    std::vector<double> tolerances;
    for (const Real weight : countWeights)
        tolerances.push_back(static_cast<double>(
            std::min(Real(0.25), Real(1e-13) / counts / std::max(weight, Real(1e-300)))));

    if (otherByAmount.empty()) // every draw wins a top prize: the others' law is of no draw
        otherByAmount[0] = 1;
    const OtherTiers tiers = otherTiersOf(otherByAmount);
    law.unit = tiers.unit;
    // An entry's draws win in many amounts, which make the recurrence slow where its laws spread:
    // the transform serves them within 1e-11, far below what the reports print.
    law.rests = otherTiersLaws(tiers, d, tolerances, control, 1e-11);
    Real errorSum = 0;
    for (int count = 0; count < counts; ++count)
        errorSum += countWeights[static_cast<std::size_t>(count)] *
                    law.rests[static_cast<std::size_t>(count)].errorBound;
    constexpr std::size_t mostPieces = 2'000'000;
    std::vector<std::int64_t> composition(top.size(), 0);
    for (int count = 0; count < counts; ++count)
        addTopPieces(
            law, topDraws, 0, count, topProbability, countWeights[static_cast<std::size_t>(count)],
            (d - count) * tiers.base * tiers.unit, law.rests[static_cast<std::size_t>(count)],
            composition, weightError, mostPieces);

    finishLaw(law, errorSum + weightError);
    return law;
}

} // namespace engine
