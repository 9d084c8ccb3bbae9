// How many columns text takes on a terminal, for the tests that hold the report to a width.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>

// The columns a line of UTF-8 takes: East Asian wide characters (the tier names) take two.
inline int displayWidth(const std::string& line) {
    int width = 0;
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < line.size(); ++k)
            code = code << 6 |
                   (static_cast<unsigned char>(line[i + static_cast<std::size_t>(k)]) & 0x3F);
        const bool wide = (code >= 0x1100 && code <= 0x115F) ||
                          (code >= 0x2E80 && code <= 0xA4CF) ||
                          (code >= 0xAC00 && code <= 0xD7A3) ||
                          (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFF00 && code <= 0xFF60);
        width += wide ? 2 : 1;
        i += static_cast<std::size_t>(length);
    }
    return width;
}

// The widest line of text, in terminal columns.
inline int widestLine(const std::string& text) {
    int widest = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        widest = std::max(widest, displayWidth(line));
    return widest;
}
