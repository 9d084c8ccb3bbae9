#include "apps/simulator/simulation_run.h"
#include "lottery/prize_table.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <ostream>
#include <string>

namespace {

using namespace lottery;
using simulator::simulateRun;

const std::string refusal = "The fixed prize table cannot be used with this set of random data.\n";

// The tally line's names as Big5 bytes, so expectations read as the console would show them.
const std::string first = "\xC0\x59\xBC\xFA", second = "\xB6\x4C\xBC\xFA",
                  third = "\xB0\xD1\xBC\xFA", fourth = "\xB8\x76\xBC\xFA",
                  fifth = "\xA5\xEE\xBC\xFA", sixth = "\xB3\xB0\xBC\xFA",
                  seventh = "\xAC\x6D\xBC\xFA", general = "\xB4\xB6\xBC\xFA";

std::string tallyLine(const int* counts) {
    const std::string names[] = {first, second, third, fourth, fifth, sixth, seventh, general};
    std::string line;
    for (int tier = 1; tier <= 8; ++tier)
        line += names[tier - 1] + ":" + std::to_string(counts[tier]) + (tier < 8 ? "," : "\n");
    return line;
}

struct ReportCase {
    const char* what;
    int tierCounts[tierSlots];
    std::string returnsLine; // empty: the run is refused
};

const ReportCase reportCases[] = {
    {"the worked example",
     {5847, 0, 0, 0, 0, 3, 4, 51, 95},
     "Total returns = 66258 (out of 300000 investments) ROI=22.09%\n"},
    {"no winner",
     {6000, 0, 0, 0, 0, 0, 0, 0, 0},
     "Total returns = 0 (out of 300000 investments) ROI=0.00%\n"},
    {"counts at their limits",
     {5950, 1, 1, 48, 0, 0, 0, 0, 0},
     "Total returns = 22239910 (out of 300000 investments) ROI=7413.30%\n"},
    {"a first prize",
     {5999, 1, 0, 0, 0, 0, 0, 0, 0},
     "Total returns = 19100192 (out of 300000 investments) ROI=6366.73%\n"},
    {"a count in slot 0",
     {123456, 0, 0, 0, 0, 0, 0, 1, 0},
     "Total returns = 400 (out of 300000 investments) ROI=0.13%\n"},
    {"two first prizes", {5998, 2, 0, 0, 0, 0, 0, 0, 0}, ""},
    {"two second prizes", {5998, 0, 2, 0, 0, 0, 0, 0, 0}, ""},
    {"49 third prizes", {5951, 0, 0, 49, 0, 0, 0, 0, 0}, ""},
    {"35513 general prizes", {0, 0, 0, 0, 0, 0, 0, 0, 35513}, ""},
};

// How GoogleTest shows a case, in a failure's "where GetParam() = ...".
void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.what;
}

class WriteReport : public testing::TestWithParam<ReportCase> {};

TEST_P(WriteReport, PrintsTheExactBytesFor) {
    const ReportCase& c = GetParam();
    const std::string expected =
        c.returnsLine.empty() ? refusal : tallyLine(c.tierCounts) + c.returnsLine;
    EXPECT_EQ(reportOf(c.tierCounts), expected) << c.what;
}

// No prefix: the names read WriteReport.PrintsTheExactBytesFor/a_first_prize.
INSTANTIATE_TEST_SUITE_P(, WriteReport, testing::ValuesIn(reportCases),
                         [](const testing::TestParamInfo<ReportCase>& info) {
                             return testName(info.param.what);
                         });

TEST(TheWorkedExample, ReadsAsInTheConsole) {
    const int counts[tierSlots] = {5847, 0, 0, 0, 0, 3, 4, 51, 95};
    EXPECT_EQ(reportOf(counts), first + ":0," + second + ":0," + third + ":0," + fourth + ":0," +
                                    fifth + ":3," + sixth + ":4," + seventh + ":51," + general +
                                    ":95\n"
                                    "Total returns = 66258 (out of 300000 investments) "
                                    "ROI=22.09%\n");
}

TEST(PrizeTable, Utf8NamesAreTheBig5NamesConverted) {
    iconv_t big5ToUtf8 = iconv_open("UTF-8", "BIG5");
    ASSERT_NE(big5ToUtf8, reinterpret_cast<iconv_t>(-1));
    for (int tier = 0; tier < tierSlots; ++tier) {
        std::string big5 = tierNames[tier];
        char converted[64] = {};
        char* in = big5.data();
        char* out = converted;
        std::size_t inLeft = big5.size(), outLeft = sizeof converted - 1;
        ASSERT_NE(iconv(big5ToUtf8, &in, &inLeft, &out, &outLeft), static_cast<std::size_t>(-1));
        EXPECT_STREQ(converted, tierNamesUtf8[tier]) << "tier " << tier;
        EXPECT_EQ(big5.size(), tier == 0 ? 0u : 4u);
    }
    iconv_close(big5ToUtf8);
    EXPECT_STREQ(tierNamesUtf8[1], "頭獎");
    EXPECT_STREQ(tierNamesUtf8[8], "普獎");
}

TEST(SimulateRun, DrawsEveryNumberFromTheGivenGenerator) {
    // A generator stuck at 0 draws 1, 49, 48, 47, 46, 45 and 44 every time: every ticket holds the
    // six winning numbers.
    int counts[tierSlots] = {};
    simulateRun(counts, [] { return 0; });
    EXPECT_EQ(counts[1], ticketCount);
}

TEST(SimulateRun, TalliesEveryTicketOnce) {
    for (unsigned seed : {1u, 2u, 1767225600u}) {
        std::srand(seed);
        int counts[tierSlots] = {};
        simulateRun(counts);
        EXPECT_EQ(std::accumulate(counts, counts + tierSlots, 0), ticketCount);
    }
}

// Over many runs the tier frequencies follow the exact odds: out of C(49,6) = 13983816 tickets,
// the tiers 1 .. 8 are won by 1, 6, 252, 630, 12915, 17220, 172200 and 229600, the rest lose.
// Tiers 1 to 4 are pooled into one cell so that every cell expects more than five tickets, which
// leaves six cells and five degrees of freedom. The seed is fixed, so the outcome is too; the
// threshold 20.515 is the chi-square quantile for p = 0.001 with five degrees of freedom.
TEST(SimulateRun, TierFrequenciesMatchTheExactOdds) {
    constexpr double allTickets = 13983816.0;
    const double winners[tierSlots] = {0, 1, 6, 252, 630, 12915, 17220, 172200, 229600};
    constexpr int runs = 400; // 2.4 million tickets

    std::srand(20261215);
    long long observed[tierSlots] = {};
    for (int run = 0; run < runs; ++run) {
        int counts[tierSlots] = {};
        simulateRun(counts);
        for (int tier = 0; tier < tierSlots; ++tier)
            observed[tier] += counts[tier];
    }
    const double tickets = double(runs) * ticketCount;
    double probability[tierSlots];
    double losing = allTickets;
    for (int tier = 1; tier < tierSlots; ++tier) {
        probability[tier] = winners[tier] / allTickets;
        losing -= winners[tier];
    }
    probability[0] = losing / allTickets;

    struct Cell {
        double observed, expected;
    };
    std::vector<Cell> cells = {{double(observed[0]), tickets * probability[0]}, {0, 0}};
    for (int tier = 1; tier <= 4; ++tier)
        cells[1] = {cells[1].observed + observed[tier],
                    cells[1].expected + tickets * probability[tier]};
    for (int tier = 5; tier < tierSlots; ++tier)
        cells.push_back({double(observed[tier]), tickets * probability[tier]});

    double chiSquare = 0;
    for (const Cell& cell : cells) {
        ASSERT_GT(cell.expected, 5.0);
        chiSquare +=
            (cell.observed - cell.expected) * (cell.observed - cell.expected) / cell.expected;
    }
    EXPECT_LT(chiSquare, 20.515);
}

} // namespace
