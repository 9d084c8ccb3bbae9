// Holds engine::returnLaw and engine::exactOdds against the references, for a game given as a game
// file and a number of tickets. What is right: either the law is out of reach (engine::OutOfReach,
// one line), or its error bound is finite and at most 1e-10 and every figure lies within it of
// the reference's. A law that runs past a time guard is stopped and counts as a failure. Shared by
// the suite and the fuzzing program (scripts/fuzz_law.sh).
#pragma once

#include "enumerated_law.h"
#include "fft_law.h"

#include "engine/game_model.h"
#include "lottery/game.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lawtest {

// A game under test: its file, the game the project's reader makes of it, the engine's model, and
// each tier's tickets counted apart.
struct GameCase {
    std::string text;
    lottery::Game game;
    engine::GameModel model;
    TierTable table;
};

// The case of a game file; empty, with error set, when the reader refuses it.
std::optional<GameCase> gameCase(std::string text, std::string& error);

struct LawFailure {
    enum class Kind { wrong, looseBound, notFinite, didNotEnd, threw };
    Kind kind = Kind::wrong;
    std::string what;
};

std::string_view kindName(LawFailure::Kind kind); // "wrong beyond the bound", ...

struct LawCheck {
    std::int64_t tickets = 0;
    std::string reference; // "enumeration", or "FFT within 3.1e-16"
    bool outOfReach = false;
    double seconds = 0; // of processor time that the law took
    std::vector<LawFailure> failures;
};

struct CheckSettings {
    double guardSeconds = 10; // of processor time: a law still working then is stopped
    bool outOfReachAllowed = true;
    std::int64_t maxWindow = std::int64_t{1} << 18; // of the FFT reference
    // The share of random games also tried at many tickets, one of largeTickets, beyond the
    // references: there the exact figures alone are checked.
    double largeShare = 0;
    std::vector<std::int64_t> largeTickets = {100000};
};

LawCheck checkAgainstEnumeration(const GameCase& game, int tickets, const CheckSettings& settings);
LawCheck checkAgainstFft(const GameCase& game, const FftLaw& reference, std::int64_t tickets,
                         const CheckSettings& settings);
// Where no reference reaches: the bound, the mean and the chance of a top prize, which are known
// exactly, and the law's own figures holding together.
LawCheck checkExactFigures(const GameCase& game, std::int64_t tickets,
                           const CheckSettings& settings);

// Every reference that reaches the game at that many tickets (enumeration up to 200000 tallies,
// the FFT up to settings.maxWindow values); the exact figures alone when neither does.
std::vector<LawCheck> checkAtTickets(const GameCase& game, std::int64_t tickets,
                                     const CheckSettings& settings);

// What a random game gets: enumeration at 1 to 4 tickets and at one more count up to 12 when the
// tallies are few; the FFT at one count from 5 to 10^4, log-uniform from the seed, lowered until
// its window fits; for settings.largeShare of the games, the exact figures at many tickets.
std::vector<LawCheck> checkRandomGame(const GameCase& game, std::uint64_t seed,
                                      const CheckSettings& settings);

bool failed(const std::vector<LawCheck>& checks);

// The game file with what failed as comments before it: a file to keep beside the others.
std::string failureReport(const GameCase& game, const std::vector<LawCheck>& checks);

} // namespace lawtest
