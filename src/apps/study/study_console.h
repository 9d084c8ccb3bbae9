// lotteryStudy's console: how a run is asked to stop, what the study knows of the terminal it
// writes to, and the command line's text. On Windows it also owns the console's output code page
// and the escape sequences that the progress line redraws itself with, and puts both back as
// they were on every way out of the process that leaves it any code to run (a return from main,
// exit, a fatal exception, Ctrl-C or Ctrl-Break before the study handles them, the console
// closing).
#pragma once

#include "render/terminal_histogram.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

// Readies the process before anything is written or opened. On POSIX a closed pipe and a
// file-size limit become write errors (SIGPIPE and SIGXFSZ ignored), not a silent end that skips
// the outputs' commits, and a standard stream that was closed keeps its number taken (by
// /dev/null, which it cannot write either), so that no output file gets it. On Windows a console
// that stdout or stderr writes to shows the UTF-8 that the study writes (its output code page is
// UTF-8 while the study runs), and a console on stderr takes escape sequences.
void prepareConsole();

// From now on Ctrl-C (and SIGTERM on POSIX) sets stop instead of ending the process, so that the
// study stops after the blocks in progress. On Windows Ctrl-Break still ends the process at once,
// as SIGQUIT does on POSIX.
void stopOnInterrupt(std::atomic<bool>& stop);

// Whether Ctrl-C (or SIGTERM) has come since stopOnInterrupt.
bool interruptReceived();

// While one lives, a write of the calling thread that a reader holds up (a pipe or FIFO that
// nobody reads, a terminal on hold) is cut short once Ctrl-C or SIGTERM has come: it fails with
// EINTR within a fraction of a second instead of waiting for the reader, so that the study can
// end. A write that goes on being read is not cut. The opening of a FIFO that waits for its other
// end, and a read that waits for a writer, are cut short alike. On Windows such a write waits for
// its reader.
class InterruptibleWrites {
  public:
    InterruptibleWrites();
    ~InterruptibleWrites();
    InterruptibleWrites(const InterruptibleWrites&) = delete;
    InterruptibleWrites& operator=(const InterruptibleWrites&) = delete;
};

// Whether stream writes to a terminal that can redraw a line in place: on Windows a console that
// takes escape sequences (Windows 10 on, once prepareConsole has asked for them).
bool isTerminal(std::FILE* stream);

// The width of the terminal that stream writes to; elsewhere COLUMNS from the environment, or 80.
// Never more than widestTerminal.
int terminalColumns(std::FILE* stream);

// The command line in UTF-8, as parseOptions takes it. On POSIX that is argv itself; on Windows,
// whose argv is in the ANSI code page, it is the wide command line converted, so that any file
// name reaches the outputs whole.
class Utf8Arguments {
  public:
    Utf8Arguments(int argc, char** argv);
    int count() const { return static_cast<int>(arguments_.size()); }
    char** values() { return pointers_.data(); }

  private:
    std::vector<std::string> arguments_;
    std::vector<char*> pointers_; // into arguments_, then a null pointer, as argv ends
};
