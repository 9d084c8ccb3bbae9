// Runs the built lotteryStudy with outputs on standard output, through symbolic links, into a
// FIFO and the process's own descriptors, clashing with each other, failing, refused, and ended
// by signals and limits, and with standard streams closed. Everything happens in a temporary
// folder.
#include "apps/study/fifo_reader.h"
#include "support/process_runner.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const std::string study = STUDY_PATH;
const std::string csvHeader = "run,tier0,tier1,tier2,tier3,tier4,tier5,tier6,tier7,tier8,"
                              "accepted,total_returns,roi_percent\n";

ProcessResult runStudy(std::vector<std::string> arguments, ProcessOptions options = {}) {
    arguments.insert(arguments.begin(), study);
    return runProcess(arguments, options);
}

struct stat statusOf(const std::string& path) {
    struct stat status = {};
    stat(path.c_str(), &status);
    return status;
}

long long linesOf(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

bool isCsvOfRuns(const std::string& text, long long runs) {
    return text.starts_with(csvHeader) && linesOf(text) == runs + 1;
}

class OutputPaths : public TemporaryFolder {};

TEST_F(OutputPaths, StdoutCarriesOnlyTheFileAndStderrTheReport) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        bool stdoutToFile; // stdout redirected to out.txt, which link.txt points to
        bool (*isTheFile)(const std::string&);
    } cases[] = {
        {"--csv -",
         {"--csv", "-"},
         false,
         [](const std::string& out) { return isCsvOfRuns(out, 50); }},
        {"--svg -",
         {"--svg", "-"},
         false,
         [](const std::string& out) {
             return out.starts_with("<?xml") && out.ends_with("</svg>\n");
         }},
        {"a link to the file that stdout is",
         {"--csv", "link.txt"},
         true,
         [](const std::string& out) { return isCsvOfRuns(out, 50); }},
    };
    std::ofstream(folder / "out.txt").close();
    fs::create_symlink("out.txt", folder / "link.txt");
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--seed", "5", "--runs", "50"};
        for (const std::string& argument : c.arguments)
            arguments.push_back(argument == "link.txt" ? path("link.txt") : argument);
        ProcessOptions options;
        if (c.stdoutToFile) {
            options.out = Stdout::File;
            options.stdoutFile = path("out.txt");
        }
        const ProcessResult result = runStudy(arguments, options);
        const std::string out = c.stdoutToFile ? contentOf(path("out.txt")) : result.out;
        EXPECT_EQ(result.exitCode(), 0) << c.what << ": " << result.err;
        EXPECT_TRUE(c.isTheFile(out)) << c.what << ":\n" << out.substr(0, 300);
        EXPECT_NE(result.err.find("Simulation: 50 runs, each of 6000 tickets at random, seed 5\n"),
                  std::string::npos)
            << c.what << ": the report is not on stderr";
        EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
        EXPECT_EQ(allEntries(), (std::set<std::string>{"link.txt", "out.txt"})) << c.what;
    }
}

TEST_F(OutputPaths, ALinkIsWrittenThroughAndAFifoStraightInto) {
    fs::create_directory(folder / "data");
    fs::create_directory(folder / "out");
    std::ofstream(folder / "data" / "runs.csv") << "old\n";
    fs::permissions(folder / "data" / "runs.csv", fs::perms(0640));
    fs::create_symlink("../data/runs.csv", folder / "out" / "runs.csv");
    ASSERT_EQ(mkfifo(path("out/chart.svg").c_str(), 0600), 0);
    FifoReader chart(path("out/chart.svg"));
    ASSERT_TRUE(chart.opened());

    const ProcessResult result = runStudy({"--seed", "6", "--runs", "40", "--csv",
                                           path("out/runs.csv"), "--svg", path("out/chart.svg")});
    const std::string svg = chart.finish();
    EXPECT_EQ(result.exitCode(), 0) << result.err;
    EXPECT_TRUE(isCsvOfRuns(contentOf(folder / "data" / "runs.csv"), 40));
    EXPECT_EQ(fs::status(folder / "data" / "runs.csv").permissions(), fs::perms(0640));
    EXPECT_TRUE(fs::is_symlink(folder / "out" / "runs.csv"));
    EXPECT_TRUE(svg.starts_with("<?xml") && svg.ends_with("</svg>\n")) << svg.substr(0, 200);
    EXPECT_TRUE(fs::is_fifo(folder / "out" / "chart.svg"));
    EXPECT_EQ(allEntries(), (std::set<std::string>{"data", "data/runs.csv", "out", "out/chart.svg",
                                                   "out/runs.csv"}));
}

TEST_F(OutputPaths, ClashingOutputsAreRefusedBeforeAnyWork) {
    fs::create_symlink("a.csv", folder / "link.csv");
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--csv", "-", "--svg", "-"}, "only one output can be standard output, not both - and -"},
        {{"--csv", path("a.csv"), "--svg", folder.string() + "/./a.csv"},
         folder.string() + "/./a.csv and " + path("a.csv") + " name the same file"},
        {{"--csv", path("link.csv"), "--svg", path("a.csv")},
         path("a.csv") + " and " + path("link.csv") + " name the same file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--runs", "2000"});
        const ProcessResult result = runStudy(arguments);
        EXPECT_EQ(result.exitCode(), 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "lotteryStudy: " + c.message + "\n");
        EXPECT_EQ(allEntries(), std::set<std::string>{"link.csv"});
    }
}

// A file-size limit, with SIGXFSZ at its default as a shell leaves it, is a write error: status
// 1 and a line that says so, not a silent end by SIGXFSZ, and the old file stays whole.
TEST_F(OutputPaths, AFileSizeLimitIsAWriteError) {
    std::ofstream(folder / "runs.csv") << "old\n";
    {
        ProcessOptions options;
        options.fileSizeLimit = 4096; // about 80 rows
        const ProcessResult result =
            runStudy({"--seed", "7", "--runs", "2000", "--csv", path("runs.csv")}, options);
        EXPECT_EQ(result.exitCode(), 1) << "wait status " << result.waitStatus;
        EXPECT_NE(result.err.find("lotteryStudy: cannot write " + path("runs.csv") +
                                  ": File too large\n"),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.out.find("Simulation: 2000 runs"), std::string::npos);
        EXPECT_EQ(contentOf(folder / "runs.csv"), "old\n");
        EXPECT_EQ(allEntries(), std::set<std::string>{"runs.csv"});
    }
    {
        ProcessOptions options;
        options.fileSizeLimit = 1024; // the report is 1606 bytes
        options.out = Stdout::File;
        options.stdoutFile = path("report.txt");
        const ProcessResult result = runStudy({"--runs", "0"}, options);
        EXPECT_EQ(result.exitCode(), 1) << "wait status " << result.waitStatus;
        EXPECT_EQ(result.err,
                  "lotteryStudy: cannot write the report to standard output: File too large\n");
        EXPECT_EQ(contentOf(folder / "report.txt").size(), 1024u);
    }
}

// A closed standard stream is not taken over by an output file: the file holds its own content
// alone, a report to a closed stdout is an error, and stdout named as an output is refused.
TEST_F(OutputPaths, AClosedStandardStreamGetsNoFile) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        Stdout out;
        bool stderrClosed;
        int status;
        std::string message; // the line on stderr, when it is open
        bool jsonLeft;
    } cases[] = {
        {"- with stdout closed",
         {"--csv", "-", "--json", path("j.json")},
         Stdout::Closed,
         false,
         2,
         "cannot write standard output: Bad file descriptor",
         false},
        {"/dev/stdout with stdout closed",
         {"--json", path("j.json"), "--csv", "/dev/stdout"},
         Stdout::Closed,
         false,
         2,
         "cannot write /dev/stdout: Bad file descriptor",
         false},
        {"the report with stdout closed",
         {"--json", path("j.json")},
         Stdout::Closed,
         false,
         1,
         "cannot write the report to standard output: Bad file descriptor",
         true},
        // An unknown kernel's warning goes to stderr once the runs start, after the claims.
        {"a warning with stderr closed",
         {"--json", path("j.json")},
         Stdout::Captured,
         true,
         0,
         "",
         true},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder);
        fs::create_directory(folder);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--seed", "4", "--runs", "60"});
        ProcessOptions options;
        options.out = c.out;
        options.stderrClosed = c.stderrClosed;
        options.extraEnvironment = {"LOTTERY_KERNEL=none-such"};
        const ProcessResult result = runStudy(arguments, options);
        EXPECT_EQ(result.exitCode(), c.status) << c.what << ": wait status " << result.waitStatus;
        if (!c.message.empty()) {
            EXPECT_NE(result.err.find("lotteryStudy: " + c.message + "\n"), std::string::npos)
                << c.what << ": " << result.err;
        }
        if (c.jsonLeft) {
            EXPECT_EQ(allEntries(), std::set<std::string>{"j.json"}) << c.what;
            EXPECT_TRUE(nlohmann::json::accept(contentOf(folder / "j.json")))
                << c.what << ":\n"
                << contentOf(folder / "j.json").substr(0, 300);
        } else {
            EXPECT_EQ(allEntries(), std::set<std::string>{}) << c.what;
        }
        if (c.out == Stdout::Captured) {
            EXPECT_NE(result.out.find("Simulation: 60 runs"), std::string::npos) << c.what;
        }
    }
}

// /dev/stderr and a file that stderr appends to are written through stderr: the log keeps its
// earlier lines, and is not replaced.
TEST_F(OutputPaths, AFileThatStderrAppendsToIsWrittenThrough) {
    for (const std::string name : {"/dev/stderr", "log.txt"}) {
        std::ofstream(folder / "log.txt") << "earlier\n";
        const auto inode = statusOf(path("log.txt")).st_ino;
        ProcessOptions options;
        options.stderrFile = path("log.txt");
        const ProcessResult result = runStudy(
            {"--seed", "3", "--runs", "30", "--csv", name == "log.txt" ? path("log.txt") : name},
            options);
        const std::string log = contentOf(folder / "log.txt");
        EXPECT_EQ(result.exitCode(), 0) << name << ": " << log;
        EXPECT_TRUE(log.starts_with("earlier\n" + csvHeader)) << name << ": " << log.substr(0, 200);
        EXPECT_EQ(linesOf(log), 1 + 31 + 1) << name << ": the earlier line, the CSV, the timing";
        EXPECT_EQ(statusOf(path("log.txt")).st_ino, inode) << name << ": replaced";
        EXPECT_EQ(allEntries(), std::set<std::string>{"log.txt"}) << name;
        fs::remove(folder / "log.txt");
    }
}

// The reader of stdout has gone before the program writes: a write error with status 1, not a
// death by SIGPIPE that leaves a temporary file behind.
TEST_F(OutputPaths, AClosedStdoutPipeIsAWriteError) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
        std::string fileLeft;
    } cases[] = {
        {{"--csv", path("runs.csv")},
         "cannot write the report to standard output: Broken pipe",
         "runs.csv"},
        {{"--csv", "-", "--svg", path("chart.svg")},
         "cannot write standard output: Broken pipe",
         "chart.svg"},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder);
        fs::create_directory(folder);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--seed", "8", "--runs", "60"});
        ProcessOptions options;
        options.out = Stdout::ClosedPipe;
        const ProcessResult result = runStudy(arguments, options);
        EXPECT_TRUE(WIFEXITED(result.waitStatus))
            << "ended by signal " << WTERMSIG(result.waitStatus);
        EXPECT_EQ(result.exitCode(), 1);
        EXPECT_NE(result.err.find("lotteryStudy: " + c.message + "\n"), std::string::npos)
            << result.err;
        EXPECT_EQ(allEntries(), std::set<std::string>{c.fileLeft});
    }
}

// SIGTERM stops the study, which commits what it has; any other ending signal ends it at once,
// as it would have, and its temporary file goes with it. SIGXCPU comes from a CPU-time limit; the
// others once the simulation has written its first rows.
TEST_F(OutputPaths, EndingSignalsLeaveNoTemporaryFile) {
    const struct {
        int signal;
        bool committed;
        bool fromCpuLimit;
    } cases[] = {{SIGTERM, true, false},
                 {SIGHUP, false, false},
                 {SIGUSR1, false, false},
                 {SIGALRM, false, false},
                 {SIGXCPU, false, true}};
    for (const auto& c : cases) {
        fs::remove_all(folder);
        fs::create_directory(folder);
        std::ofstream(folder / "runs.csv") << "old\n";
        ProcessOptions options;
        if (c.fromCpuLimit) {
            options.cpuTimeLimit = 1;
        } else {
            options.signal = c.signal;
            options.signalWhen = [&](pid_t) { return temporaryFileWritten("runs.csv"); };
        }
        const ProcessResult result =
            runStudy({"--seed", "9", "--runs", "50000000", "--csv", path("runs.csv")}, options);
        EXPECT_EQ(allEntries(), std::set<std::string>{"runs.csv"}) << strsignal(c.signal);
        if (c.committed) {
            EXPECT_EQ(result.exitCode(), 130) << strsignal(c.signal) << ": " << result.err;
            EXPECT_TRUE(contentOf(folder / "runs.csv").starts_with(csvHeader));
        } else {
            EXPECT_TRUE(WIFSIGNALED(result.waitStatus) && WTERMSIG(result.waitStatus) == c.signal)
                << strsignal(c.signal) << ": " << result.waitStatus;
            EXPECT_EQ(contentOf(folder / "runs.csv"), "old\n") << strsignal(c.signal);
        }
    }
}

// A file that the user may not replace, here root's in a world-writable folder with the sticky
// bit, as in /tmp, is refused when it is claimed: status 2 and one line before any work, not a
// failure at the end that loses the runs.
TEST_F(OutputPaths, AFileTheUserMayNotReplaceIsRefusedBeforeAnyWork) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to make a file that another user may not replace";
    constexpr int nobody = 65534;
    fs::permissions(folder, fs::perms(0755));
    fs::create_directory(folder / "shared");
    fs::permissions(folder / "shared", fs::perms(01777));
    std::ofstream(folder / "shared" / "runs.csv") << "old\n";
    fs::permissions(folder / "shared" / "runs.csv", fs::perms(0666));

    ProcessOptions options;
    options.user = nobody;
    options.group = nobody;
    const ProcessResult result =
        runStudy({"--runs", "2000", "--csv", path("shared/runs.csv")}, options);
    if (result.exitCode() == 127)
        GTEST_SKIP() << "user " << nobody << " cannot run " << study;
    EXPECT_EQ(result.exitCode(), 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "lotteryStudy: cannot write " + path("shared/runs.csv") +
                              ": Operation not permitted\n");
    EXPECT_EQ(contentOf(folder / "shared" / "runs.csv"), "old\n");
    EXPECT_EQ(allEntries(), (std::set<std::string>{"shared", "shared/runs.csv"}));
}

} // namespace
