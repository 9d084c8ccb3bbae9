// Estimates by simulation what 6000 lottery tickets return: one run, its report, then a pause.
#include "apps/simulator/simulation_run.h"
#include "apps/simulator/terminal_encoding.h"
#include "apps/simulator/terminal_pause.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// A reader that has gone and a file-size limit fail the write (EPIPE, EFBIG), which is reported
// and still followed by the pause, instead of ending the process silently.
void failWritesInsteadOfEnding() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace

int main() {
    failWritesInsteadOfEnding();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    int tierCounts[lottery::tierSlots] = {};
    simulator::simulateRun(tierCounts);
    simulator::writeReport(stdout, tierCounts, tierNamesForStdout());

    errno = 0;
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!written)
        std::fprintf(stderr, "lotteryROI1a: cannot write the report to standard output: %s\n",
                     errno != 0 ? std::strerror(errno) : "write error");
    pauseForKey();
    return written ? EXIT_SUCCESS : EXIT_FAILURE;
}
