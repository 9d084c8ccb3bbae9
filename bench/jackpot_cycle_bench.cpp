// The exact study of a habit along the jackpot's cycle (--cycle) against the same habit at one
// jackpot (--draws alone): Powerball, 10 tickets in each of 520 draws, the other tickets sold from
// its sales table. Both are the study lotteryStudy --runs 0 computes, from the game's setup on.
#include "engine/study.h"
#include "engine/study_setup.h"
#include "lottery/builtin_games.h"

#include <benchmark/benchmark.h>

namespace {

using namespace engine;

GameModel powerball(bool cycle) {
    SetupText text;
    text.draws = "520";
    text.cycle = cycle;
    return *setUpGame(lottery::findBuiltinGame("powerball")->game, text).model;
}

void studyOf(benchmark::State& state, bool cycle) {
    StudyRequest request;
    request.game = powerball(cycle);
    request.tickets = 10;
    for (auto _ : state)
        benchmark::DoNotOptimize(computeStudy(request).exact.atLeastStake);
}

void BM_PowerballFixedJackpot520Draws(benchmark::State& state) {
    studyOf(state, false);
}
BENCHMARK(BM_PowerballFixedJackpot520Draws)->Unit(benchmark::kMillisecond);

void BM_PowerballCycle520Draws(benchmark::State& state) {
    studyOf(state, true);
}
BENCHMARK(BM_PowerballCycle520Draws)->Unit(benchmark::kMillisecond);

// One draw's answer at each of the cycle's 29 jackpots (--jackpots), on one thread.
void BM_PowerballJackpotRows(benchmark::State& state) {
    const GameModel game = powerball(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(jackpotRows(game, 10, 1).size());
}
BENCHMARK(BM_PowerballJackpotRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
