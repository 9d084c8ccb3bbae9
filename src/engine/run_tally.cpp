/*
 * Values a draw from its winners per tier and gathers such tallies into totals. drawTally joins
 * the payout with the check against the winner limits, and a refused draw keeps its returns and
 * tickets. RunCounts only sums, so counts filled separately merge into the same totals in whatever
 * order.
 */
#include "engine/run_tally.h"

namespace engine {

std::int64_t drawReturns(const GameModel& game, const std::int64_t* counts,
                         const std::int64_t* otherWinners) {
    const bool sharing = game.sharesPools();
    std::int64_t total = 0;
    for (int tier = 1; tier < game.tierCount(); ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        // A shared pool's prize depends on all its winners: 2 tickets here and 3 others' are paid
        // 2 * paid(tier, 5). With no ticket here the tier adds 0 and paid is not called.
        if (sharing && game.tiers[t].pool)
            total += counts[t] > 0 ? counts[t] * game.paid(tier, counts[t] + otherWinners[t]) : 0;
        else
            total += game.tiers[t].prize * counts[t];
    }
    return total;
}

bool drawAccepted(const GameModel& game, const std::int64_t* counts) {
    for (int tier = 1; tier < game.tierCount(); ++tier)
        if (game.limited(tier) &&
            counts[tier] > game.tiers[static_cast<std::size_t>(tier)].maxWinners)
            return false;
    return true;
}

RunTally drawTally(const GameModel& game, const std::int64_t* counts,
                   const std::int64_t* otherWinners) {
    const std::int64_t none[maxTierSlots] = {};
    RunTally tally;
    for (int tier = 0; tier < game.tierCount(); ++tier)
        tally.tiers[static_cast<std::size_t>(tier)] = static_cast<std::uint32_t>(counts[tier]);
    tally.returns = drawReturns(game, counts, otherWinners ? otherWinners : none);
    tally.accepted = drawAccepted(game, counts);
    return tally;
}

void RunCounts::add(const RunTally& tally) {
    ++runs;
    refusedRuns += !tally.accepted;
    for (std::size_t tier = 0; tier < tierTickets.size(); ++tier)
        tierTickets[tier] += tally.tiers[tier];
    ++runsByReturn[tally.returns];
}

void RunCounts::merge(const RunCounts& other) {
    runs += other.runs;
    refusedRuns += other.refusedRuns;
    for (std::size_t tier = 0; tier < tierTickets.size(); ++tier)
        tierTickets[tier] += other.tierTickets[tier];
    // A return not seen before starts at 0 in the map, so it needs no insertion of its own.
    for (const auto& [returns, count] : other.runsByReturn)
        runsByReturn[returns] += count;
}

} // namespace engine
