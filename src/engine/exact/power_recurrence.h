// The law of many tickets' money in the other tiers by the classical recurrence for the power of a
// distribution, in double-double, with a bound on its error that follows every rounding: exact
// enough and fast for the games where a ticket mostly wins nothing, whose money lies where the
// recurrence adds positive terms only, as long as the law lies near enough to nothing (a few
// hundred thousand values up). Other games and other laws get characteristic_power.h or
// convolution_power.h.
#pragma once

#include "engine/exact/other_tiers.h"
#include "engine/work_control.h"

#include <cstdint>
#include <vector>

namespace engine {

// Thrown when the recurrence's error bound grows beyond use for a game: another method must serve.
struct RecurrenceUnfit {};

// Whether the game's other tiers suit the recurrence: a ticket wins nothing (above the base) more
// often than something, so that taking one ticket away is stable, and a ticket's mean prize is
// below the smallest amount, so that the money of many tickets lies where every term of the
// recurrence is positive; and its amounts are at most the 32 that the recurrence holds.
bool recurrenceFits(const OtherTiers& tiers);

// The laws of the other tiers' money of tickets, tickets - 1, ..., one per tolerance, each cut as
// its tolerance allows: the most tickets by the recurrence, then one ticket fewer at a time. Throws
// RecurrenceUnfit when the error bound outgrows what a law may carry, and Stopped when asked to.
std::vector<OtherTiersLaw> recurrenceLaws(const OtherTiers& tiers, std::int64_t tickets,
                                          const std::vector<double>& tolerances,
                                          const WorkControl& control);

} // namespace engine
