// Runs the built lotteryStudy as a user would.
#include "prize_table.h"
#include "process_runner.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const std::string study = STUDY_PATH;

// The program's path goes in front because runProcess executes the first element of its list. The
// default of -1 means that no signal is sent; a value of 0 or more sends one that many
// milliseconds after the output starts being read.
ProcessResult runStudy(std::vector<std::string> arguments, int interruptAfterMs = -1) {
    arguments.insert(arguments.begin(), study);
    return runProcess(arguments, Stdin::DevNull, Stdout::Captured, {}, interruptAfterMs);
}

// A fresh, empty folder for the files a test asks for, removed afterwards.
class StudyFiles : public testing::Test {
  protected:
    fs::path folder;
    void SetUp() override {
        // mkdtemp replaces the X's inside name itself, so it needs a writable string, and folder
        // may be set only afterwards. If it fails, the assertion ends SetUp and the test body is
        // skipped.
        std::string name = (fs::temp_directory_path() / "lotteryStudy-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        folder = name;
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string path(const std::string& name) const { return (folder / name).string(); }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST(LotteryStudy, SameSeedSameReportWhateverTheThreads) {
    const ProcessResult one = runStudy({"--seed", "99", "--runs", "3000", "--threads", "1"});
    const ProcessResult two = runStudy({"--seed", "99", "--runs", "3000", "--threads", "2"});
    EXPECT_EQ(one.exitCode(), 0) << one.err;
    EXPECT_EQ(two.exitCode(), 0) << two.err;
    // The thread count must not change a byte of the report. The speed, which differs from run to
    // run, goes to stderr, so stdout can be compared whole.
    EXPECT_EQ(one.out, two.out);
    EXPECT_NE(one.out.find("Simulation: 3000 runs of 6000 tickets, seed 99\n"), std::string::npos);
    EXPECT_NE(one.out.find("Probability that the fixed prize table refuses a run: 3.40e-06\n"),
              std::string::npos);
    EXPECT_NE(one.err.find("million tickets per second"), std::string::npos);
}

TEST(LotteryStudy, HelpGoesToStdout) {
    const ProcessResult result = runStudy({"--help"});
    EXPECT_EQ(result.exitCode(), 0);
    EXPECT_NE(result.out.find("--runs"), std::string::npos);
}

TEST_F(StudyFiles, BadInputsAreRefusedWithoutATrace) {
    // Where two files are asked for, chart.svg could be created and runs.csv could not; the
    // refusal must still leave the folder empty. The same holds when a valid path comes with a bad
    // run count.
    const std::vector<std::vector<std::string>> cases = {
        {"--runs", "-5"},
        {"--runs", "abc"},
        {"--runs", "1000000000001"},
        {"--tickets", "0"},
        {"--tickets", "1000001"},
        {"--tickets", "abc"},
        {"--runs", "0", "--csv", path("runs.csv")},
        {"--threads", "0"},
        {"--seed", "banana"},
        {"--seed", "-1"},
        {"--svg", path("missing/chart.svg")},
        {"--csv", folder.string()},
        {"--svg", path("chart.svg"), "--csv", path("missing/runs.csv")},
        {"--svg", path("chart.svg"), "--runs", "0"},
        {"--json", path("missing/report.json")},
        {"--frobnicate"},
    };
    for (const auto& arguments : cases) {
        const ProcessResult result = runStudy(arguments);
        EXPECT_EQ(result.exitCode(), 2) << arguments[0];
        EXPECT_EQ(result.out, "") << arguments[0];
        EXPECT_TRUE(result.err.starts_with("lotteryStudy: ")) << result.err;
        // The first newline must also be the last character. With empty err both sides would be
        // npos and match, so it is the prefix check above that catches a silent refusal.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(entries().empty()) << arguments[0] << " left " << entries().front();
    }
}

TEST_F(StudyFiles, WritesTheChartAndOneCsvRowPerRun) {
    const ProcessResult result = runStudy(
        {"--seed", "4", "--runs", "250", "--svg", path("chart.svg"), "--csv", path("runs.csv")});
    ASSERT_EQ(result.exitCode(), 0) << result.err;
    EXPECT_EQ(entries().size(), 2u);

    // xmllint has to be installed: the shell's failure to find it also gives a nonzero result.
    const std::string check = "xmllint --noout '" + path("chart.svg") + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << "the SVG does not parse as XML";

    std::ifstream csv(path("runs.csv"));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "run,tier0,tier1,tier2,tier3,tier4,tier5,tier6,tier7,tier8,accepted,"
                    "total_returns,roi_percent");
    long long rows = 0;
    while (std::getline(csv, line)) {
        ++rows;
        // Blanks let the stream operators split the row. A missing or empty field leaves too few
        // values, and the stream check below fails.
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream fields(line);
        long long run, counts[tierCount], accepted, returns;
        double roi;
        fields >> run;
        for (long long& count : counts)
            fields >> count;
        fields >> accepted >> returns >> roi;
        ASSERT_TRUE(fields) << line;
        EXPECT_EQ(run, rows);
        long long tickets = 0, value = 0;
        for (int tier = 0; tier < tierCount; ++tier) {
            tickets += counts[tier];
            value += counts[tier] * prizeAmounts[tier];
        }
        EXPECT_EQ(tickets, ticketCount);
        EXPECT_EQ(returns, value);
        EXPECT_TRUE(accepted == 0 || accepted == 1);
        // Returns over 3000 is a percentage of a 300000 stake, or 50 for each of 6000 tickets:
        // 66258 gives 22.086. The tolerance allows for rounding in the printed value.
        EXPECT_NEAR(roi, returns / 3000.0, 1e-4);
    }
    EXPECT_EQ(rows, 250);
}

TEST_F(StudyFiles, CtrlCStopsCleanlyWithTheRunsSoFar) {
    const ProcessResult result =
        runStudy({"--seed", "8", "--runs", "5000000", "--csv", path("runs.csv")}, 500);
    EXPECT_TRUE(WIFEXITED(result.waitStatus)) << "ended by the signal itself";
    // 130 is 128 + 2, the shell's convention for SIGINT, but the program has to return it itself
    // through a normal exit.
    EXPECT_EQ(result.exitCode(), 130);
    const std::string marker = "Interrupted: the figures below cover the ";
    const std::size_t at = result.out.find(marker);
    ASSERT_NE(at, std::string::npos) << result.out;
    // atoll stops at the first character that is not a digit, so the count has to follow the
    // marker directly and without separators.
    const long long completed = std::atoll(result.out.c_str() + at + marker.size());
    EXPECT_GT(completed, 0);
    EXPECT_LT(completed, 5000000);
    std::ifstream csv(path("runs.csv"));
    long long lines = 0;
    for (std::string line; std::getline(csv, line);)
        ++lines;
    // One header line plus one row for each completed run, so the file and the report must agree
    // on where the study stopped.
    EXPECT_EQ(lines, completed + 1);
}

} // namespace
