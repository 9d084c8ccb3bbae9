/*
 * Pays a run's winning tickets draw by draw while the jackpot moves through the levels of a cycle.
 * The constructor fixes the tiers' probabilities and which of them share pools or can receive a
 * rolled-down jackpot; draw then samples the other tickets' winners, finds where the money goes,
 * pays the held tickets and sets the next level. Draws must be made in run order, carrying level
 * along, because it decides the jackpot, sales and excess.
 */
#include "engine/simulation/cycle_draws.h"

#include "engine/simulation/builtin_streams.h"
#include "engine/simulation/pool_winners.h"

#include <algorithm>

namespace engine {

CycleDraws::CycleDraws(const GameModel& game)
    : game_(game), cycle_(studyCycle(game)), pool_(game.firstPool()) {
    for (int tier = 0; tier < game.tierCount(); ++tier)
        probability_.push_back(
            static_cast<double>(game.tiers[static_cast<std::size_t>(tier)].winningTickets) /
            static_cast<double>(game.allTickets));
    for (int tier = pool_ + 1; tier < game.tierCount(); ++tier)
        if (game.tiers[static_cast<std::size_t>(tier)].pool && game.cycleShares())
            pools_.push_back(tier);
    const lottery::JackpotRules& rules = *game.jackpotRules;
    if (rules.rollDownTier > 0)
        rollDown_ = {rules.rollDownTier};
    else
        for (int tier = pool_ + 1; tier < game.tierCount(); ++tier)
            rollDown_.push_back(tier);
}

std::int64_t CycleDraws::draw(std::uint64_t seed, std::uint64_t drawIndex,
                              const std::int64_t* counts, int& level) const {
    const lottery::JackpotLevel& at = cycle_.levels[static_cast<std::size_t>(level)];
    Xoshiro256 generator = Xoshiro256::fromKey(streamKey(seed, drawIndex, poolStream));
    const std::int64_t sold = game_.cycleShares() ? at.sold : 0;
    std::int64_t left = sold;
    double share = 1;
    std::vector<std::int64_t> others(static_cast<std::size_t>(game_.tierCount()), -1);
    // Draws a tier's other winners once and remembers them, -1 meaning not drawn yet, so a
    // repeated call takes no second word. Each tier depends on those before it: after one of
    // probability 0.2, a tier of 0.4 has chance 0.4 / 0.8 = 0.5 on each ticket left. Reordering
    // the calls therefore changes a seed's results.
    const auto count = [&](int tier) {
        if (others[static_cast<std::size_t>(tier)] >= 0)
            return others[static_cast<std::size_t>(tier)];
        const double u = static_cast<double>(generator() >> 11) * 0x1p-53;
        const double p = std::min(1.0, probability_[static_cast<std::size_t>(tier)] / share);
        const std::int64_t winners = binomialByInversion(left, p, u);
        others[static_cast<std::size_t>(tier)] = winners;
        left -= winners;
        share -= probability_[static_cast<std::size_t>(tier)];
        return winners;
    };
    const std::int64_t jackpotWinners = counts[pool_] + count(pool_);
    for (const int tier : pools_)
        count(tier);
    const int excessTier = game_.jackpotRules->excessTier;
    if (at.excess > 0 && excessTier > 0)
        count(excessTier);
    int rolledTo = 0;
    // A negative next marks a draw that must pay the jackpot out. Other tickets' winners end the
    // search too, so the run itself may get nothing from it.
    if (at.next < 0 && jackpotWinners == 0)
        for (const int tier : rollDown_)
            if (counts[tier] + count(tier) > 0) {
                rolledTo = tier;
                break;
            }
    std::int64_t paid = 0;
    for (int tier = 1; tier < game_.tierCount(); ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        const std::int64_t held = counts[tier];
        if (held == 0)
            continue;
        // A tier not drawn still holds -1, taken as 0; it pays its fixed prize, which does not
        // depend on the number of winners.
        const std::int64_t winners = held + std::max<std::int64_t>(others[t], 0);
        if (tier == pool_) {
            paid += held * game_.jackpotPaid(at.jackpot, winners);
            continue;
        }
        if (game_.tiers[t].pool && game_.cycleShares()) {
            paid += held * lottery::paidAmount(game_.tiers[t].advertised, game_.tiers[t].annuity,
                                               winners, game_.terms);
            continue;
        }
        std::int64_t extra = 0;
        if (at.excess > 0 && tier == excessTier)
            extra += game_.cashOf(pool_, at.excess);
        if (tier == rolledTo)
            extra += game_.cashOf(pool_, at.jackpot);
        paid +=
            held * (extra > 0 ? game_.paidWithShare(tier, extra, winners) : game_.tiers[t].prize);
    }
    // After a win or a forced payout the cycle restarts at level 0, whatever level the run began
    // at.
    level = at.next < 0 || jackpotWinners > 0 ? 0 : at.next;
    return paid;
}

} // namespace engine
