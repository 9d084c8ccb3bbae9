// The classes of draw of systems and chosen lines, against every draw of small games enumerated,
// and against the tables that operators publish of what their systems win.
#include "engine/exact/entry_draws.h"
#include "lottery/builtin_games.h"
#include "lottery/game_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>

namespace {

using namespace engine;
using Tally = std::vector<std::int64_t>;

lottery::Game gameOf(const char* text) {
    std::string error;
    const std::optional<lottery::Game> game = lottery::readGame(text, "game.toml", error);
    EXPECT_TRUE(game) << error;
    return *game;
}

// 3 of 8 with a special number, and a second drum of 1 of 4: every kind of hit.
const char* smallGame = R"(name = "Small"
ticket_price = 1
[main]
numbers = 8
pick = 3
special = 1
[second]
numbers = 4
pick = 1
[[tiers]]
name = "Three and the second"
main = 3
second = 1
prize = 100
[[tiers]]
name = "Three"
main = 3
prize = 20
[[tiers]]
name = "Two and the special"
main = 2
special = 1
prize = 5
[[tiers]]
name = "Two"
main = 2
second = 1
prize = 2
)";

// Every draw, and what each line wins in it, merged by tally.
std::map<Tally, std::int64_t> everyDraw(const GameModel& game,
                                        const std::vector<lottery::Line>& lines) {
    std::map<Tally, std::int64_t> tallies;
    const int n = game.mainNumbers;
    std::vector<int> drum(static_cast<std::size_t>(n));
    std::iota(drum.begin(), drum.end(), 1);
    std::vector<bool> chosen(static_cast<std::size_t>(n), false);
    std::fill(chosen.begin(), chosen.begin() + game.mainPick, true);
    do {
        std::vector<int> winning, rest;
        for (int i = 0; i < n; ++i)
            (chosen[static_cast<std::size_t>(i)] ? winning : rest).push_back(i + 1);
        for (const int special : rest) // the game draws one special number
            for (int second = 1; second <= game.secondNumbers; ++second) {
                Tally tally(static_cast<std::size_t>(game.tierCount()), 0);
                for (const lottery::Line& line : lines) {
                    int h = 0, s = 0;
                    for (const int number : line.main) {
                        h += std::count(winning.begin(), winning.end(), number) > 0;
                        s += number == special;
                    }
                    const int t = line.second.front() == second;
                    ++tally[static_cast<std::size_t>(game.tierOf(h, s, t))];
                }
                ++tallies[tally];
            }
    } while (std::prev_permutation(chosen.begin(), chosen.end()));
    return tallies;
}

std::map<Tally, std::int64_t> merged(const EntryDraws& draws) {
    std::map<Tally, std::int64_t> tallies;
    for (const DrawClass& draw : draws.classes)
        tallies[draw.lines] += draw.draws;
    return tallies;
}

lottery::Line line(std::vector<int> main, std::vector<int> second) {
    return {std::move(main), std::move(second)};
}

TEST(EntryDraws, ChosenLinesAgreeWithEveryDraw) {
    const GameModel game = modelOf(gameOf(smallGame));
    const std::vector<std::vector<lottery::Line>> entries = {
        {line({1, 2, 3}, {1})},
        // Overlapping lines, one of them twice, and one apart.
        {line({1, 2, 3}, {1}), line({3, 4, 5}, {2}), line({3, 4, 5}, {2}), line({6, 7, 8}, {1})},
        {line({1, 2, 3}, {1}), line({1, 2, 4}, {1}), line({1, 2, 5}, {3})},
    };
    for (const auto& lines : entries) {
        const EntryDraws draws = lineDraws(game, lines);
        EXPECT_EQ(draws.allDraws, 56 * 5 * 4);
        EXPECT_EQ(merged(draws), everyDraw(game, lines));
    }
}

TEST(EntryDraws, ASystemIsEveryLineOfItsNumbers) {
    const GameModel game = modelOf(gameOf(smallGame));
    for (const auto& [numbers, second] : {std::pair{3, 1}, {5, 1}, {5, 2}, {8, 4}}) {
        SCOPED_TRACE(std::to_string(numbers) + " and " + std::to_string(second));
        std::vector<lottery::Line> lines;
        for (int a = 1; a <= numbers; ++a)
            for (int b = a + 1; b <= numbers; ++b)
                for (int c = b + 1; c <= numbers; ++c)
                    for (int t = 1; t <= second; ++t)
                        lines.push_back(line({a, b, c}, {t}));
        const EntryDraws system = systemDraws(game, numbers, second);
        EXPECT_EQ(system.lines, static_cast<std::int64_t>(lines.size()));
        EXPECT_EQ(merged(system), everyDraw(game, lines));
        EXPECT_EQ(merged(system), merged(lineDraws(game, lines)));
    }
}

// The lines of tiers[first..last] (1-based) in the system's class of those hits.
std::int64_t linesOf(const EntryDraws& draws, int main, int special, int second, int first,
                     int last) {
    for (const DrawClass& draw : draws.classes)
        if (draw.mainHits == main && draw.specialHits == special && draw.secondHits == second) {
            std::int64_t lines = 0;
            for (int tier = first; tier <= last; ++tier)
                lines += draw.lines[static_cast<std::size_t>(tier)];
            return lines;
        }
    ADD_FAILURE() << "no class of " << main << ", " << special << " and " << second;
    return -1;
}

// Lotto 6aus49's full system 010 with six right: one six, 24 fives, 90 fours and 80 threes, the
// Superzahl (the second drum) drawn or not.
TEST(EntryDraws, TheOperatorsSystemTablesHold) {
    const GameModel german = modelOf(lottery::findBuiltinGame("lotto6aus49")->game);
    const EntryDraws ten = systemDraws(german, 10, 0);
    EXPECT_EQ(ten.lines, 210);
    for (const int superzahl : {0, 1}) {
        EXPECT_EQ(linesOf(ten, 6, 0, superzahl, 1, 2), 1);
        EXPECT_EQ(linesOf(ten, 6, 0, superzahl, 3, 4), 24);
        EXPECT_EQ(linesOf(ten, 6, 0, superzahl, 5, 6), 90);
        EXPECT_EQ(linesOf(ten, 6, 0, superzahl, 7, 8), 80);
    }
    // A game of 6 of 45 with two supplementary numbers, as Australia's Saturday Lotto: a System 10
    // with four winning numbers and one supplementary wins 15 fourth and 40 fifth divisions; a
    // System 7 with three and both supplementaries, 4 fifth and 3 sixth.
    const GameModel saturday = modelOf(gameOf(R"(name = "6 of 45 and two supplementaries"
ticket_price = 1
[main]
numbers = 45
pick = 6
special = 2
[[tiers]]
name = "Division 1"
main = 6
prize = 1000000
[[tiers]]
name = "Division 2"
main = 5
special = 1
prize = 5000
[[tiers]]
name = "Division 3"
main = 5
prize = 1000
[[tiers]]
name = "Division 4"
main = 4
prize = 30
[[tiers]]
name = "Division 5"
main = 3
special = 1
prize = 20
[[tiers]]
name = "Division 5, two supplementaries"
main = 3
special = 2
prize = 20
[[tiers]]
name = "Division 6, one winning"
main = 1
special = 2
prize = 10
[[tiers]]
name = "Division 6, two winning"
main = 2
special = 2
prize = 10
)"));
    const EntryDraws system10 = systemDraws(saturday, 10, 0);
    EXPECT_EQ(linesOf(system10, 4, 1, 0, 4, 4), 15);
    EXPECT_EQ(linesOf(system10, 4, 1, 0, 5, 6), 40);
    const EntryDraws system7 = systemDraws(saturday, 7, 0);
    EXPECT_EQ(linesOf(system7, 3, 2, 0, 5, 6), 4);
    EXPECT_EQ(linesOf(system7, 3, 2, 0, 7, 8), 3);
}

// A 7-number system of Lotto 6aus49 wins anything in 4.78% of draws: its lines overlap, so they
// win together; 7 random lines win something in 20.29% of draws.
TEST(EntryDraws, ASystemWinsLessOftenThanAsManyRandomLines) {
    const GameModel german = modelOf(lottery::findBuiltinGame("lotto6aus49")->game);
    const EntryDraws seven = systemDraws(german, 7, 0);
    std::int64_t winning = 0;
    for (const DrawClass& draw : seven.classes)
        if (draw.lines[0] < seven.lines)
            winning += draw.draws;
    EXPECT_NEAR(static_cast<double>(winning) / static_cast<double>(seven.allDraws), 0.0478, 5e-5);
}

TEST(EntryDraws, LinesOfTooManyNumbersAreOutOfReach) {
    const GameModel german = modelOf(lottery::findBuiltinGame("lotto6aus49")->game);
    std::vector<lottery::Line> lines;
    // 44 lines of six numbers in a row use every number of the drum.
    for (int first = 1; first + 5 <= 49; ++first)
        lines.push_back(line({first, first + 1, first + 2, first + 3, first + 4, first + 5}, {1}));
    EXPECT_THROW(lineDraws(german, lines), OutOfReach);
}

} // namespace
