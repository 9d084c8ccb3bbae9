// Valuing a run's tally with the fixed prize table: whether the table may be used, and the money.
#pragma once

#include "lottery/prize_table.h"

namespace lottery {

// True when no prize tier has more winners than the prize table's reference count.
bool tallyAccepted(const int* tierCounts);

// The prize money the tally wins, valued with the fixed table.
long long totalReturns(const int* tierCounts);

// The simulator's report of a run, as printf formats: each tier's name and count, the last with a
// line feed instead of the comma; the returns, the stake and the ROI; or the refusal alone.
inline constexpr const char tierCountFormat[] = "%s:%d,";
inline constexpr const char lastTierCountFormat[] = "%s:%d\n";
inline constexpr const char returnsFormat[] =
    "Total returns = %d (out of %d investments) ROI=%.2f%%\n";
inline constexpr const char refusalLine[] =
    "The fixed prize table cannot be used with this set of random data.";

} // namespace lottery
