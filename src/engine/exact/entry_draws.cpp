/*
 * Counts, in exact integers, how many of a game's draws give an entry each tally of winning lines
 * per tier. A system needs only binomial products over how many of its numbers are drawn, while
 * chosen lines are walked through every subset of the numbers they use. In both, the numbers the
 * entry does not use enter only as a binomial factor, so no draw is listed one by one. Counts are
 * multiplied in 128 bits and narrowed to 64 through one limit check, which throws OutOfReach.
 */
#include "engine/exact/entry_draws.h"

#include "engine/exact/other_tiers.h"
#include "lottery/ticket_classes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace engine {

namespace {

__extension__ using int128 = __int128;
// One bit for each distinct number used, so a drum's union of used numbers has to fit in 128 bits.
__extension__ using Mask = unsigned __int128;

// C(n, k) for the small n of a drum: exact, 0 outside 0 <= k <= n.
int128 binomial(int n, int k) {
    if (k < 0 || n < 0 || k > n)
        return 0;
    int128 result = 1;
    // After step i the result is C(n - k + i, i), a whole number, so each division is exact as
    // long as the multiplication comes first. C(5, 2) goes 1, 4, then 4 * 5 / 2 = 10.
    for (int i = 1; i <= k; ++i)
        result = result * (n - k + i) / i;
    return result;
}

// Compares while the count is still 128 bits wide: narrowing first could wrap a large count into a
// plausible small one.
std::int64_t checked(int128 count) {
    if (count > lottery::maxTickets)
        throw OutOfReach("has more than 2^62 distinct draws");
    return static_cast<std::int64_t>(count);
}

// The special numbers come from what the winning numbers leave in the main drum. A game with no
// second drum gets a last factor of C(0, 0) = 1.
std::int64_t allDrawsOf(const GameModel& game) {
    return checked(binomial(game.mainNumbers, game.mainPick) *
                   binomial(game.mainNumbers - game.mainPick, game.special) *
                   binomial(game.secondNumbers, game.secondPick));
}

int popcount(Mask mask) {
    return std::popcount(static_cast<std::uint64_t>(mask)) +
           std::popcount(static_cast<std::uint64_t>(mask >> 64));
}

// The mask must not be zero: zero would give 128, which is no bit of it.
int lowestBit(Mask mask) {
    const auto low = static_cast<std::uint64_t>(mask);
    return low != 0 ? std::countr_zero(low)
                    : 64 + std::countr_zero(static_cast<std::uint64_t>(mask >> 64));
}

// Calls visit(subset) for every subset of the bits of `within` of up to `most` of them: each
// size in turn, the subsets of a size as combinations of the bits' positions.
template <class Visit> void subsetsOf(Mask within, int most, Visit&& visit) {
    std::array<Mask, 128> bits{};
    int count = 0;
    // Each pass clears the lowest set bit, so the positions come out in ascending order and the
    // loop runs once per set bit.
    for (Mask rest = within; rest != 0; rest &= rest - 1)
        bits[static_cast<std::size_t>(count++)] = Mask{1} << lowestBit(rest);
    std::array<int, 128> chosen{};
    for (int size = 0; size <= std::min(most, count); ++size) {
        for (int i = 0; i < size; ++i)
            chosen[static_cast<std::size_t>(i)] = i;
        // Size 0 visits the empty subset once and stops, since i starts at -1.
        while (true) {
            Mask mask = 0;
            for (int i = 0; i < size; ++i)
                mask |= bits[static_cast<std::size_t>(chosen[static_cast<std::size_t>(i)])];
            visit(mask);
            // Finds the rightmost position that can still move up, then restarts those after it
            // just above it. With 4 bits and size 2, {0, 3} has its last position at its limit 4 -
            // 2 + 1 = 3, so the first moves to 1 and the next subset is {1, 2}.
            int i = size - 1;
            while (i >= 0 && chosen[static_cast<std::size_t>(i)] == count - size + i)
                --i;
            if (i < 0)
                break;
            ++chosen[static_cast<std::size_t>(i)];
            for (int j = i + 1; j < size; ++j)
                chosen[static_cast<std::size_t>(j)] = chosen[static_cast<std::size_t>(j - 1)] + 1;
        }
    }
}

} // namespace

EntryDraws systemDraws(const GameModel& game, int numbers, int secondNumbers) {
    const int n = game.mainNumbers, pick = game.mainPick, special = game.special;
    const int n2 = game.secondNumbers, pick2 = game.secondPick;
    // No second drum gives 0 numbers there; a drum with none named counts as exactly its pick,
    // which makes one combination.
    const int k = numbers, k2 = n2 == 0 ? 0 : secondNumbers == 0 ? pick2 : secondNumbers;
    EntryDraws result;
    result.allDraws = allDrawsOf(game);
    result.lines = checked(binomial(k, pick) * binomial(k2, pick2));
    for (int h = 0; h <= std::min(k, pick); ++h)
        for (int s = 0; s <= std::min(special, k - h); ++s)
            for (int t = 0; t <= std::min(k2, pick2); ++t) {
                // After the winning numbers, n - pick remain, k - h of them the system's. With n =
                // 49, pick = 6, special = 1 and k = 7, the class h = 5, s = 1 has 21 * 42 * 2 * 1
                // = 1764 draws of the main drum.
                const int128 draws = binomial(k, h) * binomial(n - k, pick - h) *
                                     binomial(k - h, s) *
                                     binomial(n - pick - (k - h), special - s) * binomial(k2, t) *
                                     binomial(n2 - k2, pick2 - t);
                if (draws == 0)
                    continue;
                DrawClass draw;
                draw.draws = checked(draws);
                draw.mainHits = h;
                draw.specialHits = s;
                draw.secondHits = t;
                draw.lines.assign(static_cast<std::size_t>(game.tierCount()), 0);
                // A line takes h' of the h winning numbers, s' of the s special ones and the rest
                // of the numbers the draw left; t' of the t second-drum numbers, and the rest.
                for (int lineHits = 0; lineHits <= std::min(h, pick); ++lineHits)
                    for (int lineSpecial = 0; lineSpecial <= std::min(s, pick - lineHits);
                         ++lineSpecial)
                        for (int lineSecond = 0; lineSecond <= std::min(t, pick2); ++lineSecond) {
                            // Over all splits these counts add up to the system's lines, already
                            // checked to fit 64 bits. For 7 numbers, pick 6, h = 5 and s = 1: one
                            // line with 5 hits and the special, one with 5 hits alone, five with 4
                            // hits and the special, 7 in all.
                            const int128 lines =
                                binomial(h, lineHits) * binomial(s, lineSpecial) *
                                binomial(k - h - s, pick - lineHits - lineSpecial) *
                                binomial(t, lineSecond) * binomial(k2 - t, pick2 - lineSecond);
                            // Added rather than assigned, because different hits can belong to the
                            // same tier.
                            if (lines > 0)
                                draw.lines[static_cast<std::size_t>(
                                    game.tierOf(lineHits, lineSpecial, lineSecond))] +=
                                    static_cast<std::int64_t>(lines);
                        }
                result.classes.push_back(std::move(draw));
            }
    return result;
}

EntryDraws lineDraws(const GameModel& game, const std::vector<lottery::Line>& lines,
                     const WorkControl& control) {
    const int pick = game.mainPick, special = game.special, pick2 = game.secondPick;
    // The numbers the lines use, each drum's as bits 0, 1, ... of the union.
    std::vector<int> mainUsed, secondUsed;
    for (const lottery::Line& line : lines) {
        mainUsed.insert(mainUsed.end(), line.main.begin(), line.main.end());
        secondUsed.insert(secondUsed.end(), line.second.begin(), line.second.end());
    }
    // Sorted and without duplicates, a number's index here is its bit, which maskOf finds by
    // binary search.
    for (std::vector<int>* used : {&mainUsed, &secondUsed}) {
        std::sort(used->begin(), used->end());
        used->erase(std::unique(used->begin(), used->end()), used->end());
    }
    const auto maskOf = [](const std::vector<int>& numbers, const std::vector<int>& used) {
        Mask mask = 0;
        for (const int number : numbers)
            mask |= Mask{1} << (std::lower_bound(used.begin(), used.end(), number) - used.begin());
        return mask;
    };
    std::vector<Mask> mainMasks, secondMasks;
    for (const lottery::Line& line : lines) {
        mainMasks.push_back(maskOf(line.main, mainUsed));
        secondMasks.push_back(maskOf(line.second, secondUsed));
    }
    const int u = static_cast<int>(mainUsed.size()), u2 = static_cast<int>(secondUsed.size());
    // Shifting by the full 128 bits is undefined, so that width takes all ones directly.
    const Mask all = u == 128 ? ~Mask{0} : (Mask{1} << u) - 1;
    const Mask all2 = (Mask{1} << u2) - 1;

    // How many classes there are to count through, before counting.
    double mainClasses = 0, secondClasses = 0;
    for (int w = 0; w <= std::min(u, pick); ++w)
        for (int s = 0; s <= std::min(special, u - w); ++s)
            mainClasses +=
                static_cast<double>(binomial(u, w)) * static_cast<double>(binomial(u - w, s));
    for (int t = 0; t <= std::min(u2, pick2); ++t)
        secondClasses += static_cast<double>(binomial(u2, t));
    if (mainClasses * secondClasses * static_cast<double>(lines.size()) > mostLineClasses)
        throw OutOfReach("uses " + std::to_string(u) +
                         " different numbers, whose classes of draw are too many to count through "
                         "in reasonable time");

    EntryDraws result;
    result.allDraws = allDrawsOf(game);
    result.lines = static_cast<std::int64_t>(lines.size());
    struct SecondClass {
        Mask drawn;
        int128 draws;
    };
    std::vector<SecondClass> seconds;
    subsetsOf(all2, pick2, [&](Mask drawn) {
        // The drawn numbers that no line uses can be any of the drum's others. This does not
        // depend on the main drum, so the list is built once and reused for each main class.
        const int128 draws = binomial(game.secondNumbers - u2, pick2 - popcount(drawn));
        if (draws > 0)
            seconds.push_back({drawn, draws});
    });
    struct TallyHash {
        std::size_t operator()(const std::vector<std::int64_t>& tally) const {
            std::uint64_t hash = 14695981039346656037u;
            // Equality of whole tallies decides the merging, so a hash collision costs time but
            // cannot mix two classes.
            for (const std::int64_t count : tally)
                hash = (hash ^ static_cast<std::uint64_t>(count)) * 1099511628211u;
            return static_cast<std::size_t>(hash);
        }
    };
    std::unordered_map<std::vector<std::int64_t>, int128, TallyHash> tallies;
    std::vector<std::int64_t> tally(static_cast<std::size_t>(game.tierCount()));
    std::vector<int> mainClass(lines.size());
    std::int64_t done = 0;
    const auto total = static_cast<std::int64_t>(mainClasses);
    subsetsOf(all, pick, [&](Mask winning) {
        const int w = popcount(winning);
        // With 49 numbers, 12 of them used, pick 6 and w = 2, the other four winning numbers come
        // from 37 unused: C(37, 4) = 66045 ways.
        const int128 winningDraws = binomial(game.mainNumbers - u, pick - w);
        if (winningDraws == 0)
            return;
        subsetsOf(all & ~winning, special, [&](Mask specials) {
            if (++done % 4096 == 0) {
                control.checkStop();
                control.report(done, total);
            }
            const int s = popcount(specials);
            // The unused numbers still in the drum are mainNumbers - u - (pick - w), the same as
            // written here: in the example above, 33.
            const int128 mainDraws =
                winningDraws * binomial(game.mainNumbers - pick - (u - w), special - s);
            if (mainDraws == 0)
                return;
            // Done once per main class, before the second drum's loop. Together with the index
            // below it numbers the hits in mixed radix, the order classTier is read in: with
            // special = 1 and pick2 = 2, hits 3, 1 and 2 give (3 * 2 + 1) * 3 + 2 = 23.
            for (std::size_t i = 0; i < lines.size(); ++i)
                mainClass[i] = popcount(mainMasks[i] & winning) * (special + 1) +
                               popcount(mainMasks[i] & specials);
            for (const SecondClass& second : seconds) {
                std::fill(tally.begin(), tally.end(), 0);
                for (std::size_t i = 0; i < lines.size(); ++i)
                    ++tally[static_cast<std::size_t>(game.classTier[static_cast<std::size_t>(
                        mainClass[i] * (pick2 + 1) + popcount(secondMasks[i] & second.drawn))])];
                // The drums are drawn independently, so their counts multiply; different classes
                // share no draw, so equal tallies simply add.
                tallies[tally] += mainDraws * second.draws;
            }
        });
    });
    // Classes that no draw gives may be skipped uncounted, and reports come only every 4096, so
    // the end is reported explicitly.
    control.report(total, total);
    for (const auto& [lines, draws] : tallies)
        result.classes.push_back({checked(draws), lines});
    // In the order of their tallies, whatever the hash's.
    std::sort(result.classes.begin(), result.classes.end(),
              [](const DrawClass& a, const DrawClass& b) { return a.lines < b.lines; });
    return result;
}

} // namespace engine
