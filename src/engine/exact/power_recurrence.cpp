#include "engine/exact/power_recurrence.h"

#include "engine/exact/scaled_float.h"
#include "engine/exact/top_tiers.h"

#include <algorithm>
#include <cmath>

namespace engine {

using std::fabs;
using std::ldexp;

namespace {

constexpr std::size_t maxAmounts = 32; // distinct amounts of the other tiers

// What the values' summed error bound may reach before the recurrence is given up: a law's whole
// bound must stay below 1e-10, and the games that suit it keep this part near 1e-13.
constexpr Real errorLimit = 0xa.febff0bcb24aaffp-40L; // 1e-11, as long double rounds it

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
        window_.probability.gather();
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
        // Where the terms of both signs cancel, the bound can outgrow any use (or overflow): the
        // game needs another method, and there is no point going on.
        if (!(errorSum_ <= errorLimit))
            throw RecurrenceUnfit();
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
// the window of a million tickets is 26 MB that a second copy would double.
void undoOneTicket(const OtherTiers& tiers, PowerWindow& window) {
    const std::vector<OtherPrize>& prizes = tiers.prizes;
    const Real nothing = tiers.nothing, something = 1 - tiers.nothing;
    const Real inverse = 1 / nothing;
    window.probability.gather();
    RealBlocks::Run values = window.probability.run();
    const std::size_t size = window.probability.size();
    for (std::size_t i = 0; i < size; ++i) {
        Real value = values[i] * inverse;
        for (const OtherPrize& prize : prizes) {
            if (static_cast<std::int64_t>(i) < prize.amount)
                break;
            value -= prize.ratio * values[i - static_cast<std::size_t>(prize.amount)];
        }
        values.set(i, value);
    }
    window.below = window.below / nothing;
    // Each value rounds at most 2k + 1 times for k amounts, relative to |g(x)| / f(0) plus its
    // subtracted terms; summed, that is 2k + 1 units of (1 + s) / f(0), taken as at least 11.
    window.error =
        (window.error + something * window.below + nothing * tiers.undoRoundings * unitRoundoff) /
        (nothing - something);
}

} // namespace

bool recurrenceFits(const OtherTiers& tiers) {
    return !tiers.prizes.empty() && tiers.prizes.size() <= maxAmounts &&
           tiers.nothing > 1 - tiers.nothing &&
           tiers.mean < static_cast<Real>(tiers.prizes.front().amount);
}

std::vector<OtherTiersLaw> recurrenceLaws(const OtherTiers& tiers, std::int64_t tickets,
                                          const std::vector<Real>& tolerances,
                                          const WorkControl& control) {
    std::vector<OtherTiersLaw> laws;
    laws.reserve(tolerances.size());
    const Real heaviest = *std::min_element(tolerances.begin(), tolerances.end());
    PowerWindow window = PowerRecurrence(tiers, tickets, heaviest, control).run();
    for (std::size_t count = 0; count < tolerances.size(); ++count) {
        control.checkStop();
        if (count > 0)
            undoOneTicket(tiers, window);
        // Undoing a ticket may grow the error, which the lighter counts' looser tolerances allow.
        if (!(window.error <= std::max(errorLimit, tolerances[count])))
            throw RecurrenceUnfit();
        laws.push_back(lawOf(window, tolerances[count]));
    }
    return laws;
}

} // namespace engine
