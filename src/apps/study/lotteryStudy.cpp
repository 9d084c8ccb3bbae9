// lotteryStudy: the exact odds, expected return and law of the return of a run of lottery
// tickets, and the spread of returns over many simulated runs, checked against the law.
#include "render/histogram.h"
#include "render/json_report.h"
#include "engine/lottery_odds.h"
#include "apps/study/output_file.h"
#include "render/text_report.h"
#include "engine/return_law.h"
#include "engine/simulation.h"
#include "engine/statistics.h"
#include "apps/study/study_console.h"
#include "apps/study/study_options.h"
#include "render/text_output.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int statusInterrupted = 130;
constexpr int statusUsage = 2;

std::atomic<bool> stopRequested{false};

std::string durationText(double seconds) {
    const auto whole = static_cast<long long>(seconds + 0.5);
    if (whole >= 3600)
        return fmt::format("{}:{:02}:{:02}", whole / 3600, whole / 60 % 60, whole % 60);
    return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

// A bar, the runs done, the rate and the time left, redrawn in place on stderr.
void showProgress(std::int64_t done, std::int64_t total, std::int64_t tickets, double seconds) {
    constexpr int barWidth = 30;
    const double share =
        static_cast<double>(done) / static_cast<double>(std::max<std::int64_t>(total, 1));
    const int filled = static_cast<int>(share * barWidth);
    const double rate =
        seconds > 0 ? static_cast<double>(done) * static_cast<double>(tickets) / seconds : 0;
    const std::string left =
        done > 0
            ? durationText(seconds * static_cast<double>(total - done) / static_cast<double>(done))
            : "?";
    print(stderr, "\r[{:#<{}}{:{}}] {:3.0f}%  {} of {} runs  {:.0f} M tickets/s  {} left\033[K", "",
          filled, "", barWidth - filled, share * 100, done, total, rate / 1e6, left);
    std::fflush(stderr);
}

// The runs, with a progress line while they go when stderr is a terminal, and the CSV streamed
// as they complete. A CSV that cannot be written stops the study, which still reports its runs;
// csvError then says why.
StudyResult simulate(const StudyOptions& options, std::uint64_t seed, std::int64_t stake,
                     OutputFile& csvFile, int& csvError) {
    RunSink sink;
    if (csvFile.stream() != nullptr) {
        writeCsvHeader(csvFile.stream());
        sink = [&](std::int64_t firstRun, const RunTally* tallies, std::int64_t count) {
            if (csvError == 0 && !writeCsvRows(csvFile.stream(), firstRun, tallies, count, stake)) {
                csvError = errno != 0 ? errno : EIO;
                stopRequested = true;
            }
        };
    }
    std::atomic<std::int64_t> runsDone{0};
    const auto start = std::chrono::steady_clock::now();
    // Stopped and joined when it goes out of scope, however the runs end.
    const std::jthread progress([&](std::stop_token stop) {
        if (!isTerminal(stderr))
            return;
        while (!stop.stop_requested()) {
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            showProgress(runsDone.load(), options.runs, options.tickets, elapsed.count());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    });
    return runStudy({seed, options.tickets, options.runs, options.threads}, stopRequested, runsDone,
                    sink);
}

// The study proper, once the options are known and the outputs claimed; `work` says what it is
// doing, for a message if that fails.
int study(const StudyOptions& options, OutputFile& csvFile, OutputFile& svgFile,
          OutputFile& jsonFile, std::string& work) {
    const std::uint64_t seed = options.seed.value_or(
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));

    work = "the exact law of a run of " + std::to_string(options.tickets) + " tickets";
    const ExactOdds odds = exactOdds(options.tickets);
    const ReturnLaw law = returnLaw(options.tickets);
    const LawSummary lawSummary = summarizeLaw(law);
    std::vector<LawSummary> budgets;
    if (options.budgets) {
        std::vector<std::int64_t> tickets = {1, 10, 100, 1000, 6000, 10000, 100000, 1000000};
        if (std::find(tickets.begin(), tickets.end(), options.tickets) == tickets.end())
            tickets.push_back(options.tickets);
        std::sort(tickets.begin(), tickets.end());
        work = "the exact laws of every budget (--budgets)";
        budgets = summarizeLaws(tickets, options.threads);
    }

    const auto simulationStart = std::chrono::steady_clock::now();
    int csvError = 0; // errno of the CSV's first failed write
    StudyResult result;
    if (options.runs > 0) {
        work = "the simulation";
        result = simulate(options, seed, odds.stake, csvFile, csvError);
    }
    const bool interrupted = result.completed < options.runs;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - simulationStart).count();

    // The report goes to stdout, unless stdout carries one of the files.
    const bool stdoutTaken =
        csvFile.isStandardOutput() || svgFile.isStandardOutput() || jsonFile.isStandardOutput();
    std::FILE* report = stdoutTaken ? stderr : stdout;
    writeExactReport(report, odds, lawSummary);
    if (options.budgets) {
        std::fputs("\n", report);
        writeBudgets(report, budgets, static_cast<double>(odds.roiPercent));
    }
    StudySummary summary;
    const SimulationFacts facts{seed, options.runs, interrupted};
    if (options.runs > 0) {
        work = "the report";
        summary = summarize(result.counts, odds, law);
        std::fputs("\n", report);
        writeSimulationSummary(report, summary, odds, lawSummary, facts);
        if (summary.runs > 0) {
            const Histogram histogram = makeHistogram(summary.returns, summary.runs, law, 24);
            std::fputs("\n", report);
            writeTerminalHistogram(report, histogram, static_cast<double>(odds.roiPercent),
                                   terminalColumns(report));
            if (svgFile.stream() != nullptr)
                writeSvgHistogram(svgFile.stream(), histogram,
                                  static_cast<double>(odds.roiPercent));
        }
    }
    if (jsonFile.stream() != nullptr)
        writeJson(jsonFile.stream(),
                  {&odds, &lawSummary, options.budgets ? &budgets : nullptr,
                   options.runs > 0 ? &summary : nullptr, options.runs > 0 ? &facts : nullptr});

    int status = interrupted ? statusInterrupted : EXIT_SUCCESS;
    std::string error;
    if (csvError != 0) {
        csvFile.discard();
        std::fprintf(stderr, "lotteryStudy: cannot write %s: %s\n", options.csvPath.c_str(),
                     std::strerror(csvError));
        status = EXIT_FAILURE;
    }
    for (OutputFile* file : {&svgFile, &csvFile, &jsonFile}) {
        if (file->stream() == nullptr)
            continue;
        if (!file->commit(error)) {
            std::fprintf(stderr, "lotteryStudy: %s\n", error.c_str());
            status = EXIT_FAILURE;
        }
    }
    errno = 0;
    if (report == stdout && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        std::fprintf(stderr, "lotteryStudy: cannot write the report to standard output: %s\n",
                     errno != 0 ? std::strerror(errno) : "write error");
        status = EXIT_FAILURE;
    }
    const double tickets =
        static_cast<double>(result.completed) * static_cast<double>(options.tickets);
    if (options.runs > 0)
        print(stderr,
              "lotteryStudy: {} runs ({:.0f} tickets) in {:.2f} s, {:.0f} million tickets "
              "per second on {} thread{}{}\n",
              result.completed, tickets, seconds, tickets / 1e6 / seconds, options.threads,
              options.threads == 1 ? "" : "s", interrupted ? "; interrupted" : "");
    return status;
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
    try {
        // Claim the outputs first: an unwritable path, a second standard output or two outputs
        // naming one file are reported before any work.
        OutputFile csvFile, svgFile, jsonFile;
        std::string error;
        if (!claimOutputs({{options.svgPath, &svgFile},
                           {options.csvPath, &csvFile},
                           {options.jsonPath, &jsonFile}},
                          error)) {
            std::fprintf(stderr, "lotteryStudy: %s\n", error.c_str());
            return statusUsage;
        }
        stopOnInterrupt(stopRequested);
        return study(options, csvFile, svgFile, jsonFile, work);
    } catch (const std::bad_alloc&) {
        // The output files' destructors have left every file as it was.
        std::fprintf(stderr, "lotteryStudy: not enough memory for %s\n", work.c_str());
        return EXIT_FAILURE;
    } catch (const std::exception& failure) {
        // A thread that could not start, for one.
        std::fprintf(stderr, "lotteryStudy: %s failed: %s\n", work.c_str(), failure.what());
        return EXIT_FAILURE;
    }
}
