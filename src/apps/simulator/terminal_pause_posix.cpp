#include "apps/simulator/terminal_pause.h"

#include "apps/ending_signals_posix.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cwchar>

namespace {

// The bytes of one key (an escape sequence, a character of several bytes) reach the terminal
// together, so each byte after the first is waited for this long at most: long enough for a
// sequence split on its way, short enough that a lone Escape key ends the wait at once.
constexpr int restOfKeyMs = 50;
// Longer escape sequences than this are no key.
constexpr int longestSequence = 32;

constexpr unsigned char escape = 0x1b;

termios savedSettings;
termios keyByKey;
struct sigaction previousActions[NSIG];
bool handled[NSIG];

using apps::endsTheProcess;

void restoreTerminal() {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
}

void setKeyByKey() {
    tcsetattr(STDIN_FILENO, TCSANOW, &keyByKey);
}

void restoreSignalActions() {
    for (int signal = 1; signal < NSIG; ++signal)
        if (handled[signal])
            sigaction(signal, &previousActions[signal], nullptr);
}

// Puts the terminal back, then lets the signal do what it did before the wait (by default, end
// the process). Only async-signal-safe calls in the handlers.
void onEndingSignal(int signal) {
    restoreTerminal();
    restoreSignalActions();
    raise(signal);
}

void handle(int signal, void (*handler)(int), const sigset_t& mask) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_mask = mask;
    handled[signal] = sigaction(signal, &action, &previousActions[signal]) == 0;
}

// Ctrl-Z: the shell gets the terminal back as it was while the program is stopped, and stops it
// as it would have.
void onSuspend(int) {
    const int savedErrno = errno;
    restoreTerminal();
    struct sigaction ours;
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &byDefault, &ours);
    sigset_t suspend;
    sigemptyset(&suspend);
    sigaddset(&suspend, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
    raise(SIGTSTP); // stopped here; SIGCONT goes on
    sigaction(SIGTSTP, &ours, nullptr);
    errno = savedErrno;
}

// fg after Ctrl-Z, or any other SIGCONT: the shell may have set the terminal its own way meanwhile,
// so the wait takes a key at a time again. Run in the background, this stops on SIGTTOU until it
// is brought to the foreground.
void onContinue(int) {
    const int savedErrno = errno;
    setKeyByKey();
    errno = savedErrno;
}

bool atDefault(int signal) {
    struct sigaction current;
    return sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
           current.sa_handler == SIG_DFL;
}

// Every signal that would end the process at its default action puts the terminal back first;
// Ctrl-Z and fg are handled while they are at their default too. Their handlers hold off the
// ending signals, not SIGCONT or SIGTTOU, which stop and go on as they do.
void handleSignalsWhileWaiting() {
    sigset_t ending, all;
    sigemptyset(&ending);
    sigfillset(&all);
    for (int signal = 1; signal < NSIG; ++signal) {
        handled[signal] = false;
        if (endsTheProcess(signal) && atDefault(signal)) {
            sigaddset(&ending, signal);
            handle(signal, onEndingSignal, all);
        }
    }
    if (atDefault(SIGTSTP))
        handle(SIGTSTP, onSuspend, ending);
    if (atDefault(SIGCONT))
        handle(SIGCONT, onContinue, ending);
}

// One byte from stdin, retried when a signal interrupts the wait. After waitMs without one (when
// waitMs is not negative), at end of input, or when there is no stdin to read, -1.
int readByte(int waitMs = -1) {
    if (waitMs >= 0) {
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        int ready;
        do
            ready = poll(&input, 1, waitMs);
        while (ready < 0 && errno == EINTR);
        if (ready <= 0)
            return -1;
    }
    unsigned char byte;
    ssize_t got;
    do
        got = read(STDIN_FILENO, &byte, 1);
    while (got < 0 && errno == EINTR);
    return got == 1 ? byte : -1;
}

bool namesCodeset(const char* codeset, const char* name) {
    return strcasecmp(codeset, name) == 0;
}

// The rest of a character of several bytes in the terminal's encoding: its locale's, or UTF-8
// when the locale says nothing of the terminal (C, POSIX, or not installed), as
// terminal_encoding_posix.cpp reasons too. A byte that cannot continue the character is taken
// all the same: a terminal cannot give a byte back.
void readRestOfCharacter(unsigned char first) {
    // The locale is looked at, then put back: all the output has been written by now.
    const bool readsLocale = std::setlocale(LC_CTYPE, "") != nullptr;
    const char* codeset = nl_langinfo(CODESET);
    if (readsLocale && !namesCodeset(codeset, "ANSI_X3.4-1968") &&
        !namesCodeset(codeset, "US-ASCII")) {
        std::mbstate_t state = {};
        char byte = static_cast<char>(first);
        for (int i = 1; i < MB_LEN_MAX && std::mbrlen(&byte, 1, &state) == static_cast<size_t>(-2);
             ++i) {
            const int next = readByte(restOfKeyMs);
            if (next < 0)
                break;
            byte = static_cast<char>(next);
        }
    } else {
        const int following = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
        for (int i = 0; i < following; ++i)
            if (readByte(restOfKeyMs) < 0)
                break;
    }
    std::setlocale(LC_CTYPE, "C");
}

// The rest of a key that began with Escape: a control sequence (ESC [, parameters and a final
// byte: arrows, F5 and up, Home, ...), ESC O and one byte (F1 to F4, arrows in application mode),
// ESC and a character (Alt with a key), or nothing (the Escape key itself).
void readRestOfEscape() {
    int byte = readByte(restOfKeyMs);
    if (byte == escape) // Alt with an arrow, in some terminals
        byte = readByte(restOfKeyMs);
    if (byte == '[') {
        byte = readByte(restOfKeyMs);
        if (byte == '[') { // the Linux console's F1 to F5: ESC [ [ A to E
            readByte(restOfKeyMs);
            return;
        }
        for (int i = 0; byte >= 0x20 && byte < 0x40 && i < longestSequence; ++i)
            byte = readByte(restOfKeyMs);
    } else if (byte == 'O') {
        readByte(restOfKeyMs);
    } else if (byte >= 0x80) {
        readRestOfCharacter(static_cast<unsigned char>(byte));
    }
}

// Takes one whole key and no more: whatever is typed after it stays for whoever reads the
// terminal next, the shell say. (Flushing the input instead would leave no tail of the key
// behind, but would throw away those keys too.)
void readKey() {
    const int first = readByte();
    if (first == escape)
        readRestOfEscape();
    else if (first >= 0x80)
        readRestOfCharacter(static_cast<unsigned char>(first));
}

void waitForKeyOnTerminal() {
    keyByKey = savedSettings;
    keyByKey.c_lflag &= ~(ICANON | ECHO); // ISIG stays on: Ctrl-C and Ctrl-Z still work
    keyByKey.c_cc[VMIN] = 1;
    keyByKey.c_cc[VTIME] = 0;
    handleSignalsWhileWaiting();
    setKeyByKey();

    readKey();

    // No signal between the two, so that none finds the terminal or the actions half put back.
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    restoreTerminal();
    restoreSignalActions();
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace

void pauseForKey() {
    std::fputs("Press any key to continue . . . ", stdout);
    std::fflush(stdout);
    if (tcgetattr(STDIN_FILENO, &savedSettings) == 0)
        waitForKeyOnTerminal();
    else
        readByte();
    std::fputs("\n", stdout);
    std::fflush(stdout);
}
