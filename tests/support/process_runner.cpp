/*
 * Starts a program with chosen streams, limits and user, and collects its output, wait status and
 * peak memory. runProcess forks; the child sets itself up and ends in execProgram, while the
 * parent closes its write ends, drains the pipes and only then reaps the child. That order
 * matters: a child blocked on a full pipe could not exit, and a pipe reaches its end only once
 * every write end is closed. The other helpers read /proc to tell where a process sleeps and how
 * much memory it holds.
 */
#include "support/process_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

// Exit statuses run from 0 to 255, so -1 cannot be mistaken for one; it means that the program did
// not exit normally, as when a signal ends it.
int ProcessResult::exitCode() const {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

namespace {

// Reads both pipes to their end without letting either fill up; signals the program once when
// the time comes, or once the condition holds.
void drain(int outFd, int errFd, std::string& out, std::string& err, pid_t pid,
           const ProcessOptions& options) {
    // poll skips negative descriptors, so -1 serves both for a stdout that is not captured and for
    // a pipe that has been closed.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = (outFd >= 0) + (errFd >= 0);
    const auto interruptAt =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options.signalAfterMs);
    // A condition takes precedence over the delay. With no condition and a negative delay, no
    // signal is sent.
    bool interruptPending = options.signalAfterMs >= 0 || options.signalWhen;
    auto quietSince = std::chrono::steady_clock::now();
    while (open > 0) {
        int timeout = 60000;
        if (interruptPending && options.signalWhen) {
            if (options.signalWhen(pid)) {
                kill(pid, options.signal);
                interruptPending = false;
                continue;
            }
            // Wakes up every 10 ms so that the condition is tested again even while the program
            // writes nothing.
            timeout = 10;
        } else if (interruptPending) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                interruptAt - std::chrono::steady_clock::now());
            // An elapsed deadline must become 0, because a negative timeout would make poll wait
            // without limit.
            timeout = static_cast<int>(std::max<long long>(0, left.count()));
        }
        const int ready = poll(fds, 2, timeout);
        if (ready == 0 && interruptPending && !options.signalWhen) {
            kill(pid, options.signal);
            interruptPending = false;
            continue;
        }
        // Silence is measured from the last activity and not by a single poll, since short polls
        // for the condition return empty many times within the 60 s.
        if (ready > 0)
            quietSince = std::chrono::steady_clock::now();
        else if (ready < 0 ||
                 std::chrono::steady_clock::now() - quietSince > std::chrono::seconds(60))
            throw std::runtime_error("the program neither wrote nor ended within 60 s");
        if (ready == 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // Any event counts, not just POLLIN: a closed pipe may report only a hang-up, and the
            // read below then returns 0 and retires the descriptor.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

// argv must not be empty, and its first element must be a path, because execv does not search
// PATH. Returns to no caller: either the new program takes over or the process exits.
void execProgram(const std::vector<std::string>& argv,
                 const std::vector<std::string>& environment) {
    // putenv keeps the pointer it is given, so the strings must stay alive until execv.
    for (const std::string& entry : environment)
        putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // 127 is the shell's status for a command that cannot be run. _exit skips the exit handlers
    // and buffered output that the child inherited from the test.
    _exit(127);
}

ProcessResult runProcess(const std::vector<std::string>& argv, Stdin in, Stdout out,
                         const std::vector<std::string>& extraEnvironment, int interruptAfterMs) {
    ProcessOptions options;
    options.in = in;
    options.out = out;
    options.extraEnvironment = extraEnvironment;
    options.signalAfterMs = interruptAfterMs;
    return runProcess(argv, options);
}

// Looks at every thread's wait channel and matches part of the name, so "pipe_read" also finds
// "anon_pipe_read". If the process is gone, the listing fails through error and the answer is
// false.
bool sleepsIn(pid_t pid, const std::string& function) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream wchan(task.path() / "wchan");
        std::string name;
        if (std::getline(wchan, name) && name.find(function) != std::string::npos)
            return true;
    }
    return false;
}

bool sleepingPlacesShown() {
    // A child asleep in a pipe's read shows where, unless /proc hides kernel addresses.
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        char byte;
        // If the child kept its own write end, its read would not end when the parent closes the
        // other one, and waitpid would hang.
        close(fds[1]);
        _exit(read(fds[0], &byte, 1) < 0);
    }
    close(fds[0]);
    bool shown = false;
    // Up to 200 tries 10 ms apart give the child about two seconds to fall asleep.
    for (int attempt = 0; attempt < 200 && !shown; ++attempt) {
        shown = sleepsIn(child, "pipe_read");
        if (!shown)
            usleep(10000);
    }
    // Ends the child's read, so that it exits and can be reaped.
    close(fds[1]);
    waitpid(child, nullptr, 0);
    return shown;
}

// The second field of statm is the resident size in pages. If the file cannot be read, the result
// is 0.
long long residentBytes(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
    const Stdout out = options.out;
    const bool outPiped =
        out == Stdout::Captured || out == Stdout::ClosedPipe || out == Stdout::StalledPipe;
    int outPipe[2] = {-1, -1}, errPipe[2];
    if ((outPiped && pipe(outPipe) != 0) || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    // The reader is gone before the program starts.
    if (out == Stdout::ClosedPipe)
        close(outPipe[0]);
    // Full before the program starts: written into without waiting until no more goes in.
    if (out == Stdout::StalledPipe) {
        // Without O_NONBLOCK the write that finds the pipe full would block the test itself.
        fcntl(outPipe[1], F_SETFL, fcntl(outPipe[1], F_GETFL) | O_NONBLOCK);
        const std::string filler(4096, 'x');
        while (write(outPipe[1], filler.data(), filler.size()) > 0) {
        }
        // The flag belongs to the open pipe end that the child inherits. Left set, the program's
        // writes would fail at once instead of stalling.
        fcntl(outPipe[1], F_SETFL, fcntl(outPipe[1], F_GETFL) & ~O_NONBLOCK);
    }
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A test that fails or times out must not leave its program running.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A program ended by a signal leaves no core file in the build folder.
        const rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        if (options.in == Stdin::Closed) {
            close(STDIN_FILENO);
        } else {
            const int devNull = open("/dev/null", O_RDONLY);
            dup2(devNull, STDIN_FILENO);
            close(devNull);
        }
        if (outPiped) {
            dup2(outPipe[1], STDOUT_FILENO);
            // For ClosedPipe the read end was closed before the fork, so its number is no longer
            // this pipe's.
            if (out != Stdout::ClosedPipe)
                close(outPipe[0]);
            close(outPipe[1]);
        } else if (out == Stdout::Closed) {
            close(STDOUT_FILENO);
        } else {
            const int file = out == Stdout::DevFull ? open("/dev/full", O_WRONLY)
                                                    : open(options.stdoutFile.c_str(),
                                                           O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(file, STDOUT_FILENO);
            close(file);
        }
        if (options.fileSizeLimit >= 0) {
            // Writing past the limit raises SIGXFSZ. An ignored signal stays ignored across exec,
            // so the default action, which ends the program, is restored.
            signal(SIGXFSZ, SIG_DFL);
            const rlimit limit = {static_cast<rlim_t>(options.fileSizeLimit),
                                  static_cast<rlim_t>(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.addressSpaceLimit >= 0) {
            const rlimit limit = {static_cast<rlim_t>(options.addressSpaceLimit),
                                  static_cast<rlim_t>(options.addressSpaceLimit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (options.cpuTimeLimit >= 0) {
            // The soft limit raises SIGXCPU; the hard limit ten seconds later kills a program that
            // survives it.
            const rlimit limit = {static_cast<rlim_t>(options.cpuTimeLimit),
                                  static_cast<rlim_t>(options.cpuTimeLimit + 10)};
            setrlimit(RLIMIT_CPU, &limit);
        }
        // Groups come before the user, because after setuid to an ordinary user the process may no
        // longer change them. Status 126 reports that the switch failed.
        if (options.group != -1 &&
            (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.group)) != 0))
            _exit(126);
        if (options.user != -1 && setuid(static_cast<uid_t>(options.user)) != 0)
            _exit(126);
        if (options.stderrClosed) {
            close(STDERR_FILENO);
        } else if (!options.stderrFile.empty()) {
            // Opened after the change of user, so with that user's rights, and appended to, so
            // earlier content stays. As with a closed stderr, result.err then stays empty.
            const int file = open(options.stderrFile.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
            dup2(file, STDERR_FILENO);
            close(file);
        } else {
            dup2(errPipe[1], STDERR_FILENO);
        }
        close(errPipe[0]);
        close(errPipe[1]);
        execProgram(argv, options.extraEnvironment);
    }
    // While the parent held a write end, drain would wait for an end of file that could not come.
    if (outPiped)
        close(outPipe[1]);
    close(errPipe[1]);
    ProcessResult result;
    // Only a captured stdout is read. A stalled pipe has to stay full, and its read end stays open
    // until the program has ended, or writes would fail instead of blocking.
    drain(out == Stdout::Captured ? outPipe[0] : -1, errPipe[0], result.out, result.err, pid,
          options);
    rusage usage{};
    // wait4 reaps the child like waitpid but also returns its resource usage, the source of the
    // peak memory.
    wait4(pid, &result.waitStatus, 0, &usage);
    if (out == Stdout::StalledPipe)
        close(outPipe[0]);
    result.peakMemoryKb = usage.ru_maxrss;
    return result;
}
