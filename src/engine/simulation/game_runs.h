// The runs of any game, drawn plainly: the run's draw from its stream 0 and its tickets, one after
// another, from its stream 1 (the streams of builtin_streams.h). The built-in game has faster
// kernels and streams of its own; any other game is simulated here.
//
// The draw is the partial shuffle of each drum (the main drum's winning numbers, then its special
// numbers; then the second drum's), each pick an exactly uniform slot by Lemire's multiply and
// reject on the high 32 bits of a word. A ticket's numbers come from Floyd's sampling, the main
// drum's first: for j from numbers - pick + 1 to numbers, a pick below j, 1-based, joins the
// ticket unless it is in already, and then j joins instead.
#pragma once

#include "engine/game_model.h"
#include "engine/run_tally.h"

#include <cstdint>

namespace engine {

// Numbers 1 .. 99 as the bits of two words.
struct NumberSet {
    std::uint64_t low = 0, high = 0; // numbers 1 .. 63 at their bit in low, 64 .. 127 in high

    void insert(int number) { (number < 64 ? low : high) |= std::uint64_t{1} << (number & 63); }
    bool holds(int number) const { return ((number < 64 ? low : high) >> (number & 63)) & 1; }
    int common(const NumberSet& other) const {
        return __builtin_popcountll(low & other.low) + __builtin_popcountll(high & other.high);
    }
};

struct GameDraw {
    NumberSet winning, special, second;
};

GameDraw drawOfGameRun(const GameModel& game, std::uint64_t seed, std::uint64_t run);

// The tiers of the run's first `tickets` tickets against its draw.
RunTally tallyGameRun(const GameModel& game, std::uint64_t seed, std::uint64_t run,
                      std::int64_t tickets);

} // namespace engine
