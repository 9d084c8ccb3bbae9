#include "engine/exact/characteristic_power.h"

#include "engine/exact/real_transform.h"
#include "engine/exact/unit_roots.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace engine {

namespace {

constexpr double u = 0x1p-53;
constexpr int largestLog2Size = 22; // 2^22 points: 32 MB of doubles

// One ticket's law: its amounts (0 first, then ascending) and their probabilities, each within
// 2^-104 of its exact quotient of ticket counts, and the same rounded to doubles.
struct TicketLaw {
    std::vector<std::int64_t> amounts;
    std::vector<DoubleDouble> share;
    std::vector<double> probability;
    double mean = 0; // in units, to a few roundings
};

TicketLaw ticketLaw(const OtherTiers& tiers) {
    TicketShares shares = ticketShares(tiers);
    TicketLaw law;
    law.amounts = std::move(shares.amounts);
    law.share = std::move(shares.probability);
    for (std::size_t j = 0; j < law.amounts.size(); ++j) {
        law.probability.push_back(law.share[j].hi);
        law.mean += law.share[j].hi * static_cast<double>(law.amounts[j]);
    }
    return law;
}

// A positive double with an exponent of its own, for the Chernoff bounds' powers, which leave a
// double's range: mantissa * 2^exponent, the mantissa in [0.5, 1), or 0. Each product rounds
// once, within u.
struct Scaled {
    double mantissa = 0.5;
    std::int64_t exponent = 1;
};

Scaled scaledOf(double value) {
    int exponent = 0;
    const double mantissa = std::frexp(value, &exponent);
    return {mantissa, exponent};
}

Scaled operator*(Scaled a, Scaled b) {
    Scaled product = scaledOf(a.mantissa * b.mantissa);
    product.exponent += a.exponent + b.exponent;
    return product;
}

Scaled reciprocal(Scaled a) {
    Scaled result = scaledOf(1 / a.mantissa);
    result.exponent -= a.exponent;
    return result;
}

// base^n by repeated squaring: at most 2 log2(n) + 1 products.
Scaled powerOf(Scaled base, std::int64_t n) {
    Scaled result = scaledOf(1);
    for (; n > 0; n >>= 1) {
        if (n & 1)
            result = result * base;
        base = base * base;
    }
    return result;
}

bool operator<(Scaled a, Scaled b) {
    if (a.mantissa == 0 || b.mantissa == 0)
        return a.mantissa < b.mantissa;
    return a.exponent != b.exponent ? a.exponent < b.exponent : a.mantissa < b.mantissa;
}

double valueOf(Scaled a) {
    if (a.mantissa == 0 || a.exponent < -1100)
        return 0;
    if (a.exponent > 1100)
        return HUGE_VAL;
    return std::ldexp(a.mantissa, static_cast<int>(a.exponent));
}

// Chernoff's bounds on the money X of m tickets, from Markov's inequality on r^X:
//   P(X <= s) <= E[r^X] / r^s = E[r^Y]^m / r^s for 0 < r <= 1,
//   P(X >= s) <= E[R^Y]^m / R^s for R >= 1,
// Y one ticket's money, at the best of a grid of r = 1 -+ 2^(-i/8). Any r gives a bound, so the
// grid's best, found by ternary search, is one whether the search finds the very best or not.
// Each E[r^Y] sums k + 1 terms of the rounded probabilities times powers of r: within (k + 2 +
// 2 * 63) u of its value, relative, so its m-th power within 2 m times that for m times that below
// 1/4, and the power of r and the quotient within (2 * 63 + 3) u more; the bound is taken that
// much larger. A bound beyond the factor's reach is 1.
class ChernoffBounds {
  public:
    ChernoffBounds(const TicketLaw& law, std::int64_t tickets) : law_(law), tickets_(tickets) {
        const auto terms = static_cast<double>(law.amounts.size());
        const double relative = (terms + 2 + 2 * 63) * u;
        const double spread = static_cast<double>(tickets) * relative;
        factor_ = spread <= 0.25 ? (1 + 2 * spread + (2 * 63 + 3) * u) * (1 + 0x1p-40) : 0;
        for (auto& side : powers_)
            side.assign(gridSize, {});
    }

    // P(X <= s), at least.
    double atMost(std::int64_t s) { return bound(s, 0); }
    // P(X >= s), at least.
    double atLeast(std::int64_t s) { return bound(s, 1); }

  private:
    static constexpr int gridSize = 8 * 64;

    // r for side 0 (below, r = 1 - t) and side 1 (above, R = 1 + t), t = 2^(2 - i/8), from the
    // doubles nearest 2^(-j/8): any r serves, so long as every platform takes the same.
    static double base(int side, int i) {
        static constexpr double eighths[8] = {1.0,
                                              0x1.d5818dcfba487p-1,
                                              0x1.ae89f995ad3adp-1,
                                              0x1.8ace5422aa0dbp-1,
                                              0x1.6a09e667f3bcdp-1,
                                              0x1.4bfdad5362a27p-1,
                                              0x1.306fe0a31b715p-1,
                                              0x1.172b83c7d517bp-1};
        const double t = std::ldexp(eighths[i % 8], 2 - i / 8);
        return side == 0 ? 1 - t : 1 + t;
    }

    // E[r^Y]^m, and 1 / r, for grid point i.
    const Scaled& power(int side, int i) {
        Power& held = powers_[side][static_cast<std::size_t>(i)];
        if (!held.known) {
            const Scaled r = scaledOf(base(side, i));
            double sum = 0;
            std::int64_t exponent = 0; // the terms' common scale, the largest term's
            std::vector<Scaled> terms;
            for (std::size_t j = 0; j < law_.amounts.size(); ++j) {
                terms.push_back(scaledOf(law_.probability[j]) * powerOf(r, law_.amounts[j]));
                if (terms.back().mantissa > 0)
                    exponent = std::max(exponent, terms.back().exponent);
            }
            for (const Scaled& term : terms)
                if (term.mantissa > 0 && term.exponent - exponent > -1000)
                    sum += std::ldexp(term.mantissa, static_cast<int>(term.exponent - exponent));
            Scaled mean = scaledOf(sum);
            mean.exponent += exponent;
            held.value = powerOf(mean, tickets_);
            held.inverse = reciprocal(r);
            held.known = true;
        }
        return held.value;
    }

    Scaled boundAt(std::int64_t s, int side, int i) {
        const Scaled& mean = power(side, i);
        const Power& held = powers_[side][static_cast<std::size_t>(i)];
        return mean * powerOf(held.inverse, s);
    }

    double bound(std::int64_t s, int side) {
        if (factor_ == 0 || s < 0)
            return 1;
        // The grid from t = 4 (i = 0) down, for r > 0 below: t < 1 from i = 17.
        int low = side == 0 ? 17 : 0, high = gridSize - 1;
        while (high - low > 2) {
            const int left = low + (high - low) / 3, right = high - (high - low) / 3;
            if (boundAt(s, side, left) < boundAt(s, side, right))
                high = right;
            else
                low = left;
        }
        Scaled best = boundAt(s, side, low);
        for (int i = low + 1; i <= high; ++i)
            best = std::min(best, boundAt(s, side, i), [](Scaled a, Scaled b) { return a < b; });
        return std::min(1.0, valueOf(best) * factor_);
    }

    struct Power {
        Scaled value, inverse;
        bool known = false;
    };
    const TicketLaw& law_;
    const std::int64_t tickets_;
    double factor_ = 1;
    std::vector<Power> powers_[2];
};

// Where all but `tail` of each law lies: first, the largest value with P(X < first) <= tail for
// the fewest tickets, and end, the smallest with P(X >= end) <= tail for the most, by bisection
// (the bounds are monotone in s).
struct Span {
    std::int64_t first = 0, end = 0;
    double below = 0, above = 0;
};

Span spanOf(const TicketLaw& law, ChernoffBounds& fewest, ChernoffBounds& most,
            std::int64_t fewestTickets, std::int64_t mostTickets, double tail) {
    Span span;
    std::int64_t low = 0; // P(X < low) <= tail
    std::int64_t high =
        static_cast<std::int64_t>(static_cast<double>(fewestTickets) * law.mean) + 1;
    while (high - low > 1) {
        const std::int64_t middle = low + (high - low) / 2;
        (fewest.atMost(middle - 1) <= tail ? low : high) = middle;
    }
    span.first = low;
    span.below = low > 0 ? fewest.atMost(low - 1) : 0;
    const std::int64_t largest = law.amounts.back();
    low = static_cast<std::int64_t>(static_cast<double>(mostTickets) * law.mean);
    high = mostTickets * largest + 1; // P(X >= high) = 0
    while (high - low > 1) {
        const std::int64_t middle = low + (high - low) / 2;
        (most.atLeast(middle) <= tail ? high : low) = middle;
    }
    span.end = std::max(high, span.first + 1);
    span.above = high <= mostTickets * largest ? most.atLeast(span.end) : 0;
    return span;
}

// The screen: |phi(k)|^2 = 1 - 4 sum over pairs i < l of f_i f_l sin^2(pi (a_i - a_l) k / M), as
// the f sum to 1; keeping the pairs with amount 0 only, and sin^2(pi x) >= 4 ||x||^2 for ||x|| the
// distance of x to the nearest integer (Jordan's inequality, sin(pi t) >= 2t on [0, 1/2]),
//   |phi(k)|^m <= (1 - 4 f_0 S)^(m/2) <= e^(-2 m f_0 S),  S >= 4 sum over j of f_j ||a_j k / M||^2.
// With E(k) = 8 m f_0 sum of f_j (d_j / M)^2, d_j = min(a_j k mod M, M - that), a point with E(k)
// >= 92 has |phi(k)|^m <= e^-92 < 2^-132 (E rounds within (k + 4) u, relative, which moves the
// exponent by less than 0.01): it is left out, and counted. The points kept are found from the
// heaviest amount alone, a_j k mod M within D of 0 for D = M sqrt(92 / (8 m f_0 f_j)), when that
// is a small share of them.
constexpr double screenExponent = 92;
constexpr double screenedMagnitude = 0x1p-132;

std::vector<std::uint64_t> keptPoints(const TicketLaw& law, std::int64_t tickets, int log2Size) {
    const std::uint64_t size = std::uint64_t{1} << log2Size, mask = size - 1, half = size / 2;
    const std::size_t amounts = law.amounts.size();
    const double scale = static_cast<double>(size);
    std::vector<double> weight(amounts, 0);
    std::vector<std::uint64_t> step(amounts, 0);
    std::size_t heaviest = 1;
    for (std::size_t j = 1; j < amounts; ++j) {
        weight[j] = 8 * static_cast<double>(tickets) * law.probability[0] * law.probability[j] /
                    (scale * scale);
        step[j] = static_cast<std::uint64_t>(law.amounts[j]) & mask;
        if (weight[j] > weight[heaviest])
            heaviest = j;
    }
    const auto exponentAt = [&](std::uint64_t k) {
        double sum = 0;
        for (std::size_t j = 1; j < amounts; ++j) {
            const std::uint64_t residue = (step[j] * k) & mask;
            const auto distance = static_cast<double>(std::min(residue, size - residue));
            sum += weight[j] * distance * distance;
        }
        return sum;
    };
    std::vector<std::uint64_t> kept;
    const double reach =
        amounts > 1 ? std::sqrt(screenExponent / weight[heaviest]) : static_cast<double>(size);
    const std::uint64_t a = step[heaviest];
    if (amounts == 1 || a == 0 || reach >= static_cast<double>(size / 16)) {
        for (std::uint64_t k = 0; k <= half; ++k)
            if (exponentAt(k) < screenExponent)
                kept.push_back(k);
        return kept;
    }
    // a k = r mod M: with a = 2^v a', a' odd, r must be a multiple of 2^v, and k = (r / 2^v)
    // inverse(a') mod M / 2^v, plus any multiple of M / 2^v.
    int v = 0;
    while (((a >> v) & 1) == 0)
        ++v;
    const std::uint64_t odd = a >> v, modulus = size >> v;
    std::uint64_t inverse = odd; // Newton's iteration for the inverse modulo 2^64
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - odd * inverse;
    const auto distance = static_cast<std::int64_t>(reach) + 1;
    const auto unit = std::int64_t{1} << v;
    for (std::int64_t r = -(distance / unit) * unit; r <= distance; r += unit) {
        const std::uint64_t quotient = static_cast<std::uint64_t>(r >> v) & (modulus - 1);
        const std::uint64_t base = (quotient * inverse) & (modulus - 1);
        for (std::uint64_t k = base; k <= half; k += modulus)
            if (exponentAt(k) < screenExponent)
                kept.push_back(k);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

// At least |re + i im|: the parts scaled by a power of two (exactly) so that their squares stay
// in range, the square root correctly rounded everywhere, and three roundings covered.
double modulusAbove(double re, double im) {
    const double largest = std::max(std::fabs(re), std::fabs(im));
    if (largest == 0)
        return 0;
    int exponent = 0;
    std::frexp(largest, &exponent);
    const double a = std::ldexp(re, -exponent), b = std::ldexp(im, -exponent);
    // A part so much smaller that it leaves the range adds less than 2^-1000 of the modulus.
    return std::ldexp(std::sqrt(a * a + b * b) * (1 + 4 * u) + 0x1p-1000, exponent);
}

// base^n in double-double by repeated squaring.
ComplexDD powerOf(ComplexDD base, std::int64_t n) {
    ComplexDD result{{1, 0}, {0, 0}};
    bool first = true;
    for (; n > 0; n >>= 1) {
        if (n & 1) {
            result = first ? base : result * base;
            first = false;
        }
        if (n > 1)
            base = base * base;
    }
    return result;
}

// The spectrum X(k) = phi(k)^m e^(2 pi i k lowest / M) at the points kept, rounded to doubles, with
// bounds on its distance from the exact one and on its size.
struct Spectrum {
    std::vector<SpectrumPoint> points;
    double halfSquares = 0; // at least the sum of |X(k)|^2 over the points
    double distance = 0;    // at least ||X - exact X||_2 over all M points
};

// Each point's error, with eps = UnitRoots::error + (2k + 6) realUnit at least |phi' - phi| (the
// roots' errors, weighed by f that sum to 1, the shares' 2^-104, the products' and the k sums'
// roundings, relative to sums of at most 1), e = 3 realUnit a complex product's relative error
// (unit_roots.h), and A = |phi'| + eps:
//   - the m-th power: |phi'^m - phi^m| <= m eps A^(m - 1) (the mean value theorem), and its
//     computed value lies within (m + 2 log2 m) e |phi'|^m (1 + 2^-40) of phi'^m (an error made at
//     the j-th square is raised to the power left, 2^j values of them);
//   - the phase, within UnitRoots::error, and its product, within e;
//   - the rounding to doubles, within u |X| in modulus.
// A point left out errs by at most 2^-132. The double sums of squares and the bound's arithmetic
// round within 2^-30 of theirs.
Spectrum spectrumOf(const TicketLaw& law, std::int64_t tickets, std::int64_t lowest,
                    const std::vector<std::uint64_t>& kept, const UnitRoots& roots,
                    const WorkControl& control) {
    const std::uint64_t size = roots.size(), mask = size - 1, half = size / 2;
    const std::size_t amounts = law.amounts.size();
    const double eps = UnitRoots::error + static_cast<double>(2 * amounts + 4) * realUnit;
    const double e = 3 * realUnit;
    double log2m = 0;
    while (std::ldexp(1.0, static_cast<int>(log2m)) < static_cast<double>(tickets))
        ++log2m;
    const double powering = (static_cast<double>(tickets) + 2 * log2m) * e * (1 + 0x1p-40);
    const auto m = static_cast<double>(tickets);
    const std::uint64_t phase = static_cast<std::uint64_t>(lowest) & mask;
    Spectrum spectrum;
    spectrum.points.reserve(kept.size());
    double squares = 0, distances = 0;
    for (std::size_t index = 0; index < kept.size(); ++index) {
        if (index % 4096 == 4095)
            control.checkStop();
        const std::uint64_t k = kept[index];
        ComplexDD phi{law.share[0], {0, 0}};
        for (std::size_t j = 1; j < amounts; ++j) {
            // e^(-2 pi i a k / M) = e^(2 pi i (M - a k mod M) / M)
            const std::uint64_t residue = (static_cast<std::uint64_t>(law.amounts[j]) * k) & mask;
            const ComplexDD root = roots((size - residue) & mask);
            phi = phi + ComplexDD{law.share[j] * root.re, law.share[j] * root.im};
        }
        const ComplexDD power = powerOf(phi, tickets);
        const ComplexDD x = power * roots((k * phase) & mask);
        SpectrumPoint point{k, x.re.hi, x.im.hi};
        spectrum.points.push_back(point);

        const double magnitude = modulusAbove(point.re, point.im) * (1 + 2 * u);
        // phi's parts lie within u of their high parts.
        const double a = modulusAbove(phi.re.hi, phi.im.hi) * (1 + 2 * u) + eps;
        const double growth = valueOf(powerOf(scaledOf(a), tickets - 1)) * (1 + 0x1p-40);
        const double error =
            (u + UnitRoots::error + 2 * e + powering) * magnitude + m * eps * growth;
        const double weight = k == 0 || k == half ? 1 : 2; // k and M - k
        squares += point.re * point.re + point.im * point.im;
        distances += weight * error * error;
    }
    const auto screened =
        static_cast<double>(size - std::min<std::uint64_t>(size, 2 * kept.size()));
    distances += screened * screenedMagnitude * screenedMagnitude;
    // Squares below the normal range round to 0 or lose bits: 2^-1000 each covers them.
    spectrum.halfSquares = squares * (1 + 0x1p-30) + static_cast<double>(kept.size()) * 0x1p-1000;
    spectrum.distance = std::sqrt(distances) * (1 + 0x1p-30);
    return spectrum;
}

std::string tooWide() {
    return "spreads over more than " + std::to_string(std::int64_t{1} << largestLog2Size) +
           " values, more than the exact method holds";
}

} // namespace

CharacteristicPlan characteristicPlan(const OtherTiers& tiers, std::int64_t tickets, int counts) {
    const TicketLaw law = ticketLaw(tiers);
    const std::int64_t fewestTickets = tickets - (counts - 1);
    ChernoffBounds fewest(law, fewestTickets), most(law, tickets);
    CharacteristicPlan plan;
    // Undoing a ticket multiplies the errors by at most 1 / (f(0) - s) <= 2 for f(0) >= 3/4, which
    // the lighter counts' weights make small; below, each count has one ticket more.
    plan.steps =
        static_cast<double>(tiers.nothing) >= 0.75 ? Steps::fewerTickets : Steps::moreTickets;
    plan.transformed = plan.steps == Steps::fewerTickets ? tickets : fewestTickets;
    const Span span = spanOf(law, fewest, most, fewestTickets, tickets, 0x1p-60);
    plan.first = span.first;
    plan.end = span.end;
    plan.below = span.below;
    plan.above = span.above;
    const std::int64_t width = span.end - span.first;
    while ((std::int64_t{1} << plan.log2Size) < width || plan.log2Size < 3)
        ++plan.log2Size;
    if (plan.log2Size > largestLog2Size)
        throw OutOfReach(tooWide());
    const std::int64_t size = std::int64_t{1} << plan.log2Size;
    plan.lowest = std::max<std::int64_t>(0, span.first - (size - width) / 2);
    ChernoffBounds& transformed = plan.steps == Steps::fewerTickets ? most : fewest;
    plan.outside = (plan.lowest > 0 ? transformed.atMost(plan.lowest - 1) : 0) +
                   transformed.atLeast(plan.lowest + size);
    if (plan.transformed > 0) {
        plan.kept = keptPoints(law, plan.transformed, plan.log2Size);
        // Nanoseconds, as measured here: the transform about 0.35 per value and stage, a point of
        // the spectrum about 40 per amount and 60 per square of the power.
        double squares = 0;
        for (std::int64_t n = plan.transformed; n > 1; n >>= 1)
            ++squares;
        plan.cost = 0.35 * static_cast<double>(size) * plan.log2Size +
                    static_cast<double>(plan.kept.size()) *
                        (40 * static_cast<double>(law.amounts.size()) + 60 * squares);
    }
    return plan;
}

std::vector<OtherTiersLaw> characteristicLaws(const OtherTiers& tiers, std::int64_t tickets,
                                              const std::vector<double>& tolerances,
                                              const CharacteristicPlan& plan, double limit,
                                              const WorkControl& control) {
    const TicketLaw law = ticketLaw(tiers);
    LawWindow window;
    window.lowest = plan.first;
    window.below = plan.below;
    window.above = plan.above;
    const auto width = static_cast<std::size_t>(plan.end - plan.first);
    if (plan.transformed == 0) {
        window.probability.assign(width, 0);
        window.probability[0] = 1; // no ticket wins nothing: first is 0
    } else {
        const UnitRoots roots(std::uint64_t{1} << plan.log2Size);
        const Spectrum spectrum =
            spectrumOf(law, plan.transformed, plan.lowest, plan.kept, roots, control);
        control.checkStop();
        const InverseRealTransform transform(plan.log2Size, roots);
        // Over the M values: sqrt(M) times the 2-norm of the computed values' distance from the
        // exact transform of the exact spectrum, which is the law folded onto the window (the
        // mass outside it joins the values M apart).
        const double rootSize = std::sqrt(static_cast<double>(transform.size()));
        const double error =
            (rootSize * transform.errorBound(spectrum.halfSquares) + spectrum.distance) *
                (1 + 0x1p-30) +
            plan.outside;
        if (!(error <= limit))
            throw CharacteristicUnfit();
        // The law in the transform's own array, from first on, each value nonnegative: a negative
        // one is brought nearer to the truth.
        window.probability = transform(spectrum.points, true, control);
        window.first = static_cast<std::size_t>(plan.first - plan.lowest);
        window.probability.resize(window.first + width);
        window.error = error;
    }
    return lawsOfWindow(tiers, window, plan.steps, tickets, tolerances, HUGE_VAL, control);
}

} // namespace engine
