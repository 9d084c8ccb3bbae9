/*
 * Answers the page's requests as JSON text from one game, the exact report held for it and a
 * simulation in progress. Selecting a game empties the other two, since the report is looked up by
 * its number of tickets alone. A simulation goes through startSimulation, then simulate as often
 * as needed, then finishSimulation, which puts the counts into the exact report just long enough
 * to write the answer. Single runs and CSV rows need no simulation, being made again from the seed
 * and the run's number. A stop during a law leaves as an exception, while its other failures
 * become error text.
 */
#include "apps/web/study_page.h"

#include "apps/web/page_protocol.h"
#include "engine/runs.h"
#include "engine/study_setup.h"
#include "lottery/builtin_games.h"
#include "lottery/game_check.h"
#include "lottery/game_file.h"
#include "render/csv.h"
#include "render/json_report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <new>
#include <stdexcept>

namespace web {

using namespace engine;

namespace {

// The error the page shows for the exception in flight while the exact law of `tickets` tickets
// was computed; a stop goes on to the caller. Called from a catch block.
std::string lawErrorJson(std::int64_t tickets) {
    try {
        // Rethrows the exception in flight to sort it by type, so that the callers share one list
        // of handlers. Outside a catch block this line would end the program.
        throw;
    } catch (const Stopped&) {
        // Stopped has its own handler ahead of std::exception, so that a stop can't be turned into
        // an error text.
        throw;
    } catch (const OutOfReach& reason) {
        return errorJson("the exact law of a run of " + std::to_string(tickets) +
                         " tickets is out of reach for this game: it " + reason.what() +
                         "; try fewer tickets");
    } catch (const std::bad_alloc&) {
        return errorJson("not enough memory for the exact law of " + std::to_string(tickets) +
                         " tickets");
    } catch (const std::exception& failure) {
        return errorJson(failure.what());
    }
}

} // namespace

std::optional<std::uint64_t> parseSeed(std::string_view text) {
    std::uint64_t seed = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), seed);
    // The whole text must be read: "12x" stops before the x and is refused, as are "-1", a leading
    // space and 18446744073709551616, which is one past the range.
    if (text.empty() || failure != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return seed;
}

// One simulation between its start and its finish. The field runs is the number asked for, while
// counts.runs is the number completed and so also where the next part begins.
struct StudyPage::Simulation {
    std::uint64_t seed = 0;
    std::int64_t tickets = 0, runs = 0;
    RunCounts counts; // of the runs completed
    double seconds = 0;
};

StudyPage::StudyPage() : game_(builtinModel()) {}
// Defined here, where Simulation is complete: the unique_ptr that holds it can't delete a type
// that is only declared, as it is in the header.
StudyPage::~StudyPage() = default;

std::string StudyPage::selectGame(std::string_view name, std::string_view text,
                                  const PageTerms& fields) {
    // The new game is built in locals first, so a refused file or setting returns with the page's
    // earlier game, report and simulation untouched.
    std::optional<GameModel> model;
    std::optional<std::int64_t> budgetTickets;
    lottery::Entry entry;
    try {
        std::string error;
        lottery::Game game;
        if (name == "custom") {
            std::optional<lottery::Game> read = lottery::readGame(text, "game.toml", error);
            if (!read)
                return errorJson(error);
            game = std::move(*read);
        } else if (const lottery::BuiltinGame* shipped = lottery::findBuiltinGame(name)) {
            game = shipped->game;
        } else {
            return errorJson("no shipped game is called " + lottery::printable(name));
        }
        GameSetup setup = setUpGame(std::move(game), fields);
        if (!setup.model)
            return problemJson(setup.problem);
        model = std::move(setup.model);
        budgetTickets = setup.tickets;
        entry = setup.entry;
    } catch (const std::exception& failure) {
        return errorJson(std::string("game.toml: ") + failure.what());
    }
    simulation_.reset();
    // computeExact compares only the number of tickets, so a report kept here would be given out
    // as the new game's whenever that number came back.
    exact_.reset();
    lastRuns_.reset();
    game_ = std::move(*model);
    entry_ = std::move(entry);
    const bool own = entry_.kind != lottery::Entry::Kind::quickPicks;
    if (entry_.kind == lottery::Entry::Kind::system) {
        // A system's size in the second drum: 0 when the game draws none there, the game's own
        // pick when the entry gives no size, else the size given. With a pick of 2, an entry's 0
        // becomes 2 and its 3 stays 3.
        const int second = game_.secondPick == 0      ? 0
                           : entry_.systemSecond == 0 ? game_.secondPick
                                                      : entry_.systemSecond;
        entryLines_ =
            lottery::linesOfSystem(entry_.systemNumbers, game_.mainPick, second, game_.secondPick);
    } else {
        entryLines_ = entry_.lines;
    }
    // The tickets a budget buys, an entry's lines and the draws the years make, for the page to
    // ask for.
    nlohmann::ordered_json reply = nlohmann::ordered_json::parse(gameJson(game_));
    reply["draws"] = game_.terms.draws;
    // One number from the setup goes out under one of two keys: as a budget's tickets for quick
    // picks, as the entry's lines for the player's own. The other key is null. Own entries rely on
    // setUpGame having filled in the number.
    reply["budget_tickets"] =
        budgetTickets && !own ? nlohmann::ordered_json(*budgetTickets) : nullptr;
    reply["entry_lines"] = own ? nlohmann::ordered_json(*budgetTickets) : nullptr;
    return reply.dump();
}

const StudyReport& StudyPage::computeExact(std::int64_t tickets, const WorkControl& control) {
    // Asking again for the same number of tickets costs nothing; another number replaces the
    // report. The reference returned holds until exact_ is next reset.
    if (!exact_ || exact_->odds.tickets != tickets) {
        exact_.reset(); // its memory is needed for the next law
        StudyRequest request;
        request.game = game_;
        request.tickets = tickets;
        // Playing every draw, the answer comes with one draw's at each jackpot of the cycle.
        request.jackpots = game_.cycle;
        request.entry = entry_;
        StudyControl study;
        study.work = control;
        exact_.emplace(computeStudy(request, study));
    }
    return *exact_;
}

std::string StudyPage::exactAnswer(std::int64_t tickets, const WorkControl& control) {
    if (const auto tooMany = ticketsProblem(tickets, game_.terms.draws))
        return problemJson(*tooMany);
    try {
        return exactAnswerJson(computeExact(tickets, control));
    } catch (...) {
        std::string error = lawErrorJson(tickets);
        // Drops a report that was computed but couldn't be written as JSON. When the law itself
        // failed or was stopped, computeExact had already emptied it.
        exact_.reset();
        return error;
    }
}

std::string StudyPage::compareGames(const PageTerms& terms, std::int64_t tickets,
                                    const WorkControl& control) const {
    if (const auto refused = comparisonProblem(terms))
        return problemJson(*refused);
    try {
        return comparisonAnswerJson(engine::compareGames(terms, tickets, control));
    } catch (const std::bad_alloc&) {
        return errorJson("not enough memory for the comparison");
    } catch (const Stopped&) {
        // Caught ahead of std::exception so that a stop reaches the caller instead of reading as a
        // failed comparison.
        throw;
    } catch (const std::exception& failure) {
        return errorJson(failure.what());
    }
}

std::string StudyPage::budgetPoint(std::int64_t tickets, const WorkControl& control) {
    if (const auto tooMany = ticketsProblem(tickets, game_.terms.draws))
        return problemJson(*tooMany);
    try {
        // Reads the law already held when the tickets match. Otherwise the summary is computed
        // apart and not kept, so drawing a curve of many budgets leaves the exact report in place.
        if (exact_ && exact_->odds.tickets == tickets)
            return budgetJson(game_, exact_->exact);
        return budgetJson(game_, budgetSummary(game_, tickets, control));
    } catch (...) {
        return lawErrorJson(tickets);
    }
}

std::string StudyPage::oneRun(std::string_view seedText, std::int64_t tickets, std::int64_t run) {
    const std::optional<std::uint64_t> seed = parseSeed(seedText);
    if (!seed)
        return errorJson("a seed is a whole number from 0 to 18446744073709551615");
    // The numbers drawn and the tally come from separate calls, which must get the same seed and
    // run to describe the same draw.
    return runJson(game_, *seed, run, tickets, drawnNumbers(game_, *seed, run),
                   tallyRun(game_, *seed, run, tickets, lines()));
}

std::string StudyPage::startSimulation(std::int64_t tickets, std::int64_t runs,
                                       std::string_view seedText, const WorkControl& control) {
    const std::optional<std::uint64_t> seed = parseSeed(seedText);
    if (!seed)
        return errorJson("a seed is a whole number from 0 to 18446744073709551615");
    try {
        // The law comes first because finishSimulation sets the counts against it. The simulation
        // is replaced only once this succeeds.
        computeExact(tickets, control);
        simulation_.reset(new Simulation{*seed, tickets, runs, RunCounts(game_), 0});
        return "{}";
    } catch (...) {
        std::string error = lawErrorJson(tickets);
        exact_.reset();
        return error;
    }
}

std::int64_t StudyPage::simulate(std::int64_t runs) {
    if (!simulation_)
        return 0;
    Simulation& simulation = *simulation_;
    const auto start = std::chrono::steady_clock::now();
    // The part starts at the number of runs completed and is cut to what is left: with 2000 of
    // 2500 done, a request for 1000 plays 500. A negative request plays none.
    const RunCounts part = simulatePart(
        game_, simulation.seed, simulation.tickets, simulation.counts.runs,
        std::clamp<std::int64_t>(runs, 0, simulation.runs - simulation.counts.runs), lines());
    simulation.seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Merging moves counts.runs forward, which the next call takes as its starting run, so parts
    // neither repeat a run nor skip one.
    simulation.counts.merge(part);
    return simulation.counts.runs;
}

std::string StudyPage::finishSimulation() {
    if (!simulation_ || !exact_)
        return errorJson("no simulation was started");
    const Simulation& simulation = *simulation_;
    // The report as computeStudy makes it for the same request, from the runs' counts.
    StudyReport& report = *exact_;
    // The simulation is placed inside the exact report because simulationAnswerJson reads both
    // from there. facts refers into it and is valid until the reset below.
    SimulationReport& facts = report.simulation.emplace(
        makeSimulationReport(report, simulation.seed, simulation.runs, simulation.counts));
    facts.seconds = simulation.seconds;
    std::string answer = simulationAnswerJson(report);
    // A simulation ended before its first run leaves the previous chart's data as it was. The
    // histogram is copied out because the report's simulation is about to be dropped.
    if (facts.summary.runs > 0) {
        lastRuns_ = facts.histogram;
        lastMeanRoi_ = static_cast<double>(report.odds.roiPercent);
    }
    report.simulation.reset(); // the exact report stays for the next simulation
    simulation_.reset();
    return answer;
}

std::string StudyPage::simulationChart(double width, const render::ChartWords& words) const {
    if (!lastRuns_)
        return errorJson("no simulation has finished");
    return nlohmann::ordered_json{
        {"svg", render::svgChart(*lastRuns_, lastMeanRoi_, game_.currency, width, words)}}
        .dump();
}

std::string StudyPage::csvHeader() const {
    return render::csvHeader(game_);
}

std::string StudyPage::csvRows(std::int64_t tickets, std::string_view seedText,
                               std::int64_t firstRun, std::int64_t count) const {
    const std::optional<std::uint64_t> seed = parseSeed(seedText);
    if (!seed || count <= 0)
        return {};
    std::vector<RunTally> tallies;
    tallies.reserve(static_cast<std::size_t>(count));
    // Runs count from 0 here, as in oneRun and simulate, so a file can be made in blocks: firstRun
    // 1000 with count 500 gives runs 1000 to 1499.
    for (std::int64_t run = firstRun; run < firstRun + count; ++run)
        tallies.push_back(tallyRun(game_, *seed, run, tickets, lines()));
    std::string rows;
    render::appendCsvRows(rows, game_, firstRun, tallies.data(), count, game_.stakeOf(tickets));
    return rows;
}

} // namespace web
