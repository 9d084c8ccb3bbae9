// What one simulated run leaves: its tickets in each tier, what they are paid and whether the
// prize table takes them, and the counts that many runs leave behind. Shared by the simulation,
// which makes tallies, and the statistics, which compare their counts with the exact figures.
#pragma once

#include "engine/game_model.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

inline constexpr int maxTierSlots = 32;

struct RunTally {
    // The run's tickets in each tier, over all its draws, tier 0 first, for runs of up to a
    // million tickets; the slots past the game's tiers stay 0.
    std::array<std::uint32_t, maxTierSlots> tiers{};
    std::int64_t returns = 0; // what the run is paid, refused or not
    bool accepted = true;     // no draw has more winners of a tier than the prize table allows

    bool operator==(const RunTally&) const = default;
};

// What one draw's tickets are paid, from their count in each tier, and for each tier whose pool
// is shared, the other tickets' winners of it (otherWinners[tier]; may be null when none is).
std::int64_t drawReturns(const GameModel& game, const std::int64_t* counts,
                         const std::int64_t* otherWinners);
// Whether the prize table can value a draw: no tier has more winners than it allows.
bool drawAccepted(const GameModel& game, const std::int64_t* counts);

// The tally of a run of one draw with these counts (one per tier, tier 0 first), paid and checked.
RunTally drawTally(const GameModel& game, const std::int64_t* counts,
                   const std::int64_t* otherWinners = nullptr);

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
