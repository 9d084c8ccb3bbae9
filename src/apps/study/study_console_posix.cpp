#include "apps/study/study_console.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::atomic<bool>* stopFlag = nullptr;
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The handler posts it; the thread that cuts stalled writes waits for it.
sem_t interruptPosted;

// The threads inside an InterruptibleWrites. Never destroyed: the cutting thread may still look
// at them while the process exits.
std::mutex writersMutex;
std::vector<pthread_t>& writers() {
    static auto* threads = new std::vector<pthread_t>;
    return *threads;
}

// Installed without SA_RESTART, so that a write it interrupts returns EINTR instead of going back
// to wait for its reader.
void onStopSignal(int) {
    interrupted.store(true);
    stopFlag->store(true);
    sem_post(&interruptPosted);
}

// Once an interrupt has come, every writer is sent SIGINT every 100 ms for as long as it writes:
// a write that a reader holds up returns EINTR, one that is being read goes on where it was. The
// repeat catches a write that began just after a signal.
void cutStalledWrites() {
    while (sem_wait(&interruptPosted) != 0) {
    }
    for (;;) {
        {
            const std::lock_guard lock(writersMutex);
            for (pthread_t writer : writers())
                pthread_kill(writer, SIGINT);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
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
    sem_init(&interruptPosted, 0, 0);
    // The cutting thread takes no stop signal itself, so that one always lands on a thread of the
    // study, where it may cut a write.
    sigset_t stopSignals, previous;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    try {
        std::thread(cutStalledWrites).detach();
    } catch (const std::system_error&) {
        // No thread to be had: a stalled write then ends only when the signal lands on it.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interruptReceived() {
    return interrupted.load();
}

InterruptibleWrites::InterruptibleWrites() {
    const std::lock_guard lock(writersMutex);
    writers().push_back(pthread_self());
}

InterruptibleWrites::~InterruptibleWrites() {
    const std::lock_guard lock(writersMutex);
    std::vector<pthread_t>& threads = writers();
    const auto self = std::find_if(threads.begin(), threads.end(), [](pthread_t thread) {
        return pthread_equal(thread, pthread_self()) != 0;
    });
    if (self != threads.end())
        threads.erase(self);
}

bool isTerminal(std::FILE* stream) {
    return isatty(fileno(stream));
}

int terminalColumns(std::FILE* stream) {
    winsize size{};
    const int fd = fileno(stream);
    if (isatty(fd) && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return std::min<int>(size.ws_col, render::widestTerminal);
    // A number too large for a long comes back as the largest long.
    const char* text = std::getenv("COLUMNS");
    const long columns = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    return columns > 0 ? static_cast<int>(std::min<long>(columns, render::widestTerminal)) : 80;
}

Utf8Arguments::Utf8Arguments(int argc, char** argv) : arguments_(argv, argv + argc) {
    for (std::string& argument : arguments_)
        pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
}
