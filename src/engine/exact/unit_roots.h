// The roots of unity e^(2 pi i q / size) of a power of two, in double-double, from Taylor series:
// the same bits on every platform, where a library's sine and cosine may differ in the last bit.
// Only the first octant's roots are summed as series, once each for a coarse and a fine table, and
// every other root is one product of the two, turned by the octant's symmetries (exact: they swap
// and negate parts).
#pragma once

#include "engine/exact/double_double.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

struct ComplexDD {
    DoubleDouble re, im;
};

// A complex product in double-double: each real product within realUnit of its value and each sum
// within it of its own, so within 2 sqrt(2) doubleDoubleUnit |a| |b| in modulus (the parts' errors
// are at most 2 doubleDoubleUnit (|a.re b.re| + |a.im b.im|), and so on, and the two sums of
// absolute products have squares that add up to at most 2 |a|^2 |b|^2).
inline ComplexDD operator*(const ComplexDD& a, const ComplexDD& b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

inline ComplexDD operator+(const ComplexDD& a, const ComplexDD& b) {
    return {a.re + b.re, a.im + b.im};
}

inline ComplexDD conjugate(const ComplexDD& a) {
    return {a.re, -a.im};
}

class UnitRoots {
  public:
    // For a power of two size of at least 8.
    explicit UnitRoots(std::uint64_t size);

    // e^(2 pi i q / size), for any q (taken modulo size).
    ComplexDD operator()(std::uint64_t q) const;
    // The same root in double: its parts re and im.
    void rounded(std::uint64_t q, double& re, double& im) const {
        q &= size_ - 1;
        const std::uint64_t half = size_ / 2, quarter = size_ / 4, octant = size_ / 8;
        const bool negate = q >= half;
        q -= negate ? half : 0;
        const bool turn = q >= quarter;
        q -= turn ? quarter : 0;
        const bool swap = q > octant;
        q = swap ? quarter - q : q;
        const std::uint64_t fine = q & ((std::uint64_t{1} << fineBits_) - 1);
        const std::uint64_t coarse = q >> fineBits_;
        const double fr = fineRounded_[2 * fine], fi = fineRounded_[2 * fine + 1];
        const double cr = coarseRounded_[2 * coarse], ci = coarseRounded_[2 * coarse + 1];
        double r = fr, i = fi;
        if (coarse != 0 && fine != 0) {
            r = cr * fr - ci * fi;
            i = cr * fi + ci * fr;
        } else if (coarse != 0) {
            r = cr;
            i = ci;
        }
        // The symmetries of turned(), in the same order.
        if (swap)
            std::swap(r, i);
        if (turn) {
            const double t = r;
            r = -i;
            i = t;
        }
        re = negate ? -r : r;
        im = negate ? -i : i;
    }
    std::uint64_t size() const { return size_; }

    // At least the distance of any root given from the exact one; a test holds them to it.
    static constexpr double error = 0x1p-97;
    // ... and of any rounded root: the tables' entries rounded to doubles, within u + error each,
    // and their product in double, within sqrt(2) gamma(2) more (Higham, Accuracy and Stability of
    // Numerical Algorithms, 2nd ed., Lemma 3.5): within 4.83u, taken as 5u.
    static constexpr double roundedError = 5 * 0x1p-53;

  private:
    template <class Root, class Table> Root turned(std::uint64_t q, const Table& table) const;

    std::uint64_t size_;
    int fineBits_;
    std::vector<ComplexDD> fine_, coarse_;
    std::vector<double> fineRounded_, coarseRounded_; // re, im of each entry
};

} // namespace engine
