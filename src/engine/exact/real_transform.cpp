#include "engine/exact/real_transform.h"

#include <algorithm>
#include <cmath>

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

// The stages whose butterflies lie within a block of this many values are done block by block,
// while the block is in the cache: two rows of 2^13 doubles, 128 KB. The stages that join larger
// blocks pair values blockValues or more apart, in the same column of the rows seen as a table
// of blockValues columns: they are done a few columns at a time, all of those stages at once.
constexpr std::size_t blockValues = std::size_t{1} << 13;
constexpr std::size_t columns = 8;

// One stage's butterflies on a block of 2 half values: a + w b into a's place, a - w b into b's.
inline void butterflies(double* __restrict re, double* __restrict im, const double* __restrict wre,
                        const double* __restrict wim, std::size_t half) {
    double* highRe = re + half;
    double* highIm = im + half;
    for (std::size_t j = 0; j < half; ++j) {
        const double br = highRe[j], bi = highIm[j];
        const double tr = wre[j] * br - wim[j] * bi;
        const double ti = wre[j] * bi + wim[j] * br;
        const double ar = re[j], ai = im[j];
        re[j] = ar + tr;
        im[j] = ai + ti;
        highRe[j] = ar - tr;
        highIm[j] = ai - ti;
    }
}

// The first two stages together, whose factors are 1 and i: the products by them are exact, and
// written as the sums they come to.
inline void firstStages(double* __restrict re, double* __restrict im, std::size_t count) {
    for (std::size_t p = 0; p < count; p += 4) {
        const double r0 = re[p] + re[p + 1], i0 = im[p] + im[p + 1];
        const double r1 = re[p] - re[p + 1], i1 = im[p] - im[p + 1];
        const double r2 = re[p + 2] + re[p + 3], i2 = im[p + 2] + im[p + 3];
        const double r3 = re[p + 2] - re[p + 3], i3 = im[p + 2] - im[p + 3];
        // (r3, i3) times i is (-i3, r3).
        re[p] = r0 + r2;
        im[p] = i0 + i2;
        re[p + 2] = r0 - r2;
        im[p + 2] = i0 - i2;
        re[p + 1] = r1 - i3;
        im[p + 1] = i1 + r3;
        re[p + 3] = r1 + i3;
        im[p + 3] = i1 - r3;
    }
}

} // namespace

InverseRealTransform::InverseRealTransform(int log2Size, const UnitRoots& roots)
    : size_(std::size_t{1} << log2Size), half_(size_ / 2), log2Half_(log2Size - 1), roots_(roots),
      twiddleRe_(half_ / 2), twiddleIm_(half_ / 2) {
    // e^(2 pi i q / N) = e^(2 pi i 2q / M): the first octant's from the roots, the others by the
    // symmetries UnitRoots turns them with (the same bits as its rounded roots).
    const std::size_t quarter = half_ / 4, octant = half_ / 8;
    for (std::size_t q = 0; q <= octant && q < half_ / 2; ++q)
        roots_.rounded(2 * q, twiddleRe_[q], twiddleIm_[q]);
    for (std::size_t q = octant + 1; q <= quarter && q < half_ / 2; ++q) {
        twiddleRe_[q] = twiddleIm_[quarter - q];
        twiddleIm_[q] = twiddleRe_[quarter - q];
    }
    for (std::size_t q = quarter + 1; q < half_ / 2; ++q) {
        twiddleRe_[q] = -twiddleIm_[q - quarter];
        twiddleIm_[q] = twiddleRe_[q - quarter];
    }
}

void InverseRealTransform::operator()(const std::vector<SpectrumPoint>& points, std::size_t from,
                                      std::size_t count, double* out, bool clampBelowZero,
                                      const WorkControl& control) const {
    const std::size_t n = half_;
    std::vector<double> re(n), im(n);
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
    const auto place = [&](std::uint64_t k) {
        const SpectrumPoint* a = find(k);
        const SpectrumPoint* b = find(n - k);
        const double ar = a ? a->re : 0, ai = a ? a->im : 0;
        const double br = b ? b->re : 0, bi = b ? -b->im : 0; // the conjugate of X(N - k)
        const double sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
        double wr = 0, wi = 0;
        roots_.rounded(k, wr, wi);
        const double tr = wr * dr - wi * di, ti = wr * di + wi * dr;
        const std::size_t at = reversed(k, log2Half_);
        re[at] = (sr - ti) * scale;
        im[at] = (si + tr) * scale;
    };
    for (const SpectrumPoint& point : points) {
        if (point.k < n)
            place(point.k);
        if (point.k >= 1 && point.k <= n && !find(n - point.k))
            place(n - point.k);
    }

    // The stages that join blocks of 2, 4, ..., blockValues values, block by block.
    const std::size_t block = std::min(n, blockValues);
    std::vector<double> stageRe, stageIm; // stage h's factors from offset h - 1
    for (std::size_t h = 1; h < block; h *= 2)
        for (std::size_t j = 0; j < h; ++j) {
            stageRe.push_back(twiddleRe_[j * (n / (2 * h))]);
            stageIm.push_back(twiddleIm_[j * (n / (2 * h))]);
        }
    for (std::size_t start = 0; start < n; start += block) {
        if (start % (block * 16) == 0)
            control.checkStop();
        double* blockRe = re.data() + start;
        double* blockIm = im.data() + start;
        firstStages(blockRe, blockIm, block);
        for (std::size_t h = 4; h < block; h *= 2)
            for (std::size_t p = 0; p < block; p += 2 * h)
                butterflies(blockRe + p, blockIm + p, stageRe.data() + h - 1,
                            stageIm.data() + h - 1, h);
    }

    // The larger stages, a group of columns at a time: value p = r block + c is row r of column
    // c. The stage that joins blocks of h = block 2^q values pairs rows r and r + 2^q of a column,
    // for r with bit q clear, with the factor of j = (r mod 2^q) block + c, e^(2 pi i j / 2h):
    // the table's entry j (rows / 2^(q + 1)).
    const std::size_t rows = n / block;
    std::vector<double> localRe(rows * columns), localIm(rows * columns);
    std::vector<double> factorRe(rows / 2 * columns), factorIm(rows / 2 * columns);
    const auto emit = [&](std::size_t p, double real, double imaginary) {
        // x(2p) is the real part, x(2p + 1) the imaginary one.
        const std::size_t even = 2 * p;
        if (even >= from && even < from + count)
            out[even - from] = clampBelowZero ? std::max(real, 0.0) : real;
        if (even + 1 >= from && even + 1 < from + count)
            out[even + 1 - from] = clampBelowZero ? std::max(imaginary, 0.0) : imaginary;
    };
    if (rows == 1) {
        for (std::size_t p = 0; p < n; ++p)
            emit(p, re[p], im[p]);
        return;
    }
    for (std::size_t first = 0; first < block; first += columns) {
        if (first % (columns * 64) == 0)
            control.checkStop();
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < columns; ++c) {
                localRe[r * columns + c] = re[r * block + first + c];
                localIm[r * columns + c] = im[r * block + first + c];
            }
        for (std::size_t span = 1; span < rows; span *= 2) {
            const std::size_t stride = rows / (2 * span);
            for (std::size_t t = 0; t < span; ++t)
                for (std::size_t c = 0; c < columns; ++c) {
                    const std::size_t j = t * block + first + c;
                    factorRe[t * columns + c] = twiddleRe_[j * stride];
                    factorIm[t * columns + c] = twiddleIm_[j * stride];
                }
            for (std::size_t r0 = 0; r0 < rows; r0 += 2 * span)
                for (std::size_t t = 0; t < span; ++t) {
                    double* __restrict aRe = localRe.data() + (r0 + t) * columns;
                    double* __restrict aIm = localIm.data() + (r0 + t) * columns;
                    double* __restrict bRe = aRe + span * columns;
                    double* __restrict bIm = aIm + span * columns;
                    const double* __restrict wRe = factorRe.data() + t * columns;
                    const double* __restrict wIm = factorIm.data() + t * columns;
                    for (std::size_t c = 0; c < columns; ++c) {
                        const double br = bRe[c], bi = bIm[c];
                        const double tr = wRe[c] * br - wIm[c] * bi;
                        const double ti = wRe[c] * bi + wIm[c] * br;
                        const double ar = aRe[c], ai = aIm[c];
                        aRe[c] = ar + tr;
                        aIm[c] = ai + ti;
                        bRe[c] = ar - tr;
                        bIm[c] = ai - ti;
                    }
                }
        }
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < columns; ++c)
                emit(r * block + first + c, localRe[r * columns + c], localIm[r * columns + c]);
    }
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
