// Double-double numbers: a value held as the unevaluated sum hi + lo of two doubles, |lo| at most
// half an ulp of hi, about 106 bits in all. Every operation is a fixed sequence of correctly
// rounded double operations (no fused multiply-add: the build compiles with -ffp-contract=off),
// so every platform, WebAssembly included, computes the same bits, in hardware.
//
// Error model, with u = 2^-53 and |lo| <= u |hi| in every operand. The sum is the accurate
// double-word addition of Joldes, Muller and Popescu (ACM TOMS 44(2), 2017, Algorithm 6), within
// 3u^2 / (1 - 4u) of the exact sum, relative to it. The product adds xh yl + xl yh to the exact
// product of the high parts and drops xl yl: the two cross products and their sum round within
// 4u^2 |xh yh|, the sum with the low part of the high product within 3u^2 |xh yh|, the dropped
// term is at most u^2 |xh yh|, and |xh yh| <= |x y| / (1 - u)^2: within 8u^2 (1 + 3u) relative.
// The quotient (below) is within 15.2u^2 (1 + 4u) and the square root (real.h) within 5.2u^2. All
// of them are taken as doubleDoubleUnit = 16u^2 = 2^-102, which also covers, generously, the
// values near the bottom of the normal range, where the low parts lose bits (less than 2^-1000
// each).
#pragma once

namespace engine {

inline constexpr double doubleDoubleUnit = 0x1p-102;

struct DoubleDouble {
    double hi = 0, lo = 0;
};

// a + b exactly, as the rounded sum and its error.
constexpr DoubleDouble twoSum(double a, double b) {
    const double sum = a + b;
    const double b2 = sum - a;
    return {sum, (a - (sum - b2)) + (b - b2)};
}

// a + b exactly, for |a| >= |b| (or a = 0).
constexpr DoubleDouble fastTwoSum(double a, double b) {
    const double sum = a + b;
    return {sum, b - (sum - a)};
}

// a into two halves of 26 bits each (Veltkamp), so that their products are exact.
constexpr void split(double a, double& high, double& low) {
    const double c = 134217729.0 * a; // 2^27 + 1
    high = c - (c - a);
    low = a - high;
}

// a * b exactly, as the rounded product and its error (Dekker).
constexpr DoubleDouble twoProduct(double a, double b) {
    const double product = a * b;
    double ah = 0, al = 0, bh = 0, bl = 0;
    split(a, ah, al);
    split(b, bh, bl);
    return {product, ((ah * bh - product) + ah * bl + al * bh) + al * bl};
}

constexpr DoubleDouble operator+(DoubleDouble x, DoubleDouble y) {
    const DoubleDouble s = twoSum(x.hi, y.hi);
    const DoubleDouble t = twoSum(x.lo, y.lo);
    const DoubleDouble v = fastTwoSum(s.hi, s.lo + t.hi);
    return fastTwoSum(v.hi, t.lo + v.lo);
}

// x + y for a double y (Joldes, Muller and Popescu, Algorithm 4): within 2u^2 of the exact sum.
constexpr DoubleDouble operator+(DoubleDouble x, double y) {
    const DoubleDouble s = twoSum(x.hi, y);
    return fastTwoSum(s.hi, x.lo + s.lo);
}

constexpr DoubleDouble operator-(DoubleDouble x) {
    return {-x.hi, -x.lo};
}

constexpr DoubleDouble operator-(DoubleDouble x, DoubleDouble y) {
    return x + -y;
}

constexpr DoubleDouble operator*(DoubleDouble x, DoubleDouble y) {
    const DoubleDouble high = twoProduct(x.hi, y.hi);
    const double cross = x.hi * y.lo + x.lo * y.hi;
    return fastTwoSum(high.hi, high.lo + cross);
}

// x * d for a double d: the exact product of the high part, the low part's product rounded once
// and added once more: within 3u^2 (1 + 2u) relative.
constexpr DoubleDouble operator*(DoubleDouble x, double d) {
    const DoubleDouble high = twoProduct(x.hi, d);
    return fastTwoSum(high.hi, high.lo + x.lo * d);
}

// x / d for a double d, within about 3u^2: the quotient of the high part and a correction.
constexpr DoubleDouble operator/(DoubleDouble x, double d) {
    const double q1 = x.hi / d;
    const DoubleDouble back = twoProduct(q1, d);
    const double q2 = ((x.hi - back.hi) - back.lo + x.lo) / d;
    return fastTwoSum(q1, q2);
}

// x / y = q: q1 = x.hi / y.hi is q (1 + t) with |t| <= 3u (1 + u) (its rounding, and x.hi, y.hi
// against x, y), so the remainder r = x - q1 y = -x t is at most 3u (1 + u) |x|. It is computed
// from x.hi - q1 y.hi, exact (Sterbenz: the two lie within a factor 1 + 2u), as four roundings:
// less the product's error (of at most u |x|: within u^2 |x|), less q1 y.lo (rounded within
// u^2 |x|, then within 4u^2 |x|), plus x.lo (within 3u^2 |x|): within 9.1u^2 |x| of r. Its
// quotient by y.hi rounds within 2u (1 + u) of its quotient by y, so q2 lies within 9.1u^2 |q| +
// 6.1u^2 |q| of r / y, and q1 + r / y = q: the sum, exact as a double-double, lies within
// 15.2u^2 (1 + 4u) |q| of q.
constexpr DoubleDouble operator/(DoubleDouble x, DoubleDouble y) {
    const double q1 = x.hi / y.hi;
    const DoubleDouble back = twoProduct(q1, y.hi);
    const double rest = (((x.hi - back.hi) - back.lo) - q1 * y.lo) + x.lo;
    return fastTwoSum(q1, rest / y.hi);
}

} // namespace engine
