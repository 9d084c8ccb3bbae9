#include "apps/simulator/terminal_pause.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int fatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int fatalSignalCount = sizeof fatalSignals / sizeof fatalSignals[0];

termios savedSettings;
struct sigaction previousActions[fatalSignalCount];

void restoreTerminal() {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
}

void restoreSignalActions() {
    for (int i = 0; i < fatalSignalCount; ++i)
        sigaction(fatalSignals[i], &previousActions[i], nullptr);
}

// Puts the terminal back, then lets the signal do what it did before the wait (by default, end
// the process). Only async-signal-safe calls here.
void onFatalSignal(int signal) {
    restoreTerminal();
    restoreSignalActions();
    raise(signal);
}

// One byte from stdin, retried when a signal interrupts the read. False at end of input or when
// there is no stdin to read.
bool readOneByte() {
    char byte;
    ssize_t got;
    do
        got = read(STDIN_FILENO, &byte, 1);
    while (got < 0 && errno == EINTR);
    return got == 1;
}

void waitForKeyOnTerminal() {
    struct sigaction action = {};
    action.sa_handler = onFatalSignal;
    sigfillset(&action.sa_mask);
    for (int i = 0; i < fatalSignalCount; ++i)
        sigaction(fatalSignals[i], &action, &previousActions[i]);

    termios keyByKey = savedSettings;
    keyByKey.c_lflag &= ~(ICANON | ECHO); // ISIG stays on: Ctrl-C still interrupts
    keyByKey.c_cc[VMIN] = 1;
    keyByKey.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &keyByKey);

    readOneByte();

    restoreTerminal();
    restoreSignalActions();
}

} // namespace

void pauseForKey() {
    std::fputs("Press any key to continue . . . ", stdout);
    std::fflush(stdout);
    if (tcgetattr(STDIN_FILENO, &savedSettings) == 0)
        waitForKeyOnTerminal();
    else
        readOneByte();
    std::fputs("\n", stdout);
    std::fflush(stdout);
}
