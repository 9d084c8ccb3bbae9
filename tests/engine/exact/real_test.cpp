// The exact figures' number type against 400-bit arithmetic: every operation within the unit its
// bounds assume, whatever the operands' sizes and signs, and the conversions exact where they
// say so.
#include "engine/exact/exact_integer.h"
#include "engine/exact/real.h"
#include "engine/exact/scaled_float.h"

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_bin_float.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

using namespace engine;
// 400 bits: a double-double's parts may lie far apart, and their sum take more than 113 bits.
using Wide = boost::multiprecision::number<boost::multiprecision::cpp_bin_float<400>>;

Wide wideOf(Real x) {
    return Wide(x.high()) + Wide(x.low());
}

// A double-double with a random 106-bit mantissa, sign and exponent (in the range the figures
// use, far from the ends of a double's).
Real randomReal(std::mt19937_64& random) {
    std::uniform_real_distribution<double> unit(0.5, 1);
    const double hi = std::ldexp(unit(random), static_cast<int>(random() % 400) - 200);
    const double lo = std::ldexp(unit(random), -54) * hi * (random() % 2 ? 1 : -1);
    const DoubleDouble sum = fastTwoSum(hi, lo);
    const Real x = Real::fromParts(sum.hi, sum.lo);
    return random() % 2 ? x : -x;
}

double relativeError(Real computed, const Wide& exact) {
    return static_cast<double>(abs(wideOf(computed) - exact) / abs(exact));
}

TEST(Real, EveryOperationLiesWithinItsUnit) {
    std::mt19937_64 random(20270103);
    double sum = 0, difference = 0, product = 0, quotient = 0, root = 0;
    for (int i = 0; i < 20000; ++i) {
        const Real a = randomReal(random), b = randomReal(random);
        // Near cancellation as well as far from it.
        const Real c = i % 3 == 0 ? -a + b * Real(0x1p-40) : b;
        sum = std::max(sum, relativeError(a + c, wideOf(a) + wideOf(c)));
        difference = std::max(difference, relativeError(a - c, wideOf(a) - wideOf(c)));
        product = std::max(product, relativeError(a * b, wideOf(a) * wideOf(b)));
        quotient = std::max(quotient, relativeError(a / b, wideOf(a) / wideOf(b)));
        root = std::max(root, relativeError(sqrt(fabs(a)), sqrt(abs(wideOf(a)))));
    }
    for (const double error : {sum, difference, product, quotient, root})
        EXPECT_LE(error, realUnit);
    // The sum's bound, 3u^2, is far tighter than the unit.
    EXPECT_LE(sum, 0x1p-104);
    EXPECT_LE(difference, 0x1p-104);
}

// Integers of up to 64 bits are held exactly, and come back rounded toward zero.
TEST(Real, IntegersAreExact) {
    const std::int64_t cases[] = {0,
                                  1,
                                  -1,
                                  (std::int64_t{1} << 53) + 1,
                                  -((std::int64_t{1} << 62) + 12345),
                                  std::numeric_limits<std::int64_t>::max(),
                                  std::numeric_limits<std::int64_t>::min() + 1};
    for (const std::int64_t n : cases) {
        EXPECT_EQ(wideOf(Real(n)), Wide(n)) << n;
        EXPECT_EQ(static_cast<std::int64_t>(Real(n)), n) << n;
        // Just below and above a whole value, toward zero.
        const Real below = Real(n) - Real(0x1p-30), above = Real(n) + Real(0x1p-30);
        EXPECT_EQ(static_cast<std::int64_t>(below), n > 0 ? n - 1 : n) << n;
        EXPECT_EQ(static_cast<std::int64_t>(above), n < 0 ? n + 1 : n) << n;
    }
    EXPECT_EQ(wideOf(Real(std::numeric_limits<std::uint64_t>::max())),
              Wide(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_EQ(floor(Real(7) - Real(0x1p-60)), Real(6));
    EXPECT_EQ(floor(Real(-0.5)), Real(-1));
    EXPECT_LT(Real(1) - Real(0x1p-80), Real(1));
    EXPECT_GT(Real(1) + Real(0x1p-80), Real(1));
}

// A big integer becomes its leading 106 bits, within 2^-105 of it.
TEST(Real, BigIntegersRoundWithinTheirUnit) {
    std::mt19937_64 random(3);
    for (int i = 0; i < 1000; ++i) {
        BigInt value = random();
        for (int words = static_cast<int>(random() % 4); words > 0; --words)
            value = (value << 64) + random();
        if (i % 2)
            value = -value;
        const Wide exact(value);
        EXPECT_LE(relativeError(toReal(value), exact), 0x1p-105) << value;
    }
}

// Powers leave a double's range in a ScaledFloat, and keep their precision there.
TEST(ScaledFloat, PowersKeepTheirPrecisionFarBelowTheRange) {
    const Real base = Real(969) / Real(1000);
    const ScaledFloat power = engine::power(base, 30000);
    const Wide exact = pow(Wide(969) / 1000, 30000);
    const Wide computed = ldexp(wideOf(power.mantissa), static_cast<int>(power.exponent));
    // 2 log2(n) products and the base's own rounding, which the power multiplies n times.
    EXPECT_LE(static_cast<double>(abs(computed / exact - 1)), 60000 * realUnit);
    EXPECT_LT(power.exponent, -1300);
}

} // namespace
