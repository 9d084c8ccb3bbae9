// The command line, as parseOptions takes it: what it accepts, what it refuses and how it says so.
#include "apps/study/study_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// These tests run command lines through parseOptions in memory and compare what comes back. The
// helper parse builds an argument count and array like those main receives, and returns the
// status, the filled options and whatever was written to stderr. An empty status means the command
// line was accepted with nothing to end the program; a set one is usageStatus for a refusal or 0
// for help. Each call starts from fresh options, so no case affects another.
struct Parsed {
    std::optional<int> status;
    StudyOptions options;
    std::string err;
};

// Takes the list by value because argv points into its strings, which must stay alive and writable
// during the call.
Parsed parse(std::vector<std::string> arguments) {
    // The program's name goes in before any pointer is taken: inserting later could move the
    // strings and leave argv dangling.
    arguments.insert(arguments.begin(), "lotteryStudy");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // By convention argv ends with a null pointer that the count leaves out, so the count passed
    // below is arguments.size(), not argv.size().
    argv.push_back(nullptr);
    Parsed parsed;
    // GoogleTest holds one stderr capture at a time, so this one must be collected before parse is
    // called again.
    testing::internal::CaptureStderr();
    parsed.status = parseOptions(static_cast<int>(arguments.size()), argv.data(), parsed.options);
    parsed.err = testing::internal::GetCapturedStderr();
    return parsed;
}

TEST(ParseOptions, TakesEveryOptionAndKeepsTheDefaults) {
    const Parsed defaults = parse({});
    // Tests that the optional is empty; a status of 0 would fail here too.
    EXPECT_FALSE(defaults.status);
    EXPECT_EQ(defaults.options.runs, 100000);
    EXPECT_EQ(defaults.options.tickets, 6000);
    EXPECT_FALSE(defaults.options.seed);
    EXPECT_GE(defaults.options.threads, 1);
    EXPECT_FALSE(defaults.options.budgets);
    EXPECT_EQ(defaults.options.csvPath, "");

    // Takes limits that must be accepted: no runs, a million tickets and the largest 64-bit seed.
    // As --budgets takes no value, --json after it is still read as an option, and a lone dash
    // passes as its file name.
    const Parsed all =
        parse({"--runs", "0", "--tickets", "1000000", "--seed", "18446744073709551615", "--threads",
               "3", "--budgets", "--json", "-"});
    EXPECT_FALSE(all.status) << all.err;
    EXPECT_EQ(all.options.runs, 0);
    EXPECT_EQ(all.options.tickets, 1000000);
    EXPECT_EQ(all.options.seed, 18446744073709551615u);
    EXPECT_EQ(all.options.threads, 3);
    EXPECT_TRUE(all.options.budgets);
    EXPECT_EQ(all.options.jsonPath, "-");

    const Parsed files = parse({"--runs", "1000000000000", "--csv", "r.csv", "--svg", "c.svg",
                                "--seed", "0", "--json", "./--budgets"});
    EXPECT_FALSE(files.status) << files.err;
    EXPECT_EQ(files.options.runs, 1000000000000);
    EXPECT_EQ(files.options.csvPath, "r.csv");
    EXPECT_EQ(files.options.svgPath, "c.svg");
    EXPECT_EQ(files.options.jsonPath, "./--budgets");
    // The path ./--budgets must stay a file name and not switch the option on.
    EXPECT_FALSE(files.options.budgets);
    // An empty optional would not equal 0, so this tells a seed of zero from no seed.
    EXPECT_EQ(files.options.seed, 0u);
}

TEST(ParseOptions, RefusesWithStatusTwoAndOneLine) {
    const struct {
        // Needs at least one entry, as the loop reads the first to label a failure.
        std::vector<std::string> arguments;
        std::string says; // found in the line
    } cases[] = {
        {{"--runs", "-5"}, "from 0 to 1000000000000, not -5"},
        {{"--runs", "abc"}, "not abc"},
        {{"--runs", "1000000000001"}, "not 1000000000001"},
        {{"--runs", "12x"}, "not 12x"},
        {{"--tickets", "0"}, "from 1 to 1000000, not 0"},
        {{"--tickets", "1000001"}, "not 1000001"},
        {{"--threads", "0"}, "from 1 to 1024, not 0"},
        {{"--seed", "banana"}, "a seed is a whole number from 0 to 18446744073709551615"},
        {{"--seed", "-1"}, "not -1"},
        {{"--seed", "18446744073709551616"}, "not 18446744073709551616"},
        {{"--runs", "0", "--csv", "r.csv"}, "--runs 0 asks for none"},
        {{"--runs", "0", "--svg", "c.svg"}, "--runs 0 asks for none"},
        // Mistakes of shape, in this program's words, with the option likely meant.
        {{"--frobnicate"}, "--frobnicate is not an option (lotteryStudy --help lists them)"},
        {{"--ticket", "5"}, "--ticket is not an option; did you mean --tickets?"},
        {{"--gam", "powerball"}, "did you mean --game?"},
        {{"--runs"}, "--runs wants a value"},
        {{"--runs="}, "--runs wants a value"},
        {{"--tickets", "--runs", "0"}, "--tickets wants a value, before --runs"},
        {{"5"}, "5 is a value with no option before it"},
        {{"--tickets", "5", "6"}, "6 is a value with no option before it (--tickets takes one"},
        {{"--tax", "24%", "--tax", "5%"}, "--tax is given twice (24% and 5%): give it once"},
        {{"--runs=3", "--runs=4"}, "--runs is given twice (3 and 4)"},
        // An option in the place of a file name, or no name at all.
        {{"--runs", "0", "--json", "--budgets"}, "--json wants a value, before --budgets"},
        {{"--svg", "--csv", "r.csv"}, "--svg wants a value, before --csv"},
        {{"--csv", "-x"}, "write ./-x"},
        {{"--csv", ""}, "wants a file name, not an empty one"},
        {{"--json", ""}, "wants a file name, not an empty one"},
        {{"--runs", "0", "--csv", ""}, "not an empty one"},
        // An escape byte in a value shows as '?', not as a command to the terminal.
        {{"--runs", "1\x1b[31m"}, "not 1?[31m"},
        {{"--prize", "1=5", "2=6"}, "2=6"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse(c.arguments);
        // An accepted command line leaves the status empty, which also fails this comparison.
        EXPECT_EQ(parsed.status, usageStatus) << c.arguments[0];
        EXPECT_TRUE(parsed.err.starts_with("lotteryStudy: ")) << parsed.err;
        // The first newline must be the last character. With empty text both sides would be the
        // same huge value and match, so the prefix check above is what catches silence.
        EXPECT_EQ(parsed.err.find('\n'), parsed.err.size() - 1) << "one line: " << parsed.err;
        EXPECT_NE(parsed.err.find(c.says), std::string::npos) << parsed.err;
        EXPECT_EQ(parsed.err.find('\x1b'), std::string::npos) << parsed.err;
    }
}

// The prizes and the payment terms are kept as typed, to be read against the game's currency.
TEST(ParseOptions, KeepsTheTermsAsTyped) {
    // Unlike --tax, --prize may be repeated, and its values are kept in the order given.
    const Parsed parsed = parse({"--jackpot", "500_000_000", "--tax-free", "5,000.50", "--sold",
                                 "1_000_000", "--tax", "37%", "--cash", ".52", "--tickets", "10",
                                 "--draws", "520", "--prize", "jackpot=1,000", "--prize", "2=7"});
    ASSERT_FALSE(parsed.status) << parsed.err;
    const engine::SetupText& setup = parsed.options.setup;
    EXPECT_EQ(setup.jackpot, "500_000_000");
    EXPECT_EQ(setup.taxFree, "5,000.50");
    EXPECT_EQ(setup.sold, "1_000_000");
    EXPECT_EQ(setup.tax, "37%");
    EXPECT_EQ(setup.cash, ".52");
    EXPECT_EQ(setup.draws, "520");
    EXPECT_EQ(setup.prizes, (std::vector<std::string>{"jackpot=1,000", "2=7"}));
}

TEST(ParseOptions, HelpEndsWithStatusZero) {
    // parse captures stderr only, so stdout is captured around it.
    testing::internal::CaptureStdout();
    const Parsed help = parse({"--help"});
    const std::string out = testing::internal::GetCapturedStdout();
    // Help sets the status to 0, where an accepted command line leaves it empty.
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(out.find("--budgets"), std::string::npos);
    // One value each time it is given.
    EXPECT_NE(out.find("--prize TIER=AMOUNT "), std::string::npos) << out;
    EXPECT_EQ(out.find("--prize TIER=AMOUNT ..."), std::string::npos) << out;
    EXPECT_EQ(help.err, "");
}

} // namespace
