#include "apps/study/study_options.h"

#include "lottery/fraction.h"
#include "lottery/game.h"
#include "lottery/game_file.h"
#include "render/json_report.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <thread>

namespace {

int usageError(std::string message) {
    for (char& c : message)
        if (c == '\n')
            c = ' ';
    std::fprintf(stderr, "lotteryStudy: %s\n", message.c_str());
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

// An amount as a player writes it (500_000_000, 500,000,000), within a range.
CLI::Validator amount(std::int64_t largest) {
    return CLI::Validator(
        [=](const std::string& text) {
            std::string error;
            return lottery::parseAmount(text, largest, error) ? std::string() : error;
        },
        "");
}

// A fraction from 0 to 1: 0.52, or 37%.
CLI::Validator fraction() {
    return CLI::Validator(
        [](const std::string& text) {
            return lottery::parseFraction(text)
                       ? std::string()
                       : "wants a fraction from 0 to 1 with at most six decimal places (0.52) or "
                         "a percentage (37%), not " +
                             text;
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
        ->check(wholeNumber(1, maximumTickets))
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
    app.add_option("--prize", options.prizes,
                   "Set a tier's prize for this study, the tier by its name or number; once for "
                   "each tier")
        ->type_name("TIER=AMOUNT")
        ->type_size(1)
        ->expected(1, 1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    std::string jackpot, cash, tax, taxFree, sold;
    app.add_option("--jackpot", jackpot,
                   "The advertised amount of the game's jackpot (its first pool tier)")
        ->type_name("AMOUNT")
        ->check(amount(lottery::maxAmount));
    app.add_option("--cash", cash,
                   "The cash value of an annuity, as a fraction of its advertised amount "
                   "(default: the game's)")
        ->type_name("FRACTION")
        ->check(fraction());
    app.add_option("--tax", tax, "The tax taken of every prize above --tax-free (0.37 or 37%)")
        ->type_name("RATE")
        ->check(fraction());
    app.add_option("--tax-free", taxFree, "The largest prize paid untaxed (default 0)")
        ->type_name("AMOUNT")
        ->check(amount(lottery::maxAmount));
    app.add_option("--sold", sold,
                   "Other tickets sold in each draw, among whose winners a pool is shared "
                   "(default: a pool is paid whole)")
        ->type_name("TICKETS")
        ->check(amount(maximumSold));
    app.add_option("--draws", options.draws,
                   "Draws the tickets are bought for, each (10 a week for ten years: --tickets "
                   "10 --draws 520)")
        ->type_name("DRAWS")
        ->check(wholeNumber(1, maximumTickets))
        ->capture_default_str();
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
    for (const std::string& prize : options.prizes)
        if (prize.find('=') == std::string::npos)
            return usageError("--prize wants TIER=AMOUNT, not " + prize);
    std::string unused;
    if (!jackpot.empty())
        options.jackpot = lottery::parseAmount(jackpot, lottery::maxAmount, unused);
    if (!cash.empty())
        options.cash = lottery::parseFraction(cash);
    if (!tax.empty())
        options.tax = *lottery::parseFraction(tax);
    if (!taxFree.empty())
        options.taxFree = *lottery::parseAmount(taxFree, lottery::maxAmount, unused);
    if (!sold.empty())
        options.sold = lottery::parseAmount(sold, maximumSold, unused);
    if (options.tickets * options.draws > maximumTickets)
        return usageError("--tickets " + std::to_string(options.tickets) + " and --draws " +
                          std::to_string(options.draws) + " make " +
                          std::to_string(options.tickets * options.draws) +
                          " tickets in all: at most " + std::to_string(maximumTickets));
    if (options.runs == 0 && (!options.csvPath.empty() || !options.svgPath.empty()))
        return usageError("--csv and --svg show simulated runs, and --runs 0 asks for none");
    return std::nullopt;
}
