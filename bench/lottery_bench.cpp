#include "apps/simulator/simulation_run.h"
#include "engine/exact/exact_odds.h"
#include "engine/game_model.h"
#include "engine/simulation/simulation.h"
#include "engine/simulation/ticket_kernel.h"
#include "engine/study.h"
#include "lottery/builtin_games.h"
#include "lottery/lottery_rules.h"
#include "lottery/prize_table.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace engine;
using namespace lottery;
using simulator::simulateRun;

void BM_getNumbersTicket(benchmark::State& state) {
    std::srand(1);
    int ticket[ticketSize];
    for (auto _ : state) {
        getNumbers(ticketSize, ticket);
        benchmark::DoNotOptimize(ticket);
    }
}
BENCHMARK(BM_getNumbersTicket);

void BM_getPrize(benchmark::State& state) {
    // A spread of tickets against one draw, so every branch of the tier decision is taken.
    std::srand(2);
    int draw[drawSize];
    getNumbers(drawSize, draw);
    constexpr int ticketsInSet = 1024;
    static int tickets[ticketsInSet][ticketSize];
    for (auto& ticket : tickets)
        getNumbers(ticketSize, ticket);
    int next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(getPrize(tickets[next], draw, draw[6]));
        next = (next + 1) % ticketsInSet;
    }
}
BENCHMARK(BM_getPrize);

void BM_simulateRun(benchmark::State& state) {
    std::srand(3);
    for (auto _ : state) {
        int counts[tierSlots] = {};
        simulateRun(counts);
        benchmark::DoNotOptimize(counts);
    }
    state.SetItemsProcessed(state.iterations() * ticketCount);
}
BENCHMARK(BM_simulateRun)->Unit(benchmark::kMicrosecond);

// A whole simulation of 2000 runs, counted as lotteryStudy counts them, on 1 and on 2 threads.
void BM_simulateRuns(benchmark::State& state) {
    constexpr std::int64_t runs = 2000;
    for (auto _ : state)
        benchmark::DoNotOptimize(simulateRuns(
            {&builtinModel(), 7, ticketCount, runs, static_cast<int>(state.range(0))}));
    state.SetItemsProcessed(state.iterations() * runs * ticketCount);
}
BENCHMARK(BM_simulateRuns)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs first .. first + runs - 1 of a study through a ticket kernel, every `stride`-th one: the
// draw and the ticketCount tickets of each.
void tallyRuns(const TicketKernel& kernel, std::int64_t first, std::int64_t runs, int stride) {
    for (std::int64_t run = first; run < runs; run += stride) {
        std::int64_t tierCounts[tierSlots] = {};
        const auto r = static_cast<std::uint64_t>(run);
        kernel.tally(9, r, ticketCount, drawOfRun(9, r), tierCounts);
        benchmark::DoNotOptimize(tierCounts);
    }
}

// One run after another on one thread.
void BM_ticketKernel(benchmark::State& state, TicketKernel kernel) {
    std::int64_t run = 0;
    for (auto _ : state) {
        tallyRuns(kernel, run, run + 1, 1);
        ++run;
    }
    state.SetItemsProcessed(state.iterations() * ticketCount);
}

// 2000 runs shared among 1 or 2 threads, which take every other run.
void BM_ticketKernelThreads(benchmark::State& state, TicketKernel kernel) {
    constexpr std::int64_t runs = 2000;
    const auto threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<std::jthread> workers;
        for (int t = 1; t < threads; ++t)
            workers.emplace_back([&kernel, t, threads] { tallyRuns(kernel, t, runs, threads); });
        tallyRuns(kernel, 0, runs, threads);
    }
    state.SetItemsProcessed(state.iterations() * runs * ticketCount);
}

// Thirty tiers, 5 of 1..50 and 4 of 1..12, each with a limit of winners: one for the ten tiers of
// at most one winning number, which a million tickets win hundreds of thousands of times, and a
// million for the others (the game of the interrupt test). Its refusal at a million tickets took
// 84 s before binomialUpperTail saw that a tail far below its mean is 1.
const GameModel& thirtyLimitedTiers() {
    static const GameModel model = [] {
        lottery::Game game;
        game.name = "Thirty limited tiers";
        game.ticketPrice = 2;
        game.main = {50, 5, 0};
        game.second = {12, 4, 0};
        for (int main = 5; main >= 0; --main) {
            for (int second = 4; second >= 0; --second) {
                lottery::Tier tier;
                tier.name = std::to_string(main) + "+" + std::to_string(second);
                tier.main = main;
                tier.second = second;
                tier.prize = main * 100 + second;
                tier.maxWinners = main <= 1 ? 1 : 1000000;
                game.tiers.push_back(tier);
            }
        }
        return modelOf(game);
    }();
    return model;
}

// The exact odds, the refusal included, of the built-in game (0) or the thirty limited tiers (1)
// for a run of state.range(1) tickets.
void BM_exactOdds(benchmark::State& state) {
    const GameModel& game = state.range(0) == 0 ? builtinModel() : thirtyLimitedTiers();
    for (auto _ : state)
        benchmark::DoNotOptimize(exactOdds(game, state.range(1)));
}
BENCHMARK(BM_exactOdds)
    ->ArgsProduct({{0, 1}, {6000, 1000000}})
    ->ArgNames({"thirty", "tickets"})
    ->Unit(benchmark::kMicrosecond);

// The exact study of 6000 Powerball tickets (--runs 0), its jackpot paid whole (0) or shared
// among the winners of 150 million other tickets a draw (1): sharing should cost at most twice.
void BM_exactStudyPowerball(benchmark::State& state) {
    lottery::PaymentTerms terms;
    if (state.range(0) == 1)
        terms.sold = 150'000'000;
    StudyRequest request;
    request.tickets = 6000;
    request.game = modelOf(lottery::findBuiltinGame("powerball")->game, terms);
    for (auto _ : state)
        benchmark::DoNotOptimize(computeStudy(request));
}
BENCHMARK(BM_exactStudyPowerball)->Arg(0)->Arg(1)->ArgName("sold")->Unit(benchmark::kMillisecond);

// One pair of benchmarks per kernel this processor runs.
const bool ticketKernelBenchmarks = [] {
    for (const TicketKernel& kernel : kernelsThisCpuRuns()) {
        const std::string name = kernel.name;
        benchmark::RegisterBenchmark(("BM_ticketKernel/" + name).c_str(), BM_ticketKernel, kernel)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_ticketKernelThreads/" + name).c_str(),
                                     BM_ticketKernelThreads, kernel)
            ->Arg(1)
            ->Arg(2)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

// Runs of 6000 tickets of a shipped game, one after another on one thread, through a kernel's
// build for the game's drums (BM_gameKernel) or for any game, its drums read at run time
// (BM_anyGameKernel): the draw and the tickets of each.
void gameKernel(benchmark::State& state, TallyGameTickets tally, const GameTickets* game) {
    std::int64_t run = 0;
    for (auto _ : state) {
        std::int64_t tierCounts[maxTierSlots] = {};
        const auto r = static_cast<std::uint64_t>(run++);
        tally(*game, 9, r, ticketCount, drawOfGameRun(*game->game, 9, r), tierCounts);
        benchmark::DoNotOptimize(tierCounts);
    }
    state.SetItemsProcessed(state.iterations() * ticketCount);
}

void BM_gameKernel(benchmark::State& state, TicketKernel kernel, const GameTickets* game) {
    gameKernel(state, kernel.tallyGame, game);
}

void BM_anyGameKernel(benchmark::State& state, TicketKernel kernel, const GameTickets* game) {
    gameKernel(state, kernel.tallyAnyGame, game);
}

// One per shipped game and kernel this processor runs; the built-in game too, beside its own
// kernels.
const bool gameKernelBenchmarks = [] {
    static std::vector<std::unique_ptr<GameModel>> models;
    static std::vector<std::unique_ptr<GameTickets>> games;
    for (const BuiltinGame& shipped : builtinGames()) {
        models.push_back(std::make_unique<GameModel>(modelOf(shipped.game)));
        games.push_back(std::make_unique<GameTickets>(*models.back()));
        for (const TicketKernel& kernel : kernelsThisCpuRuns()) {
            const std::string name = std::string(shipped.name) + "/" + kernel.name;
            benchmark::RegisterBenchmark(("BM_gameKernel/" + name).c_str(), BM_gameKernel, kernel,
                                         games.back().get())
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("BM_anyGameKernel/" + name).c_str(), BM_anyGameKernel,
                                         kernel, games.back().get())
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return true;
}();

} // namespace
