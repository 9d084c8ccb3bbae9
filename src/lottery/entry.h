// What a player enters in each draw: random tickets (quick picks), a system of K numbers played
// as every line of them, or lines of their own choosing; and the syndicate, if any, whose members
// share its cost and its prizes equally.
#pragma once

#include "lottery/game.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lottery {

// The most lines an entry plays in a draw.
inline constexpr std::int64_t maxEntryLines = 1'000'000;
inline constexpr std::int64_t maxMembers = 1'000'000;

// A line as the player writes it: the main drum's numbers, and the second drum's.
struct Line {
    std::vector<int> main, second; // ascending
    bool operator==(const Line&) const = default;
};

struct Entry {
    enum class Kind { quickPicks, system, lines };
    Kind kind = Kind::quickPicks;
    // A system: K numbers of the main drum, every line of the drum's pick of them, with every
    // line of the second drum's pick of K2 of its numbers (K2 is the second drum's pick when the
    // system takes no more of it).
    int systemNumbers = 0, systemSecond = 0;
    std::vector<Line> lines; // chosen lines, each played as often as it is given
    std::int64_t members = 1;
};

// A line's text: its numbers apart by spaces or commas, the second drum's after a '+':
// "3 11 19 27 35 42", "3 11 19 27 35 + 7 9". Empty, with the error set to one line (without the
// text itself), when it is not a line of the game.
std::optional<Line> parseLine(std::string_view text, const Game& game, std::string& error);

// A file's lines, one a row; blank rows and everything after a '#' are left out. The error names
// the row: "ROW: ...", for the caller to put the file's name before.
std::optional<std::vector<Line>> parseLines(std::string_view text, const Game& game,
                                            std::string& error);

// What is wrong with a system of K numbers of the main drum and K2 of the second (0: the second
// drum's pick) for the game, in one line; empty when it can be played.
std::optional<std::string> systemProblem(const Game& game, int numbers, int second);

// The lines a system plays in each draw: C(K, pick) C(K2, pick of the second drum); more than
// maxEntryLines gives maxEntryLines + 1.
std::int64_t systemLines(const Game& game, int numbers, int second);

// Every line of a system of the numbers 1..K of the main drum, pick at a time, with every pick2 of
// the numbers 1..K2 of the second (none when pick2 is 0): what the system plays, whichever K
// numbers it is of, for they are all alike against a random draw.
std::vector<Line> linesOfSystem(int numbers, int pick, int secondNumbers, int secondPick);

} // namespace lottery
