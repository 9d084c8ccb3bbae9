// The law of n tickets' money in the other tiers on a window of whole values, as the methods
// compute it, and what turns it into the laws of every count of top prizes: its tails, one ticket
// fewer or one more at a time, and its ends cut where the laws left need them no more.
#pragma once

#include "engine/exact/other_tiers.h"
#include "engine/exact/uninitialized.h"
#include "engine/work_control.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// The probabilities on a window of whole values, with bounds on what lies outside it and on how
// far the values held are from the truth, summed over the window. Every value is nonnegative
// where the law is computed; undoing a ticket may leave values a rounding below zero.
struct LawWindow {
    std::int64_t lowest = 0; // the value that probability[first] is of
    Doubles probability;     // of lowest, lowest + 1, ..., from index first on
    std::size_t first = 0;   // the values before it are no longer held
    double below = 0;        // at least the true probability below lowest
    double above = 0;        // ... and above the last value held
    double error = 0;        // at least the sum of |held - true| over the window

    const double* values() const { return probability.data() + first; }
    double* values() { return probability.data() + first; }
    std::size_t size() const { return probability.size() - first; }
};

// The tails of a window, cut to where the law holds more than the tolerance: the whole blocks of
// TailStore::block values at either end that hold no more than it together, with what the window
// already leaves out on that side.
OtherTiersLaw lawOf(const LawWindow& window, double tolerance);

// Thrown by lawsOfWindow when a law's error passes the limit it is given.
struct WindowUnfit {};

// How the laws of the counts of top prizes follow from the window's.
enum class Steps {
    // The window holds the most tickets' law, count 0's; each count's, one ticket fewer: stable
    // where a ticket wins nothing more often than something, as it undoes a convolution. Each
    // law's window is cut to where the laws left need it.
    fewerTickets,
    // The window holds the fewest tickets' law, the last count's; each count before, one ticket
    // more: stable for any game, over the whole window.
    moreTickets,
};

// The laws of tickets, tickets - 1, ... tickets, one per tolerance (for counts 0, 1, ... of top
// prizes), from the window (which they use up). Throws WindowUnfit when a window's error passes
// max(errorLimit, its count's tolerance), and Stopped when asked to.
std::vector<OtherTiersLaw> lawsOfWindow(const OtherTiers& tiers, LawWindow& window, Steps steps,
                                        std::int64_t tickets, const std::vector<double>& tolerances,
                                        double errorLimit, const WorkControl& control);

} // namespace engine
