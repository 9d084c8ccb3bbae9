#include "engine/exact/exact_odds.h"
#include "engine/exact/return_law.h"
#include "engine/simulation/game_runs.h"
#include "engine/simulation/simulation.h"
#include "engine/statistics.h"
#include "engine/study.h"
#include "lottery/builtin_games.h"
#include "lottery/prize_table.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <system_error>
#include <vector>

namespace {

using namespace engine;
using namespace lottery;

struct Study {
    SimulatedRuns result;
    std::vector<RunTally> streamed; // what the sink received, in the order received
    std::vector<std::int64_t> firsts;
};

Study study(std::uint64_t seed, std::int64_t tickets, std::int64_t runs, int threads,
            std::int64_t stopAfter = -1) {
    Study study;
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> done{0};
    SimulationControl control;
    control.work.stop = &stop;
    control.work.progress = [&](std::int64_t runsDone, std::int64_t) {
        for (std::int64_t seen = done.load(); seen < runsDone;)
            done.compare_exchange_weak(seen, runsDone);
    };
    control.sink = [&](std::int64_t first, const RunTally* tallies, std::int64_t count) {
        study.firsts.push_back(first);
        study.streamed.insert(study.streamed.end(), tallies, tallies + count);
        if (stopAfter >= 0 && first + count >= stopAfter)
            stop = true;
    };
    study.result = simulateRuns({&builtinModel(), seed, tickets, runs, threads}, control);
    EXPECT_EQ(done.load(), study.result.completed);
    return study;
}

// Runs are a function of (seed, run): the threads and blocks change nothing, the sink gets every
// run in order, and the counts are those of the runs streamed.
TEST(SimulateRuns, SameSeedSameRunsWhateverTheThreads) {
    const std::int64_t tickets = 1000, runs = 3 * runsPerBlock(tickets) + 17;
    const Study one = study(5, tickets, runs, 1);
    ASSERT_EQ(one.result.completed, runs);
    ASSERT_EQ(static_cast<std::int64_t>(one.streamed.size()), runs);
    for (std::int64_t run : {std::int64_t{0}, runs / 2, runs - 1})
        EXPECT_EQ(one.streamed[static_cast<std::size_t>(run)],
                  tallyRun(builtinModel(), 5, run, tickets))
            << run;
    for (int threads : {2, 7}) {
        const Study many = study(5, tickets, runs, threads);
        EXPECT_EQ(many.streamed, one.streamed) << threads;
        EXPECT_EQ(many.result.counts.runsByReturn, one.result.counts.runsByReturn);
        EXPECT_EQ(many.result.counts.refusedRuns, one.result.counts.refusedRuns);
    }
    EXPECT_NE(study(6, tickets, runs, 2).streamed, one.streamed);

    RunCounts counts(builtinModel());
    for (const RunTally& tally : one.streamed) {
        EXPECT_EQ(std::accumulate(tally.tiers.begin(), tally.tiers.end(), std::int64_t{0}),
                  tickets);
        counts.add(tally);
    }
    EXPECT_EQ(counts.runsByReturn, one.result.counts.runsByReturn);
    for (int tier = 0; tier < tierSlots; ++tier)
        EXPECT_EQ(counts.tierTickets[tier], one.result.counts.tierTickets[tier]);
}

// A stop lets the blocks in progress finish: what completes is exactly the first runs, all of them
// streamed and counted.
TEST(SimulateRuns, AStoppedStudyKeepsTheFirstRuns) {
    const std::int64_t tickets = 10, runs = 100 * runsPerBlock(tickets);
    const Study stopped = study(3, tickets, runs, 2, 5 * runsPerBlock(tickets));
    EXPECT_GE(stopped.result.completed, 5 * runsPerBlock(tickets));
    EXPECT_LT(stopped.result.completed, runs);
    EXPECT_EQ(static_cast<std::int64_t>(stopped.streamed.size()), stopped.result.completed);
    EXPECT_EQ(stopped.result.counts.runs, stopped.result.completed);
    for (std::size_t i = 1; i < stopped.firsts.size(); ++i)
        EXPECT_EQ(stopped.firsts[i] - stopped.firsts[i - 1], runsPerBlock(tickets));
}

// With fewer threads than planned, because the system would start no more, the runs are the same
// and the threads that ran are told.
TEST(SimulateRuns, TellsHowManyThreadsRan) {
    const std::int64_t tickets = 100, runs = 3 * runsPerBlock(tickets);
    SimulationControl control;
    control.startThread = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    const SimulatedRuns alone = simulateRuns({&builtinModel(), 8, tickets, runs, 4}, control);
    EXPECT_EQ(alone.threads, 1);
    EXPECT_EQ(alone.completed, runs);
    const SimulatedRuns four = simulateRuns({&builtinModel(), 8, tickets, runs, 4});
    EXPECT_EQ(four.threads, 4);
    EXPECT_EQ(alone.counts.runsByReturn, four.counts.runsByReturn);
}

// Runs drawn from a multinomial over the tiers, as independent tickets would give, with the tier
// odds given: a stand-in for a simulation whose odds are right or slightly wrong.
RunCounts multinomialRuns(std::int64_t tickets, std::int64_t runs, const std::vector<Real>& odds,
                          std::uint64_t seed) {
    std::mt19937_64 engine(seed);
    RunCounts counts(builtinModel());
    for (std::int64_t run = 0; run < runs; ++run) {
        std::int64_t tally[maxTierSlots] = {};
        std::int64_t left = tickets;
        Real rest = 1;
        for (int tier = 1; tier < tierSlots && left > 0; ++tier) {
            const double p = std::min(1.0, static_cast<double>(odds[tier] / rest));
            const auto count = std::binomial_distribution<std::int64_t>(left, p)(engine);
            tally[tier] = count;
            left -= count;
            rest -= odds[tier];
        }
        tally[0] = left;
        counts.add(drawTally(builtinModel(), tally));
    }
    return counts;
}

// The run-level fit against the exact law passes for the simulation at fixed seeds and for
// multinomial runs with the exact odds, and it has the power to see a tier whose odds are 5% off.
// The seeds are fixed, so the outcomes are too; 0.001 is the significance level.
TEST(ReturnGoodnessOfFit, PassesTheSimulationAndCatchesWrongOdds) {
    const std::int64_t tickets = ticketCount, runs = 20000;
    const ExactOdds odds = exactOdds(builtinModel(), tickets);
    const ReturnLaw law = returnLaw(builtinModel(), tickets);
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        const SimulationSummary summary =
            summarizeRuns(study(seed, tickets, runs, 2).result.counts, odds, law);
        EXPECT_GT(summary.returnTest.pValue, 0.001) << "seed " << seed;
        EXPECT_EQ(summary.returnTest.cells, 50);
        EXPECT_GT(summary.tierTest.pValue, 0.001) << "seed " << seed;
        EXPECT_GE(summary.tierTest.degreesOfFreedom, 5);
    }
    EXPECT_GT(summarizeRuns(multinomialRuns(tickets, runs, odds.probability, 4), odds, law)
                  .returnTest.pValue,
              0.001);
    for (int tier : {7, 8}) {
        std::vector<Real> wrong = odds.probability;
        wrong[static_cast<std::size_t>(tier)] *= 1.05;
        const SimulationSummary summary =
            summarizeRuns(multinomialRuns(tickets, runs, wrong, 5), odds, law);
        EXPECT_LT(summary.returnTest.pValue, 0.001) << "tier " << tier << " 5% too likely";
    }
}

} // namespace

namespace {

// Every shipped game's simulated runs fit its exact law, run by run and tier by tier, at a fixed
// seed (0.001 is the significance level); the built-in game's file gives the built-in model and
// its kernels, the others the plain simulation, which threads do not change either.
TEST(GameRuns, EveryShippedGameFitsItsLaw) {
    constexpr std::int64_t tickets = 1000, runs = 4000;
    for (const lottery::BuiltinGame& shipped : lottery::builtinGames()) {
        const GameModel game = modelOf(shipped.game);
        EXPECT_EQ(game.builtinDraws, shipped.name == "builtin") << shipped.name;
        const ExactOdds odds = exactOdds(game, tickets);
        const ReturnLaw law = returnLaw(game, tickets);
        const SimulatedRuns one = simulateRuns({&game, 11, tickets, runs, 1});
        const SimulatedRuns two = simulateRuns({&game, 11, tickets, runs, 2});
        EXPECT_EQ(one.counts.runsByReturn, two.counts.runsByReturn) << shipped.name;
        const SimulationSummary summary = summarizeRuns(one.counts, odds, law);
        EXPECT_GT(summary.returnTest.pValue, 0.001) << shipped.name;
        EXPECT_GT(summary.tierTest.pValue, 0.001) << shipped.name;
        EXPECT_GE(summary.returnTest.cells, 40) << shipped.name;
    }
}

// A run's draw holds distinct numbers of the right drums, and a run is a function of (seed, run).
TEST(GameRuns, DrawsAreDistinctNumbersOfTheirDrums) {
    const GameModel game = modelOf(lottery::findBuiltinGame("eurojackpot")->game);
    for (std::uint64_t run = 0; run < 2000; ++run) {
        const GameDraw draw = drawOfGameRun(game, 4, run);
        int winning = 0, second = 0;
        for (int number = 0; number <= 127; ++number) {
            winning += draw.winning.holds(number);
            second += draw.second.holds(number);
            if (draw.winning.holds(number)) {
                ASSERT_GE(number, 1);
                ASSERT_LE(number, 50);
            }
            if (draw.second.holds(number)) {
                ASSERT_GE(number, 1);
                ASSERT_LE(number, 12);
            }
        }
        ASSERT_EQ(winning, 5);
        ASSERT_EQ(second, 2);
    }
    EXPECT_EQ(tallyRun(game, 4, 9, 500), tallyRun(game, 4, 9, 500));
    EXPECT_NE(tallyRun(game, 4, 9, 500), tallyRun(game, 4, 10, 500));
}

} // namespace
