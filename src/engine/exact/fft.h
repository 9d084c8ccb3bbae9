// The square of a law by a fast Fourier transform in double or double-double arithmetic, with a
// proven bound on what its roundings cost. Written here rather than taken from a library because
// the bound rests on knowing the algorithm exactly: the radix-2 Cooley-Tukey transform, whose error
// Higham bounds (Accuracy and Stability of Numerical Algorithms, 2nd ed., Theorem 24.2) for any
// arithmetic of the standard model, with twiddle factors whose own error is known. Double-double
// (double_double.h) makes that error about 2^-100 per operation, in hardware, with the same bits
// on every platform.
#pragma once

#include "engine/exact/double_double.h"
#include "engine/work_control.h"

#include <cstddef>
#include <vector>

namespace engine {

// The precisions a square can be computed in: double, which is fast, where its error is small
// enough for the law at hand, else double-double.
enum class Precision { Double, DoubleDouble };

// The self-convolution s = a * a of a sequence of nonnegative values, s(x) = sum of a(i) a(x - i),
// with `error` at least the sum over every x of |computed s(x) - exact s(x)|. Negative results
// are set to 0, which only brings them closer to the exact ones. Stopped is thrown when asked.
struct SquaredSequence {
    std::vector<DoubleDouble> values; // 2 a.size() - 1 of them
    double error = 0;
};
SquaredSequence squareByFft(const std::vector<DoubleDouble>& a, Precision precision,
                            const WorkControl& control = {});

// The convolution s = a * b of two sequences of nonnegative values in double-double, with
// `error` at least the sum over every x of |computed s(x) - exact s(x)|, as for a square.
SquaredSequence convolveByFft(const std::vector<DoubleDouble>& a,
                              const std::vector<DoubleDouble>& b, const WorkControl& control = {});

// Upper bounds on the sum and the 2-norm of a sequence of nonnegative values.
struct Norms {
    double sum = 0, root = 0;
};
Norms normsOf(const std::vector<DoubleDouble>& a);

// What squareByFft's error would be, from the sequence's norms and length.
double squareErrorBound(double sum, double root, std::size_t length, Precision precision);

// The transform's size for a square of `length` values: the power of two that holds 2 length - 1.
std::size_t fftSizeForSquare(std::size_t length);

// The bound kappa of one transform of 2^log2Size points with these twiddle factors: the computed
// transform y' of any x satisfies ||y' - y||_2 <= kappa ||y||_2.
double fftRelativeError(int log2Size, Precision precision);

// The largest distance between a twiddle factor as this code computes it and the exact
// exp(-2 pi i k / size), which the bound assumes; a test holds every factor to it.
inline constexpr double twiddleError = 0x1p-92;

// The twiddle factors exp(-2 pi i k / size) for k < size / 2, as the transform uses them, each a
// pair (real, imaginary): for the tests.
std::vector<DoubleDouble> twiddleFactors(std::size_t size);

} // namespace engine
