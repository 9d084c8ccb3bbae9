// Every shipped game against its operator's published odds: "1 in N" for a tier, or for any prize,
// as the operator prints it, and the exact odds from the game file's ticket counts, rounded as the
// operator rounds. A mismatch means the file's drums or tiers are wrong, not the figure.
#include "lottery/builtin_games.h"
#include "lottery/ticket_classes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace lottery;

struct PublishedOdds {
    const char* game;
    // The tiers the figure is for, won together: a division that the file splits into a tier
    // for each count of supplementary numbers, say. Empty: any prize.
    std::vector<int> tiers;
    const char* oneIn; // N as printed: thousands' commas, and the decimals the operator gives
};

const PublishedOdds publishedOdds[] = {
    {"lotto649", {1}, "13,983,816"},
    {"lotto649", {2}, "2,330,636"},
    {"lotto649", {3}, "55,491.33"},
    {"lotto649", {4}, "1,032.4"},
    {"lotto649", {5}, "56.7"},
    {"lotto649", {6}, "81.2"},
    {"lotto649", {7}, "8.3"},
    {"lotto649", {}, "6.6"},

    {"powerball", {1}, "292,201,338.00"},
    {"powerball", {2}, "11,688,053.52"},
    {"powerball", {3}, "913,129.18"},
    {"powerball", {4}, "36,525.17"},
    {"powerball", {5}, "14,494.11"},
    {"powerball", {6}, "579.76"},
    {"powerball", {7}, "701.33"},
    {"powerball", {8}, "91.98"},
    {"powerball", {9}, "38.32"},
    {"powerball", {}, "24.87"},

    {"megamillions", {1}, "290,472,336"},
    {"megamillions", {2}, "12,629,232"},
    {"megamillions", {3}, "893,761"},
    {"megamillions", {4}, "38,859"},
    {"megamillions", {5}, "13,965"},
    {"megamillions", {6}, "607"},
    {"megamillions", {7}, "665"},
    {"megamillions", {8}, "86"},
    {"megamillions", {9}, "35"},
    {"megamillions", {}, "23"},

    {"eurojackpot", {1}, "139,838,160"},
    {"eurojackpot", {2}, "6,991,908"},
    {"eurojackpot", {3}, "3,107,515"},
    {"eurojackpot", {4}, "621,503"},
    {"eurojackpot", {5}, "31,075"},
    {"eurojackpot", {6}, "14,125"},
    {"eurojackpot", {7}, "13,811"},
    {"eurojackpot", {8}, "985"},
    {"eurojackpot", {9}, "706"},
    {"eurojackpot", {10}, "314"},
    {"eurojackpot", {11}, "188"},
    {"eurojackpot", {12}, "49"},
    {"eurojackpot", {}, "32"},

    {"euromillions", {1}, "139,838,160"},
    {"euromillions", {2}, "6,991,908"},
    {"euromillions", {3}, "3,107,515"},
    {"euromillions", {4}, "621,503"},
    {"euromillions", {5}, "31,075"},
    {"euromillions", {6}, "14,125"},
    {"euromillions", {7}, "13,811"},
    {"euromillions", {8}, "985"},
    {"euromillions", {9}, "706"},
    {"euromillions", {10}, "314"},
    {"euromillions", {11}, "188"},
    {"euromillions", {12}, "49"},
    {"euromillions", {13}, "22"},
    {"euromillions", {}, "13"},

    {"uklotto", {1}, "45,057,474"},
    {"uklotto", {2}, "7,509,579"},
    {"uklotto", {3}, "144,415"},
    {"uklotto", {4}, "2,180"},
    {"uklotto", {5}, "97"},
    {"uklotto", {6}, "10.3"},
    {"uklotto", {}, "9.3"},

    {"lotto6aus49", {1}, "139,838,160"},
    {"lotto6aus49", {2}, "15,537,573"},
    {"lotto6aus49", {3}, "542,008"},
    {"lotto6aus49", {4}, "60,223"},
    {"lotto6aus49", {5}, "10,324"},
    {"lotto6aus49", {6}, "1,147"},
    {"lotto6aus49", {7}, "567"},
    {"lotto6aus49", {8}, "63"},
    {"lotto6aus49", {9}, "76"},
    {"lotto6aus49", {}, "31"},

    {"franceloto", {1}, "19,068,840"},
    {"franceloto", {2}, "2,118,760"},
    {"franceloto", {3}, "86,677"},
    {"franceloto", {4}, "9,631"},
    {"franceloto", {5}, "2,016"},
    {"franceloto", {6}, "224"},
    {"franceloto", {7}, "144"},
    {"franceloto", {8}, "16"},
    {"franceloto", {9, 10}, "11"},
    {"franceloto", {}, "6"},

    {"superenalotto", {1}, "622,614,630"},
    {"superenalotto", {2}, "103,769,105"},
    {"superenalotto", {3}, "1,250,230"},
    {"superenalotto", {4}, "11,907"},
    {"superenalotto", {5}, "327"},
    {"superenalotto", {6}, "22"},

    {"ozlotto", {1}, "62,891,499"},
    {"ozlotto", {2}, "2,994,833"},
    {"ozlotto", {3}, "242,824"},
    {"ozlotto", {4, 5}, "26,270"},
    {"ozlotto", {6}, "4,497"},
    {"ozlotto", {7}, "182"},
    {"ozlotto", {8, 9, 10}, "71"},

    {"loto6", {1}, "6,096,454"},
    {"loto6", {2}, "1,016,076"},
    {"loto6", {3}, "28,224"},
    {"loto6", {4}, "610"},
    {"loto6", {5}, "39"},
};

// The UK's National Lottery rounds its odds up (Match 3's 96.17 is "1 in 97"); the others round
// to the nearest.
const std::set<std::string> roundsUp = {"uklotto"};

__extension__ using int128 = __int128;

// total / winning with the given decimals, as a whole number of the last decimal's units.
std::int64_t scaledOdds(std::int64_t total, std::int64_t winning, int decimals, bool up) {
    int128 scaled = total;
    for (int i = 0; i < decimals; ++i)
        scaled *= 10;
    return static_cast<std::int64_t>(up ? (scaled + winning - 1) / winning
                                        : (2 * scaled + winning) / (2 * winning));
}

TEST(ShippedGames, OddsAreWhatTheOperatorsPublish) {
    for (const PublishedOdds& published : publishedOdds) {
        std::string tiers;
        for (const int tier : published.tiers)
            tiers += " " + std::to_string(tier);
        SCOPED_TRACE(std::string(published.game) + " tiers" + (tiers.empty() ? " any" : tiers) +
                     ": 1 in " + published.oneIn);
        const BuiltinGame* shipped = findBuiltinGame(published.game);
        ASSERT_NE(shipped, nullptr);
        const auto counts = countTickets(shipped->game);
        ASSERT_TRUE(counts);
        std::int64_t winning = published.tiers.empty() ? counts->total - counts->tierTickets[0] : 0;
        for (const int tier : published.tiers) {
            ASSERT_LT(static_cast<std::size_t>(tier), counts->tierTickets.size());
            winning += counts->tierTickets[static_cast<std::size_t>(tier)];
        }
        const std::string figure = published.oneIn;
        const std::size_t point = figure.find('.');
        const int decimals =
            point == std::string::npos ? 0 : static_cast<int>(figure.size() - point - 1);
        std::string digits;
        for (const char c : figure)
            if (c != ',' && c != '.')
                digits += c;
        const bool up = roundsUp.count(published.game) > 0;
        EXPECT_EQ(scaledOdds(counts->total, winning, decimals, up), std::stoll(digits))
            << "exact: 1 in " << static_cast<long double>(counts->total) / winning;
    }
}

// Every tier of every real game shipped has its published odds above.
TEST(ShippedGames, EveryTierHasItsPublishedOdds) {
    for (const BuiltinGame& shipped : builtinGames()) {
        if (shipped.name == "builtin")
            continue;
        std::set<int> checked;
        for (const PublishedOdds& published : publishedOdds)
            if (published.game == shipped.name)
                checked.insert(published.tiers.begin(), published.tiers.end());
        std::set<int> tiers;
        for (int tier = 1; tier <= static_cast<int>(shipped.game.tiers.size()); ++tier)
            tiers.insert(tier);
        EXPECT_EQ(checked, tiers) << shipped.name;
    }
}

} // namespace
