#include "apps/study/study_options.h"

#include "lottery/game_check.h"
#include "lottery/game_file.h"
#include "render/json_report.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <thread>

namespace {

// One line, whatever the message quotes of what was typed: control and format characters show
// as '?'.
int usageError(std::string message) {
    for (char& c : message)
        if (c == '\n')
            c = ' ';
    std::fprintf(stderr, "lotteryStudy: %s\n", lottery::printable(message).c_str());
    return usageStatus;
}

// Whether text is a whole number of T, every character of it.
template <class T> bool parseWhole(const std::string& text, T& value) {
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    return failure == std::errc() && end == text.data() + text.size();
}

// A whole number in a range, with a message that says what is wanted (CLI11 puts the option's
// name before it).
CLI::Validator wholeNumber(std::int64_t lowest, std::int64_t highest) {
    return CLI::Validator(
        [=](const std::string& text) {
            std::int64_t value = 0;
            if (parseWhole(text, value) && value >= lowest && value <= highest)
                return std::string();
            return "wants a whole number from " + std::to_string(lowest) + " to " +
                   std::to_string(highest) + ", not " + text;
        },
        "");
}

// An output's file name. An empty one is a mistake, not an output left out, and one that begins
// with '-' is an option that took the place of the name (--json --budgets): a file of such a name
// is still written as ./--budgets. "-" alone is standard output.
CLI::Validator fileName() {
    return CLI::Validator(
        [](const std::string& text) -> std::string {
            if (text.empty())
                return "wants a file name, not an empty one";
            if (text.size() > 1 && text.front() == '-')
                return "wants a file name, not " + text + " (for a file of that name, write ./" +
                       text + ")";
            return "";
        },
        "");
}

} // namespace

std::optional<int> parseOptions(int argc, char** argv, StudyOptions& options) {
    CLI::App app{"lotteryStudy: the exact odds, expected return and law of the return of a run of "
                 "lottery tickets, and the spread of returns over many simulated runs."};
    options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    app.add_option("--runs", options.runs,
                   "Number of simulated runs; 0 gives the exact report alone")
        ->check(wholeNumber(0, maximumRuns))
        ->capture_default_str();
    app.add_option("--tickets", options.tickets, "Tickets in a run")
        ->check(wholeNumber(1, engine::mostTickets))
        ->capture_default_str();
    app.add_option("--seed", options.seed,
                   "Seed of the simulation (default: from the clock, printed)")
        ->check(CLI::Validator(
            [](const std::string& text) {
                std::uint64_t value = 0;
                return parseWhole(text, value)
                           ? std::string()
                           : "a seed is a whole number from 0 to 18446744073709551615, not " + text;
            },
            ""));
    app.add_option("--threads", options.threads, "Threads to work on (default: every core)")
        ->check(wholeNumber(1, 1024));
    app.add_flag("--budgets", options.budgets,
                 "Also give the exact law for 1 to 1000000 tickets, to compare budgets");
    app.add_option("--csv", options.csvPath, "Write one CSV row per run to this file ('-': stdout)")
        ->check(fileName());
    app.add_option("--svg", options.svgPath,
                   "Write the ROI histogram as an SVG chart to this file ('-': stdout)")
        ->check(fileName());
    app.add_option("--json", options.jsonPath,
                   "Write the whole report as JSON to this file ('-': stdout)")
        ->check(fileName());
    app.add_option("--game", options.game,
                   "The game: a shipped game's name (--list-games) or a game file (TOML); "
                   "default: the built-in game")
        ->type_name("NAME|FILE");
    engine::SetupText& setup = options.setup;
    app.add_option("--prize", setup.prizes,
                   "Set a tier's prize for this study, the tier by its name or number; once for "
                   "each tier")
        ->type_name("TIER=AMOUNT")
        ->type_size(1)
        ->expected(1, 1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    app.add_option("--jackpot", setup.jackpot,
                   "The advertised amount of the game's jackpot (its first pool tier)")
        ->type_name("AMOUNT");
    app.add_option("--cash", setup.cash,
                   "The cash value of an annuity, as a fraction of its advertised amount "
                   "(default: the game's)")
        ->type_name("FRACTION");
    app.add_option("--tax", setup.tax,
                   "The tax taken of every prize above --tax-free (0.37 or 37%)")
        ->type_name("RATE");
    app.add_option("--tax-free", setup.taxFree, "The largest prize paid untaxed (default 0)")
        ->type_name("AMOUNT");
    app.add_option("--sold", setup.sold,
                   "Other tickets sold in each draw, among whose winners a pool is shared "
                   "(default: a pool is paid whole)")
        ->type_name("TICKETS");
    app.add_option("--draws", setup.draws,
                   "Draws the tickets are bought for, each (10 a week for ten years: --tickets "
                   "10 --draws 520)")
        ->type_name("DRAWS");
    app.add_flag("--list-games", options.listGames, "List the shipped games and end");
    // The formats' versions too: a script that reads the JSON, or one that writes game files, goes
    // by them rather than by the release.
    app.set_version_flag("--version", "lotteryStudy " LOTTERY_VERSION "\nreport JSON schema " +
                                          std::to_string(render::reportSchema) +
                                          "\ngame file format " +
                                          std::to_string(lottery::gameFileFormat));
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& helpOrVersion) {
        return app.exit(helpOrVersion);
    } catch (const CLI::ParseError& error) {
        return usageError(error.what());
    }
    if (options.runs == 0 && (!options.csvPath.empty() || !options.svgPath.empty()))
        return usageError("--csv and --svg show simulated runs, and --runs 0 asks for none");
    return std::nullopt;
}

std::string problemText(const engine::SetupProblem& problem) {
    std::string option = problem.field;
    std::replace(option.begin(), option.end(), '_', '-');
    return "--" + option + ": " + problem.message;
}
