// Runs the built simulator as a user would: from a shell with no terminal, with a failing stdout,
// and through a pseudo-terminal for the key press.
#include "process_runner.h"
#include "simulation_run.h"
#include "test_support.h"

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
#include <string>

namespace {

const std::string simulator = SIMULATOR_PATH;
// Empty when faketime was not found; the tests that need a fixed clock are then skipped.
const std::string faketime = FAKETIME_PATH;
const std::string prompt = "Press any key to continue . . . ";

// What the run seeded with this second prints, computed here with the same C library.
std::string expectedReport(std::time_t second) {
    std::srand(static_cast<unsigned>(second));
    int counts[tierCount] = {};
    simulateRun(counts);
    return reportOf(counts);
}

// TZ=UTC makes faketime read the time as UTC, so that it matches the epoch seconds given to
// expectedReport.
ProcessResult runAtSecond(const char* when) {
    return runProcess({faketime, when, simulator}, Stdin::DevNull, Stdout::Captured, {"TZ=UTC"});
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
    // The time is 15 h 42 min 26 s, or 56546 seconds, after that of the test above: 1767225600 +
    // 56546 = 1767282146.
    EXPECT_EQ(result.out, expectedReport(1767282146) + prompt + "\n");
    EXPECT_EQ(result.exitCode(), 0);
    EXPECT_EQ(result.out, "The fixed prize table cannot be used with this set of random data.\n" +
                              prompt + "\n");
}

TEST(Simulator, EndsWithStatusZeroWithoutAKeyboard) {
    // /dev/null reports end of input at once and a closed stdin makes reading fail; neither may
    // leave the program waiting.
    for (Stdin in : {Stdin::DevNull, Stdin::Closed}) {
        const ProcessResult result = runProcess({simulator}, in);
        EXPECT_EQ(result.exitCode(), 0) << result.err;
        // The clock is not fixed here, so the report varies and only its end can be compared.
        EXPECT_TRUE(result.out.ends_with(prompt + "\n")) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

TEST(Simulator, ReportsAFailingStdoutWithStatusOne) {
    const ProcessResult result = runProcess({simulator}, Stdin::DevNull, Stdout::DevFull);
    EXPECT_EQ(result.exitCode(), 1);
    EXPECT_EQ(
        result.err,
        "lotteryROI1a: cannot write the report to standard output: No space left on device\n");
}

// The simulator on the slave side of a pseudo-terminal that the test holds on to, so it can
// look at the terminal's settings while the program waits and after it has gone.
class ThroughATerminal : public testing::Test {
  protected:
    // The test keeps its own slave open, so the settings and the last output can still be read
    // after the program has ended.
    int master = -1, slave = -1;
    // -1 when there is no child left to wait for.
    pid_t child = -1;
    termios before{};
    std::string screen;

    void SetUp() override {
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // Taken before the fork, while the program cannot have changed anything yet.
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A new session has no controlling terminal, so the next call can make the slave that
            // terminal. Without it Ctrl-C would not reach the program as SIGINT.
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, STDIN_FILENO);
            dup2(slave, STDOUT_FILENO);
            dup2(slave, STDERR_FILENO);
            close(master);
            close(slave);
            execl(simulator.c_str(), simulator.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit keeps the forked copy of the test from running
            // exit handlers or flushing inherited buffers.
            _exit(127);
        }
    }

    void TearDown() override {
        // The test for child > 0 matters, as kill with -1 would signal every process it may. A
        // result of 0 means the child still runs, after a test that stopped early.
        if (child > 0 && waitpid(child, nullptr, WNOHANG) == 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        close(master);
        close(slave);
    }

    // Reads the screen until it holds text, or gives up after ten seconds.
    bool readUntil(const std::string& text) {
        while (screen.find(text) == std::string::npos) {
            pollfd fd = {master, POLLIN, 0};
            // The ten seconds start anew with each piece of output.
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
        // 1000 attempts 10 ms apart make about ten seconds.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            termios now{};
            // Settings belong to the terminal, not to a descriptor, so the program's changes show
            // here.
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
        // The process is reaped, so TearDown must not touch its number again.
        child = -1;
        return status;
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
    // A key sent before the switch would be echoed and held back until Enter.
    ASSERT_TRUE(waitingForAKey());
    // Gives a program that does not wait for the key time to end and be noticed.
    usleep(100000);
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "ended before a key was pressed";
    ASSERT_EQ(write(master, "x", 1), 1);
    const int status = waitForExit();
    // Collects what was written after the key; an echoed "x" would stand between the prompt and
    // the line end.
    readUntil(prompt + "\r\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(screen.ends_with(prompt + "\r\n")) << "the key was echoed: " << screen;
    expectSettingsAsBefore();
}

TEST_F(ThroughATerminal, PutsTheSettingsBackWhenInterrupted) {
    ASSERT_TRUE(readUntil(prompt)) << screen;
    ASSERT_TRUE(waitingForAKey());
    // The terminal itself turns this byte into SIGINT for the program in its foreground.
    ASSERT_EQ(write(master, "\x03", 1), 1); // Ctrl-C
    const int status = waitForExit();
    // The program must die of the signal, not exit with a status of its own, so that its parent
    // can see the interruption.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    expectSettingsAsBefore();
}

TEST_F(ThroughATerminal, PutsTheSettingsBackWhenTerminated) {
    ASSERT_TRUE(readUntil(prompt)) << screen;
    ASSERT_TRUE(waitingForAKey());
    // Sent straight to the process, without the terminal taking part.
    kill(child, SIGTERM);
    const int status = waitForExit();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    expectSettingsAsBefore();
}

} // namespace
