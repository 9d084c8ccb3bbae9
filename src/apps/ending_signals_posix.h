// The signals whose default action ends a process: what a program that must leave things tidy
// (a terminal put back, temporary files removed) handles on its way out. Header only, for the
// simulator, which links nothing beyond the C library.
#pragma once

#include <csignal>

namespace apps {

// Whether a signal's default action ends the process.
inline bool endsTheProcess(int signal) {
    switch (signal) {
    case SIGHUP:
    case SIGINT:
    case SIGQUIT:
    case SIGILL:
    case SIGTRAP:
    case SIGABRT:
    case SIGBUS:
    case SIGFPE:
    case SIGUSR1:
    case SIGSEGV:
    case SIGUSR2:
    case SIGPIPE:
    case SIGALRM:
    case SIGTERM:
    case SIGXCPU:
    case SIGXFSZ:
    case SIGVTALRM:
    case SIGPROF:
    case SIGSYS:
#ifdef SIGPOLL
    case SIGPOLL:
#elif defined(SIGIO)
    case SIGIO:
#endif
#ifdef SIGPWR
    case SIGPWR:
#endif
#ifdef SIGSTKFLT
    case SIGSTKFLT:
#endif
        return true;
    default:
#ifdef SIGRTMIN
        return signal >= SIGRTMIN && signal <= SIGRTMAX;
#else
        return false;
#endif
    }
}

// Whether a signal reports a fault of the program itself, after which its memory is not to be
// trusted.
inline bool reportsAFault(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
}

} // namespace apps
