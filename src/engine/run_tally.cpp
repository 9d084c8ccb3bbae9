#include "engine/run_tally.h"

namespace engine {

std::int64_t runReturns(const GameModel& game, const RunTally& tally) {
    std::int64_t total = 0;
    for (int tier = 1; tier < game.tierCount(); ++tier)
        total +=
            game.prizes[static_cast<std::size_t>(tier)] * tally[static_cast<std::size_t>(tier)];
    return total;
}

bool runAccepted(const GameModel& game, const RunTally& tally) {
    for (int tier = 1; tier < game.tierCount(); ++tier)
        if (game.limited(tier) &&
            tally[static_cast<std::size_t>(tier)] > game.maxWinners[static_cast<std::size_t>(tier)])
            return false;
    return true;
}

void RunCounts::add(const RunTally& tally) {
    ++runs;
    refusedRuns += !runAccepted(*game, tally);
    for (std::size_t tier = 0; tier < tierTickets.size(); ++tier)
        tierTickets[tier] += tally[tier];
    ++runsByReturn[runReturns(*game, tally)];
}

void RunCounts::merge(const RunCounts& other) {
    runs += other.runs;
    refusedRuns += other.refusedRuns;
    for (std::size_t tier = 0; tier < tierTickets.size(); ++tier)
        tierTickets[tier] += other.tierTickets[tier];
    for (const auto& [returns, count] : other.runsByReturn)
        runsByReturn[returns] += count;
}

} // namespace engine
