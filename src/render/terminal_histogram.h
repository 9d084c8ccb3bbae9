// The simulated runs' ROI as a histogram of text, for the terminal.
#pragma once

#include "engine/histogram.h"

#include <string>

namespace render {

// One row per bin, the bars scaled to fit `columns` characters, the exact expectation marked on
// each, and the exact mean beside its bin. Empty when the histogram has no bins.
std::string terminalHistogram(const engine::Histogram& histogram, double exactMeanRoi, int columns);

} // namespace render
