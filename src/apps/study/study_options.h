// lotteryStudy's command line, parsed into one settings struct in one place.
#pragma once

#include "lottery/fraction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The status of a command line that cannot be used, reported before any work.
inline constexpr int usageStatus = 2;

inline constexpr std::int64_t maximumRuns = 1'000'000'000'000;
inline constexpr std::int64_t maximumTickets = 1'000'000; // in all the draws
inline constexpr std::int64_t maximumSold = 1'000'000'000'000;

struct StudyOptions {
    std::int64_t runs = 100000;
    std::int64_t tickets = 6000;
    std::optional<std::uint64_t> seed; // from the clock when not given
    int threads = 1;
    std::string csvPath, svgPath, jsonPath; // empty when not asked for
    bool budgets = false;
    std::string game;                // a shipped game's name or a game file; empty: the built-in
    std::vector<std::string> prizes; // TIER=AMOUNT, in the order given
    bool listGames = false;
    // How prizes are paid: the first pool's amount, the cash value of annuities, tax, the other
    // tickets sold in each draw, and the draws the tickets are bought for.
    std::optional<std::int64_t> jackpot;
    std::optional<lottery::Fraction> cash;
    lottery::Fraction tax;
    std::int64_t taxFree = 0;
    std::optional<std::int64_t> sold;
    std::int64_t draws = 1;
};

// Fills options from the command line. Returns the status to end with at once: 0 after --help,
// --version or --list-games (printed on stdout), 2 after a usage error (one line on stderr);
// nothing when the study should run.
std::optional<int> parseOptions(int argc, char** argv, StudyOptions& options);
