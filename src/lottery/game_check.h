// Whether a game, read from a file or built in code, is one the study can work with: drums and
// amounts in range, names that fit a table, and tiers that some ticket can win.
#pragma once

#include "lottery/game.h"

#include <optional>
#include <string>
#include <string_view>

namespace lottery {

// What is wrong with a game, and where, so that a file reader can point at the line.
struct GameIssue {
    enum class Part { game, mainDrum, secondDrum, tier, jackpot, sales };
    Part part = Part::game;
    int tier = -1;       // index into Game::tiers when part is tier
    std::string key;     // the game file's key at fault ("pick", "prize"...); empty: the whole part
    std::string message; // one line, complete on its own: "tier 2 (\"Second\"): ..."
    int entry = -1;      // the entry at fault of a key that holds a list
};

// The first problem found, or empty when the game is sound. Problems are looked for in the order
// a game file states them: the game's own keys, the drums, then each tier in turn.
std::optional<GameIssue> checkGame(const Game& game);

// How a tier is named in messages: tier 2 ("Second").
std::string tierLabel(const Game& game, int index);

// An amount of the game's money in a message: "10,000,000,000 USD", "1.20 EUR".
std::string amountText(const Game& game, std::int64_t minor);

// The text with each control character, each format character (a bidirectional override, a
// zero-width space...) and each malformed UTF-8 byte replaced by '?', so that a message quoting it
// stays on one line and reads as written.
std::string printable(std::string_view text);

// What the user wrote, quoted in a message: printable, and cut short past 40 characters ("...").
std::string excerpt(std::string_view text);

} // namespace lottery
