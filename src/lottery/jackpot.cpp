/*
 * Works out how a jackpot moves from draw to draw, as a chain of levels that each hold the tickets
 * sold there and the index of the level that follows. A walk starts from the rules' starting
 * jackpot and grows the state until a draw must be won, a state repeats or the level limit is hit.
 * Another starting jackpot is looked up among those levels, or walked in turn so that its chain
 * can join the first. Apart from this, a payout helper adds a winner's share of an extra sum to a
 * prize and takes off tax.
 */
#include "lottery/jackpot.h"

#include "lottery/game.h"
#include "lottery/payment.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace lottery {

namespace {

__extension__ using int128 = __int128;

} // namespace

// Interpolates between the two entries around the jackpot and stays flat outside the table. The
// jackpots must be ascending, with a ticket count for each.
std::int64_t SalesTable::ticketsAt(std::int64_t jackpot) const {
    if (jackpots.empty())
        return 0;
    if (jackpot <= jackpots.front())
        return tickets.front();
    if (jackpot >= jackpots.back())
        return tickets.back();
    // The returns above leave a jackpot strictly inside the table, so entries i and i + 1 both
    // exist and width is above 0.
    const auto above = std::upper_bound(jackpots.begin(), jackpots.end(), jackpot);
    const auto i = static_cast<std::size_t>(above - jackpots.begin()) - 1;
    // t_i + (t_i+1 - t_i)(J - j_i) / (j_i+1 - j_i), rounded down: the numerator is 0 or more.
    const int128 width = jackpots[i + 1] - jackpots[i];
    // For jackpots 10 and 20 with 100 and 205 tickets, a jackpot of 13 gives (100 * 10 + 105 * 3)
    // / 10 = 131. Dividing once, at the end, rounds only once.
    const int128 numerator =
        static_cast<int128>(tickets[i]) * width +
        static_cast<int128>(tickets[i + 1] - tickets[i]) * (jackpot - jackpots[i]);
    return static_cast<std::int64_t>(numerator / width);
}

namespace {

// Where a cycle stands: its jackpot, the draws since it began, and the draws at the cap so far
// with this one (0 below the cap).
struct CycleState {
    std::int64_t jackpot = 0;
    int rollovers = 0, atCap = 0;
};

// known_ holds indexes into cycle.levels, so each call of walk on one object must get the same
// cycle.
class CycleWalk {
  public:
    CycleWalk(const JackpotRules& rules, const std::optional<SalesTable>& sales,
              std::optional<std::int64_t> sold)
        : rules_(rules), sales_(sales), sold_(sold) {}

    // The levels from a state on, made where they are new, at most maxCycleLevels of them: the
    // first one's index.
    int walk(CycleState state, JackpotCycle& cycle) {
        int first = -1, previous = -1, made = 0;
        while (true) {
            const auto known = known_.find(keyOf(state));
            const int index =
                known != known_.end() ? known->second : static_cast<int>(cycle.levels.size());
            // A level's successor is known only one step later, so the link is set here, before
            // the level it points to is added.
            if (previous >= 0)
                cycle.levels[static_cast<std::size_t>(previous)].next = index;
            if (first < 0)
                first = index;
            // A jackpot that no longer grows ends here too: its state has its own key again, and
            // the level links to itself.
            if (known != known_.end())
                return first;
            if (made == maxCycleLevels) {
                // Cut short: the last level grows no further.
                cycle.complete = false;
                // The link set above points one past the last level, so it must be replaced.
                cycle.levels[static_cast<std::size_t>(previous)].next = previous;
                return first;
            }
            known_.emplace(keyOf(state), index);
            cycle.levels.push_back(levelOf(state));
            ++made;
            if (mustBeWon(state))
                return first;
            previous = index;
            state = grown(state);
        }
    }

  private:
    using Key = std::tuple<std::int64_t, int, int>;

    // Two states of one key are alike for the rest of the cycle.
    Key keyOf(const CycleState& state) const {
        // A counter that no rule uses is left out; otherwise a jackpot resting at its cap would
        // give a new key at every draw and run to the level limit.
        return {state.jackpot, rules_.mustBeWonAfter ? state.rollovers : 0,
                rules_.drawsAtCap ? state.atCap : 0};
    }
    bool mustBeWon(const CycleState& state) const {
        return (rules_.mustBeWonAfter && state.rollovers >= *rules_.mustBeWonAfter) ||
               (rules_.mustBeWonAt && state.jackpot >= *rules_.mustBeWonAt) ||
               (rules_.drawsAtCap && state.atCap >= *rules_.drawsAtCap);
    }
    std::int64_t soldAt(std::int64_t jackpot) const {
        if (sold_)
            return *sold_;
        return sales_ ? sales_->ticketsAt(jackpot) : 0;
    }
    // The jackpot with a draw's growth, before any cap.
    int128 withGrowth(const CycleState& state, std::int64_t sold) const {
        return static_cast<int128>(state.jackpot) + rules_.increase +
               static_cast<int128>(rules_.increasePerTicket) * sold;
    }
    JackpotLevel levelOf(const CycleState& state) const {
        JackpotLevel level;
        level.jackpot = state.jackpot;
        level.sold = soldAt(state.jackpot);
        level.rollovers = state.rollovers;
        const int128 growth = withGrowth(state, level.sold);
        // With a cap of 100, a jackpot of 95 that would grow to 112 has an excess of 12, recorded
        // on the level at 95; the next level stands at 100.
        if (rules_.cap && rules_.excessTier > 0 && growth > *rules_.cap)
            level.excess =
                static_cast<std::int64_t>(std::min<int128>(growth - *rules_.cap, maxAmount));
        return level;
    }
    CycleState grown(const CycleState& state) const {
        const std::int64_t ceiling = rules_.cap ? std::min(*rules_.cap, maxAmount) : maxAmount;
        CycleState next;
        next.jackpot = static_cast<std::int64_t>(
            std::min<int128>(withGrowth(state, soldAt(state.jackpot)), ceiling));
        next.rollovers = state.rollovers + 1;
        // The first draw at the cap counts as 1, as in the starting states that jackpotCycle
        // builds.
        next.atCap = rules_.cap && next.jackpot >= *rules_.cap ? state.atCap + 1 : 0;
        return next;
    }

    // The rules and sales are held by reference and must outlive the walk.
    const JackpotRules& rules_;
    const std::optional<SalesTable>& sales_;
    const std::optional<std::int64_t> sold_;
    std::map<Key, int> known_;
};

} // namespace

JackpotCycle jackpotCycle(const JackpotRules& rules, const std::optional<SalesTable>& sales,
                          std::optional<std::int64_t> sold, std::optional<std::int64_t> from) {
    JackpotCycle cycle;
    CycleWalk walk(rules, sales, sold);
    CycleState start;
    start.jackpot = rules.start;
    start.atCap = rules.cap && rules.start >= *rules.cap ? 1 : 0;
    walk.walk(start, cycle);
    const std::size_t standard = cycle.levels.size();
    if (!from || *from == rules.start)
        return cycle;
    // Where several levels share the jackpot, as at the cap, the earliest is taken.
    for (std::size_t k = 0; k < standard; ++k)
        if (cycle.levels[k].jackpot == *from) {
            cycle.first = static_cast<int>(k);
            return cycle;
        }
    // A jackpot the cycle does not reach counts the rollovers of the largest one below it.
    CycleState state;
    // With levels 10, 15 and 20 after 0, 1 and 2 rollovers, a jackpot of 17 starts with 1; one
    // below them all starts with 0.
    state.jackpot = *from;
    for (std::size_t k = 0; k < standard; ++k)
        if (cycle.levels[k].jackpot < *from)
            state.rollovers = std::max(state.rollovers, cycle.levels[k].rollovers);
    state.atCap = rules.cap && *from >= *rules.cap ? 1 : 0;
    cycle.first = walk.walk(state, cycle);
    return cycle;
}

// The tax falls on the whole amount once it exceeds taxFree, not just on the part above. With own
// 1000, extra 600, 3 winners, taxFree 1000 and 20% tax, 1200 becomes 960. A winners count of 0 is
// treated as 1.
std::int64_t paidWithShare(std::int64_t own, std::int64_t extra, std::int64_t winners,
                           const PaymentTerms& terms) {
    const int128 amount = static_cast<int128>(own) + extra / std::max<std::int64_t>(winners, 1);
    std::int64_t paid = static_cast<std::int64_t>(std::min<int128>(amount, INT64_MAX));
    if (paid > terms.taxFree)
        paid = Fraction{Fraction::whole - terms.tax.millionths}.of(paid);
    return paid;
}

} // namespace lottery
