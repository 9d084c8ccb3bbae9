// lotteryStudy's command line, parsed into one settings struct in one place.
#pragma once

#include "engine/study_setup.h"
#include "lottery/entry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The status of a command line that cannot be used, reported before any work.
inline constexpr int usageStatus = 2;

inline constexpr std::int64_t maximumRuns = 1'000'000'000'000;

struct StudyOptions {
    std::int64_t runs = 100000;
    std::int64_t tickets = 6000;
    bool ticketsGiven = false;         // --tickets, rather than the default or a --budget
    std::optional<std::uint64_t> seed; // from the clock when not given
    int threads = 1;
    std::string csvPath, svgPath, jsonPath; // empty when not asked for
    bool budgets = false;
    std::string game; // a shipped game's name or a game file; empty: the built-in
    bool listGames = false;
    bool compare = false;  // every shipped game side by side, exactly
    std::string linesPath; // a file of the player's lines (--lines); empty when none
    lottery::Entry entry;  // what the player plays: set with the game
    // The prizes, and how they are paid: the first pool's amount, the cash value of annuities,
    // tax, the other tickets sold in each draw, and the draws the tickets are bought for; read
    // against the game (engine/study_setup.h).
    engine::SetupText setup;
};

// A problem with the settings as the command line says it: "--tax-free: ...".
std::string problemText(const engine::SetupProblem& problem);

// Fills options from the command line. Returns the status to end with at once: 0 after --help,
// --version or --list-games (printed on stdout), 2 after a usage error (one line on stderr);
// nothing when the study should run.
std::optional<int> parseOptions(int argc, char** argv, StudyOptions& options);
