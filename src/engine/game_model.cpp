/*
 * Turns a parsed lottery game and its payment terms into the model the engine computes with, and
 * answers from that model what winning tickets are paid. readModel does the conversion for both
 * entries: builtinModel keeps one result for the whole program, and modelOf compares a fresh one
 * with it to see whether the built-in draws apply. The payment methods settle how many winners
 * share an amount, then leave the arithmetic to the lottery functions.
 */
#include "engine/game_model.h"

#include "lottery/builtin_games.h"
#include "lottery/ticket_classes.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

namespace {

GameModel readModel(const lottery::Game& game, const lottery::PaymentTerms& terms);

} // namespace

// The built-in game read from its game file, as every game is; the simulator's kernels play its
// draws.
const GameModel& builtinModel() {
    // Built on the first call and kept, so the reference returned stays good until the program
    // ends.
    static const GameModel model = [] {
        GameModel read = readModel(lottery::findBuiltinGame("builtin")->game, {});
        read.builtinDraws = true;
        // The built-in game's reports name no game, as they always have: it is the simulator's.
        read.description.clear();
        return read;
    }();
    return model;
}

bool GameModel::sharesPools() const {
    return terms.sold &&
           std::any_of(tiers.begin(), tiers.end(), [](const TierModel& tier) { return tier.pool; });
}

std::string GameModel::poolsIssue() const {
    if (!sharesPools())
        return {};
    // Starts at 1 because tier 0 wins nothing. The mean is the tickets sold times the tier's share
    // of all tickets: with one winning ticket in 13,983,816, the limit of 700 is passed once more
    // than 9,788,671,200 others are sold. Only the first such pool is named.
    for (int tier = 1; tier < tierCount(); ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        const double expected = static_cast<double>(*terms.sold) *
                                static_cast<double>(tiers[t].winningTickets) /
                                static_cast<double>(allTickets);
        if (tiers[t].pool && expected > mostExpectedOtherWinners)
            return tiers[t].name + " would have " +
                   std::to_string(static_cast<std::int64_t>(expected)) +
                   " other winners a draw on average; a pool is studied for at most " +
                   std::to_string(static_cast<int>(mostExpectedOtherWinners));
    }
    return {};
}

std::int64_t GameModel::paid(int tier, std::int64_t winners) const {
    const TierModel& paying = tiers[static_cast<std::size_t>(tier)];
    // Outside a pool, or with no sales given, the count passed is 1, so each winner is paid as if
    // alone.
    return lottery::paidAmount(paying.advertised, paying.annuity,
                               paying.pool && terms.sold ? winners : 1, terms);
}

std::int64_t GameModel::jackpotPaid(std::int64_t jackpot, std::int64_t winners) const {
    // Needs a pool in the game, as firstPool() gives -1 without one. Unlike in paid(), the winners
    // also share when sales come from the table and terms.sold is empty.
    const auto t = static_cast<std::size_t>(firstPool());
    return lottery::paidAmount(jackpot, tiers[t].annuity, cycleShares() ? winners : 1, terms);
}

std::int64_t GameModel::cashOf(int tier, std::int64_t amount) const {
    return tiers[static_cast<std::size_t>(tier)].annuity && terms.cashValue
               ? terms.cashValue->of(amount)
               : amount;
}

std::int64_t GameModel::paidWithShare(int tier, std::int64_t extra, std::int64_t winners) const {
    return lottery::paidWithShare(cashOf(tier, tiers[static_cast<std::size_t>(tier)].advertised),
                                  extra, winners, terms);
}

lottery::JackpotCycle studyCycle(const GameModel& game, bool fromStart) {
    std::optional<std::int64_t> sold;
    // Stays empty when sales come from the table; otherwise the cycle gets a fixed number, 0 if
    // none was given.
    if (game.soldFrom != GameModel::Sold::fromSales)
        sold = game.terms.sold.value_or(0);
    if (fromStart)
        return lottery::jackpotCycle(*game.jackpotRules, game.sales, sold);
    return lottery::jackpotCycle(*game.jackpotRules, game.sales, sold,
                                 game.tiers[static_cast<std::size_t>(game.firstPool())].advertised);
}

namespace {

GameModel readModel(const lottery::Game& game, const lottery::PaymentTerms& terms) {
    const std::optional<lottery::TicketCounts> counts = lottery::countTickets(game);
    if (!counts)
        throw std::invalid_argument("the game's drums hold no ticket the study can count");
    GameModel model;
    model.name = game.name;
    model.description = lottery::describeGame(game);
    model.source = game.source;
    model.currency = game.currency;
    model.ticketPrice = game.ticketPrice;
    model.drawsPerWeekThousandths = game.drawsPerWeekThousandths;
    model.allTickets = counts->total;
    model.ticketsFormula =
        "C(" + std::to_string(game.main.numbers) + "," + std::to_string(game.main.pick) + ")";
    if (game.hasSecondDrum())
        model.ticketsFormula += " \u00d7 C(" + std::to_string(game.second.numbers) + "," +
                                std::to_string(game.second.pick) + ")";
    model.terms = terms;
    model.jackpotRules = game.jackpot;
    model.sales = game.sales;
    if (!model.terms.cashValue) // the command line's cash value, else the game's
        model.terms.cashValue = game.cashValue;
    // Goes in before the game's own tiers, so that an index here matches those of tierTickets and
    // classTier.
    model.tiers.emplace_back().name = "none";
    for (const lottery::Tier& tier : game.tiers) {
        TierModel& modelTier = model.tiers.emplace_back();
        modelTier.name = tier.name;
        // Reads model.terms rather than the argument, so the game's cash value filled in above
        // takes effect; this loop must therefore come after it.
        modelTier.prize = lottery::paidAmount(tier.prize, tier.annuity, 1, model.terms);
        modelTier.advertised = tier.prize;
        modelTier.maxWinners = tier.maxWinners.value_or(-1);
        modelTier.shared = tier.shared;
        modelTier.pool = tier.pool;
        modelTier.annuity = tier.annuity;
    }
    for (std::size_t tier = 0; tier < model.tiers.size(); ++tier)
        model.tiers[tier].winningTickets = counts->tierTickets[tier];
    model.mainNumbers = game.main.numbers;
    model.mainPick = game.main.pick;
    model.special = game.main.special;
    model.secondNumbers = game.second.numbers;
    model.secondPick = game.hasSecondDrum() ? game.second.pick : 0;
    // Indexed as in tierOf(); combinations that no ticket class fills stay at 0, no prize. Six
    // picks, one special number and no second drum give 7 * 2 * 1 = 14 entries, and five hits with
    // the special number fall at (5 * 2 + 1) * 1 + 0 = 11.
    model.classTier.assign(static_cast<std::size_t>((model.mainPick + 1) * (model.special + 1) *
                                                    (model.secondPick + 1)),
                           0);
    for (const lottery::TicketClass& ticketClass : counts->classes)
        model.classTier[static_cast<std::size_t>(
            (ticketClass.mainHits * (model.special + 1) + ticketClass.specialHits) *
                (model.secondPick + 1) +
            ticketClass.secondHits)] = ticketClass.tier;
    return model;
}

} // namespace

GameModel modelOf(const lottery::Game& game, const lottery::PaymentTerms& terms) {
    GameModel model = readModel(game, terms);
    const GameModel& builtin = builtinModel();
    // Prizes play no part here: a game with the same drums and class tiers but other amounts still
    // has the built-in draws.
    model.builtinDraws = model.mainNumbers == builtin.mainNumbers &&
                         model.mainPick == builtin.mainPick && model.special == builtin.special &&
                         model.secondNumbers == 0 && model.classTier == builtin.classTier &&
                         model.tierCount() == builtin.tierCount();
    const auto sameTier = [](const TierModel& a, const TierModel& b) {
        return a.name == b.name && a.prize == b.prize && a.maxWinners == b.maxWinners;
    };
    // builtinDraws has to be tested first: it includes equal tier counts, without which std::equal
    // could run past the end of builtin.tiers.
    if (model.builtinDraws &&
        std::equal(model.tiers.begin(), model.tiers.end(), builtin.tiers.begin(), sameTier) &&
        model.ticketPrice == builtin.ticketPrice && model.currency == lottery::Currency{} &&
        model.drawsPerWeekThousandths == builtin.drawsPerWeekThousandths &&
        model.terms == lottery::PaymentTerms{})
        return builtin;
    return model;
}

} // namespace engine
