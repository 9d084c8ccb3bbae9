// Formatted text appended to a string: the renderers build their output this way.
#pragma once

#include <fmt/format.h>

#include <iterator>
#include <string>
#include <utility>

namespace render {

template <class... Args>
void append(std::string& out, fmt::format_string<Args...> format, Args&&... args) {
    fmt::format_to(std::back_inserter(out), format, std::forward<Args>(args)...);
}

} // namespace render
