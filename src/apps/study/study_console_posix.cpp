#include "apps/study/study_console.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool>* stopFlag = nullptr;
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void onStopSignal(int) {
    stopFlag->store(true);
}

// A standard stream that the process was started without gets /dev/null, opened the other way
// round (stdin for writing, stdout and stderr for reading), before any file is opened. Its number
// then cannot go to an output file, which would take in what is printed, and using the stream
// still fails with EBADF, as using the closed one did: a report to a closed stdout is an error,
// and "-" is refused.
void keepStandardStreamsOpen() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number: fd itself, as the ones below it are open by now.
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened != fd) {
            const int failure = errno;
            std::fprintf(stderr, "lotteryStudy: cannot open /dev/null for a closed stream: %s\n",
                         std::strerror(failure));
            std::exit(EXIT_FAILURE);
        }
    }
}

} // namespace

void prepareConsole() {
    keepStandardStreamsOpen();
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void stopOnInterrupt(std::atomic<bool>& stop) {
    stopFlag = &stop;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool isTerminal(std::FILE* stream) {
    return isatty(fileno(stream));
}

int terminalColumns(std::FILE* stream) {
    winsize size{};
    const int fd = fileno(stream);
    if (isatty(fd) && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS"); columns != nullptr && std::atoi(columns) > 0)
        return std::atoi(columns);
    return 80;
}

Utf8Arguments::Utf8Arguments(int argc, char** argv) : arguments_(argv, argv + argc) {
    for (std::string& argument : arguments_)
        pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
}
