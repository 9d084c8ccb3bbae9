// The law of a run's return for many tickets by a method that shares nothing with the engine's:
// one ticket's characteristic function raised to the power of the tickets and transformed back
// with an FFT (kissfft), for the tests that hold the engine's law against it.
#pragma once

#include "enumerated_law.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lawtest {

struct FftLaw {
    std::int64_t unit = 1;   // R is a whole number of units: the prizes' greatest common divisor
    std::int64_t lowest = 0; // in units: cumulative[k] is P(R <= unit * (lowest + k))
    std::vector<long double> cumulative;
    long double outside = 0;  // at least the probability outside the window (Chernoff bounds)
    long double rounding = 0; // an estimate of the rounding error of any cumulative value

    // How far any probability below may lie from the truth.
    long double errorBound() const { return outside + rounding; }
    long double atMost(std::int64_t money) const; // P(R <= money)
    long double atLeast(std::int64_t money) const { return 1 - atMost(money - 1); }
    std::int64_t highest() const {
        return lowest + static_cast<std::int64_t>(cumulative.size()) - 1;
    }
};

// The whole values, in units, that hold all but 1e-18 of R on each side: the FFT's window.
struct Window {
    std::int64_t unit = 1, lowest = 0, highest = 0;
    long double outside = 0;
    std::int64_t width() const { return highest - lowest + 1; }
};

Window windowOf(const TierTable& table, std::int64_t tickets);

// The law of `tickets` tickets, computed in Float (long double for the tests; double to show
// what the error estimate is worth, where rounding is 2^11 times larger and measurable), on the
// window widened by `margin` values on each side. Empty when that is wider than maxWindow values.
template <class Float>
std::optional<FftLaw> fftLaw(const TierTable& table, std::int64_t tickets, std::int64_t maxWindow,
                             std::int64_t margin = 0);

// The most tickets, at most `wanted`, whose window fits in maxWindow values; 0 when not even one.
std::int64_t ticketsThatFit(const TierTable& table, std::int64_t wanted, std::int64_t maxWindow);

} // namespace lawtest
