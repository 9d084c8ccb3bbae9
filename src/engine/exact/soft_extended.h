// SoftExtended: the x87 80-bit extended format in software, bit for bit.
//
// On x86-64 Linux `long double` is the x87 extended format: a 64-bit significand with an explicit
// integer bit, a 15-bit exponent biased by 16383, and every operation rounded to nearest, ties to
// even, at the 64-bit precision that Linux's default control word selects, with gradual underflow.
// Where `long double` is something else (IEEE binary128 in software, in WebAssembly) the exact
// law would come out different. SoftExtended computes what the x87 computes, to the last bit, from
// 64-bit integer arithmetic only: no heap, no tables, everything inline.
//
// It holds the very bits of an x87 value (significand, sign and biased exponent), so a native
// `long double` converts to and from it by copying. What it reproduces:
//   - + - * / and sqrt, correctly rounded: ties to even, denormal results rounded once from the
//     exact value, overflow to infinity, signed zeros (x - x is +0), infinities, and the x87's
//     NaN rules (a NaN operand comes back quiet; two NaNs give the one of larger significand; an
//     invalid operation gives the negative "real indefinite" NaN);
//   - comparisons (a NaN compares unordered), fabs, ldexp, frexp, floor;
//   - conversions from every integer type up to 128 bits (those beyond 64 bits rounded to nearest
//     even, as libgcc does), from double (exact) and from long double (exact for the x87 format;
//     rounded to nearest even from binary128, exact for any literal the x87 format holds), and to
//     double (rounded to nearest even, with double's subnormals), to std::int64_t (toward zero;
//     out of range, infinities and NaNs give INT64_MIN, the x87's "integer indefinite") and to
//     long double.
// What it does not: the x87's unsupported encodings (unnormals, pseudo-denormals, pseudo-NaNs),
// which only fromBits can make, nor exception flags and other rounding modes.
//
// Hot paths (both operands normal, or a zero against a normal value) are a few dozen integer
// instructions without unpredictable branches; whatever involves denormals, infinities or NaNs,
// or rounds to a denormal or overflows, takes a slower path out of line. The benchmark
// (bench/engine/soft_extended_bench.cpp) times the exact law's hot loop with it. Define
// LOTTERY_SOFT_EXTENDED_PORTABLE to use, on x86-64 too, the code that WebAssembly runs (64x64
// multiplies and 128/64 divisions from 32-bit halves), so that native tests check it.
#pragma once

#include <bit>
#include <cfloat>
#include <concepts>
#include <cstdint>
#include <type_traits>

#if defined(__SIZEOF_INT128__) && !defined(__wasm__) && !defined(LOTTERY_SOFT_EXTENDED_PORTABLE)
#define LOTTERY_SOFT_EXTENDED_WIDE_MULTIPLY 1
#else
#define LOTTERY_SOFT_EXTENDED_WIDE_MULTIPLY 0
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) &&                            \
    !defined(LOTTERY_SOFT_EXTENDED_PORTABLE)
#define LOTTERY_SOFT_EXTENDED_X86_DIVIDE 1
#else
#define LOTTERY_SOFT_EXTENDED_X86_DIVIDE 0
#endif

#if defined(__GNUC__) || defined(__clang__)
#define LOTTERY_SOFT_EXTENDED_INLINE inline __attribute__((always_inline))
#define LOTTERY_SOFT_EXTENDED_COLD __attribute__((cold))
#else
#define LOTTERY_SOFT_EXTENDED_INLINE inline
#define LOTTERY_SOFT_EXTENDED_COLD
#endif

namespace engine {

namespace soft_extended_detail {

__extension__ typedef unsigned __int128 Uint128;
__extension__ typedef __int128 Int128;

constexpr std::uint64_t integerBit = std::uint64_t{1} << 63;
constexpr unsigned signBit = 0x8000;
constexpr unsigned exponentMask = 0x7fff;
constexpr int bias = 16383;

struct Wide {
    std::uint64_t high, low;
};

// The full product of two 64-bit integers.
LOTTERY_SOFT_EXTENDED_INLINE constexpr Wide multiply(std::uint64_t a, std::uint64_t b) {
#if LOTTERY_SOFT_EXTENDED_WIDE_MULTIPLY
    const Uint128 product = static_cast<Uint128>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
    // WebAssembly multiplies 64 bits by 64 bits but keeps only the low half: build the high half
    // from 32-bit halves.
    const std::uint64_t aLow = a & 0xffffffffu, aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xffffffffu, bHigh = b >> 32;
    const std::uint64_t highLow = aHigh * bLow + ((aLow * bLow) >> 32);
    const std::uint64_t lowHigh = aLow * bHigh + (highLow & 0xffffffffu);
    return {aHigh * bHigh + (highLow >> 32) + (lowHigh >> 32), a * b};
#endif
}

// (high * 2^64 + low) / divisor and its remainder, for high < divisor and divisor >= 2^63.
LOTTERY_SOFT_EXTENDED_INLINE constexpr std::uint64_t
divide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor, std::uint64_t& remainder) {
#if LOTTERY_SOFT_EXTENDED_X86_DIVIDE
    if (!std::is_constant_evaluated()) {
        std::uint64_t quotient, rest;
        __asm__("divq %4" : "=a"(quotient), "=d"(rest) : "a"(low), "d"(high), "rm"(divisor));
        remainder = rest;
        return quotient;
    }
#endif
    // Knuth's algorithm D in base 2^32 (as compiler-rt's udiv128by64to64, here with a divisor that
    // is already normalised): two 64-by-32-bit divisions, each quotient digit off by at most 2.
    const std::uint64_t base = std::uint64_t{1} << 32;
    const std::uint64_t divisorHigh = divisor >> 32, divisorLow = divisor & 0xffffffffu;
    const std::uint64_t lowHigh = low >> 32, lowLow = low & 0xffffffffu;

    std::uint64_t quotientHigh = high / divisorHigh;
    std::uint64_t rest = high - quotientHigh * divisorHigh;
    while (quotientHigh >= base || quotientHigh * divisorLow > (rest << 32 | lowHigh)) {
        --quotientHigh;
        rest += divisorHigh;
        if (rest >= base)
            break;
    }
    const std::uint64_t middle = (high << 32 | lowHigh) - quotientHigh * divisor;

    std::uint64_t quotientLow = middle / divisorHigh;
    rest = middle - quotientLow * divisorHigh;
    while (quotientLow >= base || quotientLow * divisorLow > (rest << 32 | lowLow)) {
        --quotientLow;
        rest += divisorHigh;
        if (rest >= base)
            break;
    }
    remainder = (middle << 32 | lowLow) - quotientLow * divisor;
    return quotientHigh << 32 | quotientLow;
}

} // namespace soft_extended_detail

class SoftExtended {
  public:
    // +0, where a long double would be left indeterminate.
    constexpr SoftExtended() = default;

    // Integers: exact up to 64 bits; wider ones rounded to nearest, ties to even.
    template <std::integral Integer>
    LOTTERY_SOFT_EXTENDED_INLINE constexpr SoftExtended(Integer value) {
        if constexpr (sizeof(Integer) > 8) {
            *this = fromWide(value);
        } else if constexpr (std::is_signed_v<Integer>) {
            const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                                      : static_cast<std::uint64_t>(value);
            *this = fromMagnitude(value < 0 ? soft_extended_detail::signBit : 0, magnitude);
        } else {
            *this = fromMagnitude(0, static_cast<std::uint64_t>(value));
        }
    }
    // The 128-bit integers, which strict ISO mode does not count as std::integral.
    constexpr SoftExtended(soft_extended_detail::Uint128 value) : SoftExtended(fromWide(value)) {}
    constexpr SoftExtended(soft_extended_detail::Int128 value) : SoftExtended(fromWide(value)) {}

    // Exact: every double is an extended value.
    LOTTERY_SOFT_EXTENDED_INLINE constexpr SoftExtended(double value) {
        using namespace soft_extended_detail;
        const std::uint64_t bits = __builtin_bit_cast(std::uint64_t, value);
        const unsigned sign = static_cast<unsigned>(bits >> 48) & signBit;
        const unsigned field = static_cast<unsigned>(bits >> 52) & 0x7ff;
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        if (field - 1 < 0x7fe) [[likely]] {
            significand_ = integerBit | fraction << 11;
            signExponent_ = static_cast<std::uint16_t>(sign | (field - 1023 + bias));
        } else if (field == 0x7ff) {
            // Infinity, or a NaN made quiet as the x87's load does.
            significand_ = integerBit | fraction << 11 | (fraction ? integerBit >> 1 : 0);
            signExponent_ = static_cast<std::uint16_t>(sign | exponentMask);
        } else if (fraction == 0) {
            signExponent_ = static_cast<std::uint16_t>(sign);
        } else {
            const int shift = std::countl_zero(fraction);
            significand_ = fraction << shift;
            signExponent_ = static_cast<std::uint16_t>(sign | (1 - 1023 + 63 - 52 - shift + bias));
        }
    }

    // Exact from the x87 format; from binary128 rounded to nearest, ties to even (exact for any
    // hexadecimal literal that the x87 format holds).
    LOTTERY_SOFT_EXTENDED_INLINE constexpr SoftExtended(long double value) {
#if LDBL_MANT_DIG == 64
        const auto bits = __builtin_bit_cast(X87Bits, value);
        significand_ = bits.significand;
        signExponent_ = bits.signExponent;
#elif LDBL_MANT_DIG == 113
        const auto bits = __builtin_bit_cast(soft_extended_detail::Uint128, value);
        *this = fromBinary128Bits(static_cast<std::uint64_t>(bits >> 64),
                                  static_cast<std::uint64_t>(bits));
#elif LDBL_MANT_DIG == 53
        *this = SoftExtended(static_cast<double>(value));
#else
#error "unknown long double format"
#endif
    }

    // The value from its x87 bits: sign and biased exponent, and the significand with its integer
    // bit.
    static constexpr SoftExtended fromBits(std::uint16_t signExponent, std::uint64_t significand) {
        SoftExtended result;
        result.significand_ = significand;
        result.signExponent_ = signExponent;
        return result;
    }
    constexpr std::uint64_t significand() const {
        return significand_;
    }
    constexpr std::uint16_t signExponent() const {
        return signExponent_;
    }

    // From the bits of an IEEE binary128 value (sign, 15-bit exponent, 112-bit fraction), rounded
    // to nearest, ties to even; and to them, exactly. These are what the conversions from and to a
    // binary128 long double do.
    static constexpr SoftExtended fromBinary128Bits(std::uint64_t high, std::uint64_t low);
    static constexpr soft_extended_detail::Uint128 toBinary128Bits(SoftExtended x);

    explicit constexpr operator double() const;
    explicit constexpr operator std::int64_t() const;
    // Exact where long double is the x87 format or binary128.
    explicit constexpr operator long double() const;

    LOTTERY_SOFT_EXTENDED_INLINE constexpr SoftExtended operator-() const {
        return fromBits(static_cast<std::uint16_t>(signExponent_ ^ soft_extended_detail::signBit),
                        significand_);
    }
    LOTTERY_SOFT_EXTENDED_INLINE constexpr SoftExtended operator+() const {
        return *this;
    }

    LOTTERY_SOFT_EXTENDED_INLINE friend constexpr SoftExtended operator+(SoftExtended a,
                                                                         SoftExtended b) {
        return add(a.significand_, a.signExponent_, b.significand_, b.signExponent_, 0);
    }
    LOTTERY_SOFT_EXTENDED_INLINE friend constexpr SoftExtended operator-(SoftExtended a,
                                                                         SoftExtended b) {
        return add(a.significand_, a.signExponent_, b.significand_, b.signExponent_,
                   soft_extended_detail::signBit);
    }
    LOTTERY_SOFT_EXTENDED_INLINE friend constexpr SoftExtended operator*(SoftExtended a,
                                                                         SoftExtended b) {
        return multiply(a.significand_, a.signExponent_, b.significand_, b.signExponent_);
    }
    LOTTERY_SOFT_EXTENDED_INLINE friend constexpr SoftExtended operator/(SoftExtended a,
                                                                         SoftExtended b) {
        return divide(a.significand_, a.signExponent_, b.significand_, b.signExponent_);
    }

    LOTTERY_SOFT_EXTENDED_INLINE constexpr SoftExtended& operator+=(SoftExtended other) {
        return *this = *this + other;
    }
    LOTTERY_SOFT_EXTENDED_INLINE constexpr SoftExtended& operator-=(SoftExtended other) {
        return *this = *this - other;
    }
    LOTTERY_SOFT_EXTENDED_INLINE constexpr SoftExtended& operator*=(SoftExtended other) {
        return *this = *this * other;
    }
    LOTTERY_SOFT_EXTENDED_INLINE constexpr SoftExtended& operator/=(SoftExtended other) {
        return *this = *this / other;
    }

    LOTTERY_SOFT_EXTENDED_INLINE friend constexpr bool operator==(SoftExtended a, SoftExtended b) {
        return !unordered(a, b) && ((a.significand_ == b.significand_) &
                                    ((a.signExponent_ == b.signExponent_) | (a.significand_ == 0)));
    }
    LOTTERY_SOFT_EXTENDED_INLINE friend constexpr bool operator<(SoftExtended a, SoftExtended b) {
        return less(a, b);
    }
    LOTTERY_SOFT_EXTENDED_INLINE friend constexpr bool operator>(SoftExtended a, SoftExtended b) {
        return less(b, a);
    }
    LOTTERY_SOFT_EXTENDED_INLINE friend constexpr bool operator<=(SoftExtended a, SoftExtended b) {
        return lessOrEqual(a, b);
    }
    LOTTERY_SOFT_EXTENDED_INLINE friend constexpr bool operator>=(SoftExtended a, SoftExtended b) {
        return lessOrEqual(b, a);
    }

    // The functions below take exactly a SoftExtended (no conversion), so that an unqualified
    // sqrt(someDouble) in namespace engine still means the double one.
    template <std::same_as<SoftExtended> T> friend constexpr T fabs(T x);
    template <std::same_as<SoftExtended> T> friend constexpr bool signbit(T x);
    template <std::same_as<SoftExtended> T> friend constexpr bool isnan(T x);
    template <std::same_as<SoftExtended> T> friend constexpr bool isinf(T x);
    template <std::same_as<SoftExtended> T> friend constexpr bool isfinite(T x);
    // x * 2^exponent, rounded as a multiplication by a power of two is.
    template <std::same_as<SoftExtended> T> friend constexpr T ldexp(T x, int exponent);
    // A value of magnitude in [0.5, 1) and *exponent such that x = value * 2^*exponent; x itself
    // and *exponent = 0 for zeros, infinities and NaNs.
    template <std::same_as<SoftExtended> T> friend constexpr T frexp(T x, int* exponent);
    template <std::same_as<SoftExtended> T> friend constexpr T sqrt(T x);
    template <std::same_as<SoftExtended> T> friend constexpr T floor(T x);

  private:
    struct X87Bits {
        std::uint64_t significand;
        std::uint16_t signExponent;
        unsigned char padding[6] = {}; // unsigned char: what a bit cast may leave indeterminate
    };

    std::uint64_t significand_ = 0;
    std::uint16_t signExponent_ = 0;

    constexpr bool isZero() const {
        return significand_ == 0;
    }
    constexpr bool isInfinite() const {
        return (signExponent_ & soft_extended_detail::exponentMask) ==
                   soft_extended_detail::exponentMask &&
               significand_ << 1 == 0;
    }
    constexpr bool isNan() const {
        return (signExponent_ & soft_extended_detail::exponentMask) ==
                   soft_extended_detail::exponentMask &&
               significand_ << 1 != 0;
    }

    // A nonzero 64-bit magnitude, exactly.
    LOTTERY_SOFT_EXTENDED_INLINE static constexpr SoftExtended
    fromMagnitude(unsigned sign, std::uint64_t magnitude) {
        if (magnitude == 0)
            return {};
        const int shift = std::countl_zero(magnitude);
        return fromBits(
            static_cast<std::uint16_t>(sign | (soft_extended_detail::bias + 63 - shift)),
            magnitude << shift);
    }
    template <class Wide128> static constexpr SoftExtended fromWide(Wide128 value);

    // The value sign * (significand + extra / 2^64) * 2^(exponent - bias - 63), for a significand
    // whose top bit is set and any exponent, rounded to nearest, ties to even. `extra` holds the
    // bits below the significand; only its top bit and whether the rest is zero matter.
    LOTTERY_SOFT_EXTENDED_INLINE static constexpr SoftExtended
    roundPack(unsigned sign, int exponent, std::uint64_t significand, std::uint64_t extra) {
        if (static_cast<unsigned>(exponent - 1) < 0x7ffe) [[likely]] {
            // Up when extra exceeds half, or equals it with an odd significand: exactly when
            // extra + 2^63 - 1 + (significand & 1) carries out.
            const std::uint64_t threshold = extra + ((significand & 1) + 0x7fffffffffffffffu);
            significand += threshold < extra;
            if (significand == 0) [[unlikely]] {
                // The carry out of the significand makes it 2^63 at the next exponent, which is
                // the infinity's encoding when the exponent was the largest.
                significand = soft_extended_detail::integerBit;
                ++exponent;
            }
            return fromBits(static_cast<std::uint16_t>(sign | static_cast<unsigned>(exponent)),
                            significand);
        }
        return roundPackOutside(sign, exponent, significand, extra);
    }
    LOTTERY_SOFT_EXTENDED_COLD static constexpr SoftExtended
    roundPackOutside(unsigned sign, int exponent, std::uint64_t significand, std::uint64_t extra);

    static constexpr SoftExtended infinity(unsigned sign) {
        return fromBits(static_cast<std::uint16_t>(sign | soft_extended_detail::exponentMask),
                        soft_extended_detail::integerBit);
    }
    // The x87's "real indefinite", the result of an invalid operation.
    static constexpr SoftExtended defaultNan() {
        return fromBits(0xffff,
                        soft_extended_detail::integerBit | soft_extended_detail::integerBit >> 1);
    }
    static constexpr SoftExtended quiet(SoftExtended x) {
        x.significand_ |= soft_extended_detail::integerBit >> 1;
        return x;
    }
    // The NaN that an operation with a NaN operand gives.
    static constexpr SoftExtended propagateNan(SoftExtended a, SoftExtended b);

    // Sign, exponent and normalised significand of a nonzero finite value: a denormal's exponent
    // goes below 1.
    struct Unpacked {
        unsigned sign;
        int exponent;
        std::uint64_t significand;
    };
    static constexpr Unpacked unpack(SoftExtended x) {
        using namespace soft_extended_detail;
        int exponent = x.signExponent_ & exponentMask;
        std::uint64_t significand = x.significand_;
        if (exponent == 0) {
            const int shift = std::countl_zero(significand);
            significand <<= shift;
            exponent = 1 - shift;
        }
        return {x.signExponent_ & signBit, exponent, significand};
    }

    // The operations work on the fields (significand, sign and exponent field) of their operands:
    // the fast paths, inline, take operands that are both normal; the rest goes out of line, with
    // scalar arguments, so that the fast paths keep their operands in registers.
    LOTTERY_SOFT_EXTENDED_INLINE static constexpr SoftExtended
    add(std::uint64_t a, unsigned aSignExponent, std::uint64_t b, unsigned bSignExponent,
        unsigned flip);
    LOTTERY_SOFT_EXTENDED_INLINE static constexpr SoftExtended
    addOrdered(unsigned sign, int exponent, std::uint64_t big, bool sameSign, unsigned difference,
               std::uint64_t small);
    LOTTERY_SOFT_EXTENDED_COLD static constexpr SoftExtended
    addSlow(std::uint64_t a, unsigned aSignExponent, std::uint64_t b, unsigned bSignExponent,
            unsigned flip);
    LOTTERY_SOFT_EXTENDED_INLINE static constexpr SoftExtended
    multiply(std::uint64_t a, unsigned aSignExponent, std::uint64_t b, unsigned bSignExponent);
    LOTTERY_SOFT_EXTENDED_INLINE static constexpr SoftExtended
    multiplyNormal(unsigned sign, int exponent, std::uint64_t a, std::uint64_t b);
    LOTTERY_SOFT_EXTENDED_COLD static constexpr SoftExtended
    multiplySlow(std::uint64_t a, unsigned aSignExponent, std::uint64_t b, unsigned bSignExponent);
    LOTTERY_SOFT_EXTENDED_INLINE static constexpr SoftExtended
    divide(std::uint64_t a, unsigned aSignExponent, std::uint64_t b, unsigned bSignExponent);
    LOTTERY_SOFT_EXTENDED_INLINE static constexpr SoftExtended
    divideNormal(unsigned sign, int exponent, std::uint64_t dividend, std::uint64_t divisor);
    LOTTERY_SOFT_EXTENDED_COLD static constexpr SoftExtended
    divideSlow(std::uint64_t a, unsigned aSignExponent, std::uint64_t b, unsigned bSignExponent);

    // Whether either is a NaN, which compares unordered; checked only when an exponent field is
    // all ones.
    LOTTERY_SOFT_EXTENDED_INLINE static constexpr bool unordered(SoftExtended a, SoftExtended b) {
        using namespace soft_extended_detail;
        if (((a.signExponent_ & exponentMask) == exponentMask) |
            ((b.signExponent_ & exponentMask) == exponentMask)) [[unlikely]]
            return a.isNan() || b.isNan();
        return false;
    }
    // a < b for ordered operands, without a branch: magnitudes ordered as their (exponent field,
    // significand) pairs are, and the signs, with +0 == -0.
    LOTTERY_SOFT_EXTENDED_INLINE static constexpr bool orderedLess(SoftExtended a, SoftExtended b) {
        using namespace soft_extended_detail;
        const unsigned aField = a.signExponent_ & exponentMask;
        const unsigned bField = b.signExponent_ & exponentMask;
        const bool smaller =
            (aField < bField) | ((aField == bField) & (a.significand_ < b.significand_));
        const bool larger =
            (aField > bField) | ((aField == bField) & (a.significand_ > b.significand_));
        const bool aNegative = a.signExponent_ >> 15, bNegative = b.signExponent_ >> 15;
        const bool bothZero = (a.significand_ | b.significand_) == 0;
        return (aNegative & !bNegative & !bothZero) | (!aNegative & !bNegative & smaller) |
               (aNegative & bNegative & larger);
    }
    LOTTERY_SOFT_EXTENDED_INLINE static constexpr bool less(SoftExtended a, SoftExtended b) {
        return !unordered(a, b) && orderedLess(a, b);
    }
    LOTTERY_SOFT_EXTENDED_INLINE static constexpr bool lessOrEqual(SoftExtended a, SoftExtended b) {
        return !unordered(a, b) && !orderedLess(b, a);
    }
};

// ---- Construction ----

template <class Wide128> constexpr SoftExtended SoftExtended::fromWide(Wide128 value) {
    using namespace soft_extended_detail;
    unsigned sign = 0;
    Uint128 magnitude = static_cast<Uint128>(value);
    if constexpr (std::is_same_v<Wide128, Int128>) {
        if (value < 0) {
            sign = signBit;
            magnitude = 0 - magnitude;
        }
    }
    const std::uint64_t high = static_cast<std::uint64_t>(magnitude >> 64);
    const std::uint64_t low = static_cast<std::uint64_t>(magnitude);
    if (high == 0)
        return fromMagnitude(sign, low);
    const int shift = std::countl_zero(high);
    const std::uint64_t significand = shift ? high << shift | low >> (64 - shift) : high;
    return roundPack(sign, bias + 127 - shift, significand, low << shift);
}

constexpr SoftExtended SoftExtended::fromBinary128Bits(std::uint64_t high, std::uint64_t low) {
    using namespace soft_extended_detail;
    const unsigned sign = static_cast<unsigned>(high >> 48) & signBit;
    const int field = static_cast<int>(high >> 48) & static_cast<int>(exponentMask);
    const std::uint64_t fractionHigh = high & ((std::uint64_t{1} << 48) - 1); // 48 + 64 bits
    if (field == static_cast<int>(exponentMask)) {
        if (fractionHigh == 0 && low == 0)
            return infinity(sign);
        return fromBits(static_cast<std::uint16_t>(sign | exponentMask),
                        integerBit | integerBit >> 1 | fractionHigh << 15 | low >> 49);
    }
    // The 113-bit significand as significand * 2^64 + extra, normalised.
    std::uint64_t significand = fractionHigh << 15 | low >> 49;
    std::uint64_t extra = low << 15;
    int exponent = field;
    if (field != 0) {
        significand |= integerBit;
    } else {
        if (significand == 0 && extra == 0)
            return fromBits(static_cast<std::uint16_t>(sign), 0);
        // A binary128 denormal: value = (significand:extra) * 2^(1 - bias - 63 - 64).
        exponent = 1;
        if (significand == 0) {
            significand = extra;
            extra = 0;
            exponent -= 64;
        }
        const int shift = std::countl_zero(significand);
        if (shift) {
            significand = significand << shift | extra >> (64 - shift);
            extra <<= shift;
            exponent -= shift;
        }
    }
    return roundPack(sign, exponent, significand, extra);
}

// ---- Rounding outside the normal range ----

constexpr SoftExtended SoftExtended::roundPackOutside(unsigned sign, int exponent,
                                                      std::uint64_t significand,
                                                      std::uint64_t extra) {
    using namespace soft_extended_detail;
    if (exponent >= static_cast<int>(exponentMask))
        return infinity(sign);
    // A denormal: shift right until the exponent is 1, keeping what leaves as a sticky bit.
    const int shift = 1 - exponent;
    if (shift < 64) {
        extra = significand << (64 - shift) | extra >> shift | (extra << (64 - shift) != 0);
        significand >>= shift;
    } else if (shift == 64) {
        extra = significand | (extra != 0);
        significand = 0;
    } else if (shift < 128) {
        extra = significand >> (shift - 64) | (significand << (128 - shift) != 0) | (extra != 0);
        significand = 0;
    } else {
        extra = (significand | extra) != 0;
        significand = 0;
    }
    significand += (extra >> 63) & ((significand & 1) | (extra << 1 != 0));
    // Rounding up to 2^63 makes the smallest normal, whose exponent field is 1.
    return fromBits(static_cast<std::uint16_t>(sign | static_cast<unsigned>(significand >> 63)),
                    significand);
}

constexpr SoftExtended SoftExtended::propagateNan(SoftExtended a, SoftExtended b) {
    if (!a.isNan())
        return quiet(b);
    if (!b.isNan())
        return quiet(a);
    // Two NaNs: a quiet one before a signalling one, then the larger significand.
    const std::uint64_t quietBit = soft_extended_detail::integerBit >> 1;
    const bool aQuiet = a.significand_ & quietBit, bQuiet = b.significand_ & quietBit;
    if (aQuiet != bQuiet)
        return quiet(aQuiet ? a : b);
    const std::uint64_t aPayload = a.significand_ << 1, bPayload = b.significand_ << 1;
    if (aPayload != bPayload)
        return quiet(aPayload > bPayload ? a : b);
    return quiet(a.signExponent_ < b.signExponent_ ? a : b);
}

// ---- Addition and subtraction ----

// big + small or big - small (sameSign false), both normalised, big's exponent `exponent`, small's
// `difference` below it (so |big| >= |small| unless the difference is 0).
LOTTERY_SOFT_EXTENDED_INLINE constexpr SoftExtended
SoftExtended::addOrdered(unsigned sign, int exponent, std::uint64_t big, bool sameSign,
                         unsigned difference, std::uint64_t small) {
    // small aligned to big's exponent: smallHigh * 2^64 + smallLow, with what falls below
    // smallLow kept in its last bit (a sticky bit).
    std::uint64_t smallHigh, smallLow;
    if (difference < 64) [[likely]] {
        smallHigh = small >> difference;
        smallLow = (small << 1) << (63 - difference);
    } else if (difference == 64) {
        smallHigh = 0;
        smallLow = small;
    } else if (difference < 128) {
        smallHigh = 0;
        smallLow = small >> (difference - 64) | (small << (128 - difference) != 0);
    } else {
        smallHigh = 0;
        smallLow = 1;
    }
    if (sameSign) {
        std::uint64_t high = big + smallHigh;
        const std::uint64_t carry = high < smallHigh;
        // On a carry the sum has 65 bits: shift it right by one. (A carry needs a gap below 64,
        // where smallLow's last bit is 0: nothing is lost.)
        smallLow = (smallLow >> carry) | ((high & carry) << 63);
        high = (high >> carry) | (carry << 63);
        return roundPack(sign, exponent + static_cast<int>(carry), high, smallLow);
    }
    std::uint64_t low = 0 - smallLow;
    std::uint64_t high = big - smallHigh - (smallLow != 0);
    if (difference <= 1) {
        // Cancellation: the result is exact and may need a long shift left. With equal exponents
        // small may be the larger: then the difference, below 2^63 in magnitude, came out
        // negative.
        const std::uint64_t negative = (high >> 63) & (difference == 0);
        high = (high ^ (0 - negative)) + negative;
        sign ^= static_cast<unsigned>(negative) << 15;
        if (high == 0) {
            if (low == 0)
                return {}; // x - x is +0 when rounding to nearest
            high = low;
            low = 0;
            exponent -= 64;
        }
        const int shift = std::countl_zero(high);
        high = high << shift | (low >> 1 >> (63 - shift));
        low <<= shift;
        return roundPack(sign, exponent - shift, high, low);
    }
    // A difference of 2 or more leaves at least 2^62: at most one bit to shift left.
    const std::uint64_t shift = (high >> 63) ^ 1;
    high = (high << shift) | ((low >> 63) & shift);
    low <<= shift;
    return roundPack(sign, exponent - static_cast<int>(shift), high, low);
}

LOTTERY_SOFT_EXTENDED_INLINE constexpr SoftExtended
SoftExtended::add(std::uint64_t a, unsigned aSignExponent, std::uint64_t b, unsigned bSignExponent,
                  unsigned flip) {
    using namespace soft_extended_detail;
    const unsigned aField = aSignExponent & exponentMask, bField = bSignExponent & exponentMask;
    if (aField - 1 < 0x7ffe && bField - 1 < 0x7ffe) [[likely]] {
        // The larger exponent first, with masks rather than a branch: which one it is is
        // anybody's guess. (With equal exponents, addOrdered sorts out a negative difference.)
        const int difference = static_cast<int>(aField) - static_cast<int>(bField);
        const unsigned swap = static_cast<unsigned>(difference >> 31); // all ones or zero
        const std::uint64_t mask =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(difference >> 31));
        const std::uint64_t big = a ^ ((a ^ b) & mask), small = a ^ b ^ big;
        const unsigned bSigned = bSignExponent ^ flip;
        const unsigned bigSignExponent = aSignExponent ^ ((aSignExponent ^ bSigned) & swap);
        return addOrdered(
            bigSignExponent & signBit, static_cast<int>(bigSignExponent & exponentMask), big,
            ((aSignExponent ^ bSigned) & signBit) == 0,
            static_cast<unsigned>((difference ^ static_cast<int>(swap)) - static_cast<int>(swap)),
            small);
    }
    // A zero and a normal value, as at the start of a sum.
    if ((a | aField) == 0 && bField - 1 < 0x7ffe)
        return fromBits(static_cast<std::uint16_t>(bSignExponent ^ flip), b);
    if ((b | bField) == 0 && aField - 1 < 0x7ffe)
        return fromBits(static_cast<std::uint16_t>(aSignExponent), a);
    return addSlow(a, aSignExponent, b, bSignExponent, flip);
}

constexpr SoftExtended SoftExtended::addSlow(std::uint64_t aBits, unsigned aSignExponent,
                                             std::uint64_t bBits, unsigned bSignExponent,
                                             unsigned flip) {
    using namespace soft_extended_detail;
    const SoftExtended a = fromBits(static_cast<std::uint16_t>(aSignExponent), aBits);
    SoftExtended b = fromBits(static_cast<std::uint16_t>(bSignExponent), bBits);
    if (a.isNan() || b.isNan()) // a NaN keeps its sign through a subtraction
        return propagateNan(a, b);
    b.signExponent_ = static_cast<std::uint16_t>(b.signExponent_ ^ flip);
    const bool aInfinite = a.isInfinite(), bInfinite = b.isInfinite();
    if (aInfinite || bInfinite) {
        if (aInfinite && bInfinite && (a.signExponent_ ^ b.signExponent_) & signBit)
            return defaultNan();
        return aInfinite ? a : b;
    }
    if (a.isZero() || b.isZero()) {
        if (!b.isZero())
            return b;
        if (!a.isZero())
            return a;
        // +0 unless both are -0.
        return fromBits(static_cast<std::uint16_t>(a.signExponent_ & b.signExponent_ & signBit), 0);
    }
    Unpacked x = unpack(a), y = unpack(b);
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
        const Unpacked swap = x;
        x = y;
        y = swap;
    }
    return addOrdered(x.sign, x.exponent, x.significand, x.sign == y.sign,
                      static_cast<unsigned>(x.exponent - y.exponent), y.significand);
}

// ---- Multiplication ----

LOTTERY_SOFT_EXTENDED_INLINE constexpr SoftExtended
SoftExtended::multiplyNormal(unsigned sign, int exponent, std::uint64_t a, std::uint64_t b) {
    using namespace soft_extended_detail;
    const Wide product = soft_extended_detail::multiply(a, b);
    // The product is in [2^126, 2^128): normalise it to [2^127, 2^128).
    const std::uint64_t shift = (product.high >> 63) ^ 1;
    const std::uint64_t high = (product.high << shift) | ((product.low >> 63) & shift);
    const std::uint64_t low = product.low << shift;
    return roundPack(sign, exponent - static_cast<int>(shift), high, low);
}

LOTTERY_SOFT_EXTENDED_INLINE constexpr SoftExtended SoftExtended::multiply(std::uint64_t a,
                                                                           unsigned aSignExponent,
                                                                           std::uint64_t b,
                                                                           unsigned bSignExponent) {
    using namespace soft_extended_detail;
    const unsigned aField = aSignExponent & exponentMask, bField = bSignExponent & exponentMask;
    const unsigned sign = (aSignExponent ^ bSignExponent) & signBit;
    if (aField - 1 < 0x7ffe && bField - 1 < 0x7ffe) [[likely]]
        return multiplyNormal(sign, static_cast<int>(aField + bField) - bias + 1, a, b);
    // A zero and a normal value.
    if (((a | aField) == 0 && bField - 1 < 0x7ffe) || ((b | bField) == 0 && aField - 1 < 0x7ffe))
        return fromBits(static_cast<std::uint16_t>(sign), 0);
    return multiplySlow(a, aSignExponent, b, bSignExponent);
}

constexpr SoftExtended SoftExtended::multiplySlow(std::uint64_t aBits, unsigned aSignExponent,
                                                  std::uint64_t bBits, unsigned bSignExponent) {
    using namespace soft_extended_detail;
    const SoftExtended a = fromBits(static_cast<std::uint16_t>(aSignExponent), aBits);
    const SoftExtended b = fromBits(static_cast<std::uint16_t>(bSignExponent), bBits);
    const unsigned sign = (aSignExponent ^ bSignExponent) & signBit;
    if (a.isNan() || b.isNan())
        return propagateNan(a, b);
    if (a.isInfinite() || b.isInfinite()) {
        if (a.isZero() || b.isZero())
            return defaultNan();
        return infinity(sign);
    }
    if (a.isZero() || b.isZero())
        return fromBits(static_cast<std::uint16_t>(sign), 0);
    const Unpacked x = unpack(a), y = unpack(b);
    return multiplyNormal(sign, x.exponent + y.exponent - bias + 1, x.significand, y.significand);
}

// ---- Division ----

LOTTERY_SOFT_EXTENDED_INLINE constexpr SoftExtended
SoftExtended::divideNormal(unsigned sign, int exponent, std::uint64_t dividend,
                           std::uint64_t divisor) {
    using namespace soft_extended_detail;
    // The quotient's 64 bits: dividend * 2^63 / divisor when dividend >= divisor, else
    // dividend * 2^64 / divisor. Both lie in [2^63, 2^64).
    const std::uint64_t atLeast = dividend >= divisor;
    std::uint64_t remainder = 0;
    const std::uint64_t quotient = soft_extended_detail::divide(
        dividend >> atLeast, (dividend << 63) & (0 - atLeast), divisor, remainder);
    // The remainder against half the divisor gives the rounding: a synthetic `extra` with the
    // same top bit and the same zeroness of the rest. The remainder is never exactly half the
    // divisor (that would make a 65-bit odd factor of a 64-bit dividend), so a quotient of normal
    // range is never a tie; one rounded to a denormal can be, from its own bits.
    const std::uint64_t extra = static_cast<std::uint64_t>(remainder > divisor - remainder) << 63 |
                                static_cast<std::uint64_t>(remainder != 0);
    return roundPack(sign, exponent - 1 + static_cast<int>(atLeast), quotient, extra);
}

LOTTERY_SOFT_EXTENDED_INLINE constexpr SoftExtended SoftExtended::divide(std::uint64_t a,
                                                                         unsigned aSignExponent,
                                                                         std::uint64_t b,
                                                                         unsigned bSignExponent) {
    using namespace soft_extended_detail;
    const unsigned aField = aSignExponent & exponentMask, bField = bSignExponent & exponentMask;
    const unsigned sign = (aSignExponent ^ bSignExponent) & signBit;
    if (aField - 1 < 0x7ffe && bField - 1 < 0x7ffe) [[likely]]
        return divideNormal(sign, static_cast<int>(aField) - static_cast<int>(bField) + bias, a, b);
    // Zero divided by a normal value.
    if ((a | aField) == 0 && bField - 1 < 0x7ffe)
        return fromBits(static_cast<std::uint16_t>(sign), 0);
    return divideSlow(a, aSignExponent, b, bSignExponent);
}

constexpr SoftExtended SoftExtended::divideSlow(std::uint64_t aBits, unsigned aSignExponent,
                                                std::uint64_t bBits, unsigned bSignExponent) {
    using namespace soft_extended_detail;
    const SoftExtended a = fromBits(static_cast<std::uint16_t>(aSignExponent), aBits);
    const SoftExtended b = fromBits(static_cast<std::uint16_t>(bSignExponent), bBits);
    const unsigned sign = (aSignExponent ^ bSignExponent) & signBit;
    if (a.isNan() || b.isNan())
        return propagateNan(a, b);
    const bool aInfinite = a.isInfinite(), bInfinite = b.isInfinite();
    if (aInfinite)
        return bInfinite ? defaultNan() : infinity(sign);
    if (bInfinite)
        return fromBits(static_cast<std::uint16_t>(sign), 0);
    if (b.isZero())
        return a.isZero() ? defaultNan() : infinity(sign);
    if (a.isZero())
        return fromBits(static_cast<std::uint16_t>(sign), 0);
    const Unpacked x = unpack(a), y = unpack(b);
    return divideNormal(sign, x.exponent - y.exponent + bias, x.significand, y.significand);
}

// ---- Conversions out ----

constexpr SoftExtended::operator double() const {
    using namespace soft_extended_detail;
    const std::uint64_t sign = static_cast<std::uint64_t>(signExponent_ >> 15) << 63;
    const int field = signExponent_ & exponentMask;
    if (field == static_cast<int>(exponentMask)) {
        const std::uint64_t nan = significand_ << 1 != 0;
        return __builtin_bit_cast(
            double, sign | std::uint64_t{0x7ff} << 52 |
                        (nan ? std::uint64_t{1} << 51 |
                                   (significand_ >> 11 & ((std::uint64_t{1} << 52) - 1))
                             : 0));
    }
    if (significand_ == 0)
        return __builtin_bit_cast(double, sign);
    const Unpacked x = unpack(*this);
    const int exponent = x.exponent - bias; // the value is in [2^exponent, 2^(exponent + 1))
    if (exponent > 1023)
        return __builtin_bit_cast(double, sign | std::uint64_t{0x7ff} << 52);
    std::uint64_t bits;
    if (exponent >= -1022) {
        std::uint64_t kept = x.significand >> 11;
        const std::uint64_t rest = x.significand & 0x7ff;
        kept += rest > 0x400 || (rest == 0x400 && (kept & 1));
        // A carry to 2^53 moves into the exponent field, up to infinity's.
        bits = (static_cast<std::uint64_t>(exponent + 1022) << 52) + kept;
    } else {
        // A subnormal double: units of 2^-1074.
        const int shift = -1011 - exponent; // at least 12
        if (shift > 64)
            return __builtin_bit_cast(double, sign);
        const std::uint64_t kept = shift == 64 ? 0 : x.significand >> shift;
        const std::uint64_t rest = shift == 64 ? x.significand : x.significand << (64 - shift);
        bits = kept + ((rest >> 63) & ((kept & 1) | (rest << 1 != 0)));
    }
    return __builtin_bit_cast(double, sign | bits);
}

constexpr SoftExtended::operator std::int64_t() const {
    using namespace soft_extended_detail;
    const int exponent = (signExponent_ & exponentMask) - bias;
    if (exponent < 0)
        return 0;
    if (exponent >= 63) // out of range, infinite or NaN: "integer indefinite" (or exactly -2^63)
        return INT64_MIN;
    const std::uint64_t magnitude = significand_ >> (63 - exponent);
    return static_cast<std::int64_t>(signExponent_ >> 15 ? 0 - magnitude : magnitude);
}

constexpr SoftExtended::operator long double() const {
#if LDBL_MANT_DIG == 64
    return __builtin_bit_cast(long double, X87Bits{significand_, signExponent_});
#elif LDBL_MANT_DIG == 113
    return __builtin_bit_cast(long double, toBinary128Bits(*this));
#else
    return static_cast<long double>(static_cast<double>(*this));
#endif
}

constexpr soft_extended_detail::Uint128 SoftExtended::toBinary128Bits(SoftExtended x) {
    using namespace soft_extended_detail;
    const std::uint64_t sign = static_cast<std::uint64_t>(x.signExponent_ >> 15) << 63;
    const int field = x.signExponent_ & exponentMask;
    std::uint64_t high, low;
    if (field == static_cast<int>(exponentMask)) {
        high = sign | std::uint64_t{exponentMask} << 48 | (x.significand_ << 1 >> 16);
        low = x.significand_ << 49;
    } else if (field == 0) {
        // A denormal (or zero) of the x87 is a denormal of binary128 with the same bits.
        high = sign | x.significand_ >> 15;
        low = x.significand_ << 49;
    } else {
        const std::uint64_t fraction = x.significand_ << 1; // 63 bits, left-aligned
        high = sign | static_cast<std::uint64_t>(field) << 48 | fraction >> 16;
        low = fraction << 48;
    }
    return static_cast<Uint128>(high) << 64 | low;
}

// ---- Functions ----

template <std::same_as<SoftExtended> T> constexpr T fabs(T x) {
    return SoftExtended::fromBits(
        static_cast<std::uint16_t>(x.signExponent_ & soft_extended_detail::exponentMask),
        x.significand_);
}
template <std::same_as<SoftExtended> T> constexpr bool signbit(T x) {
    return x.signExponent_ >> 15;
}
template <std::same_as<SoftExtended> T> constexpr bool isnan(T x) {
    return x.isNan();
}
template <std::same_as<SoftExtended> T> constexpr bool isinf(T x) {
    return (x.signExponent_ & soft_extended_detail::exponentMask) ==
               soft_extended_detail::exponentMask &&
           x.significand_ << 1 == 0;
}
template <std::same_as<SoftExtended> T> constexpr bool isfinite(T x) {
    return (x.signExponent_ & soft_extended_detail::exponentMask) !=
           soft_extended_detail::exponentMask;
}

template <std::same_as<SoftExtended> T> constexpr T ldexp(T x, int exponent) {
    using namespace soft_extended_detail;
    const int field = x.signExponent_ & exponentMask;
    if (field == static_cast<int>(exponentMask)) // infinity or NaN
        return x.isNan() ? SoftExtended::quiet(x) : x;
    if (x.isZero())
        return x;
    const SoftExtended::Unpacked u = SoftExtended::unpack(x);
    // Beyond these the result is infinite or below half the smallest denormal whatever x is.
    const int clamped = exponent > 40000 ? 40000 : exponent < -40000 ? -40000 : exponent;
    return SoftExtended::roundPack(u.sign, u.exponent + clamped, u.significand, 0);
}

template <std::same_as<SoftExtended> T> constexpr T frexp(T x, int* exponent) {
    using namespace soft_extended_detail;
    const int field = x.signExponent_ & exponentMask;
    if (field == static_cast<int>(exponentMask) || x.isZero()) {
        *exponent = 0;
        return x.isNan() ? SoftExtended::quiet(x) : x;
    }
    const SoftExtended::Unpacked u = SoftExtended::unpack(x);
    *exponent = u.exponent - (bias - 1);
    return SoftExtended::fromBits(static_cast<std::uint16_t>(u.sign | (bias - 1)), u.significand);
}

template <std::same_as<SoftExtended> T> constexpr T sqrt(T x) {
    using namespace soft_extended_detail;
    if (x.isNan())
        return SoftExtended::quiet(x);
    if (x.isZero())
        return x; // sqrt(-0) is -0
    if (x.signExponent_ & signBit)
        return SoftExtended::defaultNan();
    if (x.isInfinite())
        return x;
    const SoftExtended::Unpacked u = SoftExtended::unpack(x);
    // x = m * 2^(e - 63) with e unbiased. With k = 65 for an even e, 66 for an odd one, the root
    // of m * 2^k lies in [2^64, 2^65): its 65 bits are the significand and the rounding bit, and
    // the remainder tells whether more follow. (A root is never exactly halfway.)
    const int unbiased = u.exponent - bias;
    const int k = (unbiased & 1) ? 66 : 65;
    Uint128 remainder = 0, root = 0;
    for (int pair = 0; pair < 65; ++pair) {
        // Bits 129 - 2 pair and 128 - 2 pair of m * 2^k.
        const int shift = 128 - 2 * pair - k; // of m
        const std::uint64_t bits = shift >= 64   ? 0
                                   : shift >= 0  ? (u.significand >> shift) & 3
                                   : shift == -1 ? (u.significand << 1) & 3
                                                 : 0;
        remainder = remainder << 2 | bits;
        const Uint128 trial = root << 2 | 1;
        root <<= 1;
        if (remainder >= trial) {
            remainder -= trial;
            root |= 1;
        }
    }
    const std::uint64_t significand = static_cast<std::uint64_t>(root >> 1);
    const std::uint64_t extra = static_cast<std::uint64_t>(root & 1) << 63 | (remainder != 0);
    // floor(e / 2), for negative e too.
    const int half = (unbiased - (unbiased & 1)) / 2;
    return SoftExtended::roundPack(0, half + bias, significand, extra);
}

template <std::same_as<SoftExtended> T> constexpr T floor(T x) {
    using namespace soft_extended_detail;
    const int field = x.signExponent_ & exponentMask;
    if (field == static_cast<int>(exponentMask))
        return x.isNan() ? SoftExtended::quiet(x) : x;
    const bool negative = x.signExponent_ & signBit;
    const int exponent = field - bias;
    if (exponent >= 63 || x.isZero())
        return x;
    if (exponent < 0) // 0 < |x| < 1
        return negative ? SoftExtended(-1) : SoftExtended::fromBits(0, 0);
    const std::uint64_t fractionMask = (integerBit >> exponent) - 1;
    if ((x.significand_ & fractionMask) == 0)
        return x;
    std::uint64_t significand = x.significand_ & ~fractionMask;
    if (!negative)
        return SoftExtended::fromBits(x.signExponent_, significand);
    // Away from zero: one more unit at the integer's last place, which may carry.
    significand += fractionMask + 1;
    if (significand == 0)
        return SoftExtended::fromBits(static_cast<std::uint16_t>(x.signExponent_ + 1), integerBit);
    return SoftExtended::fromBits(x.signExponent_, significand);
}

} // namespace engine
