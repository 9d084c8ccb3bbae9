/*
 * Reads a player's own lines into checked, sorted Line values, and counts or lists the lines of a
 * system. parseLines cuts a text into rows and gives each one with content to parseLine, which
 * splits it at the '+' and has readNumbers check each side against its drum; the first failure
 * ends the reading with the error set. For a system, systemProblem holds the count from
 * systemLines to maxEntryLines. linesOfSystem builds its whole list in memory and tests no limit,
 * so its sizes must be checked before.
 */
#include "lottery/entry.h"

#include "lottery/game_check.h"
#include "lottery/ticket_classes.h"

#include <algorithm>
#include <charconv>

namespace lottery {

namespace {

// The numbers of one drum's part of a line, checked against the drum.
bool readNumbers(std::string_view text, const Drum& drum, const char* which,
                 std::vector<int>& numbers, std::string& error) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ' || text[at] == ',' || text[at] == '\t') {
            ++at;
            continue;
        }
        int number = 0;
        const char* begin = text.data() + at;
        const char* end = text.data() + text.size();
        // from_chars takes a minus sign but no plus, so "-3" is read and then refused by the range
        // test below. "7x" stops at the x, which is no separator, and a number too big for an int
        // sets failure; both are refused here.
        const auto [stop, failure] = std::from_chars(begin, end, number);
        if (failure != std::errc() ||
            (stop != end && *stop != ' ' && *stop != ',' && *stop != '\t')) {
            std::size_t length = 0;
            while (at + length < text.size() && text[at + length] != ' ' &&
                   text[at + length] != ',')
                ++length;
            error = "\"" + excerpt(text.substr(at, length)) + "\" is not a number of the " + which;
            return false;
        }
        if (number < 1 || number > drum.numbers) {
            error = std::to_string(number) + " is not a number of the " + which + ", 1 to " +
                    std::to_string(drum.numbers);
            return false;
        }
        // A plain search is enough: with repeats refused, the list cannot outgrow the drum.
        if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) {
            error = std::to_string(number) + " is given twice in the " + which + "'s numbers";
            return false;
        }
        numbers.push_back(number);
        at = static_cast<std::size_t>(stop - text.data());
    }
    // Counted only after the reading, so a wrong number is told before a wrong count. An empty
    // side of the '+' ends here too, with 0 numbers.
    if (static_cast<int>(numbers.size()) != drum.pick) {
        error = "a line holds " + std::to_string(drum.pick) + " numbers of the " + which +
                ", not " + std::to_string(numbers.size());
        return false;
    }
    // Line promises ascending numbers; it also makes two lines equal whatever order they were
    // typed in.
    std::sort(numbers.begin(), numbers.end());
    return true;
}

} // namespace

std::optional<Line> parseLine(std::string_view text, const Game& game, std::string& error) {
    // Only the first '+' splits the line. A second one stays in the second drum's text, where
    // readNumbers refuses it as no number.
    const std::size_t plus = text.find('+');
    const bool second = game.hasSecondDrum();
    if (plus != std::string_view::npos && !second) {
        error = "the game has no second drum: a line holds no '+'";
        return std::nullopt;
    }
    if (plus == std::string_view::npos && second) {
        error = "a line of this game holds " + std::to_string(game.second.pick) +
                " of the second drum's numbers after a '+' (\"... + 7\")";
        return std::nullopt;
    }
    Line line;
    // Without a '+', plus is npos and substr gives the whole text.
    if (!readNumbers(text.substr(0, plus), game.main, "main drum", line.main, error))
        return std::nullopt;
    if (second &&
        !readNumbers(text.substr(plus + 1), game.second, "second drum", line.second, error))
        return std::nullopt;
    return line;
}

std::optional<std::vector<Line>> parseLines(std::string_view text, const Game& game,
                                            std::string& error) {
    std::vector<Line> lines;
    int row = 0;
    // The bound is <= so that an empty text still makes one blank row and ends as "no line is
    // given". On the last row find gives npos, min makes it the size, and start then passes the
    // end.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view content = text.substr(start, end - start);
        start = end + 1;
        ++row;
        // The comment goes first: a '\r' after it goes with it, and a row without one loses its
        // '\r' below.
        content = content.substr(0, content.find('#'));
        if (!content.empty() && content.back() == '\r')
            content.remove_suffix(1);
        if (content.find_first_not_of(" \t,") == std::string_view::npos)
            continue;
        const std::optional<Line> line = parseLine(content, game, error);
        if (!line) {
            // Blank and comment rows are counted as well, so the number is the row's place in the
            // text.
            error.insert(0, std::to_string(row) + ": ");
            return std::nullopt;
        }
        // Tested once a further line has been read, so blank rows after the last allowed line do
        // no harm.
        if (static_cast<std::int64_t>(lines.size()) == maxEntryLines) {
            error = std::to_string(row) + ": more than " + std::to_string(maxEntryLines) + " lines";
            return std::nullopt;
        }
        lines.push_back(*line);
    }
    if (lines.empty()) {
        error = "no line is given";
        return std::nullopt;
    }
    return lines;
}

std::optional<std::string> systemProblem(const Game& game, int numbers, int second) {
    if (numbers < game.main.pick || numbers > game.main.numbers)
        return "a system takes " + std::to_string(game.main.pick) + " to " +
               std::to_string(game.main.numbers) + " numbers of the main drum, not " +
               std::to_string(numbers);
    if (second != 0 && !game.hasSecondDrum())
        return std::string("the game has no second drum");
    if (second != 0 && (second < game.second.pick || second > game.second.numbers))
        return "a system takes " + std::to_string(game.second.pick) + " to " +
               std::to_string(game.second.numbers) + " numbers of the second drum, not " +
               std::to_string(second);
    // For a pick of 6, a system of 32 plays 906,192 lines and passes; 33 would play 1,107,568 and
    // is refused.
    if (systemLines(game, numbers, second) > maxEntryLines)
        return "a system of " + std::to_string(numbers) + " plays more than " +
               std::to_string(maxEntryLines) + " lines a draw";
    return std::nullopt;
}

std::int64_t systemLines(const Game& game, int numbers, int second) {
    const auto main = choose(numbers, game.main.pick);
    const int secondNumbers = second == 0 ? game.second.pick : second;
    const auto other = game.hasSecondDrum() ? choose(secondNumbers, game.second.pick)
                                            : std::optional<std::int64_t>(1);
    // Each factor is held to the limit before they are multiplied, so the product is at most 10^12
    // and cannot overflow. A count that choose could not give is taken as over the limit.
    if (!main || !other || *main > maxEntryLines || *other > maxEntryLines ||
        *main * *other > maxEntryLines)
        return maxEntryLines + 1;
    return *main * *other;
}

namespace {

// Every subset of `size` of 1..n, ascending, in lexicographic order.
std::vector<std::vector<int>> subsetsOf(int n, int size) {
    // Needs size <= n. Position i, from 0, can go up to n - size + i + 1. For 2 of 1..4, after {1,
    // 4} the last position is at its top, so the first rises to 2 and the one after it restarts at
    // 3: {2, 3}. When no position can rise, the list is complete. A size of 0 gives one empty
    // subset.
    std::vector<std::vector<int>> all;
    std::vector<int> chosen(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        chosen[static_cast<std::size_t>(i)] = i + 1;
    while (true) {
        all.push_back(chosen);
        int i = size - 1;
        while (i >= 0 && chosen[static_cast<std::size_t>(i)] == n - size + i + 1)
            --i;
        if (i < 0)
            return all;
        ++chosen[static_cast<std::size_t>(i)];
        for (int j = i + 1; j < size; ++j)
            chosen[static_cast<std::size_t>(j)] = chosen[static_cast<std::size_t>(j - 1)] + 1;
    }
}

} // namespace

std::vector<Line> linesOfSystem(int numbers, int pick, int secondNumbers, int secondPick) {
    const std::vector<std::vector<int>> mains = subsetsOf(numbers, pick);
    // Without a second drum there is one empty choice, not none: with none, the product below
    // would hold no line at all.
    const std::vector<std::vector<int>> seconds =
        secondPick == 0 ? std::vector<std::vector<int>>{{}} : subsetsOf(secondNumbers, secondPick);
    std::vector<Line> lines;
    lines.reserve(mains.size() * seconds.size());
    for (const std::vector<int>& main : mains)
        for (const std::vector<int>& second : seconds)
            lines.push_back({main, second});
    return lines;
}

} // namespace lottery
