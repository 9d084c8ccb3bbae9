// The exact law of the return of a player's own entry, a system or chosen lines, played in each
// of the terms' draws: from its classes of draw (entry_draws.h), each of which pays a fixed sum
// but for the pools shared with the other tickets' winners.
#pragma once

#include "engine/exact/entry_draws.h"
#include "engine/exact/return_law.h"

namespace engine {

// The figures of an entry that its law alone does not give: the chance that some line wins any
// prize in some draw, and that the prize table refuses a draw, each with its error bound.
struct EntryChances {
    Real anyPrize = 0, anyPrizeError = 0;
    Real refusal = 0, refusalError = 0;
};
EntryChances entryChances(const GameModel& game, const EntryDraws& draws);

// The law of the entry's return over the game's terms' draws, laid out as returnLaw's: the draws
// that win a top prize taken apart, each with its class's whole return, and the other draws'
// money by the same methods as many tickets'. law.tickets is the entry's lines in a draw. Throws
// OutOfReach, Stopped, as returnLaw does.
ReturnLaw entryLaw(const GameModel& game, const EntryDraws& draws, const WorkControl& control = {});

} // namespace engine
