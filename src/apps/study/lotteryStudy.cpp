// lotteryStudy: the exact odds, expected return and law of the return of a run of lottery
// tickets, and the spread of returns over many simulated runs, checked against the law. This file
// is the command line's front-end: it claims the outputs, hands the engine its request, shows
// progress, and writes what the renderers make of the engine's report.
#include "apps/study/game_choice.h"
#include "apps/study/output_file.h"
#include "apps/study/progress_line.h"
#include "apps/study/study_console.h"
#include "apps/study/study_options.h"
#include "apps/study/text_output.h"
#include "engine/comparison.h"
#include "engine/simulation/ticket_kernel.h"
#include "engine/study.h"
#include "lottery/game_check.h"
#include "render/comparison.h"
#include "render/csv.h"
#include "render/jackpot_chart.h"
#include "render/jackpots_report.h"
#include "render/json_report.h"
#include "render/svg_chart.h"
#include "render/terminal_histogram.h"
#include "render/text.h"
#include "render/text_report.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr int statusInterrupted = 130;

std::atomic<bool> stopRequested{false};

// Writes the report's text whole. A failure shows in the stream's error flag; the errno of the
// first one is kept in `failure`, for the message, and nothing more is written after it.
void writeText(std::FILE* out, const std::string& text, int& failure) {
    if (failure != 0)
        return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size())
        failure = errno != 0 ? errno : EIO;
}

// What the study was doing, for a message if it runs out of memory.
std::string workOf(engine::StudyPhase phase, std::int64_t tickets, std::int64_t draws) {
    switch (phase) {
    case engine::StudyPhase::ExactLaw:
        return "the exact law of a run of " + render::counted(tickets, "ticket") +
               (draws > 1 ? " in each of " + std::to_string(draws) + " draws" : "");
    case engine::StudyPhase::Budgets:
        return "the exact laws of every budget (--budgets)";
    case engine::StudyPhase::Jackpots:
        return "one draw's exact law at each jackpot of the cycle (--jackpots)";
    case engine::StudyPhase::Simulation:
        return "the simulation";
    case engine::StudyPhase::Summary:
        break;
    }
    return "the report";
}

struct Outputs {
    OutputFile csv, svg, json;

    bool stdoutTaken() const {
        return csv.isStandardOutput() || svg.isStandardOutput() || json.isStandardOutput();
    }
};

engine::StudyRequest requestOf(const StudyOptions& options, const engine::GameModel& game) {
    engine::StudyRequest request;
    request.game = game;
    request.tickets = options.tickets;
    request.runs = options.runs;
    request.seed = options.seed.value_or(
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    request.threads = options.threads;
    request.budgets = options.budgets;
    request.jackpots = options.setup.jackpots;
    request.entry = options.entry;
    return request;
}

// Writes the report: its text to `text`, the chart and the JSON to their files. Returns the errno
// of the text's first failed write, or 0.
int writeReport(const engine::StudyReport& report, std::FILE* text, Outputs& outputs) {
    int textError = 0;
    const double exactMeanRoi = static_cast<double>(report.odds.roiPercent);
    writeText(text, render::exactReport(report), textError);
    if (report.budgets)
        writeText(text, "\n" + render::budgetsReport(report), textError);
    if (report.jackpots)
        writeText(text, "\n" + render::jackpotsReport(report), textError);
    if (report.simulation) {
        writeText(text, "\n" + render::simulationReport(report), textError);
        if (report.simulation->summary.runs > 0) {
            const engine::Histogram& histogram = report.simulation->histogram;
            writeText(text,
                      "\n" +
                          render::terminalHistogram(histogram, exactMeanRoi, terminalColumns(text)),
                      textError);
            if (outputs.svg.stream() != nullptr && !report.jackpots)
                outputs.svg.write(render::svgChart(histogram, exactMeanRoi, report.game.currency));
        }
    }
    // With --jackpots the chart is of them.
    if (report.jackpots && outputs.svg.stream() != nullptr)
        outputs.svg.write(render::jackpotChart(*report.jackpots, report.odds.tickets,
                                               report.game.ticketPrice * report.odds.tickets,
                                               report.game.currency));
    writeText(text, "\n" + render::detailsReport(report), textError);
    if (outputs.json.stream() != nullptr)
        outputs.json.write(render::jsonReport(report));
    return textError;
}

// An output as the messages name it.
std::string outputName(const std::string& path) {
    return path == "-" ? "standard output" : path;
}

// A stop cut short a write that nobody was reading (a stalled pipe or FIFO): that output keeps
// what its reader took. Not a failure: the study was asked to end.
void sayCutShort(const std::string& where, const char* what) {
    std::fprintf(stderr,
                 "lotteryStudy: interrupted while %s was not being read: %s there is incomplete\n",
                 lottery::printable(where).c_str(), what);
}

// Commits every file and flushes the report: false, with a line on stderr for each, when any of
// it could not be written.
bool commitOutputs(Outputs& outputs, const StudyOptions& options, std::FILE* text, int textError) {
    bool written = true;
    std::string error;
    const struct {
        OutputFile* file;
        const std::string& path;
        const char* what;
    } files[] = {{&outputs.svg, options.svgPath, "the chart"},
                 {&outputs.csv, options.csvPath, "the CSV"},
                 {&outputs.json, options.jsonPath, "the JSON"}};
    for (const auto& [file, path, what] : files) {
        if (file->stream() == nullptr || file->commit(error))
            continue;
        if (file->writeError() == EINTR) {
            sayCutShort(outputName(path), what);
        } else {
            std::fprintf(stderr, "lotteryStudy: %s\n", lottery::printable(error).c_str());
            written = false;
        }
    }
    errno = 0;
    if (text == stdout && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        const int failure = textError != 0 ? textError : errno;
        if (failure == EINTR) {
            sayCutShort("standard output", "the report");
        } else {
            std::fprintf(stderr, "lotteryStudy: cannot write the report to standard output: %s\n",
                         failure != 0 ? std::strerror(failure) : "write error");
            written = false;
        }
    }
    return written;
}

// The study proper, once the options are known and the outputs claimed. `work` follows what it
// is doing, for a message if that fails.
int study(const StudyOptions& options, const engine::GameModel& game, Outputs& outputs,
          std::string& work) {
    // The runs go to the CSV as they complete. One that cannot be written stops the study, which
    // still reports its runs; csvError then says why.
    int csvError = 0;
    const std::int64_t stake = game.stakeOf(options.tickets);
    std::optional<ProgressLine> progress;
    engine::StudyControl control;
    control.work.stop = &stopRequested;
    control.phase = [&](engine::StudyPhase phase) {
        work = workOf(phase, options.tickets, game.terms.draws);
        if (phase == engine::StudyPhase::Simulation)
            progress.emplace(isTerminal(stderr) ? stderr : nullptr, options.runs,
                             options.tickets * game.terms.draws);
        else
            progress.reset();
    };
    control.work.progress = [&](std::int64_t done, std::int64_t) {
        if (progress)
            progress->update(done);
    };
    if (outputs.csv.stream() != nullptr) {
        control.runs = [&](std::int64_t firstRun, const engine::RunTally* tallies,
                           std::int64_t count) {
            // The header comes with the first rows: a study stopped before its first run was
            // complete writes no CSV at all.
            std::string rows = firstRun == 0 ? render::csvHeader(game) : std::string();
            render::appendCsvRows(rows, game, firstRun, tallies, count, stake);
            const InterruptibleWrites interruptible;
            if (csvError == 0 && !outputs.csv.write(rows)) {
                csvError = outputs.csv.writeError();
                stopRequested = true;
            }
        };
    }
    const engine::StudyReport report = engine::computeStudy(requestOf(options, game), control);
    progress.reset();
    work = "the report";

    // From here on a stop cuts short what a stalled reader holds up; the rest is written whole.
    const InterruptibleWrites interruptible;
    // The report goes to stdout, unless stdout carries one of the files.
    std::FILE* text = outputs.stdoutTaken() ? stderr : stdout;
    const int textError = writeReport(report, text, outputs);
    bool failed = false;
    if (csvError != 0 && csvError != EINTR) {
        outputs.csv.discard();
        std::fprintf(stderr, "lotteryStudy: cannot write %s: %s\n",
                     lottery::printable(outputName(options.csvPath)).c_str(),
                     std::strerror(csvError));
        failed = true;
    }
    if (!commitOutputs(outputs, options, text, textError))
        failed = true;
    if (report.simulation) {
        std::istringstream lines(render::throughputText(report));
        for (std::string line; std::getline(lines, line);)
            print(stderr, "lotteryStudy: {}\n", line);
    }
    if (failed)
        return EXIT_FAILURE;
    return interruptReceived() ? statusInterrupted : EXIT_SUCCESS;
}

// Every shipped game side by side: the tables on stdout (stderr when the JSON takes stdout), the
// JSON to its file.
int compare(const StudyOptions& options, std::string& work) {
    if (const auto refused = engine::comparisonProblem(options.setup)) {
        std::fprintf(stderr, "lotteryStudy: %s\n", problemText(*refused).c_str());
        return usageStatus;
    }
    std::string error;
    OutputFile json;
    {
        const InterruptibleWrites interruptible;
        if (!claimOutputs({{options.jsonPath, &json}}, error)) {
            if (interruptReceived())
                return statusInterrupted;
            std::fprintf(stderr, "lotteryStudy: %s\n", lottery::printable(error).c_str());
            return usageStatus;
        }
    }
    work = "the comparison";
    engine::WorkControl control;
    control.stop = &stopRequested;
    const std::vector<engine::ComparedGame> rows =
        engine::compareGames(options.setup, options.tickets, control);
    // Settings that fit no game at all (an amount that is none) are a mistake on the command line.
    if (std::none_of(rows.begin(), rows.end(),
                     [](const engine::ComparedGame& row) { return row.report.has_value(); })) {
        std::fprintf(stderr, "lotteryStudy: %s (in every game)\n",
                     lottery::printable(problemText(rows.front().problem)).c_str());
        return usageStatus;
    }
    const InterruptibleWrites interruptible;
    std::FILE* text = json.isStandardOutput() ? stderr : stdout;
    int textError = 0;
    writeText(text, render::comparisonReport(rows, options.setup, options.tickets), textError);
    if (json.stream() != nullptr)
        json.write(render::comparisonJson(rows));
    bool written = true;
    if (json.stream() != nullptr && !json.commit(error)) {
        std::fprintf(stderr, "lotteryStudy: %s\n", lottery::printable(error).c_str());
        written = false;
    }
    if (text == stdout && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        std::fprintf(stderr, "lotteryStudy: cannot write the comparison to standard output: %s\n",
                     std::strerror(textError != 0 ? textError : EIO));
        written = false;
    }
    if (!written)
        return EXIT_FAILURE;
    return interruptReceived() ? statusInterrupted : EXIT_SUCCESS;
}

// LOTTERY_KERNEL=portable (or avx2, avx512) picks a ticket kernel by name, for comparisons; a
// name that no kernel here answers to is reported, and the widest is used.
void chooseKernelFromEnvironment() {
    const char* requested = std::getenv("LOTTERY_KERNEL");
    if (requested == nullptr || *requested == '\0')
        return;
    if (const engine::TicketKernel* kernel = engine::chooseKernel(requested))
        engine::useKernel(*kernel);
    else
        std::fprintf(stderr, "LOTTERY_KERNEL=%s: no such kernel runs on this processor; using %s\n",
                     lottery::printable(requested).c_str(), engine::activeKernel().name);
}

} // namespace

int main(int argc, char** argv) {
    prepareConsole();
    Utf8Arguments arguments(argc, argv);
    StudyOptions options;
    if (const std::optional<int> status =
            parseOptions(arguments.count(), arguments.values(), options))
        return *status;
    std::string work = "the output files";
    stopOnInterrupt(stopRequested);
    try {
        if (options.listGames) {
            std::fputs(shippedGamesText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
        }
        if (options.compare)
            return compare(options, work);
        std::string error;
        std::optional<engine::GameModel> game;
        {
            // A game file that is a FIFO waits for its writer, and then for what it writes;
            // Ctrl-C ends the wait.
            const InterruptibleWrites interruptible;
            game = chooseGame(options, error);
        }
        if (!game && interruptReceived()) {
            std::fprintf(stderr, "lotteryStudy: interrupted while reading the game file; nothing "
                                 "was written\n");
            return statusInterrupted;
        }
        if (!game) {
            std::fprintf(stderr, "lotteryStudy: %s\n", lottery::printable(error).c_str());
            return usageStatus;
        }
        // Claim the outputs first: an unwritable path, a second standard output or two outputs
        // naming one file are reported before any work.
        Outputs outputs;
        bool claimed = false;
        {
            // A FIFO waits for its reader when it is opened; Ctrl-C ends the wait.
            const InterruptibleWrites interruptible;
            claimed = claimOutputs({{options.svgPath, &outputs.svg},
                                    {options.csvPath, &outputs.csv},
                                    {options.jsonPath, &outputs.json}},
                                   error);
        }
        if (!claimed && interruptReceived()) {
            std::fprintf(stderr, "lotteryStudy: interrupted while opening the output files; "
                                 "nothing was written\n");
            return statusInterrupted;
        }
        if (!claimed) {
            std::fprintf(stderr, "lotteryStudy: %s\n", lottery::printable(error).c_str());
            return usageStatus;
        }
        if (options.runs > 0)
            chooseKernelFromEnvironment();
        return study(options, *game, outputs, work);
    } catch (const engine::Stopped&) {
        // Stopped before there was anything to report: every file stays as it was.
        std::fprintf(stderr, "lotteryStudy: interrupted during %s; nothing was written\n",
                     work.c_str());
        return statusInterrupted;
    } catch (const engine::OutOfReach& reason) {
        // Nothing is printed as exact that is not: the one line says why, and what to try.
        std::fprintf(stderr,
                     "lotteryStudy: %s is out of reach for this game: it %s; try fewer tickets\n",
                     work.c_str(), reason.what());
        return usageStatus;
    } catch (const std::bad_alloc&) {
        // The output files' destructors have left every file as it was.
        std::fprintf(stderr, "lotteryStudy: not enough memory for %s\n", work.c_str());
        return EXIT_FAILURE;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "lotteryStudy: %s failed: %s\n", work.c_str(), failure.what());
        return EXIT_FAILURE;
    }
}
