// From what a player typed to the game a study is about: the payment terms read from their text,
// the game's prizes and jackpot set, and the limits on a study's size. The command line and the
// web page both set up through here; a problem comes back as data, the field it is about and
// what is wrong, and each front-end words it its own way (an option's name, a form's field).
#pragma once

#include "engine/game_model.h"
#include "lottery/entry.h"
#include "lottery/game.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The most tickets a study takes in a run, over all its draws, and the most other tickets sold
// in a draw.
inline constexpr std::int64_t mostTickets = 1'000'000;
inline constexpr std::int64_t mostSold = 1'000'000'000'000;

// The study's settings as typed, each field empty when left out: the fields are lotteryStudy's
// options of the same names (--jackpot, --cash, --tax, --tax-free, --sold, --draws, --prize).
struct SetupText {
    std::string jackpot, cash, tax, taxFree, sold, draws;
    std::vector<std::string> prizes; // TIER=AMOUNT, in the order given
    // Money to spend in each draw, which buys the tickets, and years of draws, which make the
    // draws from how often the game is drawn (--budget, --years).
    std::string budget, years;
    // The player's own entry in place of quick picks: a system of so many numbers of the main
    // drum and of the second (--system, --system-second), or lines as written (--line) and a
    // file's text of them (--lines, with the file's name for messages; without one, rows typed in
    // a page, named by number); and the members of a syndicate who share its cost and its prizes
    // (--share).
    std::string system, systemSecond, share;
    std::vector<std::string> lines;
    std::string linesText, linesName;
    // The tickets are bought for every draw along the jackpot's cycle, from the jackpot asked (the
    // game's start when none is), rather than all at one jackpot (--cycle); and one draw's answer
    // is wanted at each jackpot of the cycle (--jackpots).
    bool cycle = false, jackpots = false;
};

// What is wrong with a setting: the field it is about ("jackpot", "cash", "tax", "tax_free",
// "sold", "draws", "prize", "budget", "years", "tickets", "system", "system_second", "line",
// "lines", "share", "cycle", "jackpots"), and one line that says what, without the field's name.
struct SetupProblem {
    std::string field;
    std::string message;
};

// The model of the game with the settings applied, or the first problem with them: the terms',
// then the jackpot, then the prizes.
struct GameSetup {
    std::optional<GameModel> model;
    SetupProblem problem;                // when there is no model
    std::optional<std::int64_t> tickets; // in each draw: what a budget bought, an entry's lines
    lottery::Entry entry;                // quick picks unless the settings give another
};

// Draws in `years` years of a game drawn so often: floor(years 365.25 / 7 draws a week), exactly.
// The years in hundredths, the draws a week in thousandths.
std::int64_t drawsInYears(std::int64_t yearsHundredths, std::int64_t drawsPerWeekThousandths);
GameSetup setUpGame(lottery::Game game, const SetupText& text);

// Why the game cannot play its jackpot's cycle (--cycle, --jackpots), in one line that follows
// its name; empty when it can.
std::string cycleIssue(const GameModel& game);

// What is wrong with a study of `tickets` tickets in each of `draws` draws: too many in all.
std::optional<SetupProblem> ticketsProblem(std::int64_t tickets, std::int64_t draws);

} // namespace engine
