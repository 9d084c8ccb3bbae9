// The simulated runs as CSV, one row per run, for spreadsheets and scripts.
#pragma once

#include "engine/statistics.h"

#include <cstdint>
#include <string>

namespace render {

// The header line: run, the tickets of each tier (tier0 won nothing), accepted (1 when the prize
// table could value the run), the money and its share of the stake.
std::string csvHeader(const engine::GameModel& game);

// Appends the rows of `count` consecutive runs, the first of which is run firstRun (0-based; the
// rows number runs from 1).
void appendCsvRows(std::string& out, const engine::GameModel& game, std::int64_t firstRun,
                   const engine::RunTally* tallies, std::int64_t count, std::int64_t stake);

} // namespace render
