// A game's prizes changed for one study: a tier's prize, or the jackpot as advertised this week.
#pragma once

#include "lottery/game.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lottery {

// Sets the prize of a tier, named exactly (UTF-8) or by its number from 1, to amount, in the
// game's currency as a player writes it ("1,000,000", "2.50"). On failure, error says why in one
// line and the game is unchanged.
bool setPrize(Game& game, std::string_view tierNameOrNumber, std::string_view amount,
              std::string& error);

// Sets the amount of the game's first pool tier (its jackpot), in minor units. On failure (no tier
// is a pool), error says why in one line and the game is unchanged.
bool setJackpot(Game& game, std::int64_t amount, std::string& error);

} // namespace lottery
