// What the engine needs of a game, worked out once: each tier's prize, its limit and its exact
// number of winning tickets, and how to simulate a ticket. Tier 0 (no prize) comes first in every
// per-tier list.
#pragma once

#include "lottery/game.h"
#include "lottery/jackpot.h"
#include "lottery/payment.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The most other winners a pool may expect in a draw for its sharing to be simulated and taken
// apart exactly: beyond, q^n of a binomial leaves the doubles. A pool that so many share is no
// jackpot.
inline constexpr double mostExpectedOtherWinners = 700;

// One tier of the game as the engine pays it.
struct TierModel {
    std::string name; // UTF-8; tier 0 is "none"
    // What one winning ticket is paid when it wins alone: the advertised amount, at the cash value
    // for an annuity, less tax; 0 for tier 0.
    std::int64_t prize = 0;
    std::int64_t advertised = 0;     // the amount as the game and --prize state it
    std::int64_t maxWinners = -1;    // the most winners the table allows; -1: any
    std::int64_t winningTickets = 0; // exact, out of allTickets; for tier 0, those winning nothing
    bool shared = false;             // the prize is a typical amount of a prize shared out
    bool pool = false;    // shared equally among all the draw's winning tickets of the tier
    bool annuity = false; // advertised as an annuity, paid at the cash value
};

struct GameModel {
    std::string name;           // the game's own name; empty for the built-in game as it is
    std::string description;    // its drums and price, in a line; empty for the built-in game
    std::string source;         // where its rules and prizes come from
    lottery::Currency currency; // every amount below is in its minor units
    std::int64_t ticketPrice = 0;
    std::int64_t allTickets = 0; // distinct tickets, against any one draw
    // How allTickets comes about, for the report: C(49,6), or C(69,5) x C(26,1).
    std::string ticketsFormula;
    // Every tier of the game, tier 0 (no prize) first.
    std::vector<TierModel> tiers;
    lottery::PaymentTerms terms;              // the cash value, tax, other tickets sold and draws
    std::int64_t drawsPerWeekThousandths = 0; // how often the game is drawn; 0: not stated
    // The drums: a ticket holds mainPick of 1..mainNumbers and secondPick of 1..secondNumbers; a
    // draw is mainPick winning numbers and `special` special numbers from the main drum, and
    // secondPick numbers from the second.
    int mainNumbers = 0, mainPick = 0, special = 0, secondNumbers = 0, secondPick = 0;
    // The tier of a ticket with h winning numbers, s special ones and t of the second drum's:
    // classTier[(h * (special + 1) + s) * (secondPick + 1) + t].
    std::vector<int> classTier;
    // The built-in game's drums and tiers, whose fast ticket kernels and streams then apply
    // (the prizes may differ).
    bool builtinDraws = false;
    // How the jackpot (the first pool) moves, and the other tickets a draw sells at each jackpot,
    // as the game file says; empty when it does not.
    std::optional<lottery::JackpotRules> jackpotRules;
    std::optional<lottery::SalesTable> sales;
    // Where terms.sold comes from: --sold (empty for --sold 0, a pool paid whole), the sales
    // table at the jackpot asked, or nowhere.
    enum class Sold { none, given, fromSales };
    Sold soldFrom = Sold::none;
    // The tickets are bought for each of the terms' draws along the jackpot's cycle, from the
    // jackpot asked (the first pool's advertised amount), rather than all at that jackpot.
    bool cycle = false;

    int tierOf(int mainHits, int specialHits, int secondHits) const {
        return classTier[static_cast<std::size_t>(
            (mainHits * (special + 1) + specialHits) * (secondPick + 1) + secondHits)];
    }

    int tierCount() const { return static_cast<int>(tiers.size()); }
    // One field of every tier, tier 0 first: column(&TierModel::prize).
    template <typename Field> std::vector<Field> column(Field TierModel::*field) const {
        std::vector<Field> values;
        values.reserve(tiers.size());
        for (const TierModel& tier : tiers)
            values.push_back(tier.*field);
        return values;
    }
    // What `tickets` tickets in each of the terms' draws cost.
    std::int64_t stakeOf(std::int64_t tickets) const { return tickets * terms.draws * ticketPrice; }
    // The first tier that is a pool (the jackpot), or -1.
    int firstPool() const {
        const auto pool = std::find_if(tiers.begin(), tiers.end(),
                                       [](const TierModel& tier) { return tier.pool; });
        return pool == tiers.end() ? -1 : static_cast<int>(pool - tiers.begin());
    }
    // Whether some pool is shared among the draw's winners: the tickets sold are given.
    bool sharesPools() const;
    // Why the pools cannot be shared among the other tickets sold, in one line (a pool would
    // expect more than mostExpectedOtherWinners of them); empty when they can.
    std::string poolsIssue() const;
    // What each of `winners` winning tickets of a tier in one draw is paid.
    std::int64_t paid(int tier, std::int64_t winners) const;
    bool limited(int tier) const { return tiers[static_cast<std::size_t>(tier)].maxWinners >= 0; }

    // Along the jackpot's cycle: whether its winners share it (the tickets sold are given, or
    // come from the sales table); what each of `winners` is paid of a jackpot; an amount in cash
    // as a tier pays it; and what each of a tier's `winners` is paid when its own prize is joined
    // by a share of `extra` (cash: a rolled-down jackpot, the growth beyond the cap).
    bool cycleShares() const { return soldFrom == Sold::fromSales || terms.sold.has_value(); }
    std::int64_t jackpotPaid(std::int64_t jackpot, std::int64_t winners) const;
    std::int64_t cashOf(int tier, std::int64_t amount) const;
    std::int64_t paidWithShare(int tier, std::int64_t extra, std::int64_t winners) const;
};

// The cycle a study plays: the game's rules, each draw's sales from --sold or the sales table,
// and its draws from the jackpot asked (the first pool's advertised amount); from the start when
// `fromStart`. The game must have jackpot rules and a pool.
lottery::JackpotCycle studyCycle(const GameModel& game, bool fromStart = false);

// The built-in game: six of 1..49 and a special number, the fixed prize table of lottery/.
const GameModel& builtinModel();

// The model of a game that passes lottery::checkGame, its prizes paid as the terms say (the game's
// own cash value unless the terms give one). The built-in game itself, read from its file and
// paid as advertised, gives builtinModel(); with other prizes or terms, the same draws with a name
// of its own.
GameModel modelOf(const lottery::Game& game, const lottery::PaymentTerms& terms = {});

} // namespace engine
