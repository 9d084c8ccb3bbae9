// One draw's mean return at each jackpot of the cycle as an SVG chart: the share of the stake it
// gives back against the advertised jackpot, the stake itself marked across, the draws where the
// jackpot must be won apart.
#pragma once

#include "engine/exact/jackpot_cycle.h"
#include "lottery/money.h"

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// The rows must not be empty; throws std::invalid_argument for a figure that is not a finite
// number. `stake` is what the draw's tickets cost; the jackpots are in the currency's units.
std::string jackpotChart(const std::vector<engine::JackpotRow>& rows, std::int64_t tickets,
                         std::int64_t stake, const lottery::Currency& currency);

} // namespace render
