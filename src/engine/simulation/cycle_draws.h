// A simulated run along the jackpot's cycle: each draw at the jackpot the cycle stands at, the
// other tickets' winners drawn in that draw's sales, the jackpot shared, rolled down or grown, and
// the next draw's jackpot from what happened.
//
// The other tickets' winners of a draw come from its stream 9 (builtin_streams.h:
// streamKey(seed, draw, 9), a xoshiro256++ generator), one word for each tier counted, in this
// order: the jackpot, the other pools, the tier its growth beyond the cap goes to (in a draw that
// has some), then, in a draw where it must be won and nobody did, the tiers it may roll down to,
// in order, until one has winners. Each is binomial over the other tickets left with its share of
// the probability left, drawn by inversion as PoolWinners draws (pool_winners.h).
#pragma once

#include "engine/game_model.h"
#include "lottery/jackpot.h"

#include <cstdint>
#include <vector>

namespace engine {

class CycleDraws {
  public:
    explicit CycleDraws(const GameModel& game);

    // The level of the cycle a run starts at.
    int first() const { return cycle_.first; }
    // What the tickets that won `counts` (one per tier, tier 0 first) in draw `drawIndex` of the
    // streams are paid, at `level`, which becomes the next draw's.
    std::int64_t draw(std::uint64_t seed, std::uint64_t drawIndex, const std::int64_t* counts,
                      int& level) const;

  private:
    const GameModel& game_;
    lottery::JackpotCycle cycle_;
    int pool_;
    std::vector<double> probability_; // of each tier
    std::vector<int> pools_, rollDown_;
};

} // namespace engine
