// The whole report as JSON, for notebooks and scripts.
#pragma once

#include "engine/study.h"

#include <string>

namespace render {

std::string jsonReport(const engine::StudyReport& report);

} // namespace render
