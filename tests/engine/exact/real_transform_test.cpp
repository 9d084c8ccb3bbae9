// The roots of unity and the inverse real transform against references that share nothing with
// them: 113-bit sums for the roots and the smaller transforms, kissfft in long double for the
// largest. Each error lies within the bound the laws' bounds rest on.
#include "engine/exact/real_transform.h"
#include "engine/exact/unit_roots.h"

#include <gtest/gtest.h>

#include <boost/math/constants/constants.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <kissfft/kissfft.hh>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace engine;
using Wide = boost::multiprecision::cpp_bin_float_quad; // 113 bits

Wide wideOf(DoubleDouble value) {
    return Wide(value.hi) + Wide(value.lo);
}

// Every root for the smaller sizes, and a spread of them (a prime step apart, every octant) for
// the largest transform's, in double-double and rounded.
TEST(UnitRoots, LieWithinTheirErrors) {
    const Wide twoPi = 2 * boost::math::constants::pi<Wide>();
    for (const std::uint64_t size : {8u, 64u, 4096u, 65536u, 1u << 22}) {
        const UnitRoots roots(size);
        const std::uint64_t step = size <= 65536 ? 1 : 997;
        double largest = 0, largestRounded = 0;
        for (std::uint64_t q = 0; q < size; q += step) {
            const Wide angle = twoPi * Wide(q) / Wide(size);
            const Wide c = cos(angle), s = sin(angle);
            const ComplexDD root = roots(q);
            largest = std::max(
                largest, static_cast<double>(hypot(wideOf(root.re) - c, wideOf(root.im) - s)));
            double re = 0, im = 0;
            roots.rounded(q, re, im);
            largestRounded =
                std::max(largestRounded, static_cast<double>(hypot(Wide(re) - c, Wide(im) - s)));
        }
        EXPECT_LE(largest, UnitRoots::error) << size;
        EXPECT_LE(largestRounded, UnitRoots::roundedError) << size;
    }
}

// A spectrum of `count` points at random k in 0 .. M/2 (0 always among them), with parts of every
// size from 1 down to 2^-60, as a law's spectrum has.
std::vector<SpectrumPoint> randomSpectrum(std::uint64_t size, std::size_t count,
                                          std::mt19937_64& random) {
    std::vector<SpectrumPoint> points;
    std::uniform_real_distribution<double> part(-1, 1);
    std::vector<bool> taken(size / 2 + 1);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t k = i == 0 ? 0 : random() % (size / 2 + 1);
        if (taken[k])
            continue;
        taken[k] = true;
        const double scale = std::ldexp(1.0, -static_cast<int>(random() % 60));
        // X(0) and X(M/2) of a real sequence are real.
        const bool real = k == 0 || k == size / 2;
        points.push_back({k, part(random) * scale, real ? 0 : part(random) * scale});
    }
    std::sort(points.begin(), points.end(),
              [](const SpectrumPoint& a, const SpectrumPoint& b) { return a.k < b.k; });
    return points;
}

double halfSquaresOf(const std::vector<SpectrumPoint>& points) {
    double sum = 0;
    for (const SpectrumPoint& point : points)
        sum += point.re * point.re + point.im * point.im;
    return sum * (1 + 0x1p-40);
}

// x(n) = (1/M) sum over all k of X(k) e^(2 pi i k n / M), with X(M - k) = conj X(k), summed in
// 113 bits, the roots from long double's cosine and sine (within 2^-63: a thousandth of the bound
// at most, over every point).
std::vector<Wide> wideTransform(std::uint64_t size, const std::vector<SpectrumPoint>& points) {
    const long double twoPi = 2 * boost::math::constants::pi<long double>();
    std::vector<Wide> cosine(size), sine(size);
    for (std::uint64_t q = 0; q < size; ++q) {
        const long double angle =
            twoPi * static_cast<long double>(q) / static_cast<long double>(size);
        cosine[q] = Wide(std::cos(angle));
        sine[q] = Wide(std::sin(angle));
    }
    std::vector<Wide> x(size);
    for (const SpectrumPoint& point : points) {
        const Wide weight = point.k == 0 || point.k == size / 2 ? 1 : 2;
        for (std::uint64_t n = 0; n < size; ++n) {
            const std::uint64_t q = (point.k * n) % size;
            x[n] += weight * (Wide(point.re) * cosine[q] - Wide(point.im) * sine[q]);
        }
    }
    for (Wide& value : x)
        value /= Wide(size);
    return x;
}

// Sizes whose transforms are done in the blocks alone, and in the blocks and the columns.
TEST(InverseRealTransform, LiesWithinItsBoundOfWideSums) {
    std::mt19937_64 random(20270104);
    const struct {
        int log2Size;
        std::size_t points;
    } cases[] = {{3, 5}, {4, 9}, {10, 513}, {13, 40}, {15, 24}, {16, 12}};
    for (const auto& c : cases) {
        const std::uint64_t size = std::uint64_t{1} << c.log2Size;
        const UnitRoots roots(size);
        const InverseRealTransform transform(c.log2Size, roots);
        const std::vector<SpectrumPoint> points = randomSpectrum(size, c.points, random);
        const Doubles x = transform(points, false);
        const std::vector<Wide> exact = wideTransform(size, points);
        Wide squares = 0;
        for (std::uint64_t n = 0; n < size; ++n)
            squares += (Wide(x[n]) - exact[n]) * (Wide(x[n]) - exact[n]);
        const double distance = static_cast<double>(sqrt(squares));
        const double bound = transform.errorBound(halfSquaresOf(points));
        EXPECT_LE(distance, bound * (1 + 1e-3)) << "2^" << c.log2Size;
        // Not a bound that says nothing: a few hundred times the rounding actually seen.
        EXPECT_LT(bound, 1e-12) << "2^" << c.log2Size;
    }
}

// The largest transforms, with a law's few thousand points, against kissfft's complex transform
// of the whole spectrum in long double, whose own rounding (2^-64 times Higham's constants) is
// a thousandth of the bound.
TEST(InverseRealTransform, LiesWithinItsBoundOfKissfft) {
    std::mt19937_64 random(20270105);
    for (const int log2Size : {20, 22}) {
        const std::uint64_t size = std::uint64_t{1} << log2Size;
        const UnitRoots roots(size);
        const InverseRealTransform transform(log2Size, roots);
        const std::vector<SpectrumPoint> points = randomSpectrum(size, 3000, random);
        const Doubles x = transform(points, false);
        std::vector<std::complex<long double>> spectrum(size), values(size);
        for (const SpectrumPoint& point : points) {
            spectrum[point.k] = {point.re, point.im};
            if (point.k != 0 && point.k != size / 2)
                spectrum[size - point.k] = {point.re, -point.im};
        }
        kissfft<long double>(size, true).transform(spectrum.data(), values.data());
        long double squares = 0;
        for (std::uint64_t n = 0; n < size; ++n) {
            const long double difference =
                static_cast<long double>(x[n]) - values[n].real() / static_cast<long double>(size);
            squares += difference * difference;
        }
        const double bound = transform.errorBound(halfSquaresOf(points));
        EXPECT_LE(static_cast<double>(std::sqrt(squares)), bound * (1 + 1e-3)) << "2^" << log2Size;
    }
}

// Values below zero come out as zero when asked, the others as they are.
TEST(InverseRealTransform, ClampsBelowZeroWhenAsked) {
    const int log2Size = 14;
    const std::uint64_t size = std::uint64_t{1} << log2Size;
    const UnitRoots roots(size);
    const InverseRealTransform transform(log2Size, roots);
    std::mt19937_64 random(7);
    const std::vector<SpectrumPoint> points = randomSpectrum(size, 50, random);
    const Doubles raw = transform(points, false), clamped = transform(points, true);
    int negative = 0;
    for (std::uint64_t n = 0; n < size; ++n) {
        negative += raw[n] < 0;
        EXPECT_EQ(clamped[n], std::max(raw[n], 0.0)) << n;
    }
    EXPECT_GT(negative, 0);
}

} // namespace
