/*
 * Both functions loop from tier 1, so slot 0 neither refuses a tally nor adds money, and
 * totalReturns widens each prize before multiplying.
 */
#include "lottery/valuation.h"

namespace lottery {

bool tallyAccepted(const int* tierCounts) {
    for (int tier = 1; tier < tierSlots; ++tier)
        if (tierCounts[tier] > referenceWinners[tier])
            return false;
    return true;
}

long long totalReturns(const int* tierCounts) {
    long long total = 0;
    for (int tier = 1; tier < tierSlots; ++tier)
        total += static_cast<long long>(prizeAmounts[tier]) * tierCounts[tier];
    return total;
}

} // namespace lottery
