// How a player's own entry fares in one draw, every draw counted: a system or chosen lines win
// what they win according to what the draw holds of their numbers alone, so the draws fall in a
// few classes, each with one tally of lines per tier. Quick picks need none of this: their lines
// are independent of each other.
#pragma once

#include "engine/game_model.h"
#include "engine/work_control.h"
#include "lottery/entry.h"

#include <cstdint>
#include <vector>

namespace engine {

// Draws that give the entry one tally: how many of all the game's draws do, and the entry's
// lines that win each tier in them (tier 0, no prize, first).
struct DrawClass {
    std::int64_t draws = 0;
    std::vector<std::int64_t> lines;
    // For a system: what the draws of the class hold of its numbers (winning numbers, special
    // numbers, and the second drum's drawn numbers); -1 for chosen lines.
    int mainHits = -1, specialHits = -1, secondHits = -1;
};

struct EntryDraws {
    // Distinct draws: C(N, pick) C(N - pick, special) C(N2, pick2), at most lottery::maxTickets.
    std::int64_t allDraws = 0;
    std::int64_t lines = 0; // the entry's lines in a draw
    std::vector<DrawClass> classes;
};

// The most classes of draw times lines that the chosen lines' classes are counted through, about
// some seconds' work: more is out of reach.
inline constexpr double mostLineClasses = 1e9;

// A system of K numbers of the main drum and K2 of the second (K2 the second drum's pick for a
// system of the main drum alone), by what the draw holds of them: one class for each count of
// winning, special and second-drum numbers among them that some draw gives, in that order.
EntryDraws systemDraws(const GameModel& game, int numbers, int secondNumbers);

// Chosen lines, by what the draw holds of the numbers they use, classes of one tally merged.
// Throws OutOfReach when the lines use so many numbers that the classes are too many to count,
// Stopped when stopped; progress counts the classes of the main drum.
EntryDraws lineDraws(const GameModel& game, const std::vector<lottery::Line>& lines,
                     const WorkControl& control = {});

} // namespace engine
