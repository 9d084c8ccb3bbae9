#include "engine/exact/power_recurrence.h"

#include "engine/exact/law_window.h"

#include "engine/exact/compensated_sum.h"
#include "engine/exact/scaled_float.h"
#include "engine/exact/top_tiers.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr std::size_t maxAmounts = 32; // distinct amounts of the other tiers
constexpr double u = 0x1p-53;          // a double operation's unit roundoff

// What the values' summed error bound may reach before the recurrence is given up: a law's whole
// bound must stay below 1e-10, and the games that suit it keep this part far below 1e-13.
constexpr double errorLimit = 1e-11;

// The law g = f^(*n) of n tickets' money, with f one ticket's law on the amounts 0 < j1 < ... < jk,
// comes from the classical recurrence for the power of a distribution:
//   g(0) = f(0)^n,   g(x) = 1 / (x f(0)) * sum over j of ((n + 1) j - x) f(j) g(x - j).
// Every value needs only the values one amount back, so x runs upward, one block of the smallest
// amount at a time, through a ring that holds the largest amount's worth of values. It computes
// in double-double (double_double.h).
//
// Up to (n + 1) j1 every term is positive, so a value's relative error exceeds the largest
// relative error of the values it uses by its own roundings at most: `roundings` units of
// realUnit (the ratio f(j)/f(0), two products per term, the sum of the terms and the division
// round once each, and at least 10 are counted), for each step of at least j1 back to g(0), which
// carries the error of f(0)^n. Beyond, where terms of both signs meet (for a few hundred tickets
// or fewer), each value carries a bound on its absolute error by the same recurrence on absolute
// values, plus its own roundings relative to the sum of its absolute terms.
//
// f(0)^n leaves the range of a double for large n (0.969^1000000 is about 2^-45400), so the ring
// is held in a scale of its own and rescaled by a power of two, which is exact, whenever its
// values grow large. A value that falls more than 2^1000 below the largest of the ring loses bits
// in the rescaling; what it adds to any later value is then less than 2^-950 of that value, far
// within its rounding.
//
// x runs until the probability left above it, with what the error bound allows, is below the
// tolerance. Only the values from where the probability below them first exceeds the tolerance
// are kept, rounded to doubles.
class PowerRecurrence {
  public:
    PowerRecurrence(const OtherTiers& tiers, std::int64_t tickets, double tolerance,
                    const WorkControl& control)
        : control_(control), tiers_(tiers), tolerance_(tolerance),
          step_(tiers_.prizes.front().amount), largest_(tiers_.prizes.back().amount),
          last_(tickets * largest_),
          expected_(static_cast<double>(tickets) * static_cast<double>(tiers_.mean)),
          value_(ringSize), error_(ringSize), allPositiveBelow_((tickets + 1) * step_) {
        const ScaledFloat start = power(tiers_.nothing, tickets);
        value_[0] = start.mantissa.parts();
        // f(0) rounds once and its power about 2 log2(n) times more.
        startError_ = (static_cast<double>(tickets) + 130) * realUnit;
        error_[0] = static_cast<double>(start.mantissa) * startError_;
        scale_ = start.exponent;
        for (std::size_t k = 0; k < tiers_.prizes.size(); ++k) {
            weightBase_[k] = (tickets + 1) * tiers_.prizes[k].amount;
            ratio_[k] = tiers_.prizes[k].ratio.parts();
        }
    }

    PowerRecurrence(const PowerRecurrence&) = delete;
    PowerRecurrence& operator=(const PowerRecurrence&) = delete;

    LawWindow run() {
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
        // The sum of all computed values lies within errorSum of the true sum, which is 1 in all;
        // the values, rounded to doubles, within u of theirs, and the sum itself rounds within u
        // and a little (CompensatedSum). The bound's own sums, of up to 2^24 terms, round within
        // 2^-29 of theirs: a factor 1 + 2^-20 covers them.
        const double rounding = 4 * u;
        window_.below = (belowKept_ + errorSum_ + rounding) * (1 + 0x1p-20);
        window_.above =
            (std::max(1 - cumulative_.value(), 0.0) + errorSum_ + rounding) * (1 + 0x1p-20);
        window_.error = (errorSum_ + u * keptMass_) * (1 + 0x1p-20);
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
                DoubleDouble sum{};
                for (std::size_t k = 0; k < count; ++k)
                    sum = sum +
                          ratio_[k] * static_cast<double>(weightBase_[k] - x) *
                              value_[static_cast<std::size_t>((x - prizes[k].amount) & ringMask)];
                const auto steps = static_cast<double>(x / step_ + 1);
                const auto slot = static_cast<std::size_t>(x & ringMask);
                value_[slot] = sum / static_cast<double>(x);
                error_[slot] = std::fabs(value_[slot].hi) * (1 + 2 * u) *
                               (startError_ + tiers_.roundings * steps * realUnit);
            }
            return;
        }
        for (std::int64_t x = from; x < to; ++x) {
            DoubleDouble sum{};
            double absoluteSum = 0, propagated = 0;
            for (std::size_t k = 0; k < count; ++k) {
                const auto before = static_cast<std::size_t>((x - prizes[k].amount) & ringMask);
                const auto weight = static_cast<double>(weightBase_[k] - x);
                const DoubleDouble term = ratio_[k] * weight * value_[before];
                sum = sum + term;
                absoluteSum += std::fabs(term.hi);
                propagated += std::fabs(weight) * ratio_[k].hi * error_[before];
            }
            const auto at = static_cast<double>(x);
            const auto slot = static_cast<std::size_t>(x & ringMask);
            value_[slot] = sum / at;
            // The double sums of the bound round at most count times (1 + u) each, and the
            // ratios' high parts lie within u of them: a factor 1 + 40u covers both.
            error_[slot] =
                (propagated + tiers_.roundings * realUnit * absoluteSum) * (1 + 40 * u) / at;
        }
    }

    // Takes the values of [from, to) to true scale, sums and keeps them, and says whether x has
    // gone far enough. Below 2^-1900 the scale factor is taken as zero: the values it scales stay
    // below 2^900, so what that drops is below 2^-1000 each. The scaling is by products with
    // powers of two, to the bits ldexp would give at a fraction of its cost: a product by 2^scale
    // (a double for scale >= -1022; the scale stays below 0) rounds once; below, the product by
    // 2^(scale + 1022) is exact unless it falls below 2^-1022, and then the result is 0 both ways.
    bool account(std::int64_t from, std::int64_t to) {
        const bool scaled = scale_ >= -1900;
        const bool direct = scale_ >= -1022;
        const double factor =
            scaled ? std::ldexp(1.0, static_cast<int>(direct ? scale_ : scale_ + 1022)) : 0;
        const auto scale = [&](double value) {
            return !scaled ? 0 : direct ? value * factor : value * factor * 0x1p-1022;
        };
        for (std::int64_t x = from; x < to; ++x) {
            const auto slot = static_cast<std::size_t>(x & ringMask);
            const double probability = scale(value_[slot].hi);
            errorSum_ += scale(error_[slot]);
            cumulative_.add(probability);
            if (!keeping_ && cumulative_.value() > tolerance_) {
                keeping_ = true;
                window_.lowest = x;
                belowKept_ = cumulative_.value() - probability;
            }
            if (keeping_) {
                window_.probability.push_back(std::max(probability, 0.0));
                keptMass_ += std::fabs(probability);
            }
        }
        // Where the terms of both signs cancel, the bound can outgrow any use (or overflow): the
        // game needs another method, and there is no point going on.
        if (!(errorSum_ <= errorLimit))
            throw RecurrenceUnfit();
        const double leftAbove = 1 - cumulative_.value();
        return (static_cast<double>(to - 1) >= expected_ && leftAbove <= tolerance_ + errorSum_) ||
               to - 1 == last_;
    }

    // Keeps the ring's values within range by an exact power of two (a product by it rounds, if
    // at all, once, as ldexp does).
    void rescaleIfLarge(std::int64_t from, std::int64_t to) {
        double largestValue = 0;
        for (std::int64_t x = from; x < to; ++x)
            largestValue = std::max(largestValue,
                                    std::fabs(value_[static_cast<std::size_t>(x & ringMask)].hi));
        if (largestValue > 0x1p900) {
            for (std::size_t slot = 0; slot < ringSize; ++slot) {
                value_[slot] = {value_[slot].hi * 0x1p-800, value_[slot].lo * 0x1p-800};
                error_[slot] *= 0x1p-800;
            }
            scale_ += 800;
        }
    }

    const WorkControl& control_;
    const OtherTiers& tiers_;
    const double tolerance_;
    const std::int64_t step_, largest_;
    const std::int64_t last_; // nothing lies beyond
    const double expected_;
    std::vector<DoubleDouble> value_; // a ring: x at slot x & ringMask
    std::vector<double> error_;       // of each value, absolute, in the ring's scale
    const std::int64_t allPositiveBelow_;
    double startError_ = 0;
    std::int64_t scale_ = 0; // a true value is value * 2^scale
    std::int64_t weightBase_[maxAmounts] = {};
    DoubleDouble ratio_[maxAmounts] = {};

    LawWindow window_;
    CompensatedSum cumulative_;
    double belowKept_ = 0, errorSum_ = 0, keptMass_ = 0;
    bool keeping_ = false;
};

} // namespace

bool recurrenceFits(const OtherTiers& tiers) {
    return !tiers.prizes.empty() && tiers.prizes.size() <= maxAmounts &&
           tiers.nothing > 1 - tiers.nothing &&
           tiers.mean < static_cast<Real>(tiers.prizes.front().amount);
}

std::vector<OtherTiersLaw> recurrenceLaws(const OtherTiers& tiers, std::int64_t tickets,
                                          const std::vector<double>& tolerances,
                                          const WorkControl& control) {
    const double heaviest = *std::min_element(tolerances.begin(), tolerances.end());
    LawWindow window = PowerRecurrence(tiers, tickets, heaviest, control).run();
    // Undoing a ticket may grow the error, which the lighter counts' looser tolerances allow.
    try {
        return lawsOfWindow(tiers, window, Steps::fewerTickets, tickets, tolerances, errorLimit,
                            control);
    } catch (const WindowUnfit&) {
        throw RecurrenceUnfit();
    }
}

} // namespace engine
