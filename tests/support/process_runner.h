// Runs a built program as a user would, with chosen stdin and stdout, and collects what it wrote.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

enum class Stdin { DevNull, Closed };
// Captured: a pipe read to its end. DevFull: every write fails with ENOSPC. ClosedPipe: a pipe
// whose reader has gone, so writes fail with EPIPE (or raise SIGPIPE). File: ProcessOptions'
// stdoutFile, created or emptied. Closed: no stdout at all, as after `>&-`. StalledPipe: a pipe
// filled up before the program starts and not read while it runs, so that its first write that
// reaches the pipe waits.
enum class Stdout { Captured, DevFull, ClosedPipe, File, Closed, StalledPipe };

struct ProcessResult {
    std::string out; // what the program wrote to stdout, when captured
    std::string err; // what it wrote to stderr
    int waitStatus = 0;
    long peakMemoryKb = 0; // the program's peak resident memory
    int exitCode() const;  // -1 when the process did not exit normally
};

struct ProcessOptions {
    Stdin in = Stdin::DevNull;
    Stdout out = Stdout::Captured;
    std::string stdoutFile; // with Stdout::File
    // No stderr at all (as after `2>&-`), or stderr appending to stderrFile (as after `2>>FILE`)
    // when that is set; either way err stays empty.
    bool stderrClosed = false;
    std::string stderrFile;
    std::vector<std::string> extraEnvironment; // NAME=value
    // The program gets `signal` this many milliseconds after it starts (-1: never), or once
    // signalWhen(its pid) holds, asked every 10 ms: a test waits for the phase it means.
    int signalAfterMs = -1;
    std::function<bool(pid_t)> signalWhen;
    int signal = SIGINT;
    // A file-size limit (RLIMIT_FSIZE) in bytes, -1 for none. SIGXFSZ is left at its default
    // action, as a shell leaves it: a write past the limit ends the program unless it sees to it.
    long long fileSizeLimit = -1;
    // A CPU-time limit (RLIMIT_CPU) in seconds, -1 for none: SIGXCPU when it is reached, SIGKILL
    // ten seconds later.
    int cpuTimeLimit = -1;
    // Runs the program as this user and group (and no other groups) when it is not -1. Needs root.
    int user = -1, group = -1;
    // An address-space limit (RLIMIT_AS) in bytes, -1 for none.
    long long addressSpaceLimit = -1;
};

// In a child after fork: adds environment's entries (NAME=value) to the environment and runs
// argv (argv[0] is the program's path); exits with 127 when it cannot.
[[noreturn]] void execProgram(const std::vector<std::string>& argv,
                              const std::vector<std::string>& environment);

// Whether a thread of process pid sleeps in a kernel function whose name holds `function`
// ("pipe_write", "wait_for_partner" for a FIFO waiting for its reader), as /proc shows it.
bool sleepsIn(pid_t pid, const std::string& function);

// Whether /proc shows where a process sleeps, as sleepsIn needs.
bool sleepingPlacesShown();

// The resident memory of process pid, in bytes.
long long residentBytes(pid_t pid);

// argv[0] is the program's path. The program is killed if the test process dies first.
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

// The same with SIGINT, as from Ctrl-C, interruptAfterMs after the start when it is set.
ProcessResult runProcess(const std::vector<std::string>& argv, Stdin in = Stdin::DevNull,
                         Stdout out = Stdout::Captured,
                         const std::vector<std::string>& extraEnvironment = {},
                         int interruptAfterMs = -1);
