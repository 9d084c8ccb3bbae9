// The engine's one entry point: what a front-end asks (the tickets of a run, how many runs to
// simulate, the seed, the threads, whether to compare budgets) and everything the study finds, as
// plain data for the renderers. No I/O: progress, stopping and the runs as they complete reach the
// front-end through the control it hands in.
#pragma once

#include "engine/exact/entry_draws.h"
#include "engine/exact/exact_odds.h"
#include "engine/exact/jackpot_cycle.h"
#include "engine/exact/return_law.h"
#include "engine/game_model.h"
#include "engine/histogram.h"
#include "engine/simulation/simulation.h"
#include "engine/statistics.h"
#include "lottery/entry.h"
#include "lottery/prize_table.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace engine {

struct StudyRequest {
    std::int64_t tickets = lottery::ticketCount; // in a run
    std::int64_t runs = 0;                       // to simulate; 0 for the exact figures alone
    std::uint64_t seed = 0;                      // of the simulation
    int threads = 1;
    bool budgets = false; // also the exact answers for other numbers of tickets
    int histogramBins = 24;
    GameModel game = builtinModel();
    bool jackpots = false; // also one draw's answer at each jackpot of the game's cycle
    // What the player plays in each draw: quick picks (`tickets` of them), or a system or lines
    // of their own, whose lines then are the tickets.
    lottery::Entry entry{};
};

// The numbers of tickets whose exact answers a study with budgets compares: a fixed list from
// 1 to a million, with the request's own number among them.
std::vector<std::int64_t> budgetTicketsFor(std::int64_t tickets);

// The numbers of tickets a curve of the budgets is drawn through: a few per decade from 1 to a
// million, the simulator's 6000 among them, smallest first.
std::vector<std::int64_t> budgetCurveTickets();

// The study's phases, in order; a front-end hears of each as it begins.
enum class StudyPhase { ExactLaw, Budgets, Jackpots, Simulation, Summary };

// How a front-end follows and steers the study; every member may be left empty. The functions may
// be called from the working threads.
struct StudyControl {
    // Once its stop is set, the simulation stops after the blocks in progress, and the report
    // covers the runs completed; the exact laws, which have nothing to give before they are done,
    // throw Stopped, and so does a simulation stopped before its first run was complete. Its
    // progress hears how far the phase has come: the law's steps (out of an estimate), the
    // budgets' laws, the runs.
    WorkControl work;
    std::function<void(StudyPhase)> phase; // as each phase begins, from the calling thread
    RunSink runs;                          // every completed run, in run order
};

// What the simulated runs showed, against the exact figures.
struct SimulationReport {
    std::uint64_t seed = 0;
    std::int64_t runsAsked = 0;
    bool interrupted = false; // stopped before every run asked for was done
    int threadsAsked = 0;
    int threads = 0;           // that ran: fewer than asked when the system had no more to give
    double seconds = 0;        // the simulation's wall time
    SimulationSummary summary; // of the runs completed
    Histogram histogram;       // of their ROI, when a run completed
};

// The chances of at least one prize of the first tier that a study gives the tickets for.
inline constexpr double topPrizeChances[] = {0.5, 0.9, 0.99};

struct StudyReport {
    GameModel game;
    ExactOdds odds;
    ReturnLaw law;
    LawSummary exact; // the law's answers for the request's tickets
    // The tickets needed for each of topPrizeChances of at least one prize of the first tier:
    // empty where no number of tickets gives it.
    std::vector<std::optional<std::int64_t>> ticketsForTopPrize;
    // For a game with a pool: the advertised jackpots at which a ticket is worth its price
    // (breakEvenJackpots).
    std::vector<JackpotRange> breakEvenJackpots;
    std::optional<std::vector<LawSummary>> budgets;
    // One draw's answer at each jackpot of the cycle, when asked for.
    std::optional<std::vector<JackpotRow>> jackpots;
    std::optional<SimulationReport> simulation; // when runs were asked for
    // The entry played. For one of the player's own: the same number of quick picks beside it, and
    // their chance of any prize; for a system, its classes of draw, each with its lines' tally.
    lottery::Entry entry;
    std::optional<LawSummary> quickPicks;
    double quickPicksAnyPrize = 0;
    std::vector<DrawClass> systemOutcomes;
    std::int64_t allDraws = 0; // the game's distinct draws, of which each class holds some

    // Every exact probability of the report, the budgets' included, lies within this of the truth.
    double errorBound() const;
};

// What simulated runs show against the exact figures of `report`, from the counts of the runs
// completed: their summary and histogram. computeStudy's own, and a front-end's that simulates in
// parts (the web page's worker); the wall time and the threads are the caller's to fill in.
SimulationReport makeSimulationReport(const StudyReport& report, std::uint64_t seed,
                                      std::int64_t runsAsked, const RunCounts& counts,
                                      int histogramBins = StudyRequest{}.histogramBins);

// The study the request asks for. Throws Stopped when stopped before a simulated run was complete,
// and what the work throws (std::bad_alloc when memory runs out).
StudyReport computeStudy(const StudyRequest& request, const StudyControl& control = {});

} // namespace engine
