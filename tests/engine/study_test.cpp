#include "engine/study.h"
#include "engine/study_setup.h"
#include "lottery/builtin_games.h"
#include "lottery/prize_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

using namespace engine;

TEST(BudgetCurve, RunsFromOneToAMillionWithTheSimulatorsRun) {
    const std::vector<std::int64_t> grid = budgetCurveTickets();
    EXPECT_EQ(grid.front(), 1);
    EXPECT_EQ(grid.back(), 1000000);
    EXPECT_TRUE(std::is_sorted(grid.begin(), grid.end()));
    EXPECT_EQ(std::adjacent_find(grid.begin(), grid.end()), grid.end());
    EXPECT_NE(std::find(grid.begin(), grid.end(), lottery::ticketCount), grid.end());
}

// A study stopped before its first run was complete has nothing to report of the simulation: it
// ends as one stopped during the exact law does.
TEST(ComputeStudy, StoppedBeforeTheFirstRunReportsNothing) {
    std::atomic<bool> stop{false};
    StudyControl control;
    control.work.stop = &stop;
    control.phase = [&](StudyPhase phase) { stop = phase == StudyPhase::Simulation; };
    StudyRequest request;
    request.tickets = 10;
    request.runs = 1000;
    request.seed = 1;
    request.threads = 2;
    EXPECT_THROW(computeStudy(request, control), Stopped);
}

// Runs bought for several draws count every draw's tickets: the tier shares add up to one and sit
// near the exact odds.
TEST(ComputeStudy, SimulatedDrawsCountEveryDrawsTickets) {
    engine::SetupText text;
    text.draws = "3";
    StudyRequest request;
    request.game = *setUpGame(lottery::findBuiltinGame("powerball")->game, text).model;
    request.tickets = 2;
    request.runs = 1000;
    request.seed = 1;
    const StudyReport report = computeStudy(request);
    const SimulationSummary& summary = report.simulation->summary;
    double shares = 0;
    for (const double share : summary.simulatedFrequency)
        shares += share;
    EXPECT_NEAR(shares, 1, 1e-12);
    EXPECT_NEAR(summary.simulatedFrequency[0], static_cast<double>(report.odds.probability[0]),
                0.01);
}

} // namespace
