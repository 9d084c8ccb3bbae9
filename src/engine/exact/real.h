// The number type of the exact figures: a double-double (double_double.h), about 106 bits, every
// operation a fixed sequence of correctly rounded double operations. Linux, Windows and
// WebAssembly compute every figure with the same bits, by construction, at the speed of their
// own floating-point hardware.
//
// Each operation (+, -, *, /, sqrt) lies within realUnit of its exact result, relative to it:
// the sum within 3u^2 (1 + 4u) for u = 2^-53, the products and the quotient within 16u^2, the
// square root within 5.2u^2 (below). Its range is a double's: what leaves it is held in a
// ScaledFloat (scaled_float.h), and values below 2^-960, whose low part loses bits, are only ever
// probabilities far below anything the bounds count.
//
// Code written for it reads as for a built-in type: unqualified fabs, sqrt, ldexp, frexp and floor
// (found by argument-dependent lookup), explicit conversions out (static_cast<double>,
// static_cast<std::int64_t>), and constants as doubles, which are exact in it.
#pragma once

#include "engine/exact/double_double.h"

#include <cmath>
#include <concepts>
#include <cstdint>

namespace engine {

inline constexpr double realUnit = doubleDoubleUnit;

class Real {
  public:
    constexpr Real() = default;
    constexpr Real(double value) : value_{value, 0} {}
    // Any integer of up to 64 bits, exactly: its high and low 32 bits are doubles, and their sum
    // is a double-double.
    template <std::integral Integer> constexpr Real(Integer value) {
        if constexpr (sizeof(Integer) <= 4) {
            value_ = {static_cast<double>(value), 0};
        } else if constexpr (std::is_signed_v<Integer>) {
            const auto high = static_cast<std::int64_t>(value >> 32);
            const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
            value_ = twoSum(static_cast<double>(high) * 0x1p32, static_cast<double>(low));
        } else {
            const auto high = static_cast<std::uint32_t>(value >> 32);
            const auto low = static_cast<std::uint32_t>(value);
            value_ = twoSum(static_cast<double>(high) * 0x1p32, static_cast<double>(low));
        }
    }
    // hi + lo, which must be a double-double already: |lo| at most half an ulp of hi.
    static constexpr Real fromParts(double hi, double lo) {
        Real x;
        x.value_ = {hi, lo};
        return x;
    }
    constexpr explicit Real(DoubleDouble value) : value_(value) {}

    constexpr double high() const { return value_.hi; }
    constexpr double low() const { return value_.lo; }
    constexpr DoubleDouble parts() const { return value_; }

    // The nearest double: hi is the sum rounded, as every operation ends with one.
    explicit constexpr operator double() const { return value_.hi; }
    // Rounded toward zero, as a conversion of a double is, for values within the range of an
    // int64. hi's whole part is taken in unsigned arithmetic, where it may reach 2^63 while hi +
    // lo does not.
    explicit constexpr operator std::int64_t() const {
        const double hi = value_.hi, lo = value_.lo;
        const double whole = hi < 0 ? -floorOf(-hi) : floorOf(hi);
        if (whole != hi) // hi is not whole, so neither is hi + lo
            return static_cast<std::int64_t>(whole);
        // hi is whole: what lo adds or takes, toward zero. At 2^62 and above hi is even, and its
        // half an int64.
        const std::uint64_t wholeBits =
            (hi < 0 ? -hi : hi) >= 0x1p62
                ? static_cast<std::uint64_t>(static_cast<std::int64_t>(whole / 2)) * 2
                : static_cast<std::uint64_t>(static_cast<std::int64_t>(whole));
        const auto more = static_cast<std::int64_t>(lo);
        const double fraction = lo - static_cast<double>(more);
        std::uint64_t result = wholeBits + static_cast<std::uint64_t>(more);
        if (hi > 0 && fraction < 0)
            --result;
        else if (hi < 0 && fraction > 0)
            ++result;
        return static_cast<std::int64_t>(result);
    }

    constexpr Real operator-() const { return Real(-value_); }
    constexpr Real operator+() const { return *this; }
    friend constexpr Real operator+(Real a, Real b) { return Real(a.value_ + b.value_); }
    friend constexpr Real operator-(Real a, Real b) { return Real(a.value_ - b.value_); }
    friend constexpr Real operator*(Real a, Real b) { return Real(a.value_ * b.value_); }
    friend constexpr Real operator/(Real a, Real b) { return Real(a.value_ / b.value_); }
    constexpr Real& operator+=(Real other) { return *this = *this + other; }
    constexpr Real& operator-=(Real other) { return *this = *this - other; }
    constexpr Real& operator*=(Real other) { return *this = *this * other; }
    constexpr Real& operator/=(Real other) { return *this = *this / other; }

    // The parts order the values: hi first, then lo.
    friend constexpr bool operator==(Real a, Real b) {
        return a.value_.hi == b.value_.hi && a.value_.lo == b.value_.lo;
    }
    friend constexpr bool operator<(Real a, Real b) {
        return a.value_.hi < b.value_.hi ||
               (a.value_.hi == b.value_.hi && a.value_.lo < b.value_.lo);
    }
    friend constexpr bool operator>(Real a, Real b) { return b < a; }
    friend constexpr bool operator<=(Real a, Real b) { return !(b < a) && a == a && b == b; }
    friend constexpr bool operator>=(Real a, Real b) { return b <= a; }

    friend constexpr Real fabs(Real x) { return x.value_.hi < 0 ? -x : x; }
    friend constexpr bool isfinite(Real x) {
        return x.value_.hi - x.value_.hi == 0; // false for infinities and NaN
    }
    // Scaling by a power of two is exact, unless a part leaves the range.
    friend Real ldexp(Real x, int exponent) {
        return fromParts(std::ldexp(x.value_.hi, exponent), std::ldexp(x.value_.lo, exponent));
    }
    // x = mantissa 2^exponent with hi in [0.5, 1), exactly.
    friend Real frexp(Real x, int* exponent) {
        const double hi = std::frexp(x.value_.hi, exponent);
        return fromParts(hi, std::ldexp(x.value_.lo, -*exponent));
    }
    // s = sqrt(hi) is correctly rounded on every platform; x - s^2 is computed from the exact
    // square (hi - s^2 exact, by Sterbenz) with two roundings, within 5u^2 |x|, and the correction
    // (x - s^2) / 2s rounds once more: with what the first-order step leaves, (x - s^2)^2 / 8s^3,
    // within 5.2u^2 of sqrt(x).
    friend Real sqrt(Real x) {
        if (!(x.value_.hi > 0))
            return Real(std::sqrt(x.value_.hi));
        const double s = std::sqrt(x.value_.hi);
        const DoubleDouble square = twoProduct(s, s);
        const double rest = ((x.value_.hi - square.hi) - square.lo) + x.value_.lo;
        return Real(fastTwoSum(s, rest / (2 * s)));
    }
    friend Real floor(Real x) {
        const double hi = std::floor(x.value_.hi);
        if (hi != x.value_.hi)
            return Real(hi);
        return Real(fastTwoSum(hi, std::floor(x.value_.lo)));
    }

  private:
    // The largest whole double at most x >= 0: x itself at 2^52 and above, where every double is
    // whole; below, its conversion to an integer, exact.
    static constexpr double floorOf(double x) {
        return x >= 0x1p52 ? x : static_cast<double>(static_cast<std::int64_t>(x));
    }

    DoubleDouble value_;
};

} // namespace engine
