// The progress line fits the terminal's width, keeping the most useful parts when it is narrow;
// a bar takes what room is left.
#include "apps/study/progress_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(ProgressText, FitsTheColumnsAndDropsTheLeastUsefulFirst) {
    const struct {
        int columns;
        bool bar, rate, timeLeft, runs;
    } cases[] = {
        {200, true, true, true, true},   {80, true, true, true, true},
        {60, false, false, true, true},  {40, false, false, false, true},
        {30, true, false, false, false}, {1, false, false, false, false},
    };
    // A billion runs, 45% done at 512 million tickets a second: the widest figures there are.
    for (const auto& c : cases) {
        const std::string line = progressText(450'000'000, 1'000'000'000, 6000, 5273.4, c.columns);
        EXPECT_LE(static_cast<int>(line.size()), std::max(c.columns - 1, 4)) << line;
        EXPECT_NE(line.find(" 45%"), std::string::npos) << c.columns << ": " << line;
        EXPECT_EQ(line.starts_with("["), c.bar) << c.columns << ": " << line;
        EXPECT_EQ(line.find("512 M tickets/s") != std::string::npos, c.rate) << line;
        EXPECT_EQ(line.find("1:47:25 left") != std::string::npos, c.timeLeft) << line;
        EXPECT_EQ(line.find("450000000 of 1000000000 runs") != std::string::npos, c.runs) << line;
    }
}

TEST(ProgressText, SaysSmallRatesAndTheStartPlainly) {
    const std::string start = progressText(0, 10, 1, 0, 80);
    EXPECT_NE(start.find("? left"), std::string::npos) << start;
    const std::string slow = progressText(3, 10, 1000, 2, 80); // 1500 tickets a second
    EXPECT_NE(slow.find("1.5 k tickets/s"), std::string::npos) << slow;
}

} // namespace
