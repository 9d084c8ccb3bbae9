// The simulated runs' ROI as a histogram of text, for the terminal.
#pragma once

#include "engine/histogram.h"

#include <string>

namespace render {

// No terminal is wider than this: a wider COLUMNS is a mistake, not a reason for rows of megabytes.
inline constexpr int widestTerminal = 500;

// One row per bin, the bars scaled so that every row fits `columns` characters (up to
// widestTerminal), the exact expectation marked on each, and the exact mean beside its bin. Empty
// when the histogram has no bins. Throws std::invalid_argument for a histogram or an exact mean
// that holds what is not a finite number.
std::string terminalHistogram(const engine::Histogram& histogram, double exactMeanRoi, int columns);

} // namespace render
