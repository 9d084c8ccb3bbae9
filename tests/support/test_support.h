// Small helpers that several test files share.
#pragma once

#include "apps/simulator/simulation_run.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

// What writeReport prints for a tally, as a string.
inline std::string reportOf(const int* tierCounts, const char* const* names = lottery::tierNames) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    simulator::writeReport(out, tierCounts, names);
    std::fclose(out);
    std::string report(text, size);
    std::free(text);
    return report;
}

// A GoogleTest parameter name made from a case's description.
inline std::string testName(const char* what) {
    std::string name = what;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}
