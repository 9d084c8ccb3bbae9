// Reading a game from a TOML file.
//
// A game file names the game, its ticket price, its drums and its prize tiers:
//
//   name = "6 of 49 with a special number"   # required, up to 80 characters
//   currency = "EUR"       # optional text, up to 16 characters: the currency of every amount
//   decimals = 2           # optional: its decimals, 0 to 3; known for EUR, USD, GBP, JPY...,
//                          # else 0
//   ticket_price = 1.20    # required: an amount in the currency's units, with at most its
//                          # decimals, up to 10^12 of its minor units
//   source = "..."         # optional: where the rules and prizes come from, and as of when
//   note = "..."           # optional
//   draws_per_week = 2     # optional: how often the game is drawn, for --years (0.5: fortnightly)
//
//   [main]                 # required: the drum the ticket's numbers come from
//   numbers = 49           # the drum holds 1..numbers, 1 to 99
//   pick = 6               # a ticket holds pick numbers, and pick winning numbers are drawn
//   special = 1            # optional: then as many special numbers from the same drum (0)
//
//   [second]               # optional: a second drum that draws pick of 1..numbers, and a
//   numbers = 12           # ticket holds pick of its numbers; it has no special numbers
//   pick = 2
//
//   [[tiers]]              # 1 to 30 tiers, tested in order: the first that holds wins, and
//   name = "First"         # a ticket that meets none wins nothing. Name: up to 40 characters,
//   main = 6               # unique, not a plain number. main: winning numbers held (required)
//   special = true         # special number held (true/false), or how many of several;
//                          # absent: any. Only in a game that draws special numbers
//   second = 1             # second drum's drawn numbers held; absent: any
//   prize = 1000000        # required: an amount, as ticket_price (0 allowed)
//   max_winners = 1        # optional: a run with more winners cannot be valued
//   shared = true          # optional: the prize is shared among the tier's winners, and
//                          # prize holds a stated typical amount
//   note = "..."           # optional
//
// A file written before amounts had decimals says currency = "EUR cents" and gives every amount
// as a whole number of cents: it reads as it always did.
// `true`/`false` for special are for a game that draws one special number; with several, say how
// many the ticket holds. Every key must be one of these: a misspelt key is an error, not ignored.
// Texts are UTF-8 without control characters (a source or a note may break lines) or format
// characters (bidirectional overrides, zero-width spaces and the like, which would turn text
// around or hide it on a terminal, in a chart or on the web page).
//
// Refused: a file that is not TOML; a missing, unknown or mistyped key; a value out of range; a
// pick or special numbers that do not fit the drum; a tier no ticket can meet, or one that every
// ticket meeting it wins an earlier tier instead; more than 2^62 distinct tickets (exact counts
// stay in 64 bits); more than 30 tiers; a file over 64 KiB, or with more than 200 dots outside
// quotes and comments (keys nested that deep would make the parser recurse as deep). A refusal is
// one line: FILE:LINE: what is wrong.
#pragma once

#include "lottery/game.h"
#include "lottery/payment.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lottery {

inline constexpr std::size_t maxGameFileSize = 64 * 1024;

// The version of the files' layout described above: raised when a key changes its meaning or goes,
// or takes values that an older reader refuses. 2: amounts in the currency's units, with its
// decimals (ticket_price = 1.20), and the key decimals.
inline constexpr int gameFileFormat = 3;

// The game that text states, or empty with error set to one line: "FILE:LINE: what is wrong".
// fileName is what the message calls the text. The game returned passes checkGame.
std::optional<Game> readGame(std::string_view text, std::string_view fileName, std::string& error);

// The same for the file at path; a file that cannot be read gives "PATH: why".
std::optional<Game> readGameFile(const std::string& path, std::string& error);

// A text file's bytes, at most `largest` of them; empty, with one line in error ("PATH: cannot
// open the file: ...", "... is larger than N bytes"), when it cannot be read, or is larger and
// refuseLarger (else its first `largest` bytes).
std::optional<std::string> readTextFile(const std::string& path, std::size_t largest,
                                        std::string& error, bool refuseLarger = true);

} // namespace lottery
