// lotteryStudy's report for people: the exact figures of a run, what the budget changes, and
// what the simulated runs showed beside the exact law.
#pragma once

#include "engine/lottery_odds.h"
#include "engine/return_law.h"
#include "engine/statistics.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A tier's name in UTF-8, "none" for tier 0.
const char* tierLabel(int tier);

// The exact odds, expected return and spread, and the law's answers for this many tickets.
void writeExactReport(std::FILE* out, const ExactOdds& odds, const LawSummary& law);

// One row per number of tickets.
void writeBudgets(std::FILE* out, const std::vector<LawSummary>& budgets, double expectedRoi);

struct SimulationFacts {
    std::uint64_t seed = 0;
    std::int64_t runsAsked = 0;
    bool interrupted = false;
};

void writeSimulationSummary(std::FILE* out, const StudySummary& summary, const ExactOdds& odds,
                            const LawSummary& law, const SimulationFacts& facts);

// The CSV of the runs: a header, then one row per run. False when the rows could not be written
// (errno says why).
void writeCsvHeader(std::FILE* out);
bool writeCsvRows(std::FILE* out, std::int64_t firstRun, const RunTally* tallies,
                  std::int64_t count, std::int64_t stake);
