// How many columns text takes on a terminal, for the tests that hold the report to a width.
#pragma once

#include "render/text.h"

#include <algorithm>
#include <sstream>
#include <string>

// The widest line of text, in terminal columns (East Asian wide characters, the tier names among
// them, take two).
inline int widestLine(const std::string& text) {
    int widest = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        widest = std::max(widest, render::displayWidth(line));
    return widest;
}
