// The words the text reports share: a tier's name, the game's money and one member's share of
// it, odds as "1 in X", names joined as a sentence joins them.
#pragma once

#include "engine/study.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace render::words {

// A tier's name as the report gives it: the built-in game's in English.
std::string tierLabel(const engine::GameModel& game, std::size_t tier);
// The names of the tiers whose flag is set, from the first tier on.
std::vector<std::string> tiersWhere(const engine::GameModel& game, bool engine::TierModel::*flag);

// An amount of the game's money, its digits grouped, with the currency when it has one; a mean
// with its cents.
std::string money(const engine::GameModel& game, std::int64_t minor);
std::string money(const engine::GameModel& game, double minor);
std::vector<std::string> amountColumn(const engine::GameModel& game,
                                      const std::vector<std::int64_t>& amounts);

// The entry's money, as one member's share of it when a syndicate shares the entry.
std::string share(const engine::StudyReport& report, std::int64_t minor);
std::string share(const engine::StudyReport& report, double minor);
std::vector<std::string> shareColumn(const engine::StudyReport& report,
                                     const std::vector<std::int64_t>& amounts);
// A spread given in percent of the stake, as one member's money and that share of the stake.
std::string shareSpread(const engine::StudyReport& report, double percent);

// "1 in 13,983,816", "1 in 140.1".
std::string oneIn(double probability);

// Names joined as a sentence joins them: "A", "A and B", "A, B and C".
std::string joined(const std::vector<std::string>& names);

} // namespace render::words
