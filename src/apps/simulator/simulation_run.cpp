/*
 * Checks a tally against the prize table before pricing it, so returns and ROI are computed only
 * for a tally the table accepts.
 */
#include "apps/simulator/simulation_run.h"

namespace simulator {

using lottery::tierCount;

void writeReport(std::FILE* out, const int* tierCounts, const char* const* names) {
    if (!lottery::tallyAccepted(tierCounts)) {
        std::fputs("The fixed prize table cannot be used with this set of random data.\n", out);
        return;
    }
    // Tier 0 is left out, and the last tier is printed separately so that it ends the line without
    // a comma.
    for (int tier = 1; tier < tierCount - 1; ++tier)
        std::fprintf(out, "%s:%d,", names[tier], tierCounts[tier]);
    std::fprintf(out, "%s:%d\n", names[tierCount - 1], tierCounts[tierCount - 1]);
    // An accepted tally of 6000 tickets wins at most 29486345, well inside an int.
    const int returns = static_cast<int>(lottery::totalReturns(tierCounts));
    // The cast keeps the fraction: returns of half the investment give 50.00, not 0.
    const double roi = returns / static_cast<double>(lottery::investmentTotal) * 100.0;
    std::fprintf(out, "Total returns = %d (out of %d investments) ROI=%.2f%%\n", returns,
                 lottery::investmentTotal, roi);
}

} // namespace simulator
