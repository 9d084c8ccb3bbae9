// One run of the simulator: a draw, 6000 tickets tallied by tier, the check against the prize
// table, the report.
#pragma once

#include "lottery/lottery_rules.h"
#include "lottery/prize_table.h"
#include "lottery/valuation.h"

#include <cstdio>
#include <cstdlib>

namespace simulator {

// Draws the winning numbers and tallies ticketCount tickets into tierCounts[0 .. 8], which must
// start at zero. Every number comes from next(), as std::rand would give it.
template <class Generator> void simulateRun(int* tierCounts, Generator&& next) {
    int draw[lottery::drawSize];
    int ticket[lottery::ticketSize];
    lottery::getNumbers(lottery::drawSize, draw, next);
    for (int i = 0; i < lottery::ticketCount; ++i) {
        lottery::getNumbers(lottery::ticketSize, ticket, next);
        ++tierCounts[lottery::getPrize(ticket, draw, draw[6])];
    }
}

// The run as the program makes it: with std::rand, seeded by the caller.
inline void simulateRun(int* tierCounts) {
    simulateRun(tierCounts, [] { return std::rand(); });
}

// The tally line and the returns line, or, when the tally is refused, the one refusal line. The
// tier names are the Big5 ones unless others are given (tierNamesUtf8, for a UTF-8 terminal).
void writeReport(std::FILE* out, const int* tierCounts,
                 const char* const* names = lottery::tierNames);

} // namespace simulator
