// Valuing a run's tally with the fixed prize table: whether the table may be used, and the money.
#pragma once

#include "lottery/prize_table.h"

namespace lottery {

// True when no prize tier has more winners than the prize table's reference count.
bool tallyAccepted(const int* tierCounts);

// The prize money the tally wins, valued with the fixed table.
long long totalReturns(const int* tierCounts);

} // namespace lottery
