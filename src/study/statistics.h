// What many simulated runs show: the spread of their returns and how the tier frequencies compare
// with the exact odds. Computed in run order, so the figures depend on the runs alone.
#pragma once

#include "lottery_odds.h"
#include "simulation.h"

#include <cstdint>
#include <vector>

struct TierTest {
    double chiSquare = 0;
    int degreesOfFreedom = 0;
    double pValue = 1;
    int cells = 0;
};

struct StudySummary {
    std::int64_t runs = 0;
    std::int64_t refusedRuns = 0;
    double expectedRefusedRuns = 0;
    double meanRoi = 0;       // percent, every run valued with the fixed table
    double confidenceLow = 0; // 95% interval for the mean; equal to the mean for a single run
    double confidenceHigh = 0;
    double roiStandardDeviation = 0; // percentage points; 0 for a single run
    double minimumRoi = 0, percentile5 = 0, medianRoi = 0, percentile95 = 0, maximumRoi = 0;
    double shareBelowStake = 0; // of runs that returned less than the 300000 staked
    std::int64_t tierTickets[tierCount] = {};
    double simulatedFrequency[tierCount] = {};
    TierTest tierTest;
    std::vector<double> sortedRois; // every run's ROI in percent, ascending
};

// The value of one run with the fixed prize table, refused or not.
std::int64_t runReturns(const RunTally& tally);
bool runAccepted(const RunTally& tally);

// The q-quantile (0 <= q <= 1) of ascending values, interpolating between neighbours.
double quantile(const std::vector<double>& sorted, double q);

// Chi-square goodness of fit of the tier counts against the exact odds. Neighbouring prize tiers
// are pooled, from the first prize down, until each cell expects at least five tickets.
TierTest tierGoodnessOfFit(const std::int64_t* tierTickets, const ExactOdds& odds);

StudySummary summarize(const RunTally* tallies, std::int64_t runs, const ExactOdds& odds);
