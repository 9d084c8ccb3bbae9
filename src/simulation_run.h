// One run: a draw, 6000 tickets tallied by tier, the check against the prize table, the report.
#pragma once

#include <cstdio>

// Draws the winning numbers and tallies ticketCount tickets into tierCounts[0 .. 8], which must
// start at zero. Uses std::rand, seeded by the caller.
void simulateRun(int *tierCounts);

// True when no prize tier has more winners than the prize table's reference count.
bool tallyAccepted(const int *tierCounts);

// The prize money the tally wins, valued with the fixed table.
long long totalReturns(const int *tierCounts);

// The tally line and the returns line, or, when the tally is refused, the one refusal line.
void writeReport(std::FILE *out, const int *tierCounts);
