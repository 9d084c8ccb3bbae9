// The law of a player's own entry against the law of as many quick picks: a system of Lotto
// 6aus49 of K numbers (C(K, 6) lines) in one draw and in a year of draws, the classes of draw and
// the law together, beside returnLaw of as many tickets.
#include "engine/exact/entry_law.h"
#include "engine/exact/return_law.h"
#include "lottery/builtin_games.h"

#include <benchmark/benchmark.h>

namespace {

using namespace engine;

GameModel german(std::int64_t draws) {
    lottery::PaymentTerms terms;
    terms.draws = draws;
    return modelOf(lottery::findBuiltinGame("lotto6aus49")->game, terms);
}

void BM_systemLaw(benchmark::State& state) {
    const GameModel game = german(state.range(1));
    const auto numbers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const ReturnLaw law = entryLaw(game, systemDraws(game, numbers, 0));
        benchmark::DoNotOptimize(law.mean);
    }
}

void BM_quickPicksLaw(benchmark::State& state) {
    const GameModel game = german(state.range(1));
    const std::int64_t lines = systemDraws(game, static_cast<int>(state.range(0)), 0).lines;
    for (auto _ : state) {
        const ReturnLaw law = returnLaw(game, lines);
        benchmark::DoNotOptimize(law.mean);
    }
}

// Chosen lines: ten lines of sixty numbers' worth, overlapping, by the classes of their union.
void BM_linesLaw(benchmark::State& state) {
    const GameModel game = german(1);
    std::vector<lottery::Line> lines;
    for (int first = 1; first <= 10; ++first)
        lines.push_back({{first, first + 3, first + 6, first + 9, first + 12, first + 15}, {1}});
    for (auto _ : state) {
        const ReturnLaw law = entryLaw(game, lineDraws(game, lines));
        benchmark::DoNotOptimize(law.mean);
    }
}

void systems(benchmark::internal::Benchmark* bench) {
    for (const int draws : {1, 52, 520})
        for (int numbers = 7; numbers <= 12; ++numbers)
            bench->Args({numbers, draws});
    bench->ArgNames({"K", "draws"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_systemLaw)->Apply(systems);
BENCHMARK(BM_quickPicksLaw)->Apply(systems);
BENCHMARK(BM_linesLaw)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
