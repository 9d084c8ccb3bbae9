// Which tiers the exact law takes apart by their counts in a run: the rare large prizes (the
// built-in game's first and second prizes). The odds, the law and the reports all ask this, so it
// sits below them.
#pragma once

#include "engine/game_model.h"

#include <cstdint>
#include <vector>

namespace engine {

// The other tiers' law is computed through a ring of this many values: their largest amount, and
// the smallest beside it, counted in units of their greatest common divisor, must fit in it.
inline constexpr std::int64_t ringSize = std::int64_t{1} << 16;

// The tiers whose prizes the law takes apart, by their counts in a run: those too large for the
// ring to hold beside the other tiers' amounts, with every tier of the same amount.
std::vector<int> topTiers(const GameModel& game);
// The same, with the tiers `apart` taken apart whatever their amounts (in place of the pools
// shared among the draw's winners).
std::vector<int> topTiers(const GameModel& game, const std::vector<int>& apart);

// The tiers that the reports name as the top prize: the law's top tiers, or, in a game where
// none is taken apart, the tiers of the largest prize that some ticket wins.
std::vector<int> topPrizeTiers(const GameModel& game);

} // namespace engine
