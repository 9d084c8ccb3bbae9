// The law of many tickets' money in the other tiers from one ticket's characteristic function:
// phi(k) = sum over j of f(j) e^(-2 pi i a_j k / M) on a cyclic window of M values placed on the
// mass by Chernoff bounds, raised to the power of the tickets in double-double where it is not
// negligible (a rigorous bound of |phi|^n screens the others out), and transformed back once, in
// double (real_transform.h). The laws of the other counts of top prizes follow one ticket at a
// time (law_window.h): fewer, where a ticket wins nothing three times in four or more, else more,
// from the fewest tickets' law, by a direct convolution with f. Every step has a proven
// bound, and the whole is fast where the law spreads over many values: a million tickets' law of
// the built-in game is one transform of 2^22 points.
#pragma once

#include "engine/exact/law_window.h"
#include "engine/exact/other_tiers.h"
#include "engine/work_control.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// Thrown when the transform's bound, which the spectrum tells before the transform is done, would
// exceed what the law may carry: another method must serve.
struct CharacteristicUnfit {};

// Where the law of `tickets` tickets and `counts` counts of top prizes (tickets - counts + 1 to
// tickets) is computed, and what computing it costs, for choosing the method.
struct CharacteristicPlan {
    Steps steps = Steps::moreTickets; // how the counts' laws follow from the one transformed
    std::int64_t transformed = 0;     // its tickets: the most, or the fewest
    int log2Size = 0;                 // of the transform's window
    std::int64_t lowest = 0;          // its first value
    std::int64_t first = 0; // the values kept for the laws: first .. end - 1, where all but
    std::int64_t end = 0;   // 2^-60 of each law lies on either side
    double below = 0;       // at least P(X < first) for the fewest tickets
    double above = 0;       // at least P(X >= end) for the most
    double outside = 0;     // at least the transformed law's mass outside the window
    std::vector<std::uint64_t> kept; // the points of the spectrum not screened out
    double cost = 0; // an estimate, in nanoseconds here, of the spectrum and transform
};

// Throws OutOfReach when the window would be wider than the largest transform (2^22 points).
CharacteristicPlan characteristicPlan(const OtherTiers& tiers, std::int64_t tickets, int counts);

// The laws of the other tiers' money of tickets, tickets - 1, ..., one per tolerance, each cut as
// its tolerance allows. Throws CharacteristicUnfit when the transform's error would pass `limit`
// (summed over the window's values), and Stopped when asked to stop.
std::vector<OtherTiersLaw> characteristicLaws(const OtherTiers& tiers, std::int64_t tickets,
                                              const std::vector<double>& tolerances,
                                              const CharacteristicPlan& plan, double limit,
                                              const WorkControl& control);

} // namespace engine
