// The exact law's time on one thread, through the engine's public functions only, so that the same
// file builds against an older engine and scripts/measure_law.sh can set the two side by side:
//   BM_law            one run's law and its summary (what lotteryStudy --runs 0 computes);
//   BM_budgets        the laws of --budgets for 6000 tickets (summarizeLaws, one thread);
//   BM_budgetCurve    the laws the web page's budgets curve draws, one after another.
#include "engine/exact/return_law.h"
#include "engine/game_model.h"
#include "engine/study.h"
#include "lottery/builtin_games.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const char* const games[] = {"builtin", "lotto649", "powerball", "eurojackpot"};

const engine::GameModel& gameNumbered(std::int64_t game) {
    static const std::vector<engine::GameModel> models = [] {
        std::vector<engine::GameModel> all{engine::builtinModel()};
        for (int i = 1; i < 4; ++i)
            all.push_back(engine::modelOf(lottery::findBuiltinGame(games[i])->game));
        return all;
    }();
    return models[static_cast<std::size_t>(game)];
}

void BM_law(benchmark::State& state) {
    const engine::GameModel& game = gameNumbered(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::summarizeLaw(engine::returnLaw(game, state.range(1))));
    state.SetLabel(games[state.range(0)]);
}
BENCHMARK(BM_law)
    ->ArgNames({"game", "tickets"})
    ->ArgsProduct({{0, 1, 2, 3}, {6000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_budgets(benchmark::State& state) {
    const engine::GameModel& game = gameNumbered(state.range(0));
    const std::vector<std::int64_t> tickets = engine::budgetTicketsFor(6000);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::summarizeLaws(game, tickets, 1));
    state.SetLabel(games[state.range(0)]);
}
BENCHMARK(BM_budgets)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_budgetCurve(benchmark::State& state) {
    const engine::GameModel& game = gameNumbered(0);
    const std::vector<std::int64_t> tickets = engine::budgetCurveTickets();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::summarizeLaws(game, tickets, 1));
}
BENCHMARK(BM_budgetCurve)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
