// Prints the report that the Windows build writes for a given seed: the same run, drawn with the
// Microsoft C runtime's rand, a documented linear congruential generator. The Windows check runs
// the real program under wine and looks for the second it was seeded with among these reports.
#include "apps/simulator/simulation_run.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: microsoft_rand_report SEED\n", stderr);
        return 2;
    }
    unsigned state = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    auto microsoftRand = [&state] {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    };
    int tierCounts[lottery::tierSlots] = {};
    simulator::simulateRun(tierCounts, microsoftRand);
    simulator::writeReport(stdout, tierCounts);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
