#include "engine/exact/law_window.h"

#include "engine/exact/compensated_sum.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double u = 0x1p-53; // a double operation's unit roundoff

// A block's mass in double, in four lanes added up at the end: four chains of additions that the
// processor overlaps, in an order as fixed as any.
double blockMass(const double* values, std::size_t count) {
    double lanes[4] = {};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (std::size_t lane = 0; lane < 4; ++lane)
            lanes[lane] += values[i + lane];
    for (; i < count; ++i)
        lanes[0] += values[i];
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// Where the whole blocks at either end that hold no more than the tolerance together, with what
// the window already leaves out on that side, end: blocks firstBlock .. lastBlock are held. Their
// masses sum within gamma(size) of their value: slack.
struct Cuts {
    std::size_t firstBlock = 0, lastBlock = 0;
    double below = 0, above = 0, slack = 1;
};

Cuts cutsOf(const LawWindow& window, double tolerance) {
    const double* values = window.values();
    const std::size_t size = window.size();
    constexpr std::size_t block = TailStore::block;
    Cuts cuts;
    cuts.slack = 1 + static_cast<double>(size + 1) * u * (1 + 0x1p-20);
    const std::size_t blocks = (size + block - 1) / block;
    const auto massOf = [&](std::size_t b) {
        return blockMass(values + b * block, std::min(size, (b + 1) * block) - b * block);
    };
    cuts.lastBlock = blocks - 1;
    const double belowRoom = tolerance - window.below, aboveRoom = tolerance - window.above;
    for (double mass; cuts.firstBlock < cuts.lastBlock &&
                      (cuts.below + (mass = massOf(cuts.firstBlock))) * cuts.slack <= belowRoom;
         ++cuts.firstBlock)
        cuts.below += mass;
    for (double mass; cuts.lastBlock > cuts.firstBlock &&
                      (cuts.above + (mass = massOf(cuts.lastBlock))) * cuts.slack <= aboveRoom;
         --cuts.lastBlock)
        cuts.above += mass;
    return cuts;
}

} // namespace

OtherTiersLaw lawOf(const LawWindow& window, double tolerance) {
    constexpr std::size_t block = TailStore::block;
    const double* held = window.values();
    const std::size_t size = window.size();
    const Cuts cuts = cutsOf(window, tolerance);
    const std::size_t first = cuts.firstBlock * block;
    const std::size_t last = std::min(size, (cuts.lastBlock + 1) * block) - 1;

    // The lower tails from first up and the upper ones from last down, each from its small end:
    // a block at a time each, side by side (two chains of additions that the processor overlaps)
    // while both sums are below one half, then the one whose sum is smaller, until they meet,
    // near the median.
    OtherTiersLaw law;
    law.lowest = window.lowest + static_cast<std::int64_t>(first);
    law.lowerTails.reserve(last + 1 - first);
    law.upperTails.reserve(last + 1 - first);
    double lower[block], upper[block];
    // The sums and their compensations in locals that no store into the tails can touch.
    double upSum = cuts.below, upCompensation = 0, downSum = cuts.above, downCompensation = 0;
    std::size_t low = first, high = last + 1; // the values left: low .. high - 1
    while (low < high) {
        const std::size_t left = high - low;
        const double upValue = upSum + upCompensation, downValue = downSum + downCompensation;
        const bool both = left >= 2 * block && upValue < 0.5 && downValue < 0.5;
        const bool upward = both || upValue <= downValue;
        const bool downward = both || !upward;
        const std::size_t take = both ? block : std::min(block, left);
        const double* in = held + low;
        const double* back = held + high - 1;
        if (both) {
            for (std::size_t i = 0; i < take; ++i) {
                const DoubleDouble next = twoSum(upSum, in[i]);
                upSum = next.hi;
                upCompensation += next.lo;
                lower[i] = std::min(std::max(upSum + upCompensation, 0.0), 1.0);
                upper[i] = std::min(std::max(downSum + downCompensation, 0.0), 1.0);
                const DoubleDouble before = twoSum(downSum, back[-static_cast<std::ptrdiff_t>(i)]);
                downSum = before.hi;
                downCompensation += before.lo;
            }
        } else if (upward) {
            for (std::size_t i = 0; i < take; ++i) {
                const DoubleDouble next = twoSum(upSum, in[i]);
                upSum = next.hi;
                upCompensation += next.lo;
                lower[i] = std::min(std::max(upSum + upCompensation, 0.0), 1.0);
            }
        } else {
            for (std::size_t i = 0; i < take; ++i) {
                upper[i] = std::min(std::max(downSum + downCompensation, 0.0), 1.0);
                const DoubleDouble before = twoSum(downSum, back[-static_cast<std::ptrdiff_t>(i)]);
                downSum = before.hi;
                downCompensation += before.lo;
            }
        }
        if (upward) {
            law.lowerTails.append(lower, take);
            low += take;
        }
        if (downward) {
            law.upperTails.append(upper, take);
            high -= take;
        }
    }
    law.median = window.lowest + static_cast<std::int64_t>(low);
    law.lowerTails.finish();
    law.upperTails.finish();
    // A probability read from the tails misses what lies below or above the values held, cut ones
    // included (within slack of their double sums), and the held values' errors. Each tail sums at
    // most size terms of at most 1 + error in all, within u + gamma(size - 1)^2 of them
    // (CompensatedSum), the cut's own rounding, within gamma(size) of at most the tolerance, among
    // them; clamped into [0, 1], which only brings it nearer. Reading P(X <= x) above the median
    // as 1 - P(X > x) rounds once more. The bound's own arithmetic rounds a few times.
    const auto terms = static_cast<double>(size);
    const double gamma = terms * u / (1 - terms * u);
    law.errorBound =
        (window.error + window.below + window.above + (cuts.below + cuts.above) * cuts.slack +
         3 * (u + gamma * gamma) * (1 + window.error) + 2 * gamma * tolerance) *
            (1 + 0x1p-50) +
        u;
    return law;
}

namespace {

// Drops the whole blocks at either end that hold no more than the tolerance together, as lawOf
// cuts them: what they held joins below and above (their own errors stay counted in error).
void trim(LawWindow& window, double tolerance) {
    constexpr std::size_t block = TailStore::block;
    const std::size_t size = window.size();
    const Cuts cuts = cutsOf(window, tolerance);
    window.below += cuts.below * cuts.slack;
    window.above += cuts.above * cuts.slack;
    window.lowest += static_cast<std::int64_t>(cuts.firstBlock * block);
    window.probability.resize(window.first + std::min(size, (cuts.lastBlock + 1) * block));
    window.first += cuts.firstBlock * block;
}

// One ticket fewer, on the same window, by undoing one convolution with f:
//   g'(x) = g(x) / f(0) - sum over j of f(j) / f(0) g'(x - j),
// with g' taken as 0 below the window. A ticket that wins nothing does not move the money, so
// P(g' < lowest) <= P(g < lowest) / f(0), and g' <= g in order, so P(g' > highest) <=
// P(g > highest). With s = 1 - f(0) (0.031 for the built-in game's other prizes) below f(0),
// errors of the values used come back multiplied by s / f(0) in sum, so over the window they add
// up to at most
//   (E + s b + f(0) rho) / (f(0) - s),   E the error of g, b the bound below the window,
// rho the rounding. Each value is a sum of k + 1 products in double, 1 / f(0) and the ratios
// f(j) / f(0) rounded once each: it lies within c = gamma(k + 1) + 2u of its exact value from
// the values computed, relative to |g(x)| / f(0) + sum of f(j) / f(0) |g'(x - j)| (Higham,
// Accuracy and Stability of Numerical Algorithms, 2nd ed., (3.5)): rho <= c (sum |g| + s sum
// |g'|) / f(0), the sums at most 1 + E and 1 + E' for E' the error sought, as the true laws sum to
// at most 1. So E' <= (E + s b + c (1 + E + s)) / (f(0) - s - c s). g'(x) needs g(x) and the
// values of g' below x only: x runs upward, the smallest amount's worth of values at a time (none
// of them needs another), and g' takes g's place.
void undoOneTicket(const OtherTiers& tiers, LawWindow& window) {
    const std::vector<OtherPrize>& prizes = tiers.prizes;
    const double nothing = static_cast<double>(tiers.nothing);
    const double something = static_cast<double>(1 - tiers.nothing);
    const double margin = static_cast<double>(2 * tiers.nothing - 1); // f(0) - s
    const double inverse = static_cast<double>(1 / tiers.nothing);
    std::vector<double> ratios;
    std::vector<std::size_t> amounts;
    for (const OtherPrize& prize : prizes) {
        ratios.push_back(static_cast<double>(prize.ratio));
        amounts.push_back(static_cast<std::size_t>(prize.amount));
    }
    double* values = window.values();
    const std::size_t size = window.size();
    // A block of the smallest amount's worth of values at a time: every value it reads lies below
    // it, already undone, so the block is computed in place, a term at a time for all of it.
    const std::size_t step = amounts.front();
    for (std::size_t start = 0; start < size; start += step) {
        const std::size_t end = std::min(size, start + step);
        double* block = values + start;
        for (std::size_t i = 0; i < end - start; ++i)
            block[i] *= inverse;
        for (std::size_t k = 0; k < amounts.size(); ++k) {
            const std::size_t shift = amounts[k];
            if (shift > end - 1)
                break;
            const double ratio = ratios[k];
            const std::size_t from = std::max(start, shift);
            const double* __restrict below = values + from - shift;
            double* __restrict out = values + from;
            for (std::size_t i = 0; i < end - from; ++i)
                out[i] -= ratio * below[i];
        }
    }
    const auto terms = static_cast<double>(amounts.size() + 1);
    const double c = terms * u / (1 - terms * u) + 2 * u;
    const double error = window.error;
    window.below = window.below / nothing * (1 + 0x1p-50);
    window.error = (error + something * window.below + c * (1 + error + something)) /
                   (margin - c * something) * (1 + 0x1p-50);
}

// One ticket more, in place: g'(x) = sum over j of f_j g(x - a_j) on the window, from the top
// down so that every g read is still the old one, with g taken as 0 below the window. Each value
// sums k + 1 nonnegative products in double, within gamma(k + 1) of their exact sum (Higham,
// (3.5)), with the probabilities rounded to doubles within u: summed over x, within (gamma(k + 1)
// + 2u) of the window's mass, at most 1 + its error. The error of g comes back at most as large,
// as f sums to 1, and what g holds below the window, which the window misses, is at most `below`;
// what lies above the window is bounded by `above`, which the methods give for the most tickets.
void addOneTicket(const OtherTiers& tiers, LawWindow& window) {
    std::vector<double> probabilities{static_cast<double>(tiers.nothing)};
    std::vector<std::size_t> amounts{0};
    for (const OtherPrize& prize : tiers.prizes) {
        probabilities.push_back(static_cast<double>(prize.ratio * tiers.nothing));
        amounts.push_back(static_cast<std::size_t>(prize.amount));
    }
    double* values = window.values();
    const std::size_t size = window.size();
    constexpr std::size_t block = 2048;
    double buffer[block];
    for (std::size_t end = size; end > 0;) {
        const std::size_t start = end > block ? end - block : 0;
        for (std::size_t i = start; i < end; ++i)
            buffer[i - start] = probabilities[0] * values[i];
        for (std::size_t j = 1; j < amounts.size(); ++j) {
            const std::size_t shift = amounts[j];
            const double p = probabilities[j];
            for (std::size_t i = std::max(start, shift); i < end; ++i)
                buffer[i - start] += p * values[i - shift];
        }
        std::copy(buffer, buffer + (end - start), values + start);
        end = start;
    }
    // f(j) = ratio f(0) rounds twice more than f(0) alone: within 3u of the exact share.
    const auto terms = static_cast<double>(amounts.size());
    const double rounding = (terms * u / (1 - terms * u) + 4 * u) * (1 + window.error);
    window.error = (window.error + window.below + rounding) * (1 + 0x1p-50);
}

} // namespace

std::vector<OtherTiersLaw> lawsOfWindow(const OtherTiers& tiers, LawWindow& window, Steps steps,
                                        std::int64_t tickets, const std::vector<double>& tolerances,
                                        double errorLimit, const WorkControl& control) {
    const std::size_t counts = tolerances.size();
    std::vector<OtherTiersLaw> laws(counts);
    // The tightest tolerance of the laws left, once each law is taken: what its window must hold.
    std::vector<double> tightest(counts + 1, 1.0);
    for (std::size_t count = counts; count-- > 0;)
        tightest[count] = std::min(tightest[count + 1], tolerances[count]);
    for (std::size_t done = 0; done < counts; ++done) {
        control.checkStop();
        const std::size_t count = steps == Steps::fewerTickets ? done : counts - 1 - done;
        if (done > 0) {
            if (steps == Steps::fewerTickets)
                undoOneTicket(tiers, window);
            else
                addOneTicket(tiers, window);
        }
        if (!(window.error <= std::max(errorLimit, tolerances[count])))
            throw WindowUnfit();
        laws[count] = lawOf(window, tolerances[count]);
        setMoments(laws[count], tiers, tickets - static_cast<std::int64_t>(count));
        if (steps == Steps::fewerTickets && done + 1 < counts) {
            trim(window, tightest[done + 1]);
            // The laws' tails grow as the window shrinks: a window held in well under its array
            // moves to its front and gives the rest back, for the tails to come.
            if (4 * window.size() < 3 * window.probability.capacity()) {
                window.probability.keepFrom(window.first);
                window.first = 0;
            }
        }
    }
    return laws;
}

} // namespace engine
