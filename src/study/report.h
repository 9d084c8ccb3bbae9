// lotteryStudy's output: the exact figures, the simulation's summary, a histogram for the terminal
// and as SVG, and one CSV row per run.
#pragma once

#include "lottery_odds.h"
#include "statistics.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

void writeExactFigures(std::FILE* out, const ExactOdds& odds);

struct StudySettings {
    std::uint64_t seed = 0;
    std::int64_t runsAsked = 0;
    bool interrupted = false;
};

void writeSimulationSummary(std::FILE* out, const StudySummary& summary, const ExactOdds& odds,
                            const StudySettings& settings);

// The per-run ROI in bins of a round width. The few runs far out to the right (those with a first
// or second prize) go to one overflow bin beyond the 99th percentile.
struct Histogram {
    double lower = 0;
    double binWidth = 1;
    std::vector<std::int64_t> counts;
    double overflowFrom = 0; // lower + bins * binWidth
    std::int64_t overflowCount = 0;
    double maximum = 0;
};

Histogram makeHistogram(const std::vector<double>& sortedRois, int targetBins);

// One row per bin, the bars scaled to fit `columns` characters; the exact mean is marked.
void writeTerminalHistogram(std::FILE* out, const Histogram& histogram, double exactMean,
                            int columns);

void writeSvgHistogram(std::FILE* out, const Histogram& histogram, double exactMean,
                       std::int64_t runs);

void writeCsv(std::FILE* out, const RunTally* tallies, std::int64_t runs);
