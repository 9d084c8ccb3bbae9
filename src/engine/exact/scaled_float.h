// Products of many probabilities, such as 0.969^1000000, leave the range of a double, and so of
// Real. A ScaledFloat keeps its own binary exponent beside a Real mantissa: a double-double with
// a scaled exponent. It only multiplies and scales by powers of two (frexp and ldexp are exact),
// so every platform computes the same bits.
#pragma once

#include "engine/exact/real.h"
#include <cmath>

#include <cstdint>

namespace engine {

struct ScaledFloat {
    Real mantissa = 1;         // 0, or in [0.5, 1)
    std::int64_t exponent = 0; // the value is mantissa * 2^exponent

    ScaledFloat() = default;
    explicit ScaledFloat(Real value) : mantissa(value) { normalize(); }

    ScaledFloat& operator*=(Real factor) {
        mantissa *= factor;
        normalize();
        return *this;
    }
    ScaledFloat& operator*=(const ScaledFloat& other) {
        mantissa *= other.mantissa;
        exponent += other.exponent;
        normalize();
        return *this;
    }
    // The value as a Real; 0 far below its range (2^-1100: below the smallest double).
    Real value() const {
        if (mantissa == 0 || exponent < -1100)
            return 0;
        using std::ldexp;
        return ldexp(mantissa, static_cast<int>(exponent));
    }

  private:
    void normalize() {
        int shift = 0;
        using std::frexp;
        mantissa = frexp(mantissa, &shift);
        exponent += shift;
    }
};

// base^n by repeated squaring: about 2 log2(n) roundings.
inline ScaledFloat power(Real base, std::int64_t n) {
    ScaledFloat result, square(base);
    for (; n > 0; n >>= 1) {
        if (n & 1)
            result *= square;
        square *= square;
    }
    return result;
}

} // namespace engine
