// The web page's state in its worker: the game, the exact report of the last number of tickets,
// a simulation in parts. Each request (the answer for a number of tickets, one point of the
// budgets' curve, one run of the simulator, many runs in parts, the CSV of runs) answers in
// JSON text that render/ makes: the report's JSON as lotteryStudy writes it, and beside it what
// the report lacks (page_protocol.h). Plain C++, with no browser in it: bindings.cpp hands it
// to JavaScript, and the native tests call it directly.
#pragma once

#include "engine/study.h"
#include "engine/study_setup.h"
#include "engine/work_control.h"
#include "render/svg_chart.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace web {

// How the game's prizes are paid, as the page's panel gives it: each field as the reader typed
// it, empty when left out, read as lotteryStudy reads its options of the same names.
using PageTerms = engine::SetupText;

// A seed as the page shows it: a whole number from 0 to 2^64 - 1, in decimal.
std::optional<std::uint64_t> parseSeed(std::string_view text);

// One page's state in the worker: the game, the exact report of the last number of tickets asked
// for (which a simulation of as many tickets reuses), and the simulation in progress. Every method
// that returns JSON returns {"error": "..."} instead of throwing.
class StudyPage {
  public:
    StudyPage();
    ~StudyPage();
    StudyPage(const StudyPage&) = delete;
    StudyPage& operator=(const StudyPage&) = delete;

    // Selects a shipped game by name ("builtin" is the game lotteryStudy computes without --game),
    // or with name "custom" the game file's text, its prizes paid on the terms given. Returns the
    // game's facts (gameJson) with the draws the terms make ("draws") and the tickets a budget
    // buys or an entry of the player's own plays in a draw ("budget_tickets", "entry_lines", or
    // null), or {"error": "...", "field"}: "game.toml:LINE: what is
    // wrong" for a refused file, or what is wrong with a setting and the setting it is about.
    std::string selectGame(std::string_view name, std::string_view text,
                           const PageTerms& terms = {});

    // The exact answer for a run of `tickets` tickets: the report's JSON as lotteryStudy --runs 0
    // --json writes it, and the law drawn as bins and as its top-prize pieces
    // (exactAnswerJson). Progress counts the law's values; a stop throws engine::Stopped.
    // More than mostTickets tickets over the game's draws is refused, as lotteryStudy refuses it.
    std::string exactAnswer(std::int64_t tickets, const engine::WorkControl& control = {});

    // Every shipped game side by side, with `tickets` tickets or what the terms' budget buys, on
    // the terms' draws or years, cash value and tax (comparisonAnswerJson); terms that a
    // comparison does not take are refused by field. Progress counts the games.
    std::string compareGames(const PageTerms& terms, std::int64_t tickets,
                             const engine::WorkControl& control = {}) const;

    // One point of what the budget changes: the law's answers for `tickets` tickets, as an entry
    // of the report's budgets (budgetJson).
    std::string budgetPoint(std::int64_t tickets, const engine::WorkControl& control = {});

    // Run `run` of the study seeded with `seed`, of `tickets` tickets, as the console program
    // reports a run: the winning numbers, the tally line and the returns line, or the refusal
    // (runJson).
    std::string oneRun(std::string_view seed, std::int64_t tickets, std::int64_t run = 0);

    // Starts simulating `runs` runs of `tickets` tickets from `seed`, after the exact answer for
    // as many tickets (computed here when it is not the one held). Returns {} or an error.
    std::string startSimulation(std::int64_t tickets, std::int64_t runs, std::string_view seed,
                                const engine::WorkControl& control = {});
    // Simulates up to `runs` more runs; returns the runs completed so far.
    std::int64_t simulate(std::int64_t runs);
    // The simulation's report, covering the runs completed (interrupted when fewer than asked):
    // the report's JSON and the SVG chart as lotteryStudy writes them for the same settings
    // (simulationAnswerJson).
    std::string finishSimulation();

    // The chart of the last simulation's runs, drawn for a width in its own pixels and in the
    // page's words: {"svg"}, or an error when no simulation has finished.
    std::string simulationChart(double width, const render::ChartWords& words) const;

    // The CSV's header, and the rows of runs firstRun .. firstRun + count - 1 of a simulation
    // (numbered from 1 in the file), made again from the seed.
    std::string csvHeader() const;
    std::string csvRows(std::int64_t tickets, std::string_view seed, std::int64_t firstRun,
                        std::int64_t count) const;

  private:
    struct Simulation;
    const engine::StudyReport& computeExact(std::int64_t tickets,
                                            const engine::WorkControl& control);

    engine::GameModel game_;
    // What the player plays, and its lines in a draw when they are the player's own (the
    // simulation plays them): for an entry, the tickets asked for are its lines.
    lottery::Entry entry_;
    std::vector<lottery::Line> entryLines_;
    const std::vector<lottery::Line>* lines() const {
        return entry_.kind == lottery::Entry::Kind::quickPicks ? nullptr : &entryLines_;
    }
    std::optional<engine::StudyReport> exact_; // of game_, for exact_->odds.tickets
    std::unique_ptr<Simulation> simulation_;
    // The last finished simulation's histogram, and the exact mean ROI it is drawn with.
    std::optional<engine::Histogram> lastRuns_;
    double lastMeanRoi_ = 0;
};

} // namespace web
