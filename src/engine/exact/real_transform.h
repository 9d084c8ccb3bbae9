// The inverse discrete Fourier transform of a real sequence's spectrum, in double, with a proven
// bound on what its roundings cost: x(n) = (1/M) sum over k of X(k) e^(2 pi i k n / M), for M a
// power of two and X Hermitian (X(M - k) is the conjugate of X(k)), given by its values at k = 0
// .. M/2 where they are not zero. Written here rather than taken from a library because the bound
// rests on knowing the algorithm exactly: the M reals come from one complex transform of M/2
// points (the even values as real parts, the odd ones as imaginary parts), the radix-2
// Cooley-Tukey transform whose error Higham bounds (Accuracy and Stability of Numerical
// Algorithms, 2nd ed., Theorem 24.2), in a fixed order of correctly rounded operations: the same
// bits on every platform.
#pragma once

#include "engine/exact/uninitialized.h"
#include "engine/exact/unit_roots.h"
#include "engine/work_control.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// A point of the spectrum: k in 0 .. M/2, X(k) = re + i im.
struct SpectrumPoint {
    std::uint64_t k = 0;
    double re = 0, im = 0;
};

class InverseRealTransform {
  public:
    // For M = 2^log2Size, 8 <= M <= 2^30; roots holds e^(2 pi i q / M).
    InverseRealTransform(int log2Size, const UnitRoots& roots);

    std::size_t size() const { return size_; }

    // x(0 .. M - 1), from the points of the spectrum, sorted by k, each k once (the others are 0),
    // computed in the array returned; with clampBelowZero, a value below zero as zero, which
    // brings it nearer to anything nonnegative. Stopped is thrown when asked.
    Doubles operator()(const std::vector<SpectrumPoint>& points, bool clampBelowZero,
                       const WorkControl& control = {}) const;

    // At least ||computed x - x||_2, for x the exact transform of the points given, from
    // halfSquares >= sum over the points of |X(k)|^2.
    double errorBound(double halfSquares) const;

  private:
    std::size_t size_, half_; // M and N = M/2
    int log2Half_;
    const UnitRoots& roots_;
    // The transform's factors, rounded: those of the stages within a block, e^(2 pi i j / 2h) for
    // j < h from offset h - 1; and of the larger stages' rows and columns (real_transform.cpp).
    std::size_t block_, rows_;
    int blockBits_;
    std::vector<double> stageRe_, stageIm_, rowRe_, rowIm_, columnRe_, columnIm_;
};

} // namespace engine
