// What many simulated runs show, checked against the exact figures: the spread of their returns,
// how the tier frequencies and the returns fit the exact odds and the exact law. Everything is
// computed from counts (of each tier's tickets, of each distinct return), which do not grow with
// the runs and do not depend on the order in which runs were added.
#pragma once

#include "engine/exact/real.h"

#include "engine/exact/exact_odds.h"
#include "engine/exact/return_law.h"
#include "engine/run_tally.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

// A chi-square goodness-of-fit test. With fewer than two cells that each expect five there is no
// valid test: degreesOfFreedom is then 0, and statistic and pValue mean nothing.
struct FitTest {
    double statistic = 0;
    int degreesOfFreedom = 0;
    double pValue = 1;
    int cells = 0;

    bool valid() const { return degreesOfFreedom > 0; }
};

// The tier counts against the exact odds. Neighbouring prize tiers are pooled, from the first
// prize down, until each cell expects at least five tickets; a remainder joins the tickets that
// won nothing.
FitTest tierGoodnessOfFit(const std::vector<std::int64_t>& tierTickets, const ExactOdds& odds);

// Distinct returns, ascending, each with the number of runs that gave it.
using ReturnCounts = std::vector<std::pair<std::int64_t, std::int64_t>>;

// The returns against the exact law, on up to 50 bins of equal exact probability (as equal as
// the whole-number returns allow), neighbours pooled until each expects at least five runs.
FitTest returnGoodnessOfFit(const ReturnCounts& returns, const ReturnLaw& law);

// The smallest return that at least `percent` percent of the runs do not exceed: the same
// definition as the exact law's quantiles.
std::int64_t returnQuantile(const ReturnCounts& returns, std::int64_t runs, int percent);

struct SimulationSummary {
    std::int64_t runs = 0;
    std::int64_t stake = 0;
    std::int64_t refusedRuns = 0;
    double expectedRefusedRuns = 0;
    double meanRoi = 0;       // percent, every run valued with the fixed table
    double confidenceLow = 0; // 95% interval for the mean; equal to the mean for a single run
    double confidenceHigh = 0;
    // The prizes that the runs together expect to win fewer than rareWins times: their tiers, and
    // the part of the exact mean ROI they make, in percent of the stake. The runs' mean mostly
    // misses that part, so where it is more than the interval's half-width a normal interval
    // cannot hold, and intervalHolds is false.
    std::vector<int> rareTiers;
    double rareRoi = 0;
    bool intervalHolds = true;
    double roiStandardDeviation = 0; // percentage points; 0 for a single run
    std::int64_t minimumReturn = 0, maximumReturn = 0;
    std::int64_t quantiles[quantileCount] = {}; // returns, at quantilePercents
    std::int64_t runsAtLeastStake = 0;
    std::vector<std::int64_t> tierTickets; // per tier, tier 0 first
    std::vector<double> simulatedFrequency;
    FitTest tierTest; // none for the player's own lines, which win together, not independently
    bool independentLines = true;
    FitTest returnTest;
    ReturnCounts returns;
};

// Fewer expected wins than this over all the runs make a prize rare: the count of its wins is then
// too far from normal for the mean's interval to take it in.
inline constexpr double rareWins = 10;

SimulationSummary summarizeRuns(const RunCounts& counts, const ExactOdds& odds,
                                const ReturnLaw& law);

} // namespace engine
