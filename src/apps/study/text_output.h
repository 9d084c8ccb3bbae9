// Formatted text into a C stream. fmt::print throws when a write fails; here a failed write
// only leaves the stream's error flag set, for the caller to report once at the end, as with
// the rest of the C streams' output.
#pragma once

#include <fmt/format.h>

#include <cstdio>
#include <iterator>
#include <utility>

template <class... Args>
void print(std::FILE* out, fmt::format_string<Args...> format, Args&&... args) {
    fmt::memory_buffer text;
    fmt::format_to(std::back_inserter(text), format, std::forward<Args>(args)...);
    std::fwrite(text.data(), 1, text.size(), out);
}
