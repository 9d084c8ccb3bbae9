// Runs the built lotteryStudy as a user would.
#include "lottery/game_file.h"
#include "lottery/prize_table.h"
#include "support/display_width.h"
#include "support/process_runner.h"
#include "support/temporary_folder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace lottery;

namespace fs = std::filesystem;
// STUDY_PATH is a macro that the build has to define as a string literal: the path of the program
// that these tests start.
const std::string study = STUDY_PATH;

// The arguments come by value because the program's path is inserted in front of them, which
// leaves the caller's vector as it was and lets a test reuse it. The exit status is not checked
// here, since many cases expect a refusal: each caller has to look at exitCode() before it trusts
// the output.
ProcessResult runStudy(std::vector<std::string> arguments, const ProcessOptions& options = {}) {
    arguments.insert(arguments.begin(), study);
    return runProcess(arguments, options);
}

// The files a test asks for go into a fresh folder.
class StudyFiles : public TemporaryFolder {};

// The same seed gives the same report and the same CSV whatever the threads and the kernel.
TEST_F(StudyFiles, SameSeedSameReportWhateverTheThreadsAndKernel) {
    // Inside this test the name hides the path constant of the same name. runStudy() still sees
    // the constant, so the program's path is put in front of these options as in the other tests.
    const std::vector<std::string> study = {"--seed", "99", "--runs", "3000"};
    auto run = [&](const char* threads, const char* kernel, const std::string& csv) {
        ProcessOptions options;
        options.extraEnvironment = {std::string("LOTTERY_KERNEL=") + kernel};
        std::vector<std::string> arguments = study;
        arguments.insert(arguments.end(), {"--threads", threads, "--csv", path(csv)});
        return runStudy(arguments, options);
    };
    const ProcessResult one = run("1", "", "one.csv");
    EXPECT_EQ(one.exitCode(), 0) << one.err;
    EXPECT_NE(one.out.find("Simulation: 3000 runs, each of 6000 tickets at random, seed 99\n"),
              std::string::npos);
    // The figure is compared as printed, so a change of its format fails here just as a change of
    // its value does.
    EXPECT_NE(one.out.find("Probability that the fixed prize table refuses a run: 3.40e-06\n"),
              std::string::npos);
    // The speed and the number of threads differ from run to run, so they have to stay on stderr:
    // the loop below compares the whole of stdout, which could not be equal if this line were
    // there.
    EXPECT_NE(one.err.find(" tickets a second on 1 thread"), std::string::npos) << one.err;
    std::ifstream oneCsv(path("one.csv"));
    // The stream iterators copy the bytes as they are, line ends included, so the comparison below
    // is of whole files and not of parsed rows.
    const std::string csv{std::istreambuf_iterator<char>(oneCsv), {}};
    // The first case changes the threads alone, the second the threads and the kernel, the third
    // the kernel alone, so a failure tells which of the two the result depends on. Only the first
    // element names its type; the braces after it take the same one.
    for (const auto& [threads, kernel] : {std::pair{"2", ""}, {"2", "portable"}, {"1", "avx2"}}) {
        const ProcessResult other = run(threads, kernel, "other.csv");
        EXPECT_EQ(other.exitCode(), 0) << other.err;
        EXPECT_EQ(other.out, one.out) << threads << " threads, kernel " << kernel;
        std::ifstream otherCsv(path("other.csv"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(otherCsv), {}), csv)
            << threads << " threads, kernel " << kernel;
    }
}

TEST(LotteryStudy, HelpGoesToStdout) {
    const ProcessResult result = runStudy({"--help"});
    EXPECT_EQ(result.exitCode(), 0);
    EXPECT_NE(result.out.find("--runs"), std::string::npos);
}

// The release, and the versions of the formats it writes and reads: the schema is the one the
// JSON itself states.
TEST(LotteryStudy, VersionNamesTheReleaseAndTheFormats) {
    // With "--json -" the whole of stdout has to be the JSON: any other text there makes parse()
    // throw, which fails the test. No runs and a single ticket keep this first call short.
    const ProcessResult json = runStudy({"--runs", "0", "--tickets", "1", "--json", "-"});
    ASSERT_EQ(json.exitCode(), 0) << json.err;
    const int schema = nlohmann::json::parse(json.out).at("schema").get<int>();
    const ProcessResult result = runStudy({"--version"});
    EXPECT_EQ(result.exitCode(), 0);
    EXPECT_EQ(result.out, std::string("lotteryStudy ") + PROJECT_VERSION + "\nreport JSON schema " +
                              std::to_string(schema) + "\ngame file format " +
                              std::to_string(gameFileFormat) + "\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(StudyFiles, BadInputsAreRefusedWithoutATrace) {
    // Output files named here lie in the test's folder or in a missing folder below it, so that a
    // leftover shows in entries(). Some cases join a sound option to a bad one: chart.svg could be
    // created, but missing/runs.csv cannot, and then the chart must not stay behind either. A
    // chart or a CSV without runs is refused too.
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
        {"--game", path("no such game.toml"), "--json", path("report.json")},
        {"--game", "powerball", "--prize", "Jakpot=5", "--json", path("report.json")},
        {"--prize", "9=-1"},
        {"--prize", "first"},
    };
    for (const auto& arguments : cases) {
        const ProcessResult result = runStudy(arguments);
        EXPECT_EQ(result.exitCode(), 2) << arguments[0];
        EXPECT_EQ(result.out, "") << arguments[0];
        EXPECT_TRUE(result.err.starts_with("lotteryStudy: ")) << result.err;
        // The first line end must be the last character, which means exactly one line. An empty
        // stderr would pass this check, because find() then gives npos and 0 - 1 wraps round to
        // the same value; the check of the prefix above rules that out.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
        // The message after << is evaluated only when the check fails, so begin() is dereferenced
        // only when there is an entry to name.
        EXPECT_TRUE(entries().empty()) << arguments[0] << " left " << *entries().begin();
    }
}

// One row of the runs' CSV.
struct CsvRun {
    // The members follow the order of the columns: the run's number from 1, the tickets in each
    // tier, 1 or 0 for accepted, the money returned and the ROI in percent. The tiers are read by
    // count, so tierSlots has to match the nine tier columns that csvRuns() checks in the header,
    // or the later fields would shift.
    long long run = 0, counts[tierSlots] = {}, accepted = 0, returns = 0;
    double roi = 0;
};

// The rows of a CSV of runs, after checking its header.
std::vector<CsvRun> csvRuns(const std::string& path) {
    // A file that cannot be opened leaves the line empty, so the check of the header reports it
    // and the function returns no rows instead of failing in some later step.
    std::ifstream csv(path);
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "run,tier0,tier1,tier2,tier3,tier4,tier5,tier6,tier7,tier8,accepted,"
                    "total_returns,roi_percent");
    std::vector<CsvRun> runs;
    while (std::getline(csv, line)) {
        // With spaces for commas, >> can split the row, which works because each of its 13 fields
        // is a number. An empty field would not be noticed where it stands: the later values would
        // move one place to the left and the last read, of the ROI, would find nothing.
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream fields(line);
        CsvRun run;
        fields >> run.run;
        for (long long& count : run.counts)
            fields >> count;
        fields >> run.accepted >> run.returns >> run.roi;
        // A stream that failed once stays failed, so this one check covers the reads above,
        // whichever of them went wrong.
        EXPECT_TRUE(fields) << line;
        runs.push_back(run);
    }
    return runs;
}

// Every row adds up: its tickets, its money, its ROI, in run order.
TEST_F(StudyFiles, WritesTheChartAndOneCsvRowPerRun) {
    const struct {
        const char* tickets;
        const char* runs;
        bool chart;
    } cases[] = {{"6000", "250", true}, {"13", "40", false}};
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--seed",    "4",       "--runs", c.runs,
                                              "--tickets", c.tickets, "--csv",  path("runs.csv")};
        if (c.chart)
            arguments.insert(arguments.end(), {"--svg", path("chart.svg")});
        const ProcessResult result = runStudy(arguments);
        ASSERT_EQ(result.exitCode(), 0) << result.err;
        EXPECT_EQ(entries().size(), c.chart ? 2u : 1u);
        if (c.chart) {
            // The single quotes keep the shell from splitting the path. The check needs xmllint on
            // the machine: without it the shell returns a status other than 0 and the test fails
            // as it would for a broken chart.
            const std::string check = "xmllint --noout '" + path("chart.svg") + "'";
            EXPECT_EQ(std::system(check.c_str()), 0) << "the SVG does not parse as XML";
        }
        const std::vector<CsvRun> runs = csvRuns(path("runs.csv"));
        // This has to be an ASSERT: with the number of rows settled, the loop below can tie row i
        // to run i + 1, and a file without rows cannot pass by giving the loop nothing to check.
        ASSERT_EQ(runs.size(), std::stoul(c.runs)) << c.tickets << " tickets";
        const long long tickets = std::stoll(c.tickets);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const CsvRun& run = runs[i];
            EXPECT_EQ(run.run, static_cast<long long>(i) + 1);
            // The counts of the tiers, tier 0 included, must add up to the tickets bought, and the
            // same counts times the prizes must give the row's money. Both sums are rebuilt from
            // the columns, so one wrong count shows in at least one of them.
            long long all = 0, value = 0;
            for (int tier = 0; tier < tierSlots; ++tier) {
                all += run.counts[tier];
                value += run.counts[tier] * prizeAmounts[tier];
            }
            EXPECT_EQ(all, tickets);
            EXPECT_EQ(run.returns, value);
            EXPECT_TRUE(run.accepted == 0 || run.accepted == 1);
            // The ROI here is the share of the stake that came back, not the gain: a run that gets
            // exactly its stake back reads 100, and one that wins nothing reads 0. The tolerance
            // leaves room for the decimals at which the CSV rounds.
            EXPECT_NEAR(run.roi, static_cast<double>(run.returns) * 100 / (tickets * ticketPrice),
                        1e-4);
        }
        // The second case expects a single file in the folder. Without this the chart of the first
        // case would still be there and be counted as a second one.
        for (const std::string& name : entries())
            fs::remove(folder / name);
    }
}

// AddressSanitizer keeps memory of its own, so memory figures and limits mean nothing under it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
// The tests branch on this constant rather than on the macro, so that the code on both sides is
// compiled in every build.
constexpr bool sanitized = false;
#endif

// A billion runs stopped by Ctrl-C once the CSV has its first rows: the runs completed are
// reported and in the CSV, and memory stayed small all along.
TEST_F(StudyFiles, CtrlCStopsCleanlyWithTheRunsSoFar) {
    ProcessOptions options;
    // The signal waits for rows in the CSV's temporary file instead of for a length of time, so on
    // a slow machine it cannot arrive before some run is complete. The check below that the count
    // is above 0 rests on this.
    options.signalWhen = [&](pid_t) { return temporaryFileWritten("runs.csv"); };
    const ProcessResult result =
        runStudy({"--seed", "8", "--runs", "1000000000", "--csv", path("runs.csv")}, options);
    // A process killed by SIGINT has not exited in the sense of WIFEXITED, although a shell would
    // show 128 + 2 = 130 for it as well. Both checks together require that the program caught the
    // signal and chose the status itself.
    EXPECT_TRUE(WIFEXITED(result.waitStatus)) << "ended by the signal itself";
    EXPECT_EQ(result.exitCode(), 130);
    const std::string marker = "Interrupted: the figures below cover the ";
    const std::size_t at = result.out.find(marker);
    ASSERT_NE(at, std::string::npos) << result.out;
    // atoll() stops at the first character that is not a digit, so the report must write this
    // count without grouping: "12,345" would be read as 12, and the comparison with the CSV's
    // lines would fail.
    const long long completed = std::atoll(result.out.c_str() + at + marker.size());
    EXPECT_GT(completed, 0);
    EXPECT_LT(completed, 1000000000);
    std::ifstream csv(path("runs.csv"));
    long long lines = 0;
    for (std::string line; std::getline(csv, line);)
        ++lines;
    // The header is one line and each completed run another, so the report and the CSV must have
    // stopped at the same run.
    EXPECT_EQ(lines, completed + 1);
    if (!sanitized) {
        // The limit is 100 MB, as the figure is in KB. It holds for a study asked for a billion
        // runs, so anything kept in memory for each run still to come would break it.
        EXPECT_LT(result.peakMemoryKb, 100 * 1024);
    }
}

// An allocation that fails is one line on stderr and status 1, with nothing written.
TEST_F(StudyFiles, RunningOutOfMemoryIsOneClearLine) {
    if (sanitized)
        GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit in an address-space limit";
    ProcessOptions options;
    options.addressSpaceLimit = 64ll << 20; // the law of a million tickets needs about 70 MB
    const ProcessResult result =
        runStudy({"--runs", "0", "--tickets", "1000000", "--json", path("report.json")}, options);
    EXPECT_EQ(result.exitCode(), 1) << result.err;
    // The output must be empty, not cut short: the law has to be worked out before the first line
    // of the report is printed.
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("lotteryStudy: ")) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    EXPECT_TRUE(entries().empty());
}

// The number that follows `label` in the report, its digits grouped or not.
double numberAfter(const std::string& text, const std::string& label) {
    // The first place where the label occurs is taken. A caller that wants a later one passes the
    // text from there on. A label that is missing fails the test and gives -1, so the caller goes
    // on without reading outside the text.
    const std::size_t at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    if (at == std::string::npos)
        return -1;
    std::string digits;
    for (std::size_t i = at + label.size(); i < text.size(); ++i) {
        const char c = text[i];
        // A comma is dropped only between a digit and what groups with it: "70,012" is read as
        // 70012, while in "0, highest" a space follows the comma, so the number ends there and the
        // result is 0.
        if (c == ',' && i + 1 < text.size() &&
            std::isdigit(static_cast<unsigned char>(text[i + 1])))
            continue;
        // The letter e and the minus sign are kept for figures such as "3.40e-06". More may be
        // collected than belongs to the number, such as the full stop of a sentence, but strtod()
        // takes the longest start that is a number. If no digit follows the label the result is 0.
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != 'e')
            break;
        digits += c;
    }
    return std::strtod(digits.c_str(), nullptr);
}

// The whole report as JSON: it parses, has every key, and says what the text says.
TEST_F(StudyFiles, JsonHoldsTheReport) {
    const ProcessResult result = runStudy({"--seed", "12", "--runs", "3000", "--tickets", "700",
                                           "--budgets", "--json", path("report.json")});
    ASSERT_EQ(result.exitCode(), 0) << result.err;
    std::ifstream file(path("report.json"));
    const nlohmann::json json = nlohmann::json::parse(file);
    EXPECT_EQ(json["tickets"], 700);
    EXPECT_EQ(json["stake"], 35000);

    const nlohmann::json& exact = json["exact"];
    for (const char* key : {"expected_return", "roi_percent", "roi_sd_percent",
                            "p_return_at_least_stake", "p_refused", "error_bound"})
        EXPECT_TRUE(exact.contains(key)) << key;
    // The program states a bound on its own numerical error, and the test holds it to that bound's
    // size; the comparisons with the text below are far coarser, as they are limited by the
    // decimals printed.
    EXPECT_LE(exact["error_bound"].get<double>(), 1e-10);
    const std::string& out = result.out;
    // The text rounds to two decimals, so it may differ from the JSON by half a unit of the last
    // one, 0.005. The tolerances below follow the same rule for the decimals or the significant
    // digits that each figure is printed with.
    EXPECT_NEAR(exact["expected_return"].get<double>(),
                numberAfter(out, "On average they get back "), 0.005);
    EXPECT_NEAR(exact["roi_percent"].get<double>(), numberAfter(out, "Expected ROI: "), 0.005);
    const std::string spread = "Standard deviation of a run's return: ";
    // The line gives the spread as money first and as a percentage in parentheses after it. The
    // search for " (" starts at the label, as an earlier parenthesis in the report would otherwise
    // be taken.
    const std::size_t share = out.find(" (", out.find(spread));
    EXPECT_NEAR(exact["roi_sd_percent"].get<double>(), numberAfter(out.substr(share), " ("), 0.005);
    const double atLeastStake = exact["p_return_at_least_stake"];
    EXPECT_NEAR(atLeastStake, numberAfter(out, "P(return >= stake) = "), atLeastStake * 1e-5);
    // A tolerance relative to the value, because a probability this small is printed with three
    // significant digits: for 3.40e-06 the rounding is at most 0.005e-06, well within one percent,
    // while a fixed tolerance would accept any small number.
    EXPECT_NEAR(exact["p_refused"].get<double>(), numberAfter(out, "refuses a run: "),
                exact["p_refused"].get<double>() * 0.01);
    ASSERT_EQ(exact["quantiles"].size(), 7u);
    const nlohmann::json& median = exact["quantiles"][3];
    EXPECT_EQ(median["p"], 0.5);
    // The text has this sentence only when the median is above 0; a median of 0 has a wording of
    // its own. So the test needs enough tickets for half the runs to win something, which 700 are.
    EXPECT_EQ(median["return"].get<long long>(), numberAfter(out, "Half the time they get back "));
    ASSERT_EQ(exact["tiers"].size(), std::size_t{tierSlots});
    EXPECT_EQ(exact["tiers"][1]["name"], tierNamesUtf8[1]);
    EXPECT_EQ(exact["tiers"][1]["winning_tickets"], 1);
    EXPECT_EQ(exact["tiers"][1]["prize"], prizeAmounts[1]);

    const nlohmann::json& simulation = json["simulation"];
    EXPECT_EQ(simulation["seed"], 12);
    EXPECT_EQ(simulation["runs"], 3000);
    EXPECT_EQ(simulation["completed"], 3000);
    // Where the simulation estimates what the exact report gives, the key is the same.
    for (const char* key :
         {"roi_percent", "roi_sd_percent", "p_return_at_least_stake", "quantiles", "tiers"})
        EXPECT_TRUE(simulation.contains(key) && exact.contains(key)) << key;
    EXPECT_NEAR(simulation["roi_percent"].get<double>(), numberAfter(out, "Mean ROI: "), 0.005);
    // 3000 runs of 700 tickets expect far fewer than one first prize, which makes 2.7% of the
    // mean: no interval, and the text says why.
    EXPECT_TRUE(simulation["roi_ci95_percent"].is_null());
    EXPECT_EQ(simulation["rare_prizes"]["tiers"], nlohmann::json::array({1, 2}));
    EXPECT_NEAR(simulation["rare_prizes"]["exact_roi_percent"].get<double>(),
                numberAfter(out, "(first prize and second prize) make "), 0.005);
    const std::string simulatedSpread = "Simulated standard deviation: ";
    EXPECT_NEAR(simulation["roi_sd_percent"].get<double>(),
                numberAfter(out.substr(out.find(" (", out.find(simulatedSpread))), " ("), 0.005);
    EXPECT_NEAR(simulation["return_fit"]["p_value"].get<double>(),
                numberAfter(out, "returns against the exact law: p = "), 0.0005);
    EXPECT_NEAR(simulation["tier_fit"]["p_value"].get<double>(),
                numberAfter(out, "tier frequencies: p = "), 0.0005);
    const long long runsAtLeastStake = simulation["runs_at_least_stake"];
    // This is compared without a tolerance: the key must be the very quotient of the two counts,
    // and the JSON must write it with enough digits to be read back as the same double.
    EXPECT_EQ(simulation["p_return_at_least_stake"].get<double>(), runsAtLeastStake / 3000.0);
    EXPECT_NE(out.find("Runs that got back at least the stake: " +
                       std::to_string(runsAtLeastStake) + " of 3000 ("),
              std::string::npos);
    EXPECT_EQ(simulation["lowest_return"], numberAfter(out, "Lowest return "));
    EXPECT_EQ(simulation["highest_return"], numberAfter(out, "), highest "));
    long long tickets = 0;
    for (const nlohmann::json& tier : simulation["tiers"])
        tickets += tier["tickets"].get<long long>();
    EXPECT_EQ(tickets, 3000 * 700);
    // The histogram's bins hold every run, and expect them all.
    const nlohmann::json& histogram = simulation["histogram"];
    // Runs outside the range of the bins are counted in "below" and "above". The sums start from
    // these two, or they would fall short of 3000 whenever a run lies outside.
    long long runs =
        histogram["below"]["runs"].get<long long>() + histogram["above"]["runs"].get<long long>();
    double expected = histogram["below"]["expected_runs"].get<double>() +
                      histogram["above"]["expected_runs"].get<double>();
    for (const nlohmann::json& bin : histogram["bins"]) {
        runs += bin["runs"].get<long long>();
        expected += bin["expected_runs"].get<double>();
        EXPECT_NEAR(bin["to_percent"].get<double>() - bin["from_percent"].get<double>(),
                    histogram["bin_width_percent"].get<double>(), 1e-9);
    }
    EXPECT_EQ(runs, 3000);
    EXPECT_NEAR(expected, 3000, 1e-6);

    const nlohmann::json& budgets = json["budgets"];
    ASSERT_EQ(budgets.size(), 9u); // the eight budgets and 700 tickets
    // The rows are in order of tickets and the study's own number is sorted in among them. Three
    // of the fixed budgets are smaller than 700 and the other five start at 1000, so its row is at
    // index 3.
    EXPECT_EQ(budgets[3]["tickets"], 700);
    EXPECT_EQ(budgets[3]["p_return_at_least_stake"], atLeastStake);
    // Equality without a tolerance: the row for 700 tickets and the exact report must come from
    // the same law, not from two computations that merely agree closely.
    EXPECT_EQ(budgets[3]["quantiles"], exact["quantiles"]);
}

// The mean's confidence interval is given where the runs see the prizes that make the mean, and
// withheld, saying why, where they expect to see one fewer than ten times.
TEST_F(StudyFiles, TheMeansIntervalOnlyWhereTheRunsSeeThePrizes) {
    // The stream is a temporary that closes the file at the end of the statement, so the whole
    // text is on disk before the program reads it.
    std::ofstream(path("pick3.toml"))
        << "name = \"Pick 3\"\nticket_price = 1\ncurrency = \"EUR\"\n[main]\nnumbers = 20\n"
           "pick = 3\n[[tiers]]\nname = \"Three\"\nmain = 3\nprize = 500\n"
           "[[tiers]]\nname = \"Two\"\nmain = 2\nprize = 5\n";
    // Three of 20 makes 1140 possible draws: one wins the Three and 3 x 17 = 51 win the Two. The
    // first case buys 50000 tickets, so it expects 50000 / 1140 = 44 of the rarer prize. The
    // second buys 200, which gives 200 x 51 / 1140 = 8.9 even for the Two, below ten, so both
    // tiers are listed as rare.
    for (const char* runs : {"5000", "20"}) {
        SCOPED_TRACE(runs);
        const ProcessResult result =
            runStudy({"--game", path("pick3.toml"), "--tickets", "10", "--runs", runs, "--seed",
                      "4", "--json", path("runs.json")});
        ASSERT_EQ(result.exitCode(), 0) << result.err;
        std::ifstream file(path("runs.json"));
        const nlohmann::json simulation = nlohmann::json::parse(file)["simulation"];
        const nlohmann::json& interval = simulation["roi_ci95_percent"];
        // 5000 runs of 10 tickets expect 44 wins of the Three; 20 runs, 0.18 of the Three and
        // 8.9 of the Two.
        if (runs == std::string("5000")) {
            ASSERT_TRUE(interval.is_array());
            EXPECT_NEAR(interval[0].get<double>(),
                        numberAfter(result.out, "95% confidence interval "), 0.005);
            EXPECT_EQ(simulation["rare_prizes"]["tiers"], nlohmann::json::array());
        } else {
            EXPECT_TRUE(interval.is_null());
            EXPECT_EQ(simulation["rare_prizes"]["tiers"], nlohmann::json::array({1, 2}));
            EXPECT_NE(result.out.find("No confidence interval: prizes that 20 runs expect to win "
                                      "fewer than 10 times"),
                      std::string::npos)
                << result.out;
        }
    }
}

// A player's own entry: a system reports what it wins in each class of draw, beside as many quick
// picks with the same mean; lines from a file are the same lines given one by one; a syndicate's
// member is reported one share of every amount the entry costs or wins.
TEST_F(StudyFiles, SystemsLinesAndSyndicates) {
    // Each call writes the same entry.json and reads it back before the next call replaces it. The
    // status is checked with EXPECT because ASSERT returns without a value, which a lambda that
    // returns the JSON does not allow.
    const auto json = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--runs", "0", "--json", path("entry.json")});
        const ProcessResult result = runStudy(arguments);
        EXPECT_EQ(result.exitCode(), 0) << result.err;
        std::ifstream file(path("entry.json"));
        return nlohmann::json::parse(file);
    };
    const nlohmann::json system = json({"--game", "lotto6aus49", "--system", "10"});
    EXPECT_EQ(system["play"], nlohmann::json::parse(R"({"kind": "system", "lines": 210,
        "members": 1, "numbers": 10, "second_numbers": 1})"));
    // Ten numbers hold C(10,6) = 210 lines of six, and 210 lines at 1.20 EUR make 252.
    EXPECT_EQ(system["stake"], 252);
    const nlohmann::json& exact = system["exact"];
    double total = 0;
    for (const nlohmann::json& outcome : exact["system_outcomes"]) {
        total += outcome["probability"].get<double>();
        // All six numbers drawn are among the ten played. A line with k of them takes 6 - k from
        // the other four: 1 line has six, 6 x 4 = 24 have five, 15 x 6 = 90 have four and 20 x 4 =
        // 80 have three. The 15 lines left have two, which win nothing without the second number.
        if (outcome["main_hits"] == 6 && outcome["second_hits"] == 0) {
            EXPECT_EQ(outcome["prizes"], nlohmann::json::parse(R"([{"tier": "Klasse 2", "lines": 1},
                {"tier": "Klasse 4", "lines": 24}, {"tier": "Klasse 6", "lines": 90},
                {"tier": "Klasse 8", "lines": 80}])"));
        }
    }
    EXPECT_NEAR(total, 1, 1e-12);
    // The mean of 210 quick picks, other chances.
    const nlohmann::json quick = json({"--game", "lotto6aus49", "--tickets", "210"});
    // The mean of a sum is the sum of the means, even though the lines of a system share numbers
    // and win together. So 210 separate quick picks have the same mean, while the chance of any
    // prize differs between the two.
    EXPECT_NEAR(exact["expected_return"].get<double>(),
                quick["exact"]["expected_return"].get<double>(), 1e-9);
    // The system wins something when at least three of the six drawn numbers are among its ten,
    // chance 0.0903, or when exactly two are, chance 0.2647, and the second number, one of ten,
    // matches too: 0.0903 + 0.0265 = 0.1167.
    EXPECT_NEAR(exact["p_any_prize"].get<double>(), 0.1167, 5e-5);
    EXPECT_EQ(exact["quick_picks"]["p_any_prize"], quick["exact"]["p_any_prize"]);

    // The file has what the reader must pass over, a line of comment, an empty line and a comment
    // after the numbers, and what it must keep: a line given twice is two tickets, as the count of
    // 3 below requires.
    std::ofstream(path("lines.txt")) << "# ours\n1 2 3 4 5 + 6\n\n7 8 9 10 11 + 6 # and again\n"
                                        "1 2 3 4 5 + 6\n";
    const nlohmann::json fromFile = json({"--game", "powerball", "--lines", path("lines.txt")});
    // The third line has its numbers in reverse, while the file has them in rising order. The two
    // reports can be equal only if the order within a line does not matter.
    const nlohmann::json given = json({"--game", "powerball", "--line", "1 2 3 4 5 + 6", "--line",
                                       "7 8 9 10 11 + 6", "--line", "5 4 3 2 1 + 6"});
    EXPECT_EQ(fromFile["exact"], given["exact"]);
    EXPECT_EQ(given["play"]["lines"], 3);

    const nlohmann::json shared = json({"--game", "lotto6aus49", "--system", "10", "--share", "7"});
    EXPECT_EQ(shared["play"]["members"], 7);
    // Each member pays 252 / 7 = 36.
    EXPECT_EQ(shared["stake"], 36);
    EXPECT_NEAR(shared["exact"]["expected_return"].get<double>(),
                exact["expected_return"].get<double>() / 7, 1e-9);
    // Stake and return are both divided by 7, so the same outcomes reach the stake and the chance
    // must stay exactly what it was for the whole entry.
    EXPECT_EQ(shared["exact"]["p_return_at_least_stake"], exact["p_return_at_least_stake"]);
    const ProcessResult text =
        runStudy({"--game", "lotto6aus49", "--system", "10", "--share", "7", "--runs", "0"});
    EXPECT_NE(text.out.find("36.00 EUR staked by each of 7 members"), std::string::npos)
        << text.out;
    EXPECT_LE(widestLine(text.out), 80) << text.out;
}

// What is no entry of the game is refused before any work, in one line, nothing written.
TEST_F(StudyFiles, BadEntriesAreRefusedInOneLine) {
    std::ofstream(path("bad.txt")) << "1 2 3 4 5 6\n1 2 3 4 5\n";
    // A row without --game is about the program's own game, 6 numbers of 1 to 49. The text
    // expected is a part of the message, enough to tell which check refused the entry. In the last
    // row, 20 numbers make C(20,6) = 38760 lines for each draw.
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } refused[] = {
        {{"--system", "5"}, "--system: a system takes 6 to 49 numbers of the main drum, not 5"},
        {{"--system", "50"}, "not 50"},
        {{"--system", "ten"}, "--system: wants a whole number of the main drum's numbers"},
        {{"--line", "1 2 3 4 5"}, "--line: \"1 2 3 4 5\": a line holds 6 numbers"},
        {{"--line", "1 2 3 4 5 5"}, "5 is given twice"},
        {{"--line", "1 2 3 4 5 50"}, "50 is not a number of the main drum, 1 to 49"},
        {{"--line", "1 2 3 4 5 6 + 7"}, "the game has no second drum"},
        {{"--game", "powerball", "--line", "1 2 3 4 5"}, "after a '+'"},
        {{"--game", "powerball", "--system", "6", "--system-second", "30"},
         "--system-second: a system takes 1 to 26 numbers of the second drum, not 30"},
        {{"--system-second", "2"}, "--system-second: goes with a system"},
        {{"--system", "8", "--line", "1 2 3 4 5 6"}, "give a system or lines, not both"},
        {{"--system", "8", "--tickets", "10"}, "--system plays its own lines: leave out --tickets"},
        {{"--line", "1 2 3 4 5 6", "--budgets"}, "--budgets compares numbers of quick picks"},
        {{"--system", "8", "--budget", "500"}, "--budget: buys quick picks"},
        {{"--share", "0"}, "--share: wants a whole number of members from 1 to 1000000, not 0"},
        {{"--lines", path("missing.txt")}, "missing.txt: cannot open the file"},
        {{"--lines", path("bad.txt")}, "bad.txt:2: a line holds 6 numbers of the main drum, not 5"},
        {{"--system", "20", "--draws", "100"}, "--system and --draws: 38760 tickets in each of"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> arguments = c.arguments;
        // A report file is asked for in each case so that its absence afterwards shows that the
        // refusal came before any output was written.
        arguments.insert(arguments.end(), {"--runs", "0", "--json", path("entry.json")});
        const ProcessResult result = runStudy(arguments);
        EXPECT_EQ(result.exitCode(), 2) << c.arguments[0];
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(path("entry.json")));
    }
}

// One draw at each jackpot of the cycle is the one-draw report at that jackpot with that draw's
// sales; the habit along the cycle, one draw long, is the draw at the jackpot it starts from.
TEST_F(StudyFiles, TheJackpotsCycle) {
    const auto json = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--runs", "0", "--json", path("cycle.json")});
        const ProcessResult result = runStudy(arguments);
        EXPECT_EQ(result.exitCode(), 0) << result.err;
        std::ifstream file(path("cycle.json"));
        return nlohmann::json::parse(file);
    };
    const std::vector<std::string> powerball = {"--game", "powerball", "--tickets", "5"};
    // Puts the game and the five tickets in front of the options given, so that the reports
    // compared in this test differ only in what a call adds.
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), powerball.begin(), powerball.end());
        return more;
    };
    const nlohmann::json rows = json(with({"--jackpots"}))["exact"]["jackpots"];
    // The loop below reads rows 0 and 7 and the last one, so a table that is too short has to stop
    // the test here.
    ASSERT_GE(rows.size(), 20u);
    for (const std::size_t k : {std::size_t{0}, std::size_t{7}, rows.size() - 1}) {
        const nlohmann::json& row = rows[k];
        // For a double, "{}" writes the shortest decimal that reads back as the same value, so the
        // second report gets the jackpot of the row unrounded. std::to_string() would cut it to
        // six decimals and could move the results by more than the tolerances below.
        const nlohmann::json one =
            json(with({"--jackpot", fmt::format("{}", row["jackpot"].get<double>()), "--sold",
                       fmt::format("{}", row["sold"].get<std::int64_t>())}));
        const double mean = one["exact"]["expected_return"].get<double>();
        // The mean is money and is compared relative to its size; the chances below lie between 0
        // and 1 and take a fixed tolerance.
        EXPECT_NEAR(row["expected_return"].get<double>(), mean, mean * 1e-12) << row;
        EXPECT_NEAR(row["p_return_at_least_stake"].get<double>(),
                    one["exact"]["p_return_at_least_stake"].get<double>(), 1e-12);
        EXPECT_NEAR(row["p_shared"].get<double>(),
                    one["exact"]["pools"][0]["p_shared"].get<double>(), 1e-12);
    }
    // Without --sold the sales table gives the draw's other tickets at the jackpot asked.
    EXPECT_EQ(json(powerball)["terms"]["sold"], rows[0]["sold"]);
    const nlohmann::json cycle = json(with({"--cycle", "--jackpot", "101205836.25"}));
    EXPECT_EQ(cycle["terms"]["cycle"], true);
    const nlohmann::json fixed = json(with({"--jackpot", "101205836.25"}));
    EXPECT_NEAR(cycle["exact"]["expected_return"].get<double>(),
                fixed["exact"]["expected_return"].get<double>(), 1e-13);
    EXPECT_NEAR(cycle["exact"]["p_return_at_least_stake"].get<double>(),
                fixed["exact"]["p_return_at_least_stake"].get<double>(), 1e-12);

    // A roll-down draw worth more than its price: 2.5982 USD for each 2 USD ticket.
    const nlohmann::json rolledDown =
        json({"--game", std::string(FIXTURES) + "/rolldown_draw.toml", "--tickets", "1"});
    EXPECT_NEAR(rolledDown["exact"]["expected_return"].get<double>(), 2.5982, 5e-5);

    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } refused[] = {
        {{"--cycle"},
         "--cycle: 6 of 49 with a special number: its game file says nothing of how "
         "its jackpot moves ([jackpot])"},
        {{"--game", "lotto649", "--jackpots"}, "--jackpots: Lotto 6/49 Classic (Canada): its game"},
        {{"--game", "euromillions", "--cycle"}, "does not say how its jackpot grows"},
        {{"--game", "powerball", "--cycle", "--system", "6"},
         "--cycle takes quick picks: leave out the system or lines"},
    };
    for (const auto& c : refused) {
        const ProcessResult result = runStudy(c.arguments);
        EXPECT_EQ(result.exitCode(), 2) << c.arguments[0];
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

// A game file that is not sound is refused before any work, with its line named.
TEST_F(StudyFiles, ABadGameFileIsRefusedNamingItsLine) {
    // The fault is that 12 numbers are to be picked from 10. That can only be seen once both are
    // known, and it is to be reported at the line of "pick", the fifth.
    std::ofstream(path("mine.toml")) << "name = \"Mine\"\nticket_price = 2\n[main]\n"
                                        "numbers = 10\npick = 12\n[[tiers]]\nname = \"All\"\n"
                                        "main = 3\nprize = 5\n";
    const ProcessResult result =
        runStudy({"--game", path("mine.toml"), "--json", path("report.json")});
    EXPECT_EQ(result.exitCode(), 2);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("lotteryStudy: " + path("mine.toml") + ":5: "))
        << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    // The folder still holds the game file the test wrote and nothing else, so neither a report
    // nor a temporary file was left.
    EXPECT_EQ(entries(), std::set<std::string>{"mine.toml"});
}

// Another game: its tiers, its prizes as set on the command line, its own report and files.
TEST_F(StudyFiles, AnotherGameHasItsOwnReportAndFiles) {
    const ProcessResult list = runStudy({"--list-games"});
    EXPECT_EQ(list.exitCode(), 0);
    // The line end put in front lets the first game of the list be found like the others, at the
    // start of a line. The space after the name keeps a short name from matching the beginning of
    // a longer one.
    for (const char* name :
         {"builtin", "lotto649", "powerball", "megamillions", "eurojackpot", "euromillions",
          "uklotto", "lotto6aus49", "franceloto", "superenalotto", "ozlotto", "loto6"})
        EXPECT_NE(("\n" + list.out).find(std::string("\n") + name + " "), std::string::npos)
            << name;

    const ProcessResult result = runStudy(
        {"--game", "powerball", "--prize", "Jackpot=100000000", "--seed", "2", "--runs", "200",
         "--tickets", "50", "--json", path("report.json"), "--csv", path("runs.csv")});
    ASSERT_EQ(result.exitCode(), 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("Powerball (United States): 5 of 1..69 and 1 of 1..26"))
        << result.out;
    EXPECT_NE(result.out.find("50 tickets at 2 each: 100 USD staked"), std::string::npos);
    std::ifstream file(path("report.json"));
    const nlohmann::json json = nlohmann::json::parse(file);
    EXPECT_EQ(json["game"]["currency"], "USD");
    EXPECT_EQ(json["stake"], 100);
    // The tiers count from 0 and the first prize is tier 1, so nine prize tiers make ten entries.
    // The CSV of this game must therefore run from tier0 to tier9, one column more than that of
    // the program's own game.
    ASSERT_EQ(json["exact"]["tiers"].size(), 10u);
    EXPECT_EQ(json["exact"]["tiers"][1]["name"], "Jackpot");
    EXPECT_EQ(json["exact"]["tiers"][1]["winning_tickets"], 1);
    std::ifstream csv(path("runs.csv"));
    std::string header;
    std::getline(csv, header);
    EXPECT_EQ(header, "run,tier0,tier1,tier2,tier3,tier4,tier5,tier6,tier7,tier8,tier9,accepted,"
                      "total_returns,roi_percent");
}

// The report is as wide as COLUMNS says when stdout is not a terminal, every line of it, and no
// wider than a terminal can be, whatever COLUMNS says.
TEST(LotteryStudy, TheReportFitsTheColumns) {
    // The second value is the largest 32-bit integer and the third does not fit into 64 bits
    // either: both must end at the limit of 500 columns instead of overflowing. A value that is no
    // number gives 80.
    const struct {
        const char* columns;
        int widest;
    } cases[] = {{"COLUMNS=80", 80},
                 {"COLUMNS=2147483647", 500},
                 {"COLUMNS=99999999999999999999", 500},
                 {"COLUMNS=many", 80}};
    for (const auto& c : cases) {
        ProcessOptions options;
        options.extraEnvironment = {c.columns};
        const ProcessResult result = runStudy({"--seed", "3", "--runs", "300"}, options);
        EXPECT_EQ(result.exitCode(), 0) << c.columns << ": " << result.err;
        EXPECT_LE(widestLine(result.out), c.widest) << c.columns;
        // The upper limit alone would also accept a report that ignores COLUMNS and stays at 80.
        // With a limit of 500 some line has to be at least 490 wide.
        EXPECT_GE(widestLine(result.out), c.widest - 10) << c.columns << ": the bars use the room";
    }
}

// On a terminal of 80 or 40 columns, the progress line is redrawn in place, every drawing fits
// the terminal's width (one that wrapped would leave its broken lines behind), and it is cleared
// before the closing line.
TEST(LotteryStudy, TheProgressLineFitsTheTerminalAndIsCleared) {
    for (const unsigned short columns : {80, 40}) {
        SCOPED_TRACE(std::to_string(columns) + " columns");
        int terminal = -1, device = -1;
        winsize size{};
        size.ws_row = 24;
        size.ws_col = columns;
        // openpty() gives the two ends of a terminal: the program writes to the device and the
        // test reads what arrives at the other end. The size is set here, before the program
        // starts, so that it finds this width when it asks.
        ASSERT_EQ(openpty(&terminal, &device, nullptr, nullptr, &size), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Only stderr is joined to the terminal. The report on stdout goes to /dev/null, so
            // the text read below is the progress line and the closing line and no figure of the
            // report can be taken for a drawing.
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(device, 2);
            close(terminal);
            close(device);
            // About a second natively, long enough for a few drawings 200 ms apart.
            execProgram({study, "--seed", "1", "--runs", "200000", "--threads", "1"}, {});
        }
        // The test has to give up its own copy of the device. While any copy is open the terminal
        // does not report the end of the output, and the loop below would wait for ever after the
        // program has ended.
        close(device);
        std::string shown;
        char buffer[4096];
        // Once the last copy of the device is closed, Linux ends the reading with the error EIO
        // rather than with 0, so an error other than EINTR ends the loop too. An interrupted read
        // is tried again, and since it gives -1 the length has to be checked before it is used.
        for (ssize_t got;
             (got = read(terminal, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);)
            if (got > 0)
                shown.append(buffer, static_cast<std::size_t>(got));
        close(terminal);
        // The program is waited for only after its output was read to the end. In the other order
        // it could stop at a full terminal buffer, and then neither side would go on.
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;

        // This is the terminal's command to erase from the cursor to the end of the line.
        const std::string clear = "\033[K";
        int drawings = 0;
        std::size_t start = 0;
        while (start < shown.size()) {
            // A drawing starts at a carriage return, so the text is cut at these as well as at
            // line ends. The last piece may have neither after it and then reaches to the end of
            // the text, which also ends the loop as start moves past it.
            std::size_t end = shown.find_first_of("\r\n", start);
            if (end == std::string::npos)
                end = shown.size();
            std::string piece = shown.substr(start, end - start);
            start = end + 1;
            if (piece.find('%') == std::string::npos)
                continue; // not a drawing: the closing line, which may wrap as any line does
            ++drawings;
            // The erase command takes no room on the screen, so it is removed before the width is
            // measured.
            if (piece.ends_with(clear))
                piece.resize(piece.size() - clear.size());
            // Strictly less: on 80 columns a drawing may take 79 at most, so that the last column
            // stays free and the cursor never has to move to the next line.
            EXPECT_LT(render::displayWidth(piece), columns) << piece;
        }
        // Without a drawing the loop would have checked no width at all, and the test would pass
        // without having seen a progress line.
        EXPECT_GE(drawings, 1) << shown;
        // A carriage return followed at once by the erase command is a line wiped with nothing
        // drawn in it, whereas a drawing has its text between the two. After the last such wipe
        // there must be no percentage any more, only the closing line.
        const std::size_t cleared = shown.rfind("\r" + clear);
        ASSERT_NE(cleared, std::string::npos) << shown;
        EXPECT_EQ(shown.find('%', cleared), std::string::npos)
            << "drawn again after it was cleared";
        EXPECT_NE(shown.find("lotteryStudy: 200000 runs", cleared), std::string::npos) << shown;
    }
}

// --runs 0 is the exact report alone.
TEST_F(StudyFiles, ExactReportAlone) {
    const ProcessResult exact = runStudy({"--runs", "0", "--json", path("exact.json")});
    ASSERT_EQ(exact.exitCode(), 0) << exact.err;
    EXPECT_EQ(exact.out.find("Simulation"), std::string::npos);
    EXPECT_NE(exact.out.find("How much do they get back, most of the time?"), std::string::npos);
    std::ifstream file(path("exact.json"));
    const nlohmann::json json = nlohmann::json::parse(file);
    // The key itself has to be missing: contains() is also true for a key whose value is null.
    EXPECT_FALSE(json.contains("simulation"));
    EXPECT_FALSE(json.contains("budgets"));
}

} // namespace

namespace {

// A law that cannot be held within its bound is never printed: the study refuses with one line
// that says why and what to try, and writes nothing; the budgets show such a law as a row of its
// own and give every other.
TEST_F(StudyFiles, ALawOutOfReachIsOneLineOrOneRow) {
    const std::string game = std::string(FIXTURES) + "/out_of_reach_game.toml";
    const ProcessResult refused = runStudy(
        {"--game", game, "--tickets", "1000000", "--runs", "0", "--json", path("report.json")});
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_EQ(refused.out, "");
    // The message is compared whole, as it has to give the reason, the limit and the advice, and
    // nothing besides.
    EXPECT_EQ(refused.err, "lotteryStudy: the exact law of a run of 1000000 tickets is out of "
                           "reach for this game: it spreads over more than 4194304 values, more "
                           "than the exact method holds; try fewer tickets\n");
    EXPECT_TRUE(entries().empty());

    // The same game with two tickets is within reach, so the study succeeds although some of the
    // budgets' rows do not. At 50 a ticket the stake is 100, which is why the median below reads
    // the same as money and as a percentage: 70,012 and 70012.00%.
    const ProcessResult budgets = runStudy({"--game", game, "--tickets", "2", "--runs", "0",
                                            "--budgets", "--json", path("report.json")});
    ASSERT_EQ(budgets.exitCode(), 0) << budgets.err;
    // The line ends on both sides make this the whole row: the tickets, their price at 50 each and
    // the words that stand in for the figures.
    EXPECT_NE(budgets.out.find("\n1,000,000 50,000,000 out of reach\n"), std::string::npos)
        << budgets.out;
    EXPECT_NE(budgets.out.find("\nThe laws of 1000, 6000, 10000, 100000 and 1000000 tickets are "
                               "out of reach: each\n  spreads over more than 4194304 values, more "
                               "than the exact method holds.\n"),
              std::string::npos);
    // The median of two tickets, as an enumeration of their nine outcomes gives it.
    EXPECT_NE(budgets.out.find("\n  50%       70,012  70012.00%\n"), std::string::npos)
        << budgets.out;
    std::ifstream file(path("report.json"));
    const nlohmann::json json = nlohmann::json::parse(file);
    // The rows rise in tickets, so the last one is the million. It must say why it has no law and
    // must not carry quantiles that a reader could take for results.
    const nlohmann::json& last = json["budgets"].back();
    EXPECT_EQ(last["tickets"], 1000000);
    EXPECT_TRUE(last["out_of_reach"].is_string());
    EXPECT_FALSE(last.contains("quantiles"));
}

// The report's first lines answer a player's question, and every figure they state is the JSON's:
// the stake, the median, the mean, the chance of the stake back, the tickets for the first prize.
TEST_F(StudyFiles, TheAnswerComesFirstAndSaysWhatTheJsonSays) {
    std::ofstream(path("custom.toml"))
        << "name = \"Pick 3\"\nticket_price = 1\ncurrency = \"EUR\"\n[main]\nnumbers = 20\n"
           "pick = 3\n[[tiers]]\nname = \"Three\"\nmain = 3\nprize = 500\npool = true\n"
           "[[tiers]]\nname = \"Two\"\nmain = 2\nprize = 5\n";
    // Three games, each with the four runs below, make twelve reports. The empty entry is the
    // program's own game, and the last game has a prize that is a shared pool.
    const std::vector<std::vector<std::string>> games = {
        {}, {"--game", "Powerball"}, {"--game", path("custom.toml")}};
    const std::vector<std::vector<std::string>> runs = {{"--tickets", "1"},
                                                        {"--tickets", "100"},
                                                        {"--tickets", "6000"},
                                                        {"--tickets", "10", "--draws", "52"}};
    for (const auto& game : games)
        for (const auto& run : runs) {
            std::vector<std::string> arguments = game;
            arguments.insert(arguments.end(), run.begin(), run.end());
            // The comparison goes through std::string because comparing two char pointers with ==
            // would compare addresses. Only the file's name is turned into a path in the test's
            // folder; the other words are passed as they are.
            for (const char* more : {"--runs", "0", "--json", "answer.json"})
                arguments.push_back(more == std::string("answer.json") ? path(more) : more);
            const ProcessResult result = runStudy(arguments);
            ASSERT_EQ(result.exitCode(), 0) << result.err;
            std::ifstream file(path("answer.json"));
            const nlohmann::json json = nlohmann::json::parse(file);
            const nlohmann::json& exact = json["exact"];
            // The answer is the first lines: everything before the odds' table.
            const std::string answer = result.out.substr(0, result.out.find("\n\n"));
            SCOPED_TRACE(answer);
            if (run.size() > 2) {
                EXPECT_NE(answer.find("in each of 52 draws"), std::string::npos);
            }
            EXPECT_EQ(numberAfter(answer, " each: "), json["stake"].get<double>());
            const double median = exact["quantiles"][3]["return"];
            // A median of 0 has a sentence of its own without a number, in which numberAfter()
            // would find no label.
            if (median == 0) {
                EXPECT_NE(answer.find("- At least half the time they get nothing back."),
                          std::string::npos);
            } else {
                EXPECT_EQ(numberAfter(answer, "- Half the time they get back "), median);
            }
            EXPECT_NEAR(numberAfter(answer, "- On average they get back "),
                        exact["expected_return"].get<double>(), 0.005);
            const double atLeast = exact["p_return_at_least_stake"];
            const std::string chance = "- The chance of getting back at least the stake: ";
            // A chance below one half is written as "1 in N" and a larger one as a percentage. The
            // tolerance for N is half a unit of its one decimal plus 0.05 percent of N, for large
            // values printed with fewer digits: at a chance of 0.04, N is 25 and may be off by
            // 0.05 + 0.0125.
            if (atLeast < 0.5) {
                EXPECT_NEAR(numberAfter(answer, chance + "1 in "), 1 / atLeast,
                            0.05 + 0.5e-3 / atLeast);
            } else {
                EXPECT_NEAR(numberAfter(answer, chance), atLeast * 100, 0.05);
            }
            const auto& needs = exact["tickets_for_top_prize"];
            std::string digits = std::to_string(needs[0]["tickets"].get<long long>());
            // The commas go in from the right, so that those already set do not move the places
            // still to come: 13983816 gets one at 5 and then one at 2, which makes 13,983,816. The
            // next place would be -1 and ends the loop, and a number of three digits gets none.
            for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
                digits.insert(static_cast<std::size_t>(at), ",");
            EXPECT_NE(answer.find(digits + " tickets"), std::string::npos);
            // The closed form: ceil(ln(1 - q) / ln(1 - p)).
            const double p = exact["tiers"][1]["probability"];
            // log1p() keeps the digits of a very small p, which 1 - p would lose. In the Pick 3
            // game p is 1 / 1140, so an even chance needs ln 0.5 / ln(1 - 1 / 1140) = 789.8
            // tickets, rounded up to 790, the first whole number that reaches the chance.
            for (const auto& need : needs)
                EXPECT_EQ(need["tickets"].get<double>(),
                          std::ceil(std::log1p(-need["chance"].get<double>()) / std::log1p(-p)));
        }
}

// Games by name whatever the case; what cannot be paid as asked is one line and status 2.
TEST_F(StudyFiles, PaymentTermsAreCheckedAgainstTheGame) {
    EXPECT_EQ(runStudy({"--game", "POWERBALL", "--runs", "0"}).exitCode(), 0);
    // Terms that do not fit are tried on the program's own game and on shipped ones. The same
    // option can fail for different reasons, as --cash does here for two games, so each row looks
    // for its own wording.
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } refused[] = {
        {{"--game", "Powerbal"},
         "--game Powerbal: no shipped game has this name, and no file "
         "either (lotteryStudy --list-games lists the shipped games)"},
        {{"--jackpot", "1000"}, "--jackpot: no tier of"},
        {{"--game", "powerball", "--sold", "500000000000"}, "a pool is studied for at most 700"},
        {{"--cash", "0.5"}, "--cash: no tier of"},
        {{"--game", "lotto649", "--cash", "0.5"}, "is advertised as an annuity"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--runs", "0"});
        const ProcessResult result = runStudy(arguments);
        EXPECT_EQ(result.exitCode(), 2) << c.arguments[0];
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

// No line of any report is wider than 80 columns, for every shipped game, with budgets and runs,
// and with the pools shared.
TEST_F(StudyFiles, EveryShippedGameFitsEightyColumns) {
    if (sanitized)
        GTEST_SKIP() << "the report's text is the same in every build; under AddressSanitizer "
                        "its 25 runs of eight laws up to a million tickets would add minutes to "
                        "the suite";
    const ProcessResult list = runStudy({"--list-games"});
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
        // The name is the first word of a line of the list, the same form in which the test of the
        // list looks for it.
        const std::string game = line.substr(0, line.find(' '));
        for (const char* tickets : {"1", "1000000"}) {
            // One ticket and a million give the shortest and the longest figures a report has to
            // fit. Only the single ticket is simulated, because 2000 runs of a million tickets
            // would be two billion tickets for each game.
            const ProcessResult result =
                runStudy({"--game", game, "--tickets", tickets, "--runs",
                          tickets == std::string("1") ? "2000" : "0", "--budgets"});
            EXPECT_EQ(result.exitCode(), 0) << result.err;
            EXPECT_LE(widestLine(result.out), 80) << game << " " << tickets << ":\n" << result.out;
        }
    }
    // One report with many options at once: draws, a shared pool, tax, runs and budgets, so that
    // the lines they add are measured too. The amounts are given with underscores between their
    // digits and the tax with a percent sign.
    const ProcessResult shared =
        runStudy({"--game", "powerball", "--tickets", "10", "--draws", "520", "--jackpot",
                  "500_000_000", "--sold", "150_000_000", "--tax", "37%", "--tax-free", "600",
                  "--runs", "100", "--budgets"});
    EXPECT_EQ(shared.exitCode(), 0) << shared.err;
    EXPECT_LE(widestLine(shared.out), 80) << shared.out;
}

// Every shipped game side by side: each row is what that game's own report says, figure for
// figure; a game the budget buys nothing in is left out, saying why; the text fits 80 columns.
TEST_F(StudyFiles, ComparesEveryShippedGameAsItsOwnReportDoes) {
    // The comparison and each game's own report get these same options, so a difference between
    // them can only come from how the two are worked out.
    const std::vector<std::string> terms = {"--budget", "10", "--years", "0.5", "--tax", "24%"};
    std::vector<std::string> arguments = {"--compare", "--json", path("compare.json")};
    arguments.insert(arguments.end(), terms.begin(), terms.end());
    const ProcessResult result = runStudy(arguments);
    ASSERT_EQ(result.exitCode(), 0) << result.err;
    EXPECT_LE(widestLine(result.out), 80) << result.out;
    EXPECT_NE(result.out.find("- loto6: 10 JPY buys no ticket at 200 JPY a ticket."),
              std::string::npos)
        << result.out;
    std::ifstream file(path("compare.json"));
    const nlohmann::json rows = nlohmann::json::parse(file)["compare"];
    const ProcessResult list = runStudy({"--list-games"});
    // The list has one line for each game and so must the JSON have one row, also for a game in
    // which the budget buys no ticket: that game keeps its row and carries a "problem" in place of
    // figures.
    ASSERT_EQ(rows.size(),
              static_cast<std::size_t>(std::count(list.out.begin(), list.out.end(), '\n')));
    int compared = 0;
    for (const nlohmann::json& row : rows) {
        const std::string game = row["game"];
        SCOPED_TRACE(game);
        std::vector<std::string> own = {"--game", game, "--runs", "0", "--json", "-"};
        own.insert(own.end(), terms.begin(), terms.end());
        const ProcessResult alone = runStudy(own);
        // A game that cannot be compared must also be refused when studied alone, and for the same
        // stated reason.
        if (row.contains("problem")) {
            EXPECT_EQ(alone.exitCode(), 2);
            EXPECT_NE(alone.err.find(row["problem"].get<std::string>()), std::string::npos)
                << alone.err;
            continue;
        }
        ASSERT_EQ(alone.exitCode(), 0) << alone.err;
        const nlohmann::json report = nlohmann::json::parse(alone.out);
        const nlohmann::json& exact = report["exact"];
        EXPECT_EQ(row["tickets"], report["tickets"]);
        EXPECT_EQ(row["draws"], report["terms"]["draws"]);
        EXPECT_EQ(row["stake"], report["stake"]);
        // The figures are compared without a tolerance, so the comparison has to get them by the
        // same computation as the game's own report, not by a quicker approximation.
        for (const char* key : {"expected_return", "p_any_prize", "p_return_at_least_stake",
                                "p_top_prize", "error_bound"})
            EXPECT_EQ(row[key], exact[key]) << key;
        // A report leaves this key out when it has no such jackpot, while the row of the
        // comparison holds null. The default given to value() turns the missing key into null, so
        // that the two agree.
        EXPECT_EQ(row["break_even_jackpot"], exact.value("break_even_jackpot", nlohmann::json()));
        ++compared;
    }
    // Rows with a problem skip the figures, so without this a comparison in which nearly every
    // game failed would still pass.
    EXPECT_GE(compared, 10);
}

// What a comparison cannot take is refused before any work, in one line.
TEST(LotteryStudy, AComparisonRefusesWhatNoGameSharesInOneLine) {
    // In the last row the number of tickets is too large only together with the years: a game with
    // one draw a week has some 1040 draws in 20 years, and 1000 tickets in each of them are more
    // than a million.
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } refused[] = {
        {{"--jackpot", "5000000"}, "--jackpot: each game keeps its own jackpot"},
        {{"--sold", "1000000"}, "--sold: each game keeps its own sales"},
        {{"--game", "powerball"}, "leave out --game"},
        {{"--runs", "100"}, "leave out --runs"},
        {{"--budget", "lots"}, "--budget: \"lots\" is not an amount"},
        {{"--tickets", "1000", "--years", "20"}, "at most 1000000 (in every game)"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> arguments = {"--compare"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProcessResult result = runStudy(arguments);
        EXPECT_EQ(result.exitCode(), 2) << c.arguments[0];
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

} // namespace
