#include "engine/exact/fft.h"

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_bin_float.hpp>
#include <boost/multiprecision/cpp_int.hpp>

#include <cmath>
#include <random>

namespace {

using namespace engine;
using Wide = boost::multiprecision::cpp_bin_float_quad; // 113 bits

Wide wideOf(DoubleDouble value) {
    return Wide(value.hi) + Wide(value.lo);
}

// Every twiddle factor lies within the error the bound assumes of exp(-2 pi i k / size): all of
// them for the smaller sizes, and a spread of them (every coarse step and its neighbours) for a
// size of the largest transform.
TEST(Fft, TwiddleFactorsLieWithinTheirAssumedError) {
    const Wide twoPi = 2 * boost::math::constants::pi<Wide>();
    for (const std::size_t size : {2u, 4u, 1024u, 65536u, 1u << 22}) {
        const std::vector<DoubleDouble> roots = twiddleFactors(size);
        ASSERT_EQ(roots.size(), size == 2 ? 2u : size);
        const std::size_t step = size <= 65536 ? 1 : 997;
        double largest = 0;
        for (std::size_t k = 0; k < size / 2; k += step) {
            const Wide angle = twoPi * k / size;
            const Wide re = wideOf(roots[2 * k]) - cos(angle);
            const Wide im = wideOf(roots[2 * k + 1]) + sin(angle);
            largest = std::max(largest, static_cast<double>(sqrt(re * re + im * im)));
        }
        EXPECT_LE(largest, twiddleError) << size;
    }
}

// A sequence of nonnegative values that are whole multiples of 2^-scaleBits, so that the exact
// square is a sum of exact integers.
struct Sequence {
    std::vector<DoubleDouble> values;
    std::vector<boost::multiprecision::cpp_int> numerators;
};

constexpr int scaleBits = 100;

Sequence makeSequence(std::size_t length, int shape, std::mt19937_64& random) {
    Sequence sequence;
    std::uniform_int_distribution<std::uint64_t> word;
    for (std::size_t i = 0; i < length; ++i) {
        // 96-bit numerators: double-double holds them exactly.
        boost::multiprecision::cpp_int numerator = word(random) >> 32;
        numerator = (numerator << 64) + word(random);
        if (shape == 1 && i != 0) // one value holds nearly everything
            numerator >>= 40;
        if (shape == 2 && i % 7 != 0) // tiny values between larger ones
            numerator >>= 90;
        numerator >>= 6 + static_cast<int>(std::log2(static_cast<double>(length)));
        sequence.numerators.push_back(numerator);
        const double hi = std::ldexp(static_cast<double>(numerator), -scaleBits);
        const boost::multiprecision::cpp_int rest =
            numerator - boost::multiprecision::cpp_int(std::ldexp(hi, scaleBits));
        sequence.values.push_back(
            fastTwoSum(hi, std::ldexp(static_cast<double>(rest), -scaleBits)));
    }
    return sequence;
}

// The computed square lies within its bound of the exact one, summed over every value, for
// sequences whose mass is spread, held by one value, or mixed with tiny values; in both
// precisions.
TEST(Fft, SquaresLieWithinTheirBound) {
    std::mt19937_64 random(20261215);
    for (const std::size_t length : {1u, 2u, 3u, 17u, 1000u, 4096u}) {
        for (int shape = 0; shape < 3; ++shape) {
            const Sequence sequence = makeSequence(length, shape, random);
            std::vector<boost::multiprecision::cpp_int> exact(2 * length - 1);
            for (std::size_t i = 0; i < length; ++i)
                for (std::size_t j = 0; j < length; ++j)
                    exact[i + j] += sequence.numerators[i] * sequence.numerators[j];
            for (const Precision precision : {Precision::Double, Precision::DoubleDouble}) {
                const SquaredSequence square = squareByFft(sequence.values, precision);
                ASSERT_EQ(square.values.size(), exact.size());
                Wide distance = 0;
                for (std::size_t x = 0; x < exact.size(); ++x)
                    distance +=
                        abs(wideOf(square.values[x]) - ldexp(Wide(exact[x]), -2 * scaleBits));
                EXPECT_LE(static_cast<double>(distance), square.error)
                    << length << " values, shape " << shape;
                EXPECT_LT(square.error, precision == Precision::Double ? 1e-11 : 1e-25);
            }
        }
    }
}

} // namespace
