/*
 * Checks a run's tally before printing anything, so a refused one never reaches the sum of returns
 * or a partial report.
 */
#include "apps/simulator/simulation_run.h"

namespace simulator {

using lottery::tierSlots;

void writeReport(std::FILE* out, const int* tierCounts, const char* const* names) {
    if (!lottery::tallyAccepted(tierCounts)) {
        std::fprintf(out, "%s\n", lottery::refusalLine);
        return;
    }
    // Slot 0 is left out, and the last tier waits for its own format below.
    for (int tier = 1; tier < tierSlots - 1; ++tier)
        std::fprintf(out, lottery::tierCountFormat, names[tier], tierCounts[tier]);
    std::fprintf(out, lottery::lastTierCountFormat, names[tierSlots - 1],
                 tierCounts[tierSlots - 1]);
    // An accepted tally of 6000 tickets wins at most 29486345, well inside an int.
    const int returns = static_cast<int>(lottery::totalReturns(tierCounts));
    // Divided as doubles and gross of the stake: returns equal to the investment give 100, half of
    // it 50.
    const double roi = returns / static_cast<double>(lottery::investmentTotal) * 100.0;
    std::fprintf(out, lottery::returnsFormat, returns, lottery::investmentTotal, roi);
}

} // namespace simulator
