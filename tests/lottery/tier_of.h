// Tiers for tests, from their conditions and prize; other fields are set where a test needs them.
#pragma once

#include "lottery/game.h"

#include <cstdint>
#include <optional>
#include <string>

inline lottery::Tier tierOf(std::string name, int main, std::optional<int> special = {},
                            std::optional<int> second = {}, std::int64_t prize = 0) {
    lottery::Tier tier;
    tier.name = std::move(name);
    tier.main = main;
    tier.special = special;
    tier.second = second;
    tier.prize = prize;
    return tier;
}
