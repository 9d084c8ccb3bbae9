// Runs a built program as a user would, with chosen stdin and stdout, and collects what it wrote.
#pragma once

#include <string>
#include <vector>

enum class Stdin { DevNull, Closed };
enum class Stdout { Captured, DevFull };

struct ProcessResult {
    std::string out;
    std::string err;
    int waitStatus = 0;
    int exitCode() const; // -1 when the process did not exit normally
};

// argv[0] is the program's path. extraEnvironment entries are NAME=value. With interruptAfterMs
// set, the program gets SIGINT that many milliseconds after it starts, as from Ctrl-C.
ProcessResult runProcess(const std::vector<std::string>& argv, Stdin in = Stdin::DevNull,
                         Stdout out = Stdout::Captured,
                         const std::vector<std::string>& extraEnvironment = {},
                         int interruptAfterMs = -1);
