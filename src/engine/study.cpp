#include "engine/study.h"

#include "engine/exact/entry_law.h"

#include <algorithm>
#include <chrono>

namespace engine {

// A request for 500 lands between 100 and 1000; one for 1000 adds nothing, so no budget appears
// twice.
std::vector<std::int64_t> budgetTicketsFor(std::int64_t tickets) {
    std::vector<std::int64_t> list = {1, 10, 100, 1000, 6000, 10000, 100000, 1000000};
    if (std::find(list.begin(), list.end(), tickets) == list.end())
        list.push_back(tickets);
    std::sort(list.begin(), list.end());
    return list;
}

std::vector<std::int64_t> budgetCurveTickets() {
    std::vector<std::int64_t> grid;
    for (std::int64_t decade = 1; decade <= 100000; decade *= 10)
        for (const std::int64_t step : {1, 2, 3, 5, 7})
            grid.push_back(step * decade);
    grid.push_back(1000000);
    grid.push_back(lottery::ticketCount);
    std::sort(grid.begin(), grid.end());
    return grid;
}

double StudyReport::errorBound() const {
    double bound = std::max({exact.errorBound, static_cast<double>(odds.refusalErrorBound),
                             static_cast<double>(odds.anyPrizeErrorBound)});
    if (budgets)
        for (const LawSummary& budget : *budgets)
            bound = std::max(bound, budget.errorBound);
    if (quickPicks)
        bound = std::max(bound, quickPicks->errorBound);
    return bound;
}

namespace {

// The exact figures of the player's own entry: its classes of draw, its law, and the figures the
// law does not give (the chance of any prize, of a refusal), over the odds of as many quick picks,
// which stand beside it. The lines it plays in a draw go to `lines`, for the simulation.
void computeEntry(StudyReport& report, const lottery::Entry& entry,
                  std::vector<lottery::Line>& lines, const WorkControl& work) {
    const GameModel& game = report.game;
    const bool system = entry.kind == lottery::Entry::Kind::system;
    const int secondNumbers = game.secondPick == 0      ? 0
                              : entry.systemSecond == 0 ? game.secondPick
                                                        : entry.systemSecond;
    const EntryDraws draws = system ? systemDraws(game, entry.systemNumbers, secondNumbers)
                                    : lineDraws(game, entry.lines, work);
    lines = system ? lottery::linesOfSystem(entry.systemNumbers, game.mainPick, secondNumbers,
                                            game.secondPick)
                   : entry.lines;
    report.allDraws = draws.allDraws;
    if (system)
        report.systemOutcomes = draws.classes;
    report.odds = exactOdds(game, draws.lines, work);
    report.quickPicksAnyPrize = static_cast<double>(report.odds.anyPrizeProbability);
    report.law = entryLaw(game, draws, work);
    report.exact = summarizeLaw(report.law);
    report.quickPicks = budgetSummary(game, draws.lines, work);
    ExactOdds& odds = report.odds;
    const EntryChances chances = entryChances(game, draws);
    odds.anyPrizeProbability = chances.anyPrize;
    odds.anyPrizeErrorBound = chances.anyPrizeError;
    odds.refusalProbability = chances.refusal;
    odds.refusalErrorBound = chances.refusalError;
    // The lines' mean is as many tickets' (every line wins each tier as often as a random ticket),
    // but for the pools that the entry's own lines share with each other: from the law.
    odds.expectedReturn = report.law.mean;
    odds.roiPercent = report.law.mean / static_cast<Real>(odds.stake) * 100;
    odds.roiStandardDeviation = report.law.standardDeviation / static_cast<Real>(odds.stake) * 100;
    // The draws of the entry that give each chance of a first prize, as their lines.
    std::int64_t firstDraws = 0;
    for (const DrawClass& draw : draws.classes)
        if (draw.lines.at(1) > 0)
            firstDraws += draw.draws;
    const double perDraw = static_cast<double>(firstDraws) / static_cast<double>(draws.allDraws);
    for (const double chance : topPrizeChances) {
        const std::optional<std::int64_t> needed = ticketsForChance(perDraw, chance);
        report.ticketsForTopPrize.push_back(needed && *needed <= lottery::maxTickets / draws.lines
                                                ? std::optional<std::int64_t>(*needed * draws.lines)
                                                : std::nullopt);
    }
}

} // namespace

StudyReport computeStudy(const StudyRequest& request, const StudyControl& control) {
    auto begin = [&](StudyPhase phase) {
        if (control.phase)
            control.phase(phase);
    };
    const WorkControl& work = control.work;
    StudyReport report;
    report.game = request.game;
    const GameModel& game = report.game;
    begin(StudyPhase::ExactLaw);
    report.entry = request.entry;
    const bool ownEntry = request.entry.kind != lottery::Entry::Kind::quickPicks;
    std::vector<lottery::Line> entryLines; // what the simulation plays
    if (ownEntry)
        computeEntry(report, request.entry, entryLines, work);
    else {
        report.odds = exactOdds(game, request.tickets, work);
        if (game.cycle) {
            // Along the cycle the mean comes from where the cycle stands in each draw.
            CycleLaw cycle = cycleLaw(game, request.tickets, work);
            report.law = std::move(cycle.law);
            report.odds.expectedReturn = cycle.expectedReturn;
            report.odds.roiPercent =
                cycle.expectedReturn / static_cast<Real>(report.odds.stake) * 100;
        } else {
            report.law = returnLaw(game, request.tickets, work);
        }
        report.exact = summarizeLaw(report.law);
        // A shared pool's spread comes from the law, which holds its sharing.
        if (game.sharesPools() || game.cycle)
            report.odds.roiStandardDeviation =
                report.law.standardDeviation / static_cast<Real>(report.odds.stake) * 100;
        for (const double chance : topPrizeChances)
            report.ticketsForTopPrize.push_back(
                ticketsForChance(static_cast<double>(report.odds.probability.at(1)), chance));
    }
    if (game.firstPool() > 0)
        report.breakEvenJackpots = breakEvenJackpots(game);
    if (request.budgets) {
        begin(StudyPhase::Budgets);
        // A budget's tickets are bought for each of the draws: as many as a study takes in all.
        std::vector<std::int64_t> tickets = budgetTicketsFor(request.tickets);
        std::erase_if(tickets, [&](std::int64_t count) {
            return count != request.tickets && count * game.terms.draws > 1'000'000;
        });
        report.budgets = summarizeLaws(game, tickets, request.threads, work);
    }
    if (request.jackpots) {
        begin(StudyPhase::Jackpots);
        report.jackpots = jackpotRows(game, request.tickets, request.threads, work);
    }
    if (request.runs == 0)
        return report;

    begin(StudyPhase::Simulation);
    const auto start = std::chrono::steady_clock::now();
    const SimulationControl runControl{work, control.runs, {}};
    SimulationPlan plan{&game, request.seed, report.odds.tickets, request.runs, request.threads};
    if (ownEntry)
        plan.lines = &entryLines;
    const SimulatedRuns runs = simulateRuns(plan, runControl);
    if (runs.completed == 0)
        throw Stopped(); // nothing simulated: no report to give of it
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    begin(StudyPhase::Summary);
    SimulationReport& simulation = report.simulation.emplace(makeSimulationReport(
        report, request.seed, request.runs, runs.counts, request.histogramBins));
    simulation.seconds = seconds;
    simulation.threadsAsked = request.threads;
    simulation.threads = runs.threads;
    return report;
}

SimulationReport makeSimulationReport(const StudyReport& report, std::uint64_t seed,
                                      std::int64_t runsAsked, const RunCounts& counts,
                                      int histogramBins) {
    SimulationReport simulation;
    simulation.seed = seed;
    simulation.runsAsked = runsAsked;
    simulation.interrupted = counts.runs < runsAsked;
    simulation.summary = summarizeRuns(counts, report.odds, report.law);
    if (report.entry.kind != lottery::Entry::Kind::quickPicks) {
        simulation.summary.tierTest = {};
        simulation.summary.independentLines = false;
    }
    if (simulation.summary.runs > 0)
        simulation.histogram = makeHistogram(simulation.summary.returns, simulation.summary.runs,
                                             report.law, histogramBins);
    return simulation;
}

} // namespace engine
