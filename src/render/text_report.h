// The study's report for people: the exact figures of a run, what the budget changes, and what
// the simulated runs showed beside the exact law.
#pragma once

#include "engine/study.h"
#include "render/figures.h"

#include <optional>
#include <string>

namespace render {

// The exact odds, expected return and spread, and the law's answers for the run's tickets.
std::string exactReport(const engine::StudyReport& report);

// The details a statistician looks for: the spread, the refusal, the simulation's tests, and the
// bound that every exact figure holds to. Comes last.
std::string detailsReport(const engine::StudyReport& report);

// The built-in game's name of a tier in English ("first prize"), for a game that keeps its tiers
// and names; empty for any other.
std::optional<std::string> englishTierName(const engine::GameModel& game, int tier);

// One row per number of tickets; the report must hold budgets.
std::string budgetsReport(const engine::StudyReport& report);

// The simulated runs against the exact figures; the report must hold a simulation.
std::string simulationReport(const engine::StudyReport& report);

// Why the simulation's mean has no confidence interval: the part of the exact mean that prizes
// too rare for the runs make (SimulationSummary::intervalHolds false), in a sentence.
std::string rareIntervalText(const engine::StudyReport& report);

// The rare large prizes that the law takes apart, as a report names them: "first or second
// prize", "Jackpot or Match 5 prize".
std::string topPrizesText(const engine::GameModel& game);

// The simulation's time and speed, and the threads it ran on, in a line; a second line when fewer
// threads ran than were asked for. No line feed at the end. The report must hold a simulation.
std::string throughputText(const engine::StudyReport& report);

} // namespace render
