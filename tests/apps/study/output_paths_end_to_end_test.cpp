// Runs the built lotteryStudy with outputs on standard output, through symbolic links, into a
// FIFO, clashing with each other, failing, and ended by signals. Everything happens in a
// temporary folder.
#include "apps/study/fifo_reader.h"
#include "support/process_runner.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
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

std::string contentOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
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
        EXPECT_NE(result.err.find("Simulation: 50 runs of 6000 tickets, seed 5\n"),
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

TEST_F(OutputPaths, AFailedWriteLeavesTheOldFileWhole) {
    std::ofstream(folder / "runs.csv") << "old\n";
    ProcessOptions options;
    options.fileSizeLimit = 4096; // about 80 rows
    const ProcessResult result =
        runStudy({"--seed", "7", "--runs", "2000", "--csv", path("runs.csv")}, options);
    EXPECT_EQ(result.exitCode(), 1);
    EXPECT_NE(
        result.err.find("lotteryStudy: cannot write " + path("runs.csv") + ": File too large\n"),
        std::string::npos)
        << result.err;
    EXPECT_NE(result.out.find("Simulation: 2000 runs"), std::string::npos);
    EXPECT_EQ(contentOf(folder / "runs.csv"), "old\n");
    EXPECT_EQ(allEntries(), std::set<std::string>{"runs.csv"});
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

// SIGTERM stops the study, which commits what it has; SIGHUP ends it at once, and its
// temporary file goes with it. Each comes once the simulation has written its first rows.
TEST_F(OutputPaths, EndingSignalsLeaveNoTemporaryFile) {
    const struct {
        int signal;
        bool committed;
    } cases[] = {{SIGTERM, true}, {SIGHUP, false}};
    for (const auto& c : cases) {
        fs::remove_all(folder);
        fs::create_directory(folder);
        ProcessOptions options;
        options.signal = c.signal;
        options.signalWhen = [&](pid_t) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(folder, error))
                if (entry.path().filename().string().starts_with(".runs.csv.tmp-") &&
                    entry.file_size(error) > 0 && !error)
                    return true;
            return false;
        };
        const ProcessResult result =
            runStudy({"--seed", "9", "--runs", "5000000", "--csv", path("runs.csv")}, options);
        if (c.committed) {
            EXPECT_EQ(result.exitCode(), 130) << strsignal(c.signal) << ": " << result.err;
            EXPECT_EQ(allEntries(), std::set<std::string>{"runs.csv"}) << strsignal(c.signal);
            EXPECT_TRUE(contentOf(folder / "runs.csv").starts_with(csvHeader));
        } else {
            EXPECT_TRUE(WIFSIGNALED(result.waitStatus) && WTERMSIG(result.waitStatus) == c.signal)
                << strsignal(c.signal) << ": " << result.waitStatus;
            EXPECT_EQ(allEntries(), std::set<std::string>{}) << strsignal(c.signal);
        }
    }
}

} // namespace
