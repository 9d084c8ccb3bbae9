#include "engine/study.h"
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

} // namespace
