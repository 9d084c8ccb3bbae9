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

// The Real of value's leading 106 bits, the rest dropped: within 2^-105 of it, relative. Its top
// 53 bits and its next 53 are doubles, scaled exactly by powers of two; their sum is a
// double-double after one exact fastTwoSum.
inline Real toReal(const BigInt& value) {
    if (value.is_zero())
        return 0;
    const BigInt magnitude = abs(value);
    const auto bits = static_cast<int>(boost::multiprecision::msb(magnitude)) + 1;
    const int shift = bits > 106 ? bits - 106 : 0;
    const BigInt leading = magnitude >> shift;
    const auto high = static_cast<BigInt>(leading >> 53).convert_to<std::uint64_t>();
    const auto low =
        static_cast<BigInt>(leading & ((BigInt(1) << 53) - 1)).convert_to<std::uint64_t>();
    const DoubleDouble sum = fastTwoSum(ldexp(static_cast<double>(high), 53 + shift),
                                        ldexp(static_cast<double>(low), shift));
    const Real result(sum);
    return value.sign() < 0 ? -result : result;
}

} // namespace engine
