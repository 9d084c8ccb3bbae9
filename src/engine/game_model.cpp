#include "engine/game_model.h"

#include "lottery/prize_table.h"

namespace engine {

namespace {

// A ticket with h of the six winning numbers and s (0 or 1) of the special number holds
// 6 - h - s of the 42 numbers that were not drawn; its tier comes from the shared tier table.
GameModel makeBuiltinModel() {
    using namespace lottery;
    GameModel model;
    model.ticketPrice = ticketPrice;
    model.allTickets = allTickets;
    model.ticketsFormula = "C(" + std::to_string(poolSize) + "," + std::to_string(ticketSize) + ")";
    model.winningTickets.assign(tierCount, 0);
    constexpr int losingNumbers = poolSize - drawSize;
    for (int hits = 0; hits <= ticketSize; ++hits)
        for (int special = 0; special <= 1; ++special)
            model.winningTickets[static_cast<std::size_t>(prizeTier(hits, special))] +=
                binomial(ticketSize, hits) * binomial(1, special) *
                binomial(losingNumbers, ticketSize - hits - special);
    for (int tier = 0; tier < tierCount; ++tier) {
        model.tierNames.push_back(tier == 0 ? "none" : tierNamesUtf8[tier]);
        model.prizes.push_back(prizeAmounts[tier]);
        model.maxWinners.push_back(tier == 0 ? -1 : referenceWinners[tier]);
    }
    model.topPrizesText = "first or second prize";
    model.mainNumbers = poolSize;
    model.mainPick = ticketSize;
    model.special = drawSize - ticketSize;
    for (int hits = 0; hits <= ticketSize; ++hits)
        for (int special = 0; special <= 1; ++special)
            model.classTier.push_back(prizeTier(hits, special));
    model.builtinDraws = true;
    return model;
}

} // namespace

const GameModel& builtinModel() {
    static const GameModel model = makeBuiltinModel();
    return model;
}

} // namespace engine
