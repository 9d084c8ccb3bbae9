/*
 * Turns lotteryStudy's command line into a filled StudyOptions, or into the exit status to end
 * with. parseOptions declares every option on a CLI11 app bound to the fields of the caller's
 * options, then has mistakeIn walk the raw arguments against that same app, so the options must
 * all be declared first. CLI11 then parses and runs the validators, and rules between options are
 * checked last, on the filled fields. A refusal at any stage goes through usageError, one line on
 * stderr and one status. problemText words a problem found in the setup's texts in the same option
 * names.
 */
#include "apps/study/study_options.h"

#include "lottery/game_check.h"
#include "lottery/game_file.h"
#include "render/json_report.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <thread>

namespace {

// One line, whatever the message quotes of what was typed: control and format characters show
// as '?'.
int usageError(std::string message) {
    // Line breaks become spaces before printable sees them; otherwise each would show as '?' in
    // the middle of the message.
    for (char& c : message)
        if (c == '\n')
            c = ' ';
    // The message is an argument and not the format, so a percent sign that was typed, as in 37%,
    // prints as it stands.
    std::fprintf(stderr, "lotteryStudy: %s\n", lottery::printable(message).c_str());
    return usageStatus;
}

// Whether text is a whole number of T, every character of it.
template <class T> bool parseWhole(const std::string& text, T& value) {
    // from_chars skips no blanks and takes no '+', so " 5", "+5" and an empty text fail. A number
    // too large for T fails as well, instead of wrapping.
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The second half refuses a number with something after it: "10x" parses as 10 but stops
    // before the x.
    return failure == std::errc() && end == text.data() + text.size();
}

// A whole number in a range, with a message that says what is wanted (CLI11 puts the option's
// name before it).
CLI::Validator wholeNumber(std::int64_t lowest, std::int64_t highest) {
    // For CLI11 an empty string from a validator means the value is accepted, and any other text
    // is the complaint. The bounds are captured by copy, since the validator is called long after
    // this function has returned. The empty description adds nothing to the option's help.
    return CLI::Validator(
        [=](const std::string& text) {
            std::int64_t value = 0;
            // value is compared only once parseWhole has succeeded. With bounds 1 and 1024, "0"
            // parses but is refused as "wants a whole number from 1 to 1024, not 0".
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
            // The size test lets "-" alone through.
            if (text.size() > 1 && text.front() == '-')
                return "wants a file name, not " + text + " (for a file of that name, write ./" +
                       text + ")";
            return "";
        },
        "");
}

// Edits that turn a into b: insertions, deletions and substitutions.
std::size_t editDistance(std::string_view a, std::string_view b) {
    // One row of the usual table is enough: after round i, row[j] is the distance from the first i
    // characters of a to the first j of b. It starts as the distances from an empty a, which are j
    // insertions.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // diagonal holds the previous round's row[j - 1], which the loop has already overwritten
        // by the time row[j] needs it.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The three choices are to delete a's character, to insert b's, or to keep or
            // substitute, which costs 0 or 1. From "--rns" to "--runs" the result is 1, the
            // inserted u.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The option a mistyped name most likely means: the nearest within a few edits, or the only one
// it begins.
std::string nearestOption(std::string_view typed, const std::vector<std::string>& names) {
    std::string best;
    // One more than the largest distance accepted, as the comparison below is strict. A name of 8
    // characters may be 2 edits away, one of 14 characters 4 (14 / 3). Among equally near names
    // the first declared wins.
    std::size_t bestDistance = std::max<std::size_t>(2, typed.size() / 3) + 1;
    for (const std::string& name : names) {
        const std::size_t distance = editDistance(typed, name);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = name;
        }
    }
    if (!best.empty())
        return best;
    // Reached when no name is near enough. "--tick" is 3 edits from "--tickets", over its limit of
    // 2, but begins that name alone, so it is suggested; "--jack" begins both --jackpot and
    // --jackpots, so nothing is.
    std::vector<std::string> begun;
    for (const std::string& name : names)
        if (name.starts_with(typed))
            begun.push_back(name);
    return begun.size() == 1 ? begun.front() : std::string();
}

// What is wrong with the command line's shape, said in this program's words: an option that is
// none (with the one it likely means), a value with no option, an option with no value, or one
// given twice. Empty when its shape is sound; CLI11 then reads the values.
std::string mistakeIn(const CLI::App& app, int argc, char** argv) {
    std::vector<std::string> names;
    // Parallel to names: one index finds an option's spelling, whether it takes a value and
    // whether it may be repeated. given, below, follows the same index.
    std::vector<bool> takesValue, repeats;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames()) {
            names.push_back("--" + name);
            takesValue.push_back(option->get_items_expected_max() > 0);
            // TakeAll is what givenOnceEach sets, so --prize and --line may come again.
            repeats.push_back(option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll);
        }
        for (const std::string& name : option->get_snames()) {
            names.push_back("-" + name);
            takesValue.push_back(option->get_items_expected_max() > 0);
            repeats.push_back(false);
        }
    }
    std::vector<std::string> given(names.size());
    std::string lastOption; // the last that took a value
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::size_t equals = argument.find('=');
        // Without a '=' equals is npos, and substr then gives the whole argument; "--runs=5" gives
        // "--runs".
        const std::string name = argument.substr(0, equals);
        const auto known = std::find(names.begin(), names.end(), name);
        if (argument.size() < 2 || argument[0] != '-' || known == names.end()) {
            // A dash before a digit is read as a negative number, so a stray "-5" is reported
            // below as a value and not as an unknown option.
            if (argument.size() > 1 && argument[0] == '-' && !std::isdigit(argument[1])) {
                const std::string nearest = nearestOption(name, names);
                return name + " is not an option" +
                       (nearest.empty() ? "" : "; did you mean " + nearest + "?") +
                       " (lotteryStudy --help lists them)";
            }
            // With "--csv a b" the a is taken by --csv, and b lands here: "b is a value with no
            // option before it (--csv takes one value)".
            return argument + " is a value with no option before it" +
                   (lastOption.empty() ? "" : " (" + lastOption + " takes one value)") +
                   "; lotteryStudy --help lists the options";
        }
        const auto index = static_cast<std::size_t>(known - names.begin());
        std::string value;
        if (takesValue[index] && equals == std::string::npos) {
            const bool last = i + 1 >= argc;
            const std::string next = last ? std::string() : std::string(argv[i + 1]);
            // Only a known name that starts with "--" counts as the next option. Anything else is
            // taken as the value, so "--runs -5" gets past this point and is left to the range
            // check.
            if (last || (next.starts_with("--") &&
                         std::find(names.begin(), names.end(), next.substr(0, next.find('='))) !=
                             names.end()))
                return name + " wants a value" + (last ? "" : ", before " + next);
            value = next;
            // Steps over the value, which would otherwise be examined as an argument of its own in
            // the next round.
            ++i;
        } else if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
            if (value.empty() && takesValue[index])
                return name + " wants a value";
        }
        if (takesValue[index])
            lastOption = name;
        // "--tickets 5 --tickets 10" gives "--tickets is given twice (5 and 10): give it once". A
        // flag that is repeated passes.
        if (!repeats[index] && takesValue[index] && !given[index].empty())
            return name + " is given twice" +
                   (takesValue[index] ? " (" + given[index] + " and " + value + ")" : "") +
                   ": give it once";
        given[index] = takesValue[index] ? value : "yes";
        // An empty entry means not given yet, so an empty value (--json "") is stored as a pair of
        // quotes: a second --json is then still noticed, and the message has something to show.
        if (given[index].empty())
            given[index] = "\"\"";
    }
    return {};
}

// An option given once for each of its values (--prize A=1 --prize B=2), each one word.
void givenOnceEach(CLI::Option* option) {
    // One value for each appearance, all of them kept in order. mistakeIn reads both the value
    // count and the policy back from the option, so a change here also changes what it accepts.
    option->type_size(1)
        ->expected(1, 1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
}

} // namespace

// Returns nothing when the study should go on, otherwise the status to exit with, help and version
// included. After a refusal options may be partly filled.
std::optional<int> parseOptions(int argc, char** argv, StudyOptions& options) {
    CLI::App app{"lotteryStudy: the exact odds, expected return and law of the return of a run of "
                 "lottery tickets, and the spread of returns over many simulated runs."};
    // hardware_concurrency may give 0 when the count is unknown, hence the floor of 1. Set before
    // the parse, this stays in force unless --threads is given.
    options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    app.add_option("--runs", options.runs,
                   "Number of simulated runs; 0 gives the exact report alone")
        ->check(wholeNumber(0, maximumRuns))
        ->capture_default_str();
    app.add_option("--tickets", options.tickets, "Tickets in a run")
        ->check(wholeNumber(1, engine::mostTickets))
        ->capture_default_str();
    // Has a validator of its own because a seed spans all 64 unsigned bits, and wholeNumber works
    // in signed ones: its upper half would be refused.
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
    // The setup's options have no validator attached here. In the rules after the parse, an empty
    // budget, system or list of lines counts as not given.
    engine::SetupText& setup = options.setup;
    givenOnceEach(
        app.add_option(
               "--prize", setup.prizes,
               "Set a tier's prize for this study, the tier by its name or number; once for "
               "each tier")
            ->type_name("TIER=AMOUNT"));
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
    app.add_option("--budget", setup.budget,
                   "Money to spend in each draw, in the game's currency: as many tickets as it "
                   "buys (in place of --tickets)")
        ->type_name("AMOUNT");
    app.add_option("--years", setup.years,
                   "Years of play: the draws the game holds in them (in place of --draws)")
        ->type_name("YEARS");
    app.add_flag("--cycle", setup.cycle,
                 "Play every draw along the jackpot's cycle, from --jackpot (default: the game's "
                 "start): it grows while nobody wins it and starts again when somebody does");
    app.add_flag("--jackpots", setup.jackpots,
                 "Also give one draw's answer at each jackpot of the game's cycle");
    app.add_option("--system", setup.system,
                   "Play a system of K numbers of the main drum: every line of them (in place of "
                   "--tickets)")
        ->type_name("K");
    app.add_option("--system-second", setup.systemSecond,
                   "A system's numbers of the second drum: every line takes the drum's pick of "
                   "them")
        ->type_name("K2");
    givenOnceEach(
        app.add_option(
               "--line", setup.lines,
               "Play this line in each draw, its numbers apart, the second drum's after a '+': "
               "\"3 11 19 27 35 + 7\"; once for each line (in place of --tickets)")
            ->type_name("NUMBERS"));
    app.add_option("--lines", options.linesPath,
                   "Play the lines of this file, one a row ('#' begins a comment)")
        ->type_name("FILE");
    app.add_option("--share", setup.share,
                   "A syndicate of M members sharing the cost and every prize equally: each "
                   "amount is one member's")
        ->type_name("M");
    app.add_flag("--list-games", options.listGames, "List the shipped games and end");
    app.add_flag("--compare", options.compare,
                 "Every shipped game side by side, exactly, with the same --budget or --tickets, "
                 "--years or --draws, --cash and --tax");
    // The formats' versions too: a script that reads the JSON, or one that writes game files, goes
    // by them rather than by the release.
    app.set_version_flag("--version", "lotteryStudy " LOTTERY_VERSION "\nreport JSON schema " +
                                          std::to_string(render::reportSchema) +
                                          "\ngame file format " +
                                          std::to_string(lottery::gameFileFormat));
    // Runs after the last option is declared, as it knows only the names the app holds, and before
    // CLI11 parses, so that its wording comes first.
    if (const std::string mistake = mistakeIn(app, argc, argv); !mistake.empty())
        return usageError(mistake);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& helpOrVersion) {
        return app.exit(helpOrVersion);
    } catch (const CLI::ParseError& error) {
        return usageError(error.what());
    }
    // tickets has a default, so its value cannot tell whether it was typed; the count of
    // appearances can.
    options.ticketsGiven = app.count("--tickets") > 0;
    if (options.ticketsGiven && !setup.budget.empty())
        return usageError("--budget buys the tickets: give --budget or --tickets, not both");
    // Whether the player chooses the lines, by a system, by --line or by a file. The number of
    // tickets then follows from them, and the modes that work on quick picks are refused below.
    const bool ownEntry =
        !setup.system.empty() || !setup.lines.empty() || !options.linesPath.empty();
    // Names --system when it was given, otherwise --line, which also stands for a --lines file.
    if (ownEntry && options.ticketsGiven)
        return usageError(std::string(setup.system.empty() ? "--line" : "--system") +
                          " plays its own lines: leave out --tickets");
    if (ownEntry && options.budgets)
        return usageError("--budgets compares numbers of quick picks: leave it out with a system "
                          "or lines");
    if (ownEntry && options.compare)
        return usageError("--compare takes quick picks in every game: leave out the system or "
                          "lines");
    if (ownEntry && (setup.cycle || setup.jackpots))
        return usageError(std::string(setup.cycle ? "--cycle" : "--jackpots") +
                          " takes quick picks: leave out the system or lines");
    if (options.runs == 0 && !options.csvPath.empty())
        return usageError("--csv shows simulated runs, and --runs 0 asks for none");
    // With --jackpots there is still a chart to draw without any simulated run, so --runs 0 is
    // accepted together with --svg.
    if (options.runs == 0 && !options.svgPath.empty() && !setup.jackpots)
        return usageError("--svg shows simulated runs (or, with --jackpots, the jackpots), and "
                          "--runs 0 asks for none");
    // Goes by appearances and not by values, so "--compare --runs 0" is refused too, even though
    // it asks for no simulation.
    if (options.compare) {
        // A comparison is exact and of every shipped game; it simulates nothing.
        for (const char* other : {"--game", "--runs", "--seed", "--budgets", "--csv", "--svg"})
            if (app.count(other) > 0)
                return usageError(std::string("--compare takes every shipped game, exactly: "
                                              "leave out ") +
                                  other);
    }
    return std::nullopt;
}

// Field names are spelled with underscores and options with dashes: a field tax_free is reported
// as "--tax-free: " and the message. The replacement works on a copy, so problem keeps its own
// spelling.
std::string problemText(const engine::SetupProblem& problem) {
    std::string option = problem.field;
    std::replace(option.begin(), option.end(), '_', '-');
    return "--" + option + ": " + problem.message;
}
