#include "lottery_rules.h"
#include "prize_table.h"
#include "simulation_run.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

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
        int counts[tierCount] = {};
        simulateRun(counts);
        benchmark::DoNotOptimize(counts);
    }
    state.SetItemsProcessed(state.iterations() * ticketCount);
}
BENCHMARK(BM_simulateRun)->Unit(benchmark::kMicrosecond);

} // namespace
