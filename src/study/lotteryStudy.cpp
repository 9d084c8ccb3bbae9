// lotteryStudy: the exact odds and expected return of the 6000-ticket run, and the spread of its
// results over many simulated runs.
#include "lottery_odds.h"
#include "output_file.h"
#include "report.h"
#include "simulation.h"
#include "statistics.h"

#include <CLI/CLI.hpp>

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A shell reports a process ended by signal n as 128 + n, and SIGINT is 2. SIGTERM sets the same
// flag and so ends with this status too.
constexpr int statusInterrupted = 130;
constexpr int statusUsage = 2;
// Bounds the tally vector, which main allocates in full before the first run.
constexpr std::int64_t maximumRuns = 100'000'000; // 1.8 GB of tallies

// Shared by the signal handler and the simulation, which receives it as an argument. A handler may
// touch an atomic only if it is lock-free, hence the assertion.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void onStopSignal(int) {
    stopRequested.store(true);
}

// Flattens a message of several lines into one, and returns the status so that main can end with
// it directly.
int usageError(const std::string& message) {
    std::string line = message;
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    std::fprintf(stderr, "lotteryStudy: %s\n", line.c_str());
    return statusUsage;
}

// Asks the terminal behind fd first, then COLUMNS, then settles for 80. The caller passes the
// report's own stream, which may be stderr. atoi gives 0 for text that is not a number, so such a
// COLUMNS also falls through to 80.
int terminalColumns(int fd) {
    winsize size{};
    if (isatty(fd) && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS"); columns != nullptr && std::atoi(columns) > 0)
        return std::atoi(columns);
    return 80;
}

// The carriage return redraws the bar over the previous one. Multiplying before dividing keeps the
// fraction: 25000 of 100000 runs gives 25000 * 40 / 100000 = 10 marks, 30 blanks and 25%. At the
// maximum of 100 million runs the products exceed 32 bits, so the counts stay 64-bit.
void showProgress(std::int64_t done, std::int64_t total) {
    constexpr int barWidth = 40;
    const int filled = static_cast<int>(done * barWidth / std::max<std::int64_t>(total, 1));
    std::fprintf(stderr, "\r[%.*s%*s] %3lld%%  %lld of %lld runs", filled,
                 "########################################", barWidth - filled, "",
                 static_cast<long long>(done * 100 / std::max<std::int64_t>(total, 1)),
                 static_cast<long long>(done), static_cast<long long>(total));
    std::fflush(stderr);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"lotteryStudy: the exact odds and expected return of a run of 6000 lottery "
                 "tickets, and the spread of returns over many simulated runs."};
    std::int64_t runs = 100000;
    std::optional<std::uint64_t> seed;
    // hardware_concurrency may return 0 when the count is unknown, and --threads accepts nothing
    // below 1.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int threads = cores;
    std::string svgPath, csvPath;
    app.add_option("--runs", runs, "Number of simulated runs")
        ->check(CLI::Range(std::int64_t{1}, maximumRuns))
        ->capture_default_str();
    // The number must take up the whole text: "12x" stops early, "-1" does not parse as unsigned,
    // and 18446744073709551616 is out of range. An empty result string means the value is
    // accepted.
    app.add_option("--seed", seed, "Seed of the simulation (default: from the clock, printed)")
        ->check(CLI::Validator(
            [](const std::string& text) {
                std::uint64_t value = 0;
                const auto [end, failure] =
                    std::from_chars(text.data(), text.data() + text.size(), value);
                return failure == std::errc() && end == text.data() + text.size()
                           ? std::string()
                           : "a seed is a whole number from 0 to 18446744073709551615, not " + text;
            },
            "SEED"));
    app.add_option("--threads", threads, "Threads to simulate on (default: every core)")
        ->check(CLI::Range(1, 1024));
    app.add_option("--svg", svgPath, "Write the ROI histogram as an SVG chart to this file");
    app.add_option("--csv", csvPath, "Write one CSV row per run to this file");
    // CallForHelp derives from ParseError, so it must be caught first; otherwise --help would end
    // as a usage error with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        return usageError(error.what());
    }

    // A closed pipe is a write error (status 1), not a silent end that skips the commits.
    std::signal(SIGPIPE, SIG_IGN);
    // Claim the output files first: an unwritable path, a second standard output or two outputs
    // naming one file are reported before any work.
    OutputFile svgFile, csvFile;
    std::string error;
    if (!claimOutputs({{svgPath, &svgFile}, {csvPath, &csvFile}}, error))
        return usageError(error);
    // An output on stdout leaves it to that output alone: the report goes to stderr.
    std::FILE* report = svgFile.isStandardOutput() || csvFile.isStandardOutput() ? stderr : stdout;

    // The clock's seed is printed in the report, so a run can be repeated by passing it to --seed.
    const std::uint64_t studySeed = seed.value_or(
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));

    // The handlers only raise the flag, so after a signal main still goes on to summarize and
    // write out the runs completed.
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    const ExactOdds odds = exactOdds();
    // Sized once here: the simulation thread writes through data(), so the vector must not be
    // resized while it runs.
    std::vector<RunTally> tallies(static_cast<std::size_t>(runs));
    std::atomic<std::int64_t> runsDone{0};
    std::atomic<bool> finished{false};
    // A plain integer is enough: the simulation thread writes it, and main reads it only after the
    // join at the end of the block below.
    std::int64_t completed = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        // The destructor of jthread joins at the closing brace. Everything after the block relies
        // on that to read completed and the tallies without a race.
        std::jthread simulation([&] {
            completed = runStudy(studySeed, runs, threads, tallies.data(), stopRequested, runsDone);
            finished.store(true);
        });
        const bool progress = isatty(STDERR_FILENO);
        while (!finished.load()) {
            if (progress)
                showProgress(runsDone.load(), runs);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Erases the bar to the end of its line, so that the next text starts on a clean line.
        if (progress)
            std::fprintf(stderr, "\r\033[K");
    }
    const double tickets = static_cast<double>(completed) * ticketCount;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Judged by the runs completed, not by the flag: a signal that comes after the last run does
    // not mark the results as partial.
    const bool interrupted = completed < runs;

    const StudySummary summary = summarize(tallies.data(), completed, odds);
    writeExactFigures(report, odds);
    std::fputs("\n", report);
    writeSimulationSummary(report, summary, odds, {studySeed, runs, interrupted});
    // 24 is a target. Rounding the bin width up to a round step usually gives fewer bins, and
    // aligning the lower edge can add one.
    const Histogram histogram = makeHistogram(summary.sortedRois, 24);
    if (completed > 0) {
        std::fputs("\n", report);
        writeTerminalHistogram(report, histogram, static_cast<double>(odds.roiPercent),
                               terminalColumns(fileno(report)));
    }

    // A failed write below replaces this status, even 130. One failed commit does not stop the
    // next output from being tried.
    int status = interrupted ? statusInterrupted : EXIT_SUCCESS;
    if (!svgPath.empty()) {
        writeSvgHistogram(svgFile.stream(), histogram, static_cast<double>(odds.roiPercent),
                          completed);
        if (!svgFile.commit(error)) {
            std::fprintf(stderr, "lotteryStudy: %s\n", error.c_str());
            status = EXIT_FAILURE;
        }
    }
    if (!csvPath.empty()) {
        writeCsv(csvFile.stream(), tallies.data(), completed);
        if (!csvFile.commit(error)) {
            std::fprintf(stderr, "lotteryStudy: %s\n", error.c_str());
            status = EXIT_FAILURE;
        }
    }
    // The stream may carry an error from an earlier write while this flush sets no errno; clearing
    // it first keeps a stale, unrelated reason out of the message.
    errno = 0;
    if (report == stdout && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        std::fprintf(stderr, "lotteryStudy: cannot write the report to standard output: %s\n",
                     errno != 0 ? std::strerror(errno) : "write error");
        status = EXIT_FAILURE;
    }
    std::fprintf(stderr,
                 "lotteryStudy: %lld runs (%.0f tickets) in %.2f s, %.0f million "
                 "tickets per second on %d thread%s%s\n",
                 static_cast<long long>(completed), tickets, seconds, tickets / 1e6 / seconds,
                 threads, threads == 1 ? "" : "s", interrupted ? "; interrupted" : "");
    return status;
}
