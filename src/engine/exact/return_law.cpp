#include "engine/exact/return_law.h"

#include "engine/exact/exact_integer.h"
#include "engine/exact/exact_odds.h"
#include "engine/exact/scaled_float.h"
#include "engine/exact/top_tiers.h"
#include "engine/parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>

namespace engine {

using std::fabs;
using std::ldexp;
using std::sqrt;

namespace {

constexpr Real unitRoundoff = 0x1p-64L; // of a Real operation

constexpr std::size_t maxAmounts = 32; // distinct amounts of the other tiers

// One ticket's prize among the other tiers: each amount, in units of the amounts' greatest common
// divisor, with the number of tickets that win it as a ratio to the number that win nothing.
struct OtherPrize {
    std::int64_t amount;
    Real ratio;
};

struct OtherTiers {
    std::int64_t unit = 1;          // money per unit of amount
    std::int64_t base = 0;          // units every ticket wins, when none wins nothing
    std::vector<OtherPrize> prizes; // by ascending amount, above base
    Real nothing = 1;               // P(a ticket wins no more than base | no top prize)
    Real mean = 0;                  // of one ticket's prize above base, in units
    // Roundings per value of the recurrence and of its undoing, for the error bounds: the ratio,
    // two products, the sum of the terms and the division; a product and a product and a
    // difference per term.
    Real roundings = 10, undoRoundings = 11;
};

// The top prizes' distinct amounts, in the order of their first tier, with their probabilities.
struct TopPrize {
    std::int64_t amount;
    Real probability;
};

std::vector<TopPrize> topPrizes(const GameModel& game, const ExactOdds& odds) {
    std::vector<TopPrize> top;
    for (const int tier : topTiers(game)) {
        const auto t = static_cast<std::size_t>(tier);
        auto same = std::find_if(top.begin(), top.end(), [&](const TopPrize& prize) {
            return prize.amount == game.prizes[t];
        });
        if (same == top.end())
            top.push_back({game.prizes[t], odds.probability[t]});
        else
            same->probability += odds.probability[t];
    }
    return top;
}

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
    int128 prizeSum = 0;
    for (const auto& [amount, tickets] : ticketsByAmount) {
        const std::int64_t units = amount / tiers.unit - tiers.base;
        if (units == 0)
            continue;
        tiers.prizes.push_back({units, static_cast<Real>(tickets) / losing});
        prizeSum += static_cast<int128>(units) * tickets;
    }
    tiers.nothing = static_cast<Real>(losing) / left;
    tiers.mean = static_cast<Real>(prizeSum) / left;
    const auto terms = static_cast<Real>(tiers.prizes.size());
    tiers.roundings = std::max(Real(10), terms + 5);
    tiers.undoRoundings = std::max(Real(11), 2 * terms + 1);
    return tiers;
}

// Sums positive and negative terms with a compensation (Neumaier), so that millions of small
// probabilities add up without losing what each rounding drops.
struct CompensatedSum {
    Real sum = 0, compensation = 0;
    void add(Real value) {
        const Real next = sum + value;
        compensation += fabs(sum) >= fabs(value) ? (sum - next) + value : (value - next) + sum;
        sum = next;
    }
    Real value() const { return sum + compensation; }
};

} // namespace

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

namespace {

// The probabilities of n tickets' money on a window of whole values, with bounds on what lies
// outside it and on how far the values held are from the truth, summed over the window.
struct PowerWindow {
    std::int64_t lowest = 0;
    std::vector<Real> probability; // of lowest, lowest + 1, ...
    Real below = 0;                // at least the true probability below lowest
    Real above = 0;                // ... and above the last value held
    Real error = 0;                // at least the sum of |held - true| over the window
};

// The law g = f^(*n) of n tickets' money, with f one ticket's law on the amounts 0 < j1 < ... < jk,
// comes from the classical recurrence for the power of a distribution:
//   g(0) = f(0)^n,   g(x) = 1 / (x f(0)) * sum over j of ((n + 1) j - x) f(j) g(x - j).
// Every value needs only the values one amount back, so x runs upward, one block of the smallest
// amount at a time, through a ring that holds the largest amount's worth of values.
//
// Up to (n + 1) j1 every term is positive, so a value's relative error exceeds the largest
// relative error of the values it uses by its own roundings at most: 10 units of 2^-64 (the
// ratio f(j)/f(0), two products, the sum of the terms and the division round once each, and at
// least 10 are counted),
// for each step of at least j1 back to g(0), which carries the error of f(0)^n. Beyond, where
// terms of both signs meet (for a few hundred tickets or fewer), each value carries a bound on
// its absolute error by the same recurrence on absolute values, plus its own roundings relative
// to the sum of its absolute terms.
//
// f(0)^n leaves the range of long double for large n (0.969^1000000 is about 2^-45400), so the
// ring is held in a scale of its own and rescaled by a power of two, which is exact, whenever its
// values grow large.
//
// x runs until the probability left above it, with what the error bound allows, is below the
// tolerance. Only the values from where the probability below them first exceeds the tolerance
// are kept.
class PowerRecurrence {
  public:
    PowerRecurrence(const OtherTiers& tiers, std::int64_t tickets, Real tolerance,
                    const WorkControl& control)
        : control_(control), tiers_(tiers), tolerance_(tolerance),
          step_(tiers_.prizes.front().amount), largest_(tiers_.prizes.back().amount),
          last_(tickets * largest_), expected_(static_cast<Real>(tickets) * tiers_.mean),
          value_(ringSize), error_(ringSize), allPositiveBelow_((tickets + 1) * step_) {
        const ScaledFloat start = power(tiers_.nothing, tickets);
        value_[0] = start.mantissa;
        // f(0) rounds once and its power about 2 log2(n) times more.
        startError_ = (static_cast<Real>(tickets) + 130) * unitRoundoff;
        error_[0] = start.mantissa * startError_;
        scale_ = start.exponent;
        for (std::size_t k = 0; k < tiers_.prizes.size(); ++k) {
            weightBase_[k] = (tickets + 1) * tiers_.prizes[k].amount;
            ratio_[k] = tiers_.prizes[k].ratio;
        }
    }

    PowerRecurrence(const PowerRecurrence&) = delete;
    PowerRecurrence& operator=(const PowerRecurrence&) = delete;

    PowerWindow run() {
        const std::vector<OtherPrize>& prizes = tiers_.prizes;
        // The values reach a little beyond the mean: what the progress is counted against.
        const auto expectedEnd = static_cast<std::int64_t>(expected_ + expected_ / 10) + largest_;
        bool done = account(0, 1);
        for (std::int64_t from = 1; !done; from += step_) {
            const std::int64_t to = std::min(from + step_, last_ + 1);
            if (from >= largest_)
                advance(from, to, prizes.size());
            else
                for (std::int64_t x = from; x < to; ++x)
                    advance(x, x + 1,
                            static_cast<std::size_t>(std::count_if(
                                prizes.begin(), prizes.end(),
                                [x](const OtherPrize& prize) { return prize.amount <= x; })));
            done = account(from, to);
            rescaleIfLarge(from, to);
            if ((from & progressMask) < step_) {
                control_.checkStop();
                control_.report(std::min(from, expectedEnd), expectedEnd);
            }
        }
        // The sum of all computed values lies within errorSum of the true sum, which is 1 in all.
        window_.below = belowKept_ + errorSum_;
        window_.above = std::max(1 - cumulative_.value(), Real(0)) + errorSum_ + 4 * unitRoundoff;
        window_.error = errorSum_;
        return std::move(window_);
    }

  private:
    static constexpr std::int64_t ringMask = ringSize - 1;
    static constexpr std::int64_t progressMask = (std::int64_t{1} << 16) - 1; // how often to tell

    // The values of [from, to) from the `count` smallest amounts, all of them at most from.
    void advance(std::int64_t from, std::int64_t to, std::size_t count) {
        const std::vector<OtherPrize>& prizes = tiers_.prizes;
        if (to <= allPositiveBelow_) {
            for (std::int64_t x = from; x < to; ++x) {
                Real sum = 0;
                for (std::size_t k = 0; k < count; ++k)
                    sum += static_cast<Real>(weightBase_[k] - x) * ratio_[k] *
                           value_[(x - prizes[k].amount) & ringMask];
                const Real steps = static_cast<Real>(x / step_ + 1);
                value_[x & ringMask] = sum / static_cast<Real>(x);
                error_[x & ringMask] =
                    value_[x & ringMask] * (startError_ + tiers_.roundings * steps * unitRoundoff);
            }
            return;
        }
        for (std::int64_t x = from; x < to; ++x) {
            Real sum = 0, absoluteSum = 0, propagated = 0;
            for (std::size_t k = 0; k < count; ++k) {
                const std::int64_t before = (x - prizes[k].amount) & ringMask;
                const Real weight = static_cast<Real>(weightBase_[k] - x) * ratio_[k];
                const Real term = weight * value_[before];
                sum += term;
                absoluteSum += fabs(term);
                propagated += fabs(weight) * error_[before];
            }
            const Real at = static_cast<Real>(x);
            value_[x & ringMask] = sum / at;
            error_[x & ringMask] =
                (propagated + tiers_.roundings * unitRoundoff * absoluteSum) / at;
        }
    }

    // Takes the values of [from, to) to true scale, sums and keeps them, and says whether x has
    // gone far enough. Below 2^-16300 the scale factor is taken as zero: the values it scales stay
    // below 2^16000, so what that drops is below 2^-300 each.
    bool account(std::int64_t from, std::int64_t to) {
        const Real factor = scale_ >= -16300 ? ldexp(Real(1), static_cast<int>(scale_)) : 0;
        for (std::int64_t x = from; x < to; ++x) {
            const Real probability = value_[x & ringMask] * factor;
            errorSum_ += error_[x & ringMask] * factor;
            cumulative_.add(probability);
            if (!keeping_ && cumulative_.value() > tolerance_) {
                keeping_ = true;
                window_.lowest = x;
                belowKept_ = cumulative_.value() - probability;
            }
            if (keeping_)
                window_.probability.push_back(probability);
        }
        const Real leftAbove = 1 - cumulative_.value();
        return (to - 1 >= expected_ && leftAbove <= tolerance_ + errorSum_) || to - 1 == last_;
    }

    // Keeps the ring's values within range by an exact power of two.
    void rescaleIfLarge(std::int64_t from, std::int64_t to) {
        Real largestValue = 0;
        for (std::int64_t x = from; x < to; ++x)
            largestValue = std::max(largestValue, fabs(value_[x & ringMask]));
        if (largestValue > 0x1p16000L) {
            for (std::int64_t slot = 0; slot < ringSize; ++slot) {
                value_[slot] = ldexp(value_[slot], -15000);
                error_[slot] = ldexp(error_[slot], -15000);
            }
            scale_ += 15000;
        }
    }

    const WorkControl& control_;
    const OtherTiers& tiers_;
    const Real tolerance_;
    const std::int64_t step_, largest_;
    const std::int64_t last_; // nothing lies beyond
    const Real expected_;
    std::vector<Real> value_, error_; // rings: x at slot x & ringMask
    const std::int64_t allPositiveBelow_;
    Real startError_ = 0;
    std::int64_t scale_ = 0; // a true value is value * 2^scale
    std::int64_t weightBase_[maxAmounts] = {};
    Real ratio_[maxAmounts] = {};

    PowerWindow window_;
    CompensatedSum cumulative_;
    Real belowKept_ = 0, errorSum_ = 0;
    bool keeping_ = false;
};

// The law of one ticket fewer, on the same window, by undoing one convolution with f:
//   g'(x) = g(x) / f(0) - sum over j of f(j) / f(0) g'(x - j),
// with g' taken as 0 below the window. A ticket that wins nothing does not move the money, so
// P(g' < lowest) <= P(g < lowest) / f(0), and g' <= g in order, so P(g' > highest) <=
// P(g > highest). With s = 1 - f(0) (0.031 for the built-in game's other prizes) below f(0),
// errors of the values used come back multiplied by s / f(0) in sum, so over the window they add
// up to at most
//   (error of g + s * (g' below the window)) / (f(0) - s), plus the roundings.
// g'(x) needs g(x) and the values of g' below x only, so x runs upward and g' takes g's place:
// the window of a million tickets is 40 MB that a second copy would double.
void undoOneTicket(const OtherTiers& tiers, PowerWindow& window) {
    const std::vector<OtherPrize>& prizes = tiers.prizes;
    const Real nothing = tiers.nothing, something = 1 - tiers.nothing;
    const Real inverse = 1 / nothing;
    std::vector<Real>& values = window.probability;
    const std::size_t size = values.size();
    for (std::size_t i = 0; i < size; ++i) {
        Real value = values[i] * inverse;
        for (const OtherPrize& prize : prizes) {
            if (static_cast<std::int64_t>(i) < prize.amount)
                break;
            value -= prize.ratio * values[i - static_cast<std::size_t>(prize.amount)];
        }
        values[i] = value;
    }
    window.below = window.below / nothing;
    // Each value rounds at most 2k + 1 times for k amounts, relative to |g(x)| / f(0) plus its
    // subtracted terms; summed, that is 2k + 1 units of (1 + s) / f(0), taken as at least 11.
    window.error =
        (window.error + something * window.below + nothing * tiers.undoRoundings * unitRoundoff) /
        (nothing - something);
}

// The tails of a window, cut to where the law holds more than the tolerance.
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

// The laws of the other tiers' money above its base of tickets, tickets - 1, ... tickets,
// each as precise as its tolerance asks: the most tickets by the recurrence, then one ticket fewer
// at a time, which is stable while a ticket wins nothing more often than something; else each by
// a recurrence of its own.
std::vector<OtherTiersLaw> otherTiersLaws(const OtherTiers& tiers, std::int64_t tickets,
                                          const std::vector<Real>& tolerances,
                                          const WorkControl& control) {
    std::vector<OtherTiersLaw> laws;
    const Real heaviest = *std::min_element(tolerances.begin(), tolerances.end());
    if (tiers.prizes.empty()) { // nothing beyond the base: one value, held whole
        OtherTiersLaw nothingMore;
        nothingMore.tails = {0};
        nothingMore.mass = 1;
        nothingMore.errorBound = 0x1p-52;
        return std::vector<OtherTiersLaw>(tolerances.size(), nothingMore);
    }
    const bool undoable = tiers.nothing > 1 - tiers.nothing;
    PowerWindow window = PowerRecurrence(tiers, tickets, heaviest, control).run();
    for (std::size_t count = 0; count < tolerances.size(); ++count) {
        control.checkStop();
        if (count > 0 && undoable) {
            undoOneTicket(tiers, window);
        } else if (count > 0) {
            window = PowerRecurrence(tiers, tickets - static_cast<std::int64_t>(count),
                                     tolerances[count], control)
                         .run();
        }
        laws.push_back(lawOf(window, tolerances[count]));
    }
    return laws;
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
    law.topPrizeProbability = static_cast<double>(1 - power(1 - topProbability, tickets).value());

    // The number c of top prizes is binomial; counts beyond the last one kept hold less than
    // omitTolerance together: so little that not even the moments, which the rare prizes
    // dominate, feel it.
    constexpr Real omitTolerance = 0x9.abe14cd44753b53p-83L; // 1e-24
    constexpr std::size_t mostCounts = 400;
    std::vector<Real> countWeights;
    for (std::int64_t count = 0;; ++count) {
        countWeights.push_back(binomialTerm(tickets, count, topProbability));
        law.omittedWeight = binomialUpperTail(tickets, count + 1, topProbability);
        if (count == tickets || law.omittedWeight <= omitTolerance)
            break;
        if (countWeights.size() == mostCounts)
            throw OutOfReach("the top prizes of " + std::to_string(tickets) +
                             " tickets come in too many counts to take apart");
    }

    // The law of the other tiers for every count, each as precise as its weight asks.
    const int counts = static_cast<int>(countWeights.size());
    auto toleranceFor = [&](Real weight) {
        // 1e-4, 1e-13 and 1e-300, as long double rounds them: exact in both of Real's forms.
        constexpr Real loosest = 0xd.1b71758e219652cp-17L, shared = 0xe.12e13424bb40e13p-47L,
                       tiniest = 0xa.b70fe17c79ac6cap-1000L;
        return std::min(loosest, shared / counts / std::max(weight, tiniest));
    };
    std::vector<Real> tolerances;
    for (const Real weight : countWeights)
        tolerances.push_back(toleranceFor(weight));
    law.rests = otherTiersLaws(tiers, tickets, tolerances, control);

    // Given c, the top prizes among them are multinomial with their shares of the probability.
    Real errorSum = 0;
    for (int count = 0; count < counts; ++count) {
        const OtherTiersLaw& rest = law.rests[static_cast<std::size_t>(count)];
        const Real weight = countWeights[static_cast<std::size_t>(count)];
        errorSum += weight * rest.errorBound;
        const std::int64_t base = (tickets - count) * tiers.base * tiers.unit;
        addPieces(law, top, 0, count, topProbability, weight, base, rest);
    }
    // Moments by pieces, each rest's taken over the values it holds: the top prizes move the money
    // so far that a rest's missing tail, weighed at their distance, would show.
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
    law.standardDeviation = sqrt(squareSum / weights - law.mean * law.mean);
    // The weights round about 100 times at 2^-64 each; a probability of R sums one double per
    // piece.
    law.errorBound = static_cast<double>(errorSum + law.omittedWeight + 100 * unitRoundoff) +
                     static_cast<double>(law.pieces.size() + 1) * 0x1p-53;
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
                          summaries[order[i]] =
                              summarizeLaw(returnLaw(game, tickets[order[i]], stopOnly));
                          control.report(static_cast<std::int64_t>(++done), total);
                      }
                  });
    return summaries;
}

} // namespace engine
