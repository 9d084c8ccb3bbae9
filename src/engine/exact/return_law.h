// The exact law of a run's total return R: the prize money that `tickets` random tickets win in
// each of the terms' draws, every tier paid as the game's model pays it (its prizes after the cash
// value and tax, refused runs included, and a pool shared with the draw's other winners). Apart
// from the pools, the tickets are independent and alike, so R is the sum of tickets x draws copies
// of one ticket's prize.
#pragma once

#include "engine/exact/real.h"

#include "engine/exact/other_tiers.h"
#include "engine/game_model.h"
#include "engine/work_control.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

struct ReturnLaw {
    ReturnLaw() = default;
    // Pieces point into rests, which a move keeps in place and a copy would not.
    ReturnLaw(ReturnLaw&&) = default;
    ReturnLaw& operator=(ReturnLaw&&) = default;
    ReturnLaw(const ReturnLaw&) = delete;
    ReturnLaw& operator=(const ReturnLaw&) = delete;

    std::int64_t tickets = 0;
    std::int64_t stake = 0;
    std::int64_t unit = 1; // money per unit of the other tiers' laws
    // R is what the top prizes win + unit * the other tiers' money of the tickets left, for each
    // count of top prizes that is not negligible.
    // The top prizes the law takes apart, in order: what one pays when won alone, and the tiers
    // that pay it (a pool shared among the draw's winners is one of its own).
    struct TopPrizeKind {
        std::int64_t amount = 0;
        std::vector<int> tiers;
    };
    std::vector<TopPrizeKind> topPrizes;
    // How many of each top prize: compositions[piece.composition][k] of topPrizes[k].
    std::vector<std::vector<std::int64_t>> compositions;
    struct Piece {
        Real weight = 0;        // P(that many top prizes, of each amount)
        std::int64_t shift = 0; // what they win, with what every other ticket wins
        const OtherTiersLaw* rest = nullptr;
        std::size_t composition = 0;
    };
    std::vector<OtherTiersLaw> rests; // rests[c]: for tickets - c tickets
    std::vector<Piece> pieces;
    Real omittedWeight = 0; // of the counts left out
    Real mean = 0, standardDeviation = 0;
    double errorBound = 0;          // every probability below lies within this of the truth
    double topPrizeProbability = 0; // P(at least one top prize)

    // A law of many pieces may be indexed (indexPieces): its pieces grouped by rest and sorted by
    // shift, with their weights summed in that order, so that a probability adds up one by one
    // only the pieces whose rest's values it falls among, and the others' weights at once.
    struct PieceGroup {
        std::size_t begin = 0, end = 0; // of pieces
    };
    std::vector<PieceGroup> groups;
    std::vector<Real> weightsBefore; // of the pieces before each in its group
    void indexPieces();

    double atMost(std::int64_t x) const;  // P(R <= x)
    double atLeast(std::int64_t x) const; // P(R >= x)
    std::int64_t largestReturn() const;   // beyond which the law holds nothing
    // The smallest whole x with P(R <= x) >= p, for 0 < p < 1.
    std::int64_t quantile(double p) const;
};

// The law of a run of `tickets` tickets. A stop asked for through control throws Stopped; progress
// counts the values of the recurrence, out of an estimate of how far it goes.
ReturnLaw returnLaw(const GameModel& game, std::int64_t tickets, const WorkControl& control = {});

// The laws of the other tiers' money above its base of tickets, tickets - 1, ... (one for each
// tolerance), each as precise as its tolerance asks, by the recurrence, the characteristic
// function or repeated convolution (return_law.cpp says which serves when). The tiers may be any
// one unit's law: a ticket's, or a draw of a player's entry. Where the recurrence could serve,
// the transform serves in its place only within closeLimit in all, summed over its values.
inline constexpr double transformCloseLimit = 2e-13;
std::vector<OtherTiersLaw> otherTiersLaws(const OtherTiers& tiers, std::int64_t tickets,
                                          const std::vector<double>& tolerances,
                                          const WorkControl& control,
                                          double closeLimit = transformCloseLimit);

// The law's moments and error bound from its pieces, the error of their weights and rests given:
// throws OutOfReach when the bound passes 1e-10.
void finishLaw(ReturnLaw& law, Real error);

// A return as a share of the stake, in percent, with a single rounding.
inline double roiPercent(std::int64_t returns, std::int64_t stake) {
    return static_cast<double>(returns) * 100 / static_cast<double>(stake);
}

// The p, in percent, at which the reports give quantiles of the return.
inline constexpr int quantilePercents[] = {1, 5, 25, 50, 75, 95, 99};
inline constexpr int quantileCount = sizeof quantilePercents / sizeof quantilePercents[0];

// What a player asks of the law, in a few numbers.
struct LawSummary {
    std::int64_t tickets = 0;
    std::int64_t stake = 0;
    double atLeastStake = 0;                    // P(R >= stake)
    double topPrize = 0;                        // P(at least one first or second prize)
    std::int64_t quantiles[quantileCount] = {}; // returns at quantilePercents
    double errorBound = 0;
    // Why the law of so many tickets is out of reach (OutOfReach::what()); then the figures above
    // but tickets and stake are left at 0. Empty when the law was computed.
    std::string outOfReach;
};

LawSummary summarizeLaw(const ReturnLaw& law);

// The law's answers for `tickets` tickets of the game, as an entry of a study's budgets: a law
// out of reach leaves its reason in the summary. Throws Stopped when asked to stop.
LawSummary budgetSummary(const GameModel& game, std::int64_t tickets,
                         const WorkControl& control = {});

// The summaries of the laws for each number of tickets, computed on up to `threads` threads; a law
// out of reach leaves its reason in its summary. Progress counts the laws done; a stop throws
// Stopped.
std::vector<LawSummary> summarizeLaws(const GameModel& game,
                                      const std::vector<std::int64_t>& tickets, int threads,
                                      const WorkControl& control = {});

} // namespace engine
