// What one simulated run leaves: its tickets in each tier, what the game's prize table makes of
// them, and the counts that many runs leave behind. Shared by the simulation, which makes tallies,
// and the statistics, which compare their counts with the exact figures.
#pragma once

#include "engine/game_model.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

// A run's tickets in each tier, tier 0 first, for runs of up to a million tickets; the slots past
// the game's tiers stay 0.
inline constexpr int maxTierSlots = 32;
using RunTally = std::array<std::uint32_t, maxTierSlots>;

// The value of one run with the game's prize table, refused or not.
std::int64_t runReturns(const GameModel& game, const RunTally& tally);
// Whether the prize table can value the run: no tier has more winners than it allows.
bool runAccepted(const GameModel& game, const RunTally& tally);

// The counts many runs leave behind. Runs may be added in any order, and counts merged.
struct RunCounts {
    explicit RunCounts(const GameModel& game)
        : game(&game), tierTickets(static_cast<std::size_t>(game.tierCount())) {}

    const GameModel* game;
    std::int64_t runs = 0;
    std::int64_t refusedRuns = 0;
    std::vector<std::int64_t> tierTickets;
    std::unordered_map<std::int64_t, std::int64_t> runsByReturn;

    void add(const RunTally& tally);
    void merge(const RunCounts& other);
};

} // namespace engine
