// The exact law's memory: the peak resident memory of computing a run's law (returnLaw and its
// summary, as lotteryStudy --runs 0 does), for the built-in game and Powerball at 6000, 100000 and
// a million tickets. Each law is computed in a child process of its own, so that its peak is not
// hidden by an earlier one's; the child reports its peak resident memory (getrusage's ru_maxrss)
// before and after, and the counters are the peak and what the law added to the process.
//
// Usage: law_memory_bench --benchmark_repetitions=3   (medians with
// --benchmark_report_aggregates_only)
#include "engine/exact/return_law.h"
#include "engine/game_model.h"
#include "lottery/builtin_games.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

const engine::GameModel& gameNumbered(std::int64_t game) {
    static const engine::GameModel powerball =
        engine::modelOf(lottery::findBuiltinGame("powerball")->game);
    return game == 0 ? engine::builtinModel() : powerball;
}

void BM_lawPeakMemory(benchmark::State& state) {
    const engine::GameModel& game = gameNumbered(state.range(0));
    const std::int64_t tickets = state.range(1);
    long peak = 0, before = 0;
    for (auto _ : state) {
        int channel[2];
        if (pipe(channel) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            long sizes[2] = {peakKilobytes(), 0};
            const engine::LawSummary summary =
                engine::summarizeLaw(engine::returnLaw(game, tickets));
            benchmark::DoNotOptimize(summary);
            sizes[1] = peakKilobytes();
            const bool written = write(channel[1], sizes, sizeof sizes) == sizeof sizes;
            _exit(written ? 0 : 1);
        }
        close(channel[1]);
        long sizes[2] = {};
        const bool read = ::read(channel[0], sizes, sizeof sizes) == sizeof sizes;
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (child < 0 || !read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child computing the law failed");
            return;
        }
        before = sizes[0];
        peak = sizes[1];
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024;
    state.counters["law_MB"] = static_cast<double>(peak - before) / 1024;
}

// Game 0 is the built-in game, 1 Powerball.
BENCHMARK(BM_lawPeakMemory)
    ->ArgNames({"game", "tickets"})
    ->ArgsProduct({{0, 1}, {6000, 100000, 1000000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
