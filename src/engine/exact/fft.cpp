#include "engine/exact/fft.h"

#include "engine/exact/real.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// exp(-i angle) for 0 <= angle <= pi, by the Taylor series in double-double: terms below 5 in
// size, about 40 of them, each within a few units of 2^-102, so within 2^-94 in all.
void unitRoot(DoubleDouble angle, DoubleDouble& re, DoubleDouble& im) {
    DoubleDouble cosine, sine, term{1, 0}; // term = angle^k / k!
    for (int k = 0; k < 3 || term.hi > 0x1p-112; ++k) {
        const bool positive = (k / 2) % 2 == 0;
        DoubleDouble& sum = k % 2 == 0 ? cosine : sine;
        sum = positive ? sum + term : sum - term;
        term = term * angle / static_cast<double>(k + 1);
    }
    re = cosine;
    im = -sine;
}

template <class T> T complexRe(T ar, T ai, T br, T bi) {
    return ar * br - ai * bi;
}

template <class T> T complexIm(T ar, T ai, T br, T bi) {
    return ar * bi + ai * br;
}

// Twiddle k is coarse[k / fine] times fine[k % fine], each factor within 2^-94 of its exact
// value and their complex product within sqrt(2) gamma_2 more: within twiddleError in all.
std::vector<DoubleDouble> twiddles(std::size_t size) {
    const std::size_t half = std::max<std::size_t>(size / 2, 1);
    std::size_t fine = 1;
    while (fine * fine < half)
        fine *= 2;
    const std::size_t coarse = std::max<std::size_t>(half / fine, 1);
    const DoubleDouble twoPi{0x1.921fb54442d18p+2, 0x1.1a62633145c07p-52};
    auto angle = [&](std::size_t k) {
        return twoPi * DoubleDouble{static_cast<double>(k) / static_cast<double>(size), 0};
    };
    std::vector<DoubleDouble> fineRoots(2 * fine), coarseRoots(2 * coarse);
    for (std::size_t r = 0; r < fine; ++r)
        unitRoot(angle(r), fineRoots[2 * r], fineRoots[2 * r + 1]);
    for (std::size_t m = 0; m < coarse; ++m)
        unitRoot(angle(m * fine), coarseRoots[2 * m], coarseRoots[2 * m + 1]);
    std::vector<DoubleDouble> result(2 * half);
    for (std::size_t k = 0; k < half; ++k) {
        const DoubleDouble cr = coarseRoots[2 * (k / fine)], ci = coarseRoots[2 * (k / fine) + 1];
        const DoubleDouble fr = fineRoots[2 * (k % fine)], fi = fineRoots[2 * (k % fine) + 1];
        result[2 * k] = k < fine ? fr : complexRe<DoubleDouble>(cr, ci, fr, fi);
        result[2 * k + 1] = k < fine ? fi : complexIm<DoubleDouble>(cr, ci, fr, fi);
    }
    return result;
}

// A transform's values, each part of each value in a row of its own, so that the butterflies
// of a block run over consecutive doubles, which the compiler turns into vector instructions.
// In double-double the high and low parts of the real and imaginary parts make four rows; in
// double, two.
template <int Parts> struct Rows {
    std::vector<double> part[2 * Parts]; // real high (, low), imaginary high (, low)

    explicit Rows(std::size_t size) {
        for (auto& row : part)
            row.assign(size, 0.0);
    }
};

// The twiddle factors of every stage, each stage's in a row: the stage that joins blocks of
// `half` values uses exp(-+2 pi i j / (2 half)) for j < half, from offset half - 1.
template <int Parts>
Rows<Parts> stageRoots(const std::vector<DoubleDouble>& roots, std::size_t size) {
    Rows<Parts> stages(size);
    for (std::size_t half = 1; half < size; half *= 2) {
        const std::size_t stride = size / (2 * half);
        for (std::size_t j = 0; j < half; ++j) {
            const DoubleDouble re = roots[2 * j * stride];
            const DoubleDouble im = roots[2 * j * stride + 1];
            stages.part[0][half - 1 + j] = re.hi;
            stages.part[Parts][half - 1 + j] = im.hi;
            if constexpr (Parts == 2) {
                stages.part[1][half - 1 + j] = re.lo;
                stages.part[3][half - 1 + j] = im.lo;
            }
        }
    }
    return stages;
}

// One stage's butterflies on a block: a + w b into a's place, a - w b into b's.
inline void butterflies(double* __restrict re, double* __restrict im, const double* __restrict wre,
                        const double* __restrict wim, std::size_t half) {
    double* highRe = re + half;
    double* highIm = im + half;
    for (std::size_t j = 0; j < half; ++j) {
        const double tr = wre[j] * highRe[j] - wim[j] * highIm[j];
        const double ti = wre[j] * highIm[j] + wim[j] * highRe[j];
        const double ar = re[j], ai = im[j];
        re[j] = ar + tr;
        im[j] = ai + ti;
        highRe[j] = ar - tr;
        highIm[j] = ai - ti;
    }
}

inline void butterflies(double* __restrict rh, double* __restrict rl, double* __restrict ih,
                        double* __restrict il, const double* __restrict wrh,
                        const double* __restrict wrl, const double* __restrict wih,
                        const double* __restrict wil, std::size_t half) {
    for (std::size_t j = 0; j < half; ++j) {
        const DoubleDouble wr{wrh[j], wrl[j]}, wi{wih[j], wil[j]};
        const DoubleDouble br{rh[half + j], rl[half + j]}, bi{ih[half + j], il[half + j]};
        const DoubleDouble tr = complexRe(wr, wi, br, bi), ti = complexIm(wr, wi, br, bi);
        const DoubleDouble ar{rh[j], rl[j]}, ai{ih[j], il[j]};
        const DoubleDouble lowRe = ar + tr, lowIm = ai + ti, highRe = ar - tr, highIm = ai - ti;
        rh[j] = lowRe.hi;
        rl[j] = lowRe.lo;
        ih[j] = lowIm.hi;
        il[j] = lowIm.lo;
        rh[half + j] = highRe.hi;
        rl[half + j] = highRe.lo;
        ih[half + j] = highIm.hi;
        il[half + j] = highIm.lo;
    }
}

// The radix-2 decimation-in-time transform of `size` complex values in place: bit reversal, then
// log2(size) stages of butterflies a + w b, a - w b.
template <int Parts>
void transform(Rows<Parts>& values, std::size_t size, const Rows<Parts>& roots,
               const WorkControl& control) {
    for (std::size_t i = 1, j = 0; i < size; ++i) {
        std::size_t bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j)
            for (auto& row : values.part)
                std::swap(row[i], row[j]);
    }
    for (std::size_t half = 1; half < size; half *= 2) {
        control.checkStop();
        const std::size_t offset = half - 1;
        for (std::size_t start = 0; start < size; start += 2 * half) {
            if constexpr (Parts == 1)
                butterflies(values.part[0].data() + start, values.part[1].data() + start,
                            roots.part[0].data() + offset, roots.part[1].data() + offset, half);
            else
                butterflies(values.part[0].data() + start, values.part[1].data() + start,
                            values.part[2].data() + start, values.part[3].data() + start,
                            roots.part[0].data() + offset, roots.part[1].data() + offset,
                            roots.part[2].data() + offset, roots.part[3].data() + offset, half);
        }
    }
}

// What each precision rounds: its unit, and how far its twiddle factors are from exact (the
// doubles are the double-double factors rounded once more, within sqrt(2) u).
struct Rounding {
    double unit, twiddle;
};

Rounding roundingOf(Precision precision) {
    return precision == Precision::Double ? Rounding{0x1p-53, 0x1p-52 + twiddleError}
                                          : Rounding{doubleDoubleUnit, twiddleError};
}

double gammaOf(int n, double unit) {
    return n * unit / (1 - n * unit);
}

double relativeError(int log2Size, Rounding rounding) {
    const double eta =
        rounding.twiddle + gammaOf(4, rounding.unit) * (std::sqrt(2.0) + rounding.twiddle);
    const double stages = log2Size * eta;
    return stages / (1 - stages);
}

int log2Of(std::size_t size) {
    int bits = 0;
    while ((std::size_t{1} << bits) < size)
        ++bits;
    return bits;
}

} // namespace

std::size_t fftSizeForSquare(std::size_t length) {
    std::size_t size = 1;
    while (size < 2 * length - 1)
        size *= 2;
    return size;
}

double fftRelativeError(int log2Size, Precision precision) {
    return relativeError(log2Size, roundingOf(precision));
}

std::vector<DoubleDouble> twiddleFactors(std::size_t size) {
    return twiddles(size);
}

// The error, with F the unnormalised transform of N points (||F x||_2 = sqrt(N) ||x||_2 and
// ||F x||_inf <= ||x||_1), kappa that of one computed transform, alpha = ||a||_1 and
// abar = ||a||_2. The computed A' = F a + e with ||e||_2 <= kappa sqrt(N) abar and
// ||A'||_inf <= alpha + kappa sqrt(N) abar. Each square A'_k^2 rounds within c |A'_k|^2, with
// c = sqrt(2) gamma_2 (Higham, Lemma 3.5), so the squares P' differ from the exact P = (F a)^2 by
//   ||P' - P||_2 <= sqrt(N) [kappa abar alpha + (alpha + kappa sqrt(N) abar)(kappa + c(1 + kappa))
//                   abar].
// The inverse transform divides by N exactly and adds kappa ||F* P'||_2 / N, so the computed s'
// is within ||P' - P||_2 (1 + kappa) / sqrt(N) + kappa alpha abar of s in the 2-norm, and within
// sqrt(2 length - 1) times that in the sum of absolute values over the values kept (the others
// are exactly 0). In double, the values first round to doubles, which moves a by u alpha and its
// square by less than 3 u alpha^2. The bound itself rounds a few dozen times, which the last
// factor covers, and values that fall near the bottom of the normal range add less than 2^-900.
double squareErrorBound(double alpha, double abar, std::size_t length, Precision precision) {
    const std::size_t size = fftSizeForSquare(length);
    const Rounding rounding = roundingOf(precision);
    const double kappa = relativeError(log2Of(size), rounding);
    const double c = std::sqrt(2.0) * gammaOf(2, rounding.unit);
    const double root = std::sqrt(static_cast<double>(size));
    const double spectrum =
        kappa * abar * alpha + (alpha + kappa * root * abar) * (kappa + c * (1 + kappa)) * abar;
    const double twoNorm = spectrum * (1 + kappa) + kappa * alpha * abar;
    const double input = precision == Precision::Double ? 3 * rounding.unit * alpha * alpha : 0;
    return (std::sqrt(static_cast<double>(2 * length - 1)) * twoNorm + input + 0x1p-900) *
           (1 + 0x1p-30);
}

namespace {

// The product's error, as the square's above with a' = a and b' = b apart: the computed
// A' B' differs from the exact A B by e_a B + A e_b + e_a e_b + the product's rounding, so
//   ||P' - P||_2 <= sqrt(N) [kappa abar beta + kappa alpha bbar + kappa^2 sqrt(N) abar bbar
//                   + c (alpha + kappa sqrt(N) abar) (1 + kappa) bbar],
// and the exact s = a * b has ||s||_2 <= alpha bbar (Young's inequality).
double productErrorBound(double alpha, double abar, std::size_t aLength, double beta, double bbar,
                         std::size_t bLength) {
    const std::size_t length = aLength + bLength - 1;
    std::size_t size = 1;
    while (size < length)
        size *= 2;
    const Rounding rounding = roundingOf(Precision::DoubleDouble);
    const double kappa = relativeError(log2Of(size), rounding);
    const double c = std::sqrt(2.0) * gammaOf(2, rounding.unit);
    const double root = std::sqrt(static_cast<double>(size));
    const double spectrum = kappa * abar * beta + kappa * alpha * bbar +
                            kappa * kappa * root * abar * bbar +
                            c * (alpha + kappa * root * abar) * (1 + kappa) * bbar;
    const double twoNorm = spectrum * (1 + kappa) + kappa * alpha * bbar;
    return (std::sqrt(static_cast<double>(length)) * twoNorm + 0x1p-900) * (1 + 0x1p-30);
}

template <int Parts>
Rows<Parts> transformed(const std::vector<DoubleDouble>& a, std::size_t size,
                        const Rows<Parts>& roots, const WorkControl& control) {
    Rows<Parts> values(size);
    for (std::size_t i = 0; i < a.size(); ++i) {
        values.part[0][i] = a[i].hi;
        if constexpr (Parts == 2)
            values.part[1][i] = a[i].lo;
    }
    transform(values, size, roots, control);
    return values;
}

// a * b by transforms of `size` points: a square when b is a itself.
template <int Parts>
std::vector<DoubleDouble> convolve(const std::vector<DoubleDouble>& a,
                                   const std::vector<DoubleDouble>& b, const WorkControl& control) {
    const std::size_t length = a.size() + b.size() - 1;
    std::size_t size = 1;
    while (size < length)
        size *= 2;
    const Rows<Parts> roots = stageRoots<Parts>(twiddles(size), size);
    Rows<Parts> values = transformed(a, size, roots, control);
    const bool square = &a == &b;
    const Rows<Parts> others = square ? Rows<Parts>(0) : transformed(b, size, roots, control);
    const Rows<Parts>& with = square ? values : others;
    for (std::size_t k = 0; k < size; ++k) {
        if constexpr (Parts == 1) {
            const double r = values.part[0][k], i = values.part[1][k];
            const double sr = with.part[0][k], si = with.part[1][k];
            values.part[0][k] = r * sr - i * si;
            values.part[1][k] = r * si + i * sr;
        } else {
            const DoubleDouble r{values.part[0][k], values.part[1][k]};
            const DoubleDouble i{values.part[2][k], values.part[3][k]};
            const DoubleDouble sr{with.part[0][k], with.part[1][k]};
            const DoubleDouble si{with.part[2][k], with.part[3][k]};
            const DoubleDouble re = complexRe(r, i, sr, si), im = complexIm(r, i, sr, si);
            values.part[0][k] = re.hi;
            values.part[1][k] = re.lo;
            values.part[2][k] = im.hi;
            values.part[3][k] = im.lo;
        }
    }
    // The inverse transform as the conjugate of the transform of the conjugate: the same
    // operations on the values with their imaginary parts negated, which is exact.
    for (int part = Parts; part < 2 * Parts; ++part)
        for (double& value : values.part[part])
            value = -value;
    transform(values, size, roots, control);
    std::vector<DoubleDouble> result(length);
    const double scale = 1.0 / static_cast<double>(size);
    for (std::size_t x = 0; x < result.size(); ++x) {
        const DoubleDouble value{values.part[0][x] * scale,
                                 Parts == 2 ? values.part[1][x] * scale : 0.0};
        result[x] = value.hi < 0 ? DoubleDouble{} : value;
    }
    return result;
}

} // namespace

SquaredSequence convolveByFft(const std::vector<DoubleDouble>& a,
                              const std::vector<DoubleDouble>& b, const WorkControl& control) {
    const Norms x = normsOf(a), y = normsOf(b);
    SquaredSequence result;
    result.values = convolve<2>(a, b, control);
    result.error = productErrorBound(x.sum, x.root, a.size(), y.sum, y.root, b.size());
    return result;
}

SquaredSequence squareByFft(const std::vector<DoubleDouble>& a, Precision precision,
                            const WorkControl& control) {
    const Norms norms = normsOf(a);
    SquaredSequence result;
    result.values =
        precision == Precision::Double ? convolve<1>(a, a, control) : convolve<2>(a, a, control);
    result.error = squareErrorBound(norms.sum, norms.root, a.size(), precision);
    return result;
}

Norms normsOf(const std::vector<DoubleDouble>& a) {
    double sum = 0, squares = 0;
    for (const DoubleDouble& value : a) {
        sum += value.hi;
        squares += value.hi * value.hi;
    }
    // The double sums round less than 2^-30 in all, for fewer than 2^22 values.
    return {sum * (1 + 0x1p-30), std::sqrt(squares) * (1 + 0x1p-30)};
}

} // namespace engine
