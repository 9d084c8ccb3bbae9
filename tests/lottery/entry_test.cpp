// A player's lines and systems as written, read against the game, or refused in one line.
#include "lottery/builtin_games.h"
#include "lottery/entry.h"

#include <gtest/gtest.h>

namespace {

using namespace lottery;

// The name must be one that findBuiltinGame knows, because it returns null for others and the
// result is dereferenced at once.
const Game& game(const char* name) {
    return findBuiltinGame(name)->game;
}

TEST(Entry, ReadsALineAsAPlayerWritesIt) {
    std::string error;
    // Spaces and commas both separate numbers, and their order is free: 42 written first comes out
    // last, since a Line holds its numbers sorted. A game of one drum leaves the second list
    // empty.
    EXPECT_EQ(parseLine("42 3 11, 19 27 35", game("builtin"), error),
              (Line{{3, 11, 19, 27, 35, 42}, {}}));
    EXPECT_EQ(parseLine(" 3 11 19 27 35 + 7 ", game("powerball"), error),
              (Line{{3, 11, 19, 27, 35}, {7}}));
    // Each drum's numbers are sorted apart from the other's, so "12 3" after the plus becomes 3,
    // 12.
    EXPECT_EQ(parseLine("1 2 3 4 5 + 12 3", game("euromillions"), error),
              (Line{{1, 2, 3, 4, 5}, {3, 12}}));
}

TEST(Entry, RefusesWhatIsNoLineOfTheGame) {
    // The says field is a fragment to be found in the message, so a row can quote only the part it
    // is about.
    const struct {
        const char* game;
        const char* text;
        const char* says;
    } refused[] = {
        {"builtin", "3 11 19 27 35", "a line holds 6 numbers of the main drum, not 5"},
        {"builtin", "3 11 19 27 35 42 44", "not 7"},
        {"builtin", "3 11 19 27 35 35", "35 is given twice in the main drum's numbers"},
        {"builtin", "3 11 19 27 35 50", "50 is not a number of the main drum, 1 to 49"},
        {"builtin", "0 11 19 27 35 40", "0 is not a number of the main drum"},
        {"builtin", "3 11 19 27 35 x", "\"x\" is not a number of the main drum"},
        {"builtin", "3 11 19 27 35 4.5", "\"4.5\" is not a number"},
        {"builtin", "3 11 19 27 35 42 + 1", "the game has no second drum"},
        {"powerball", "3 11 19 27 35", "after a '+'"},
        {"powerball", "3 11 19 27 35 + 27", "27 is not a number of the second drum, 1 to 26"},
        {"euromillions", "1 2 3 4 5 + 3 3", "3 is given twice in the second drum's numbers"},
    };
    for (const auto& c : refused) {
        std::string error;
        EXPECT_FALSE(parseLine(c.text, game(c.game), error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    }
}

TEST(Entry, AFileOfLinesNamesTheRowAtFault) {
    std::string error;
    // Comments, empty rows and rows of spaces are skipped, and a comment after the numbers is cut
    // off.
    const auto lines = parseLines("# my numbers\n1 2 3 4 5 6\n\n  \n1 2 3 4 5 6  # again\n",
                                  game("builtin"), error);
    ASSERT_TRUE(lines) << error;
    EXPECT_EQ(lines->size(), 2u); // a line given twice is played twice
    // Windows line ends are accepted, so the first row passes and the second is refused for its
    // three numbers.
    EXPECT_FALSE(parseLines("1 2 3 4 5 6\r\n7 8 9\r\n", game("builtin"), error));
    EXPECT_EQ(error, "2: a line holds 6 numbers of the main drum, not 3");
    EXPECT_FALSE(parseLines("# nothing\n", game("builtin"), error));
    EXPECT_EQ(error, "no line is given");
}

TEST(Entry, ASystemFitsTheDrums) {
    // Choosing 6 of 10 numbers gives 210 lines. With two drums the counts multiply: 5 of 6 is 6,
    // and 2 of 3 is 3.
    EXPECT_EQ(systemLines(game("lotto6aus49"), 10, 0), 210);
    EXPECT_EQ(systemLines(game("euromillions"), 6, 3), 6 * 3);
    EXPECT_FALSE(systemProblem(game("lotto6aus49"), 6, 0));
    EXPECT_FALSE(systemProblem(game("euromillions"), 10, 12));
    // In the last row 6 of 40 numbers would make 3,838,380 lines, over the limit of a million.
    const struct {
        const char* game;
        int numbers, second;
        const char* says;
    } refused[] = {
        {"builtin", 5, 0, "a system takes 6 to 49 numbers of the main drum, not 5"},
        {"builtin", 50, 0, "not 50"},
        {"builtin", 8, 2, "the game has no second drum"},
        {"euromillions", 6, 1, "a system takes 2 to 12 numbers of the second drum, not 1"},
        {"builtin", 40, 0, "plays more than 1000000 lines a draw"},
    };
    for (const auto& c : refused) {
        const auto problem = systemProblem(game(c.game), c.numbers, c.second);
        ASSERT_TRUE(problem) << c.numbers;
        EXPECT_NE(problem->find(c.says), std::string::npos) << *problem;
    }
}

} // namespace
