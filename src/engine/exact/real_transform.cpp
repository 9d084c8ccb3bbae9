#include "engine/exact/real_transform.h"

#include "engine/exact/double_pair.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine {

namespace {

constexpr double u = 0x1p-53;

double gammaOf(int n) {
    return n * u / (1 - n * u);
}

std::size_t reversed(std::size_t k, int bits) {
    std::size_t result = 0;
    for (int bit = 0; bit < bits; ++bit, k >>= 1)
        result = (result << 1) | (k & 1);
    return result;
}

// The complex values are held in pairs: value p = 2q + e has its real part at 4q + e and its
// imaginary part at 4q + 2 + e, so that each stage works on two values' parts side by side, as a
// vector of two doubles. The stages whose butterflies lie within a block of this many values are
// done block by block, while the block is in the cache (32 KB); the stages that join larger
// blocks pair values blockValues or more apart, in the same column of the values seen as a table
// of blockValues columns: they are done a group of columns at a time, all of those stages at once.
constexpr std::size_t blockValues = std::size_t{1} << 11;
constexpr std::size_t columns = 16;

inline std::size_t realAt(std::size_t p) {
    return 2 * (p & ~std::size_t{1}) + (p & 1);
}

// One butterfly on a pair of values at a and the pair half values on at b: a + w b into a's
// place, a - w b into b's, for each of the two values, with w their factors.
inline void butterfly(double* a, double* b, DoublePair wre, DoublePair wim) {
    const DoublePair br = loadPair(b), bi = loadPair(b + 2);
    const DoublePair tr = wre * br - wim * bi;
    const DoublePair ti = wre * bi + wim * br;
    const DoublePair ar = loadPair(a), ai = loadPair(a + 2);
    storePair(a, ar + tr);
    storePair(a + 2, ai + ti);
    storePair(b, ar - tr);
    storePair(b + 2, ai - ti);
}

// One stage's butterflies on a block of 2 half values (half >= 2) at x, with the stage's factors
// for j < half.
inline void butterflies(double* x, const double* wre, const double* wim, std::size_t half) {
    double* a = x;
    double* b = x + 2 * half;
    for (std::size_t j = 0; j < half; j += 2, a += 4, b += 4)
        butterfly(a, b, loadPair(wre + j), loadPair(wim + j));
}

// The first two stages together, whose factors are 1 and i: the products by them are exact, and
// written as the sums they come to. Values p .. p + 3 are the pairs x[0 .. 3] and x[4 .. 7].
inline void firstStages(double* __restrict x, std::size_t count) {
    for (std::size_t p = 0; p < count; p += 4, x += 8) {
        const double r0 = x[0] + x[1], i0 = x[2] + x[3];
        const double r1 = x[0] - x[1], i1 = x[2] - x[3];
        const double r2 = x[4] + x[5], i2 = x[6] + x[7];
        const double r3 = x[4] - x[5], i3 = x[6] - x[7];
        // (r3, i3) times i is (-i3, r3).
        x[0] = r0 + r2;
        x[2] = i0 + i2;
        x[4] = r0 - r2;
        x[6] = i0 - i2;
        x[1] = r1 - i3;
        x[3] = i1 + r3;
        x[5] = r1 + i3;
        x[7] = i1 - r3;
    }
}

// A pair's parts into the values' natural order, (re0, im0, re1, im1), as the real sequence's
// x(4q) .. x(4q + 3).
inline void naturalOrder(double* pair, const double* from, bool clamp) {
    const double values[4] = {from[0], from[2], from[1], from[3]};
    for (int i = 0; i < 4; ++i)
        pair[i] = clamp ? std::max(values[i], 0.0) : values[i];
}

struct Placed {
    std::size_t at; // the value's place, in bit-reversed order
    double re, im;
};

} // namespace

// The factors of the stages within a block, e^(2 pi i j / 2h) for j < h < block, are the roots
// rounded once, within u + UnitRoots::error. Those of a larger stage, joining blocks of h = block
// 2^q values, are e^(2 pi i (t block + c) / 2h) = e^(2 pi i t / 2^(q + 1)) e^(2 pi i c / 2h) for
// t < 2^q and c < block: a row's and a column's factor, each rounded once, and their product in
// double, within sqrt(2) gamma(2) more (Higham, Accuracy and Stability of Numerical Algorithms,
// 2nd ed., Lemma 3.5): within 4.83u of the exact factor, as UnitRoots::roundedError counts.
InverseRealTransform::InverseRealTransform(int log2Size, const UnitRoots& roots)
    : size_(std::size_t{1} << log2Size), half_(size_ / 2), log2Half_(log2Size - 1), roots_(roots),
      block_(std::min(half_, blockValues)), rows_(half_ / block_), blockBits_(0) {
    while ((std::size_t{1} << blockBits_) < block_)
        ++blockBits_;
    // e^(2 pi i j / 2h) is root j M / 2h of M.
    for (std::size_t h = 1; h < block_; h *= 2)
        for (std::size_t j = 0; j < h; ++j) {
            const ComplexDD root = roots_(j * (size_ / (2 * h)));
            stageRe_.push_back(root.re.hi);
            stageIm_.push_back(root.im.hi);
        }
    for (std::size_t span = 1; span < rows_; span *= 2) {
        const std::size_t h = block_ * span;
        for (std::size_t t = 0; t < span; ++t) {
            const ComplexDD root = roots_(t * (size_ / (2 * span)));
            rowRe_.push_back(root.re.hi);
            rowIm_.push_back(root.im.hi);
        }
        for (std::size_t c = 0; c < block_; ++c) {
            const ComplexDD root = roots_(c * (size_ / (2 * h)));
            columnRe_.push_back(root.re.hi);
            columnIm_.push_back(root.im.hi);
        }
    }
}

Doubles InverseRealTransform::operator()(const std::vector<SpectrumPoint>& points,
                                         bool clampBelowZero, const WorkControl& control) const {
    const std::size_t n = half_;
    // Z(k) = (E(k) + i O(k)) / N for k < N, in bit-reversed order, with E(k) = (X(k) + conj X(N -
    // k)) / 2 the spectrum of the even values and O(k) = (X(k) - conj X(N - k)) e^(2 pi i k / M) /
    // 2 that of the odd ones: it is not 0 only where X(k) or X(N - k) is not.
    const auto find = [&](std::uint64_t k) -> const SpectrumPoint* {
        const auto at = std::lower_bound(
            points.begin(), points.end(), k,
            [](const SpectrumPoint& point, std::uint64_t key) { return point.k < key; });
        return at != points.end() && at->k == k ? &*at : nullptr;
    };
    const double scale = 1 / static_cast<double>(size_); // exact
    std::vector<Placed> placed;
    placed.reserve(2 * points.size());
    const auto place = [&](std::uint64_t k) {
        const SpectrumPoint* a = find(k);
        const SpectrumPoint* b = find(n - k);
        const double ar = a ? a->re : 0, ai = a ? a->im : 0;
        const double br = b ? b->re : 0, bi = b ? -b->im : 0; // the conjugate of X(N - k)
        const double sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
        double wr = 0, wi = 0;
        roots_.rounded(k, wr, wi);
        const double tr = wr * dr - wi * di, ti = wr * di + wi * dr;
        placed.push_back({reversed(k, log2Half_), (sr - ti) * scale, (si + tr) * scale});
    };
    for (const SpectrumPoint& point : points) {
        if (point.k < n)
            place(point.k);
        if (point.k >= 1 && point.k <= n && !find(n - point.k))
            place(n - point.k);
    }
    std::sort(placed.begin(), placed.end(),
              [](const Placed& a, const Placed& b) { return a.at < b.at; });

    // Each block, zero but for the values placed in it, through the stages that join blocks of 2,
    // 4, ..., blockValues values, while it is in the cache. The array is left as it comes: each
    // block is written whole before it is read.
    Doubles x(size_);
    const std::size_t block = block_;
    std::size_t next = 0; // of placed
    for (std::size_t start = 0; start < n; start += block) {
        if (start % (block * 64) == 0)
            control.checkStop();
        double* values = x.data() + 2 * start;
        std::fill(values, values + 2 * block, 0.0);
        for (; next < placed.size() && placed[next].at < start + block; ++next) {
            const std::size_t at = realAt(placed[next].at - start);
            values[at] = placed[next].re;
            values[at + 2] = placed[next].im;
        }
        firstStages(values, block);
        for (std::size_t h = 4; h < block; h *= 2)
            for (std::size_t p = 0; p < block; p += 2 * h)
                butterflies(values + 2 * p, stageRe_.data() + h - 1, stageIm_.data() + h - 1, h);
    }

    // The larger stages, a group of columns at a time: value p = r block + c is row r of column
    // c. The stage that joins blocks of h = block 2^q values pairs rows r and r + 2^q of a column,
    // for r with bit q clear, with the factor of t = r mod 2^q and c. A group's values go back in
    // their natural order.
    const std::size_t rows = rows_;
    if (rows == 1) {
        for (std::size_t q = 0; q < size_; q += 4)
            naturalOrder(x.data() + q, x.data() + q, clampBelowZero);
        return x;
    }
    const std::size_t rowDoubles = 2 * columns; // a row of the group: its pairs
    std::vector<double> local(rows * rowDoubles);
    std::vector<double> factorRe(rows / 2 * columns), factorIm(rows / 2 * columns);
    for (std::size_t first = 0; first < block; first += columns) {
        if (first % (columns * 16) == 0)
            control.checkStop();
        for (std::size_t r = 0; r < rows; ++r)
            std::copy_n(x.data() + 2 * (r * block + first), rowDoubles,
                        local.data() + r * rowDoubles);
        std::size_t stage = 0;
        for (std::size_t span = 1; span < rows; span *= 2, ++stage) {
            const double* columnRe = columnRe_.data() + stage * block + first;
            const double* columnIm = columnIm_.data() + stage * block + first;
            for (std::size_t t = 0; t < span; ++t) {
                const double rr = rowRe_[span - 1 + t], ri = rowIm_[span - 1 + t];
                for (std::size_t c = 0; c < columns; ++c) {
                    factorRe[t * columns + c] = rr * columnRe[c] - ri * columnIm[c];
                    factorIm[t * columns + c] = rr * columnIm[c] + ri * columnRe[c];
                }
            }
            for (std::size_t r0 = 0; r0 < rows; r0 += 2 * span)
                for (std::size_t t = 0; t < span; ++t) {
                    double* __restrict a = local.data() + (r0 + t) * rowDoubles;
                    double* __restrict b = a + span * rowDoubles;
                    const double* __restrict wre = factorRe.data() + t * columns;
                    const double* __restrict wim = factorIm.data() + t * columns;
                    for (std::size_t c = 0; c < columns; c += 2)
                        butterfly(a + 2 * c, b + 2 * c, loadPair(wre + c), loadPair(wim + c));
                }
        }
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < columns; c += 2)
                naturalOrder(x.data() + 2 * (r * block + first + c),
                             local.data() + r * rowDoubles + 2 * c, clampBelowZero);
    }
    return x;
}

// With mu = roundedError for every factor, the pre-processing's products and the transform's:
//   - Z(k) from a = X(k), b = conj X(N - k): s = a + b and d = a - b round within u |s|, u |d|;
//     the product w d within sqrt(2) gamma(2) |w| |d| (Higham, Lemma 3.5) and mu |d| more for w's
//     error; s + i t within u (|s| + |t|). With |s|, |d| <= |a| + |b| and |t| <= (1 + 3u + mu)
//     (|a| + |b|), Z(k) lies within c (|a| + |b|) / M of its exact value, c = 12u for mu = 5u,
//     and the sum over k of (|a| + |b|)^2 is at most 4 halfSquares: ||Z' - Z||_2 <= e =
//     2 c sqrt(halfSquares) / M.
//   - ||Z||_2 = ||X||_2 / (sqrt(2) N) <= sqrt(halfSquares) / N, since the even and odd values
//     together are x, ||x||_2 = ||X||_2 / sqrt(M) (Parseval), and ||X||_2^2 <= 2 halfSquares.
//   - The transform of N = 2^t points, unnormalised: ||F v||_2 = sqrt(N) ||v||_2, and the computed
//     one lies within kappa ||F v||_2 of it, kappa = t eta / (1 - t eta), eta = mu + gamma(4)
//     (sqrt(2) + mu) (Higham, Theorem 24.2). So ||x' - x||_2 <= kappa sqrt(N) (||Z||_2 + e) +
//     sqrt(N) e.
// The bound's own few roundings, and values so small that their products leave the normal range
// (below 2^-1000 each, which adds less than 2^-970), are covered by the last terms.
double InverseRealTransform::errorBound(double halfSquares) const {
    const double mu = UnitRoots::roundedError;
    const double eta = mu + gammaOf(4) * (std::sqrt(2.0) + mu);
    const double stages = log2Half_ * eta;
    const double kappa = stages / (1 - stages);
    const double root = std::sqrt(halfSquares) * (1 + u);
    const double c = 12 * u;
    const double e = 2 * c * root / static_cast<double>(size_);
    const double rootN = std::sqrt(static_cast<double>(half_));
    const double zNorm = root / static_cast<double>(half_);
    return (kappa * rootN * (zNorm + e) + rootN * e) * (1 + 0x1p-30) + 0x1p-970;
}

} // namespace engine
