// Runs the built simulator as a user would: from a shell with no terminal, with a failing stdout,
// and through a pseudo-terminal for the key press.
#include "apps/simulator/simulation_run.h"
#include "support/process_runner.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace lottery;
using simulator::simulateRun;

const std::string simulator = SIMULATOR_PATH;
const std::string faketime = FAKETIME_PATH;
const std::string prompt = "Press any key to continue . . . ";

// What the run seeded with this second prints, computed here with the same C library.
std::string expectedReport(std::time_t second, const char* const* names = tierNames) {
    std::srand(static_cast<unsigned>(second));
    int counts[tierSlots] = {};
    simulateRun(counts);
    return reportOf(counts, names);
}

// faketime -f holds the clock at that second; without -f it would run on from it, and the run
// could read the next second.
std::vector<std::string> atSecond(const char* when) {
    return {faketime, "-f", when, simulator};
}

ProcessResult runAtSecond(const char* when, std::vector<std::string> environment = {}) {
    environment.push_back("TZ=UTC");
    return runProcess(atSecond(when), Stdin::DevNull, Stdout::Captured, environment);
}

class AtAFixedSecond : public testing::Test {
  protected:
    void SetUp() override {
        if (faketime.empty())
            GTEST_SKIP() << "faketime is not installed (scripts/setup.sh installs it)";
    }
};

TEST_F(AtAFixedSecond, PrintsTheSeededReportThenThePrompt) {
    const ProcessResult first = runAtSecond("2026-01-01 00:00:00");
    const ProcessResult second = runAtSecond("2026-01-01 00:00:00");
    const std::string expected = expectedReport(1767225600) + prompt + "\n";
    EXPECT_EQ(first.exitCode(), 0) << first.err;
    EXPECT_EQ(first.out, expected);
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(first.err, "");
}

TEST_F(AtAFixedSecond, ARefusedRunPrintsOnlyTheRefusalLine) {
    // The run seeded at this second has two second-prize winners (found by searching seeds).
    const ProcessResult result = runAtSecond("2026-01-01 15:42:26");
    EXPECT_EQ(result.out, expectedReport(1767282146) + prompt + "\n");
    EXPECT_EQ(result.exitCode(), 0);
    EXPECT_EQ(result.out, "The fixed prize table cannot be used with this set of random data.\n" +
                              prompt + "\n");
}

TEST_F(AtAFixedSecond, APipeKeepsTheBig5BytesWhateverTheLocale) {
    const ProcessResult result =
        runAtSecond("2026-01-01 00:00:00", {"LC_ALL=", "LC_CTYPE=", "LANG=C.UTF-8"});
    EXPECT_EQ(result.out, expectedReport(1767225600) + prompt + "\n");
}

TEST(Simulator, EndsWithStatusZeroWithoutAKeyboard) {
    for (Stdin in : {Stdin::DevNull, Stdin::Closed}) {
        const ProcessResult result = runProcess({simulator}, in);
        EXPECT_EQ(result.exitCode(), 0) << result.err;
        EXPECT_TRUE(result.out.ends_with(prompt + "\n")) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

// However stdout fails, the status is 1 with a line that says why, never a silent end by a signal:
// SIGPIPE for a reader that has gone, SIGXFSZ (left at its default, as a shell leaves it) for a
// file-size limit.
TEST(Simulator, ReportsAFailingStdoutWithStatusOne) {
    char file[] = "/tmp/lotteryROI1a-stdout-XXXXXX";
    ASSERT_GE(mkstemp(file), 0);
    const struct {
        const char* what;
        Stdout out;
        long long fileSizeLimit;
        std::string reason;
    } cases[] = {
        {"a full disk", Stdout::DevFull, -1, "No space left on device"},
        {"a reader that has gone", Stdout::ClosedPipe, -1, "Broken pipe"},
        {"a file-size limit", Stdout::File, 0, "File too large"},
    };
    for (const auto& c : cases) {
        ProcessOptions options;
        options.out = c.out;
        options.stdoutFile = file;
        options.fileSizeLimit = c.fileSizeLimit;
        const ProcessResult result = runProcess({simulator}, options);
        EXPECT_EQ(result.exitCode(), 1) << c.what << ": wait status " << result.waitStatus;
        EXPECT_EQ(result.err,
                  "lotteryROI1a: cannot write the report to standard output: " + c.reason + "\n")
            << c.what;
    }
    std::remove(file);
}

// Compiles the zh_TW.BIG5 locale into a new folder, from the locale sources (Debian's locales
// package), which the system may not have generated; the folder's path, or empty when localedef
// cannot. The caller removes the folder.
std::string compileBig5Locale() {
    char folder[] = "/tmp/lotteryROI1a-locale-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return "";
    const std::string compile =
        std::string("localedef -i zh_TW -f BIG5 ") + folder + "/zh_TW.BIG5 >/dev/null 2>&1";
    if (std::system(compile.c_str()) != 0) {
        std::filesystem::remove_all(folder);
        return "";
    }
    return folder;
}

// The simulator on the slave side of a pseudo-terminal that the test holds on to, so it can
// look at the terminal's settings while the program waits and after it has gone.
class ThroughATerminal : public testing::Test {
  protected:
    int master = -1, slave = -1;
    pid_t child = -1;
    pid_t job = -1; // the program, when it runs as a job under child
    termios before{};
    std::string screen;

    void SetUp() override { start({simulator}); }
    void TearDown() override { stop(); }

    // Runs argv on a new terminal, with no locale settings but those in environment (NAME=value).
    void start(const std::vector<std::string>& argv,
               const std::vector<std::string>& environment = {}) {
        stop();
        screen.clear();
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            runOnTheTerminal(argv, environment);
        }
    }

    // Runs argv as a shell runs a job: in a process group of its own, in the foreground of the
    // terminal, under a session leader that stands for the shell and waits for it. Ctrl-Z can stop
    // such a job (a session leader's own group would have no shell to return to, and the kernel
    // would not stop it). child is the leader, which ends with the job's status; job is the
    // program.
    void startAsAJob(const std::vector<std::string>& argv) {
        stop();
        screen.clear();
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        int channel[2], go[2];
        ASSERT_EQ(pipe(channel), 0);
        ASSERT_EQ(pipe(go), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            const pid_t program = fork();
            if (program == 0) {
                setpgid(0, 0);
                char ready;
                if (read(go[0], &ready, 1) != 1) // once it is in the foreground
                    _exit(127);
                runOnTheTerminal(argv, {});
            }
            setpgid(program, program);
            tcsetpgrp(slave, program);
            if (write(go[1], "g", 1) != 1 ||
                write(channel[1], &program, sizeof program) != sizeof program)
                _exit(127);
            int status = 0;
            waitpid(program, &status, 0); // a stop is not its end
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        close(go[0]);
        close(go[1]);
        close(channel[1]);
        ASSERT_EQ(read(channel[0], &job, sizeof job), static_cast<ssize_t>(sizeof job));
        close(channel[0]);
    }

    [[noreturn]] void runOnTheTerminal(const std::vector<std::string>& argv,
                                       const std::vector<std::string>& environment) {
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        dup2(slave, STDERR_FILENO);
        close(master);
        close(slave);
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"})
            unsetenv(name);
        execProgram(argv, environment);
    }

    void stop() {
        if (job > 0)
            kill(job, SIGKILL);
        job = -1;
        if (child > 0 && waitpid(child, nullptr, WNOHANG) == 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        child = -1;
        if (master >= 0)
            close(master);
        if (slave >= 0)
            close(slave);
        master = slave = -1;
    }

    // Reads the screen until it holds text, or gives up after ten seconds.
    bool readUntil(const std::string& text) {
        while (screen.find(text) == std::string::npos) {
            pollfd fd = {master, POLLIN, 0};
            if (poll(&fd, 1, 10000) <= 0)
                return false;
            char buffer[1024];
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            screen.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    // Waits until the program has switched the terminal to key-by-key input.
    bool waitingForAKey() {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            termios now{};
            tcgetattr(slave, &now);
            if ((now.c_lflag & (ICANON | ECHO)) == 0)
                return true;
            usleep(10000);
        }
        return false;
    }

    int waitForExit() {
        int status = 0;
        waitpid(child, &status, 0);
        child = -1;
        job = -1;
        return status;
    }

    // Whether the job is stopped, within ten seconds.
    bool jobStopped() {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            std::ifstream file("/proc/" + std::to_string(job) + "/stat");
            std::stringstream stat;
            stat << file.rdbuf();
            const std::string text = stat.str();
            const std::size_t nameEnd = text.rfind(')');
            if (nameEnd != std::string::npos && text.substr(nameEnd, 3) == ") T")
                return true;
            usleep(10000);
        }
        return false;
    }

    // What the terminal holds unread once the program has gone: what the shell would read next.
    // A line end is typed to finish the line.
    std::string unreadInput() {
        if (write(master, "\n", 1) != 1)
            return "no line end";
        std::string unread;
        while (!unread.ends_with("\n")) {
            pollfd fd = {slave, POLLIN, 0};
            if (poll(&fd, 1, 10000) <= 0)
                return "nothing to read: " + unread;
            char buffer[64];
            const ssize_t got = read(slave, buffer, sizeof buffer);
            if (got <= 0)
                return "no read: " + unread;
            unread.append(buffer, static_cast<std::size_t>(got));
        }
        unread.pop_back();
        return unread;
    }

    void expectSettingsAsBefore() {
        termios after{};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
        EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
        EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
    }
};

TEST_F(ThroughATerminal, WaitsForOneKeyWithoutEnterOrEcho) {
    ASSERT_TRUE(readUntil(prompt)) << screen;
    ASSERT_TRUE(waitingForAKey());
    usleep(100000);
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "ended before a key was pressed";
    ASSERT_EQ(write(master, "x", 1), 1);
    const int status = waitForExit();
    readUntil(prompt + "\r\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(screen.ends_with(prompt + "\r\n")) << "the key was echoed: " << screen;
    expectSettingsAsBefore();
}

// The pause takes one whole key, however many bytes it sends, and nothing typed after it: the
// shell must not get the tail of a key as a command. UTF-8 is read by hand without a locale and
// through the C library with one.
TEST_F(ThroughATerminal, TakesOneWholeKeyAndNothingAfterIt) {
    const struct {
        const char* what;
        std::string key;
        std::string left; // for the shell
    } cases[] = {
        {"an arrow key", "\x1b[A", ""},
        {"F1", "\x1bOP", ""},
        {"F5", "\x1b[15~", ""},
        {"the Linux console's F1", "\x1b[[A", ""},
        {"Alt-x", "\x1bx", ""},
        {"the Escape key alone", "\x1b", ""},
        {"e acute, two bytes of UTF-8", "\xc3\xa9", ""},
        {"a tier name's character, three bytes", "\xe7\x8d\x8e", ""},
        {"a die, four bytes", "\xf0\x9f\x8e\xb2", ""},
        {"an arrow key, then x typed at once", "\x1b[Ax", "x"},
        {"x, then an arrow key typed at once", "x\x1b[A", "\x1b[A"},
    };
    for (const char* locale : {"", "LANG=C.UTF-8"}) {
        for (const auto& c : cases) {
            const std::string what =
                std::string(c.what) + " under " + (*locale ? locale : "no locale");
            start({simulator},
                  *locale ? std::vector<std::string>{locale} : std::vector<std::string>{});
            ASSERT_TRUE(readUntil(prompt)) << what << ": " << screen;
            ASSERT_TRUE(waitingForAKey()) << what;
            ASSERT_EQ(write(master, c.key.data(), c.key.size()),
                      static_cast<ssize_t>(c.key.size()));
            const int status = waitForExit();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": " << status;
            EXPECT_TRUE(readUntil(prompt + "\r\n")) << what << ": " << screen;
            expectSettingsAsBefore();
            EXPECT_EQ(unreadInput(), c.left) << what;
        }
    }
}

TEST_F(ThroughATerminal, TakesABig5CharacterWholeUnderABig5Locale) {
    const std::string localeFolder = compileBig5Locale();
    if (localeFolder.empty())
        GTEST_SKIP() << "localedef cannot compile zh_TW.BIG5 (scripts/setup.sh installs locales)";
    start({simulator}, {"LOCPATH=" + localeFolder, "LANG=zh_TW.BIG5"});
    const bool waiting = readUntil(prompt) && waitingForAKey();
    const std::string key = "\xbc\xfa"; // 獎 in Big5, whose second byte is ASCII in UTF-8's eyes
    const bool written = write(master, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    const int status = waitForExit();
    std::filesystem::remove_all(localeFolder);
    ASSERT_TRUE(waiting && written) << screen;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << status << ": " << (readUntil(prompt + "\r\n"), screen);
    EXPECT_EQ(unreadInput(), "");
}

// Ctrl-Z gives the shell its terminal back before the program stops; when it goes on (fg, or
// SIGCONT), it waits for a single key again, and puts the terminal back at the end.
TEST_F(ThroughATerminal, CtrlZStopsWithTheTerminalBackAndContinuingWaitsKeyByKey) {
    startAsAJob({simulator});
    ASSERT_TRUE(readUntil(prompt)) << screen;
    ASSERT_TRUE(waitingForAKey());
    ASSERT_EQ(write(master, "\x1a", 1), 1); // Ctrl-Z
    ASSERT_TRUE(jobStopped());
    expectSettingsAsBefore();

    ASSERT_EQ(kill(job, SIGCONT), 0);
    ASSERT_TRUE(waitingForAKey()) << "not key by key after SIGCONT";
    ASSERT_EQ(write(master, "x", 1), 1);
    const int status = waitForExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expectSettingsAsBefore();
    EXPECT_EQ(unreadInput(), "");
}

// Ended by Ctrl-C on the terminal or by a signal from elsewhere, the wait puts the terminal back.
TEST_F(ThroughATerminal, PutsTheSettingsBackWhenEndedBySignal) {
    const struct {
        const char* what;
        int signal;
        bool typed; // Ctrl-C typed on the terminal rather than sent with kill
    } endings[] = {{"Ctrl-C", SIGINT, true}, {"SIGTERM", SIGTERM, false}};
    for (const auto& ending : endings) {
        start({simulator});
        ASSERT_TRUE(readUntil(prompt)) << ending.what << ": " << screen;
        ASSERT_TRUE(waitingForAKey()) << ending.what;
        if (ending.typed)
            ASSERT_EQ(write(master, "\x03", 1), 1);
        else
            kill(child, ending.signal);
        const int status = waitForExit();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending.signal) << ending.what;
        expectSettingsAsBefore();
    }
}

// What a terminal shows of the run seeded at 2026-01-01 00:00:00 UTC, under each locale.
class TerminalAtAFixedSecond : public ThroughATerminal {
  protected:
    void SetUp() override {
        if (faketime.empty())
            GTEST_SKIP() << "faketime is not installed (scripts/setup.sh installs it)";
    }

    // The whole screen of a run to its end, a key pressed at the prompt.
    std::string screenOfARun(std::vector<std::string> environment) {
        environment.push_back("TZ=UTC");
        start(atSecond("2026-01-01 00:00:00"), environment);
        if (!readUntil(prompt))
            return "no prompt: " + screen;
        waitingForAKey();
        if (write(master, "x", 1) != 1)
            return "no key: " + screen;
        const int status = waitForExit();
        readUntil(prompt + "\r\n");
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return "ended with wait status " + std::to_string(status) + ": " + screen;
        return screen;
    }

    // A terminal shows each line end of the output as CR LF.
    static std::string asShown(const std::string& output) {
        std::string shown;
        for (char c : output)
            shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return shown;
    }
};

TEST_F(TerminalAtAFixedSecond, ShowsUtf8UnlessTheLocaleReadsBig5) {
    const std::string utf8 = asShown(expectedReport(1767225600, tierNamesUtf8) + prompt + "\n");
    const struct {
        const char* what;
        std::vector<std::string> environment;
    } cases[] = {
        {"LANG=C.UTF-8", {"LANG=C.UTF-8"}},
        {"LC_ALL=C.UTF-8 over LANG=C", {"LANG=C", "LC_ALL=C.UTF-8"}},
        {"LANG=C, which names no encoding of the terminal", {"LANG=C"}},
        {"LANG=POSIX", {"LANG=POSIX"}},
        {"no locale at all", {}},
        {"a locale that is not installed", {"LANG=xx_XX.BIG5"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(screenOfARun(c.environment), utf8) << c.what;
}

TEST_F(TerminalAtAFixedSecond, ABig5LocaleGetsTheBig5Bytes) {
    const std::string folder = compileBig5Locale();
    if (folder.empty())
        GTEST_SKIP() << "localedef cannot compile zh_TW.BIG5 (scripts/setup.sh installs locales)";
    const std::string big5Screen = screenOfARun({"LOCPATH=" + folder, "LANG=zh_TW.BIG5"});
    std::filesystem::remove_all(folder);
    EXPECT_EQ(big5Screen, asShown(expectedReport(1767225600) + prompt + "\n"));
}

} // namespace
