// The other tickets' winners of each pool in a simulated draw, when the tickets sold beside the
// run's are given: the other tickets are random picks, so among `sold` of them the winners of the
// pools are multinomial, drawn here pool by pool, in tier order, each binomial over the tickets
// left with its share of the probability left.
//
// Their randomness is stream 9 of the draw (builtin_streams.h: streamKey(seed, draw, 9), a
// xoshiro256++ generator), where the draw of run r of a study of D draws a run is r D + d. Each
// pool takes one word: its top 53 bits make a uniform u in [0, 1), and the winners are the
// smallest k with P(K <= k) > u, the terms of the binomial computed from P(K = 0) = q^n (q^n by
// repeated squaring) by their ratios, in double, every operation correctly rounded, so that every
// platform draws the same winners.
#pragma once

#include "engine/game_model.h"

#include <cstdint>
#include <vector>

namespace engine {

inline constexpr std::uint64_t poolStream = 9;

class PoolWinners {
  public:
    explicit PoolWinners(const GameModel& game);

    // Fills otherWinners[tier] for each shared pool of the draw (0 for the other tiers).
    void draw(std::uint64_t seed, std::uint64_t drawIndex, std::int64_t* otherWinners) const;

  private:
    struct Pool {
        int tier;
        double probability; // its share of the probability the pools before it leave
    };
    std::vector<Pool> pools_;
    std::int64_t sold_ = 0;
};

// The smallest k with P(K <= k) > u for K ~ Binomial(n, p), as PoolWinners draws it.
std::int64_t binomialByInversion(std::int64_t n, double p, double u);

} // namespace engine
