// The jackpot as it really moves: the law of a player's return over many draws along the
// jackpot's cycle (lottery/jackpot.h), and one draw's answer at each jackpot of the cycle.
//
// In each draw of the cycle the other tickets' winners of the jackpot are binomial in the draw's
// sales; when anybody wins it (the player's tickets or the others') the next draw is at the start
// again, and when nobody does it grows, or is paid out to the roll-down tier in a draw where it
// must be won. The player's tickets win what they win independently of all of it, and all but a
// few tiers pay them the same in every draw: those few (the jackpot, and the tiers a roll-down,
// the growth beyond the cap or another pool pay) are taken apart draw by draw, and the others'
// money is the law of all the draws' tickets at once, as in a draw of many tickets.
#pragma once

#include "engine/exact/real.h"

#include "engine/exact/return_law.h"
#include "engine/game_model.h"
#include "engine/work_control.h"
#include "lottery/jackpot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The law of the return of `tickets` tickets in each of the terms' draws along the cycle, and its
// exact mean (from how often the cycle stands at each jackpot, not from the law's pieces).
struct CycleLaw {
    ReturnLaw law;
    Real expectedReturn = 0;
};

// A stop throws Stopped; a cycle whose outcomes would take too long or too much memory throws
// OutOfReach before the work. The game must play its cycle (engine/study_setup.h: cycleIssue).
CycleLaw cycleLaw(const GameModel& game, std::int64_t tickets, const WorkControl& control = {});

// One draw's answer at a jackpot of the cycle, for the study's tickets.
struct JackpotRow {
    std::int64_t jackpot = 0; // advertised
    std::int64_t sold = 0;    // other tickets in the draw
    Real expectedReturn = 0;  // of the tickets in that draw
    double atLeastStake = 0;  // P(they get back at least what they cost)
    double shared = 0;        // P(another ticket wins the jackpot too)
    double errorBound = 0;    // of atLeastStake
    bool mustBeWon = false;   // the draw must be won: nobody winning it, it rolls down
};

// The draws of the cycle from its start (the game's rules, --sold or the sales table), each on
// its own: the same figures as a study of one draw at that jackpot with those sales, and where
// the jackpot must be won or grows beyond its cap, what the roll-down or the excess adds. Computed
// on up to `threads` threads; progress counts the draws done.
std::vector<JackpotRow> jackpotRows(const GameModel& game, std::int64_t tickets, int threads,
                                    const WorkControl& control = {});

} // namespace engine
