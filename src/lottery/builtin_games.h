// The games the programs ship with: the built-in game and a few real lotteries, each a game file
// under src/lottery/games/ compiled into the program.
#pragma once

#include "lottery/game.h"

#include <string>
#include <string_view>
#include <vector>

namespace lottery {

struct BuiltinGame {
    std::string_view name;   // for the command line: the file's name, such as powerball
    std::string description; // one line: the game's name, drums and price
    std::string_view text;   // the game file, for a player to copy
    Game game;
};

// Every shipped game, the built-in one first. Read once, on the first call.
const std::vector<BuiltinGame>& builtinGames();

// The shipped game of that name, whatever its case, or null.
const BuiltinGame* findBuiltinGame(std::string_view name);

// "6 of 1..49 and 1 special number", "5 of 1..69 and 1 of 1..26".
std::string describeDrums(const Game& game);

// The game in a line: "Powerball (United States): 5 of 1..69 and 1 of 1..26, 2 USD a ticket".
std::string describeGame(const Game& game);

} // namespace lottery
