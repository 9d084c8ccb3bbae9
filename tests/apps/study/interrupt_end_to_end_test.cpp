// Ctrl-C (SIGINT) and SIGTERM stop lotteryStudy in every phase with status 130 and one line:
// before anything could be reported every file stays as it was; once runs have completed, the
// report covers them and the files are committed; a write that nobody reads is cut short. Each
// case waits for its phase to be under way before it sends the signal.
#include "support/process_runner.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const std::string study = STUDY_PATH;

// A game of thirty tiers, 5 of 1..50 and 4 of 1..12, each with a limit of winners: one for the
// ten tiers of at most one winning number, which a million tickets win hundreds of thousands of
// times, and a million for the others. For a million tickets, the chance that the table refuses a
// run and the law of its return are both long work, which a stop must cut short.
// A game whose law takes seconds: every ticket wins, six of 1..7 a first prize and the others
// 964, so that its money lies 19261 apart above what every ticket wins, and the recurrence goes
// through each of the 275 million values up to where a hundred thousand tickets' law ends.
std::string slowLawGame() {
    return "name = \"Six of seven\"\nticket_price = 50\n[main]\nnumbers = 7\npick = 6\n"
           "[[tiers]]\nname = \"Six\"\nmain = 6\nprize = 20225\n"
           "[[tiers]]\nname = \"Five\"\nmain = 5\nprize = 964\n";
}

// Two pools shared among a hundred other tickets, over fifty draws: their payments come in
// hundreds of thousands of outcomes, whose products take seconds to add up.
constexpr const char* twoPools = R"(name = "3 of 20 with two pools"
ticket_price = 1
[main]
numbers = 20
pick = 3
[[tiers]]
name = "Three"
main = 3
prize = 1000
pool = true
[[tiers]]
name = "Two"
main = 2
prize = 20
pool = true
)";

// What a case runs, when it signals, and what it expects. Paths name files in the test's folder,
// each of which holds "old" before the run, but for FIFOs, pools.toml (twoPools) and game.toml
// (slowLawGame()).
struct Phase {
    const char* what;
    std::vector<std::string> arguments;
    Stdout out;
    enum class When {
        LawInMemory,
        CsvHasRows,
        StdoutStalled,
        FifoWaiting,
        FifoEmpty,
        HalfASecondIn
    } when;
    int signal;
    std::string says;               // in stderr, or in stdout for the report
    std::set<std::string> kept;     // still "old"
    std::set<std::string> replaced; // committed anew
    bool fifosHeld = false;         // open for writing in the test, which writes nothing
};

// Resident memory that only a large law reaches: 30 MB above the whole report of one ticket in
// this build (a few MB natively, far more under AddressSanitizer, whose shadow and quarantine
// would pass a fixed threshold during the first, tiny law). The million tickets' law takes some
// 70 MB at its end, 0.16 s in, and passes the mark a fifth of the way, as its transform fills
// 32 MB.
long long largeLawBytes() {
    static const long long bytes = [] {
        const ProcessResult small = runProcess({study, "--runs", "0", "--tickets", "1"}, {});
        return small.peakMemoryKb * 1024 + (30ll << 20);
    }();
    return bytes;
}

class Interrupt : public TemporaryFolder {
  protected:
    void run(const Phase& phase) {
        fs::remove_all(folder);
        fs::create_directory(folder);
        std::vector<std::string> arguments = {study, "--seed", "11"};
        for (const std::string& argument : phase.arguments) {
            const bool file = argument.find('.') != std::string::npos;
            arguments.push_back(file ? path(argument) : argument);
            if (file && argument.ends_with(".fifo"))
                ASSERT_EQ(mkfifo(path(argument).c_str(), 0600), 0);
            else if (argument == "game.toml")
                std::ofstream(folder / argument) << slowLawGame();
            else if (argument == "pools.toml")
                std::ofstream(folder / argument) << twoPools;
            else if (file)
                std::ofstream(folder / argument) << "old";
        }
        std::vector<int> held;
        for (const std::string& argument : phase.arguments)
            if (phase.fifosHeld && argument.ends_with(".fifo"))
                held.push_back(open(path(argument).c_str(), O_RDWR));
        const long long lawBytes = phase.when == Phase::When::LawInMemory ? largeLawBytes() : 0;
        ProcessOptions options;
        options.out = phase.out;
        options.signal = phase.signal;
        const auto start = std::chrono::steady_clock::now();
        options.signalWhen = [&](pid_t pid) {
            switch (phase.when) {
            case Phase::When::LawInMemory:
                return residentBytes(pid) > lawBytes;
            case Phase::When::CsvHasRows:
                return temporaryFileWritten("runs.csv");
            case Phase::When::StdoutStalled:
                return sleepsIn(pid, "pipe_write");
            case Phase::When::FifoWaiting:
                return sleepsIn(pid, "wait_for_partner");
            case Phase::When::FifoEmpty:
                return sleepsIn(pid, "pipe_read");
            case Phase::When::HalfASecondIn:
                return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(500);
            }
            return false;
        };
        const ProcessResult result = runProcess(arguments, options);
        for (const int fd : held)
            close(fd);

        EXPECT_TRUE(WIFEXITED(result.waitStatus)) << phase.what << ": ended by a signal";
        EXPECT_EQ(result.exitCode(), 130) << phase.what << ": " << result.err;
        EXPECT_NE((result.err + result.out).find(phase.says), std::string::npos)
            << phase.what << ":\n"
            << result.err;
        std::set<std::string> expected = phase.kept;
        expected.insert(phase.replaced.begin(), phase.replaced.end());
        for (const std::string& argument : phase.arguments)
            if (argument.ends_with(".fifo") || argument == "game.toml" || argument == "pools.toml")
                expected.insert(argument);
        EXPECT_EQ(allEntries(), expected) << phase.what << ": a temporary file is left";
        for (const std::string& name : phase.kept)
            EXPECT_EQ(contentOf(folder / name), "old") << phase.what << ": " << name;
        for (const std::string& name : phase.replaced) {
            const std::string content = contentOf(folder / name);
            EXPECT_TRUE(content != "old" && content.ends_with("\n"))
                << phase.what << ": " << name << " was not committed whole";
        }
    }
};

TEST_F(Interrupt, StopsInEveryPhaseOfTheWork) {
    const Phase phases[] = {
        {"the exact law of a million tickets",
         {"--runs", "0", "--tickets", "1000000", "--json", "report.json"},
         Stdout::Captured,
         Phase::When::LawInMemory,
         SIGINT,
         "lotteryStudy: interrupted during the exact law of a run of 1000000 tickets; nothing "
         "was written\n",
         {"report.json"},
         {}},
        {"the budgets' laws",
         {"--runs", "0", "--tickets", "1", "--budgets", "--json", "report.json"},
         Stdout::Captured,
         Phase::When::LawInMemory,
         SIGTERM,
         "lotteryStudy: interrupted during the exact laws of every budget (--budgets); nothing "
         "was written\n",
         {"report.json"},
         {}},
        {"the law of a game file that takes seconds",
         {"--game", "game.toml", "--runs", "0", "--tickets", "100000", "--json", "report.json"},
         Stdout::Captured,
         Phase::When::HalfASecondIn,
         SIGINT,
         "lotteryStudy: interrupted during the exact law of a run of 100000 tickets; nothing "
         "was written\n",
         {"report.json"},
         {}},
        {"the pools' payments over many draws",
         {"--game", "pools.toml", "--runs", "0", "--draws", "50", "--tickets", "1", "--sold", "100",
          "--json", "report.json"},
         Stdout::Captured,
         Phase::When::HalfASecondIn,
         SIGINT,
         "lotteryStudy: interrupted during the exact law of a run of 1 ticket in each of 50 "
         "draws; nothing was written\n",
         {"report.json"},
         {}},
        {"the simulation",
         {"--runs", "1000000000", "--csv", "runs.csv", "--svg", "chart.svg", "--json",
          "report.json"},
         Stdout::Captured,
         Phase::When::CsvHasRows,
         SIGINT,
         "Interrupted: the figures below cover the ",
         {},
         {"runs.csv", "chart.svg", "report.json"}},
    };
    for (const Phase& phase : phases)
        run(phase);
}

// What waits for a reader that never comes: a full stdout pipe, with the report or with the runs
// written from any of four threads, and a FIFO that nobody opens.
TEST_F(Interrupt, CutsShortWhatNobodyReads) {
    if (!sleepingPlacesShown())
        GTEST_SKIP() << "/proc does not show where a process sleeps, so the stall is not seen";
    const Phase phases[] = {
        {"a report that nobody reads",
         {"--runs", "2000", "--svg", "chart.svg", "--json", "report.json"},
         Stdout::StalledPipe,
         Phase::When::StdoutStalled,
         SIGTERM,
         "lotteryStudy: interrupted while standard output was not being read: the report there "
         "is incomplete\n",
         {},
         {"chart.svg", "report.json"}},
        {"runs that nobody reads, from four threads",
         {"--runs", "1000000000", "--threads", "4", "--csv", "-", "--json", "report.json"},
         Stdout::StalledPipe,
         Phase::When::StdoutStalled,
         SIGINT,
         "lotteryStudy: interrupted while standard output was not being read: the CSV there is "
         "incomplete\n",
         {},
         {"report.json"}},
        {"a FIFO that nobody opens",
         {"--runs", "10", "--json", "report.fifo", "--svg", "chart.svg"},
         Stdout::Captured,
         Phase::When::FifoWaiting,
         SIGINT,
         "lotteryStudy: interrupted while opening the output files; nothing was written\n",
         {"chart.svg"},
         {}},
    };
    for (const Phase& phase : phases)
        run(phase);
}

// A game file that is a FIFO waits for its writer, to be opened and then for what it holds.
TEST_F(Interrupt, StopsWhileTheGameFileWaits) {
    if (!sleepingPlacesShown())
        GTEST_SKIP() << "/proc does not show where a process sleeps, so the wait is not seen";
    const std::string says =
        "lotteryStudy: interrupted while reading the game file; nothing was written\n";
    const Phase phases[] = {
        {"a game FIFO that nobody opens",
         {"--game", "game.fifo", "--runs", "10", "--json", "report.json"},
         Stdout::Captured,
         Phase::When::FifoWaiting,
         SIGINT,
         says,
         {"report.json"},
         {}},
        {"a game FIFO that holds nothing yet",
         {"--game", "game.fifo", "--runs", "10", "--json", "report.json"},
         Stdout::Captured,
         Phase::When::FifoEmpty,
         SIGTERM,
         says,
         {"report.json"},
         {},
         true},
    };
    for (const Phase& phase : phases)
        run(phase);
}

} // namespace
