// The whole report as JSON, for notebooks and scripts.
#pragma once

#include "engine/lottery_odds.h"
#include "render/text_report.h"
#include "engine/return_law.h"
#include "engine/statistics.h"

#include <cstdio>
#include <vector>

struct JsonReport {
    const ExactOdds* odds = nullptr;
    const LawSummary* law = nullptr;
    const std::vector<LawSummary>* budgets = nullptr; // with --budgets
    const StudySummary* simulation = nullptr;         // when runs were asked for
    const SimulationFacts* facts = nullptr;           // ... and how
};

void writeJson(std::FILE* out, const JsonReport& report);
