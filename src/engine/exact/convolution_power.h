// The law of many tickets' money in the other tiers for the games the recurrence does not suit:
// those where most tickets win something, or where large prizes are common. One ticket's law is
// raised to the power by repeated squaring, each square a convolution by FFT (fft.h), with one
// ticket added by a direct convolution where the power's binary digits ask; every step works on
// nonnegative values, and its error is bounded in total variation, so the bounds add up plainly.
#pragma once

#include "engine/exact/other_tiers.h"
#include "engine/work_control.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// The largest transform the method takes: 2^22 points, whose values and twiddle factors in
// double-double take 256 MB, for laws that spread over up to two million values. A wider law is
// out of reach.
inline constexpr std::size_t largestTransform = std::size_t{1} << 22;

// The laws of the other tiers' money of tickets, tickets - 1, ..., one per tolerance, each cut as
// its tolerance allows. Throws OutOfReach when a law spreads wider than the largest transform, and
// Stopped when asked to stop.
std::vector<OtherTiersLaw> convolutionLaws(const OtherTiers& tiers, std::int64_t tickets,
                                           const std::vector<double>& tolerances,
                                           const WorkControl& control);

} // namespace engine
