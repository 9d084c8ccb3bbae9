// Exact sums of prizes and returns, and of their squares, need more than 64 bits: 128 where that
// is known to be enough, and unbounded integers for any game's sums.
#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include "engine/exact/real.h"
#include <cmath>

#include <cstdint>

namespace engine {

using std::ldexp;

__extension__ using int128 = __int128;
using BigInt = boost::multiprecision::cpp_int;

// The Real nearest to value, ties to even: the same rounding as the conversion of a 128-bit
// integer (a test holds the two together). Every step is exact in both of Real's forms.
inline Real toReal(const BigInt& value) {
    if (value.is_zero())
        return 0;
    const BigInt magnitude = abs(value);
    const auto bits = static_cast<unsigned>(boost::multiprecision::msb(magnitude)) + 1;
    Real result;
    if (bits <= 64) {
        result = static_cast<Real>(magnitude.convert_to<std::uint64_t>());
    } else {
        // The top 64 bits, rounded by the bit below them and whether any further one is set.
        const unsigned shift = bits - 64;
        const auto top = static_cast<BigInt>(magnitude >> shift).convert_to<std::uint64_t>();
        const bool half = boost::multiprecision::bit_test(magnitude, shift - 1);
        const bool beyond = boost::multiprecision::lsb(magnitude) + 1 < shift;
        const bool up = half && (beyond || (top & 1) != 0);
        // top + 1 may be 2^64, which a Real holds exactly.
        result = ldexp(static_cast<Real>(top) + (up ? 1 : 0), static_cast<int>(shift));
    }
    return value.sign() < 0 ? -result : result;
}

} // namespace engine
