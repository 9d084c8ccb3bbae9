// The built-in game's fixed prize table: what one winning ticket of each tier is paid, and the most
// winners of a tier with which the table may be used. The simulator values its runs with it; the
// study reads the same game from its game file, builtin.toml, as it reads every other.
#pragma once

#include "lottery/lottery_rules.h"

#include <cstdint>

namespace lottery {

inline constexpr int ticketPrice = 50;
inline constexpr int ticketCount = 6000; // tickets bought in the simulator's run

// What a run of `tickets` tickets costs.
constexpr std::int64_t stakeOf(std::int64_t tickets) {
    return tickets * ticketPrice;
}
inline constexpr int investmentTotal = static_cast<int>(stakeOf(ticketCount)); // 300000

// Tier names as the Big5 bytes (code page 950) the console shows, and the same names in UTF-8.
inline constexpr const char* tierNames[tierSlots] = {
    "",
    "\xC0\x59\xBC\xFA", // 頭獎 first prize
    "\xB6\x4C\xBC\xFA", // 貳獎 second prize
    "\xB0\xD1\xBC\xFA", // 參獎 third prize
    "\xB8\x76\xBC\xFA", // 肆獎 fourth prize
    "\xA5\xEE\xBC\xFA", // 伍獎 fifth prize
    "\xB3\xB0\xBC\xFA", // 陸獎 sixth prize
    "\xAC\x6D\xBC\xFA", // 柒獎 seventh prize
    "\xB4\xB6\xBC\xFA", // 普獎 general prize
};
inline constexpr const char* tierNamesUtf8[tierSlots] = {
    "", "頭獎", "貳獎", "參獎", "肆獎", "伍獎", "陸獎", "柒獎", "普獎",
};

inline constexpr int prizeAmounts[tierSlots] = {0,    19100192, 1569878, 32705, 9781,
                                                1286, 1000,     400,     400};
inline constexpr int referenceWinners[tierSlots] = {0, 1, 1, 48, 107, 2238, 3133, 30279, 35512};

} // namespace lottery
