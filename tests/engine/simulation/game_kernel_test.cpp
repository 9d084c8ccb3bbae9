#include "engine/exact/exact_odds.h"
#include "engine/simulation/builtin_streams.h"
#include "engine/simulation/game_kernel_lanes.h"
#include "engine/simulation/game_runs.h"
#include "engine/simulation/ticket_kernel.h"
#include "engine/simulation/ticket_kernel_targets.h"
#include "engine/statistics.h"
#include "lottery/builtin_games.h"
#include "lottery/game_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace engine;
using lottery::Drum;
using lottery::Game;
using lottery::Tier;

Tier tier(const std::string& name, int main, std::optional<int> special = {},
          std::optional<int> second = {}) {
    Tier result;
    result.name = name;
    result.main = main;
    result.special = special;
    result.second = second;
    result.prize = 10;
    return result;
}

Game customGame(const std::string& name, Drum main, Drum second, std::vector<Tier> tiers) {
    Game game;
    game.name = name;
    game.ticketPrice = 1;
    game.main = main;
    game.second = second;
    game.tiers = std::move(tiers);
    return game;
}

// Games of every shape the kernels tell apart: drums in one word (up to 63 numbers) or two,
// special numbers, a second drum, tickets of one word or several, prizes over few classes or
// over more than the packed counts hold.
struct GameCase {
    std::string name;
    std::unique_ptr<GameModel> model;
};

std::vector<GameCase> gameCases() {
    std::vector<GameCase> cases;
    const auto add = [&](const std::string& name, const Game& game) {
        if (const auto problem = lottery::checkGame(game))
            ADD_FAILURE() << name << ": " << problem->message;
        cases.push_back({name, std::make_unique<GameModel>(modelOf(game))});
    };
    for (const lottery::BuiltinGame& shipped : lottery::builtinGames())
        add(std::string(shipped.name), shipped.game);
    add("3 of 20 and 3 of 20",
        customGame("Small drums", {20, 3, 0}, {20, 3, 0},
                   {tier("3+3", 3, {}, 3), tier("3+2", 3, {}, 2), tier("2+3", 2, {}, 3),
                    tier("3 main", 3), tier("2+2", 2, {}, 2), tier("1+3", 1, {}, 3),
                    tier("0+2", 0, {}, 2)}));
    add("6 of 40 and 3 special numbers",
        customGame("Three specials", {40, 6, 3}, {},
                   {tier("6 main", 6), tier("5+1", 5, 1), tier("5 main", 5), tier("4+2", 4, 2),
                    tier("4+1", 4, 1), tier("4 main", 4), tier("3+3", 3, 3), tier("3+2", 3, 2),
                    tier("3 main", 3), tier("2+2", 2, 2)}));
    // Five halves: three words a ticket, the last with an unused high half.
    add("10 of 99 and 3 of 99",
        customGame("Ninety-nine", {99, 10, 0}, {99, 3, 0},
                   {tier("10 main", 10), tier("9+3", 9, {}, 3), tier("9 main", 9),
                    tier("8+2", 8, {}, 2), tier("8 main", 8), tier("7 main", 7),
                    tier("6+3", 6, {}, 3), tier("6+1", 6, {}, 1), tier("6+0", 6, {}, 0)}));
    add("prizes over 44 classes",
        customGame("Spread out", {99, 10, 0}, {99, 3, 0},
                   {tier("All", 10, {}, 3), tier("None", 0, {}, 0), tier("Five", 5, {}, 2)}));
    // Number 64 is the first in a second word.
    add("30 of 64", customGame("Sixty-four", {64, 30, 0}, {},
                               {tier("20 main", 20), tier("18 main", 18), tier("16 main", 16),
                                tier("14 main", 14)}));
    add("30 of 63 and a special number", customGame("Sixty-three", {63, 30, 1}, {},
                                                    {tier("20 main", 20), tier("18 main", 18),
                                                     tier("16+1", 16, 1), tier("14 main", 14)}));
    return cases;
}

const std::vector<GameCase>& games() {
    static const std::vector<GameCase> cases = gameCases();
    return cases;
}

const GameModel& gameNamed(const std::string& name) {
    for (const GameCase& game : games())
        if (game.name == name)
            return *game.model;
    throw std::invalid_argument(name);
}

bool heldIn(const NumberSet& set, int first, int last) {
    for (int number = 0; number < 128; ++number)
        if (set.holds(number) && (number < first || number > last))
            return false;
    return true;
}

// A ticket holds `pick` distinct numbers of each drum, and a shorter run is a prefix of a longer.
TEST(GameTicketsOfRun, DistinctNumbersOfTheirDrumsAndAShorterRunIsAPrefix) {
    for (const GameCase& game : games()) {
        const GameTickets tickets(*game.model);
        constexpr std::int64_t count = 3001, shorter = 1237;
        std::vector<NumberSet> main(count), second(count), mainShort(shorter), secondShort(shorter);
        gameTicketsOfRun(tickets, 5, 2, count, main.data(), second.data());
        gameTicketsOfRun(tickets, 5, 2, shorter, mainShort.data(), secondShort.data());
        for (std::int64_t t = 0; t < count; ++t) {
            const NumberSet& m = main[static_cast<std::size_t>(t)];
            const NumberSet& s = second[static_cast<std::size_t>(t)];
            ASSERT_EQ(m.common(m), game.model->mainPick) << game.name << ", ticket " << t;
            ASSERT_TRUE(heldIn(m, 1, game.model->mainNumbers)) << game.name;
            ASSERT_EQ(s.common(s), game.model->secondPick) << game.name << ", ticket " << t;
            ASSERT_TRUE(heldIn(s, 1, game.model->secondNumbers)) << game.name;
        }
        EXPECT_TRUE(std::equal(mainShort.begin(), mainShort.end(), main.begin())) << game.name;
        EXPECT_TRUE(std::equal(secondShort.begin(), secondShort.end(), second.begin()))
            << game.name;
    }
}

// Six numbers of 1..49 without a second drum make the built-in game's tickets, one for one.
TEST(GameTicketsOfRun, SixOfFortyNineMakesTheBuiltInGamesTickets) {
    const GameTickets lotto(modelOf(lottery::findBuiltinGame("lotto649")->game));
    EXPECT_EQ(lotto.words, 1);
    constexpr std::int64_t count = 20000;
    std::vector<NumberSet> main(count), second(count);
    std::vector<std::uint64_t> builtin(count);
    for (std::uint64_t run : {0u, 4u}) {
        gameTicketsOfRun(lotto, 8, run, count, main.data(), second.data());
        ticketSetsOfRun(8, run, count, builtin.data());
        for (std::size_t t = 0; t < main.size(); ++t)
            ASSERT_EQ(main[t], (NumberSet{builtin[t], 0})) << "run " << run << ", ticket " << t;
    }
}

// A draw far wider than the game's, so that the tickets spread over many classes and nearly any
// ticket a kernel got wrong would move the tally: every other number of each drum wins, and the
// special numbers are the first ones left. Not a real draw, but the kernels count any sets.
GameDraw wideDraw(const GameModel& game) {
    GameDraw draw;
    for (int number = 1; number <= game.mainNumbers; ++number) {
        if (number % 2 == 1)
            draw.winning.insert(number);
        else if (draw.special.common(draw.special) < game.special)
            draw.special.insert(number);
    }
    for (int number = 1; number <= game.secondNumbers; number += 2)
        draw.second.insert(number);
    return draw;
}

// A draw of every number of both drums: every ticket falls in the top class, the most that packed
// counts see of one class.
GameDraw fullDraw(const GameModel& game) {
    GameDraw draw;
    for (int number = 1; number <= game.mainNumbers; ++number)
        draw.winning.insert(number);
    for (int number = 1; number <= game.secondNumbers; ++number)
        draw.second.insert(number);
    return draw;
}

using Tally = std::vector<std::int64_t>;

Tally plainTally(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                 std::int64_t tickets, const GameDraw& draw) {
    Tally tally(static_cast<std::size_t>(game.game->tierCount()));
    tallyGameTicketsPlainly(game, seed, run, tickets, draw, tally.data());
    return tally;
}

class GameKernelTest : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        for (const BuiltTicketKernel& built : builtTicketKernels()) {
            if (std::string(built.kernel.name) != GetParam())
                continue;
            if (!built.runsHere)
                GTEST_SKIP() << "the " << built.kernel.name << " kernel needs " << built.needs
                             << ", which this processor lacks";
            kernel = built.kernel;
            return;
        }
        GTEST_SKIP() << "the " << GetParam() << " kernel is not built for this processor family";
    }

    Tally tally(const GameTickets& game, std::uint64_t seed, std::uint64_t run,
                std::int64_t tickets, const GameDraw& draw) const {
        Tally counts(static_cast<std::size_t>(game.game->tierCount()));
        kernel.tallyGame(game, seed, run, tickets, draw, counts.data());
        // The kernel that reads the drums at run time counts the same, for the shipped games'
        // drums too.
        Tally anyGame(counts.size());
        kernel.tallyAnyGame(game, seed, run, tickets, draw, anyGame.data());
        EXPECT_EQ(anyGame, counts) << "the kernel for any game";
        return counts;
    }

    TicketKernel kernel{};
};

// Ticket counts around the lanes (8) and the packed counts' flush (255 tickets a lane), with the
// run's own draw, a wide one and a full one.
TEST_P(GameKernelTest, CountsTheTicketsOfTheStreamForEveryGame) {
    for (const GameCase& game : games()) {
        const GameTickets tickets(*game.model);
        const GameDraw draws[] = {drawOfGameRun(*game.model, 8, 0), wideDraw(*game.model),
                                  fullDraw(*game.model)};
        for (std::int64_t count : {1, 7, 8, 9, 63, 2040, 2041, 2047, 6000})
            for (std::uint64_t run : {0u, 1u, 2u}) {
                const GameDraw& draw = draws[run];
                ASSERT_EQ(tally(tickets, 8, run, count, draw),
                          plainTally(tickets, 8, run, count, draw))
                    << game.name << ", " << count << " tickets, run " << run;
            }
    }
}

// Tickets of several words skip the words of a rejected ticket as the stream does: a ticket of
// three picks of about 99 in each of four halves is rejected about 4 times in 10000, so a run of
// 50000 tickets skips about 20.
TEST_P(GameKernelTest, SkipsRejectedTicketsLikeTheStream) {
    const GameModel& game = gameNamed("10 of 99 and 3 of 99");
    const GameTickets tickets(game);
    ASSERT_EQ(tickets.words, 3);
    constexpr std::int64_t count = 50000;
    std::vector<NumberSet> main(count), second(count);
    for (std::uint64_t run : {3u, 4u}) {
        ASSERT_GE(gameTicketsOfRun(tickets, 8, run, count, main.data(), second.data()), 5);
        const GameDraw draw = wideDraw(game);
        ASSERT_EQ(tally(tickets, 8, run, count, draw), plainTally(tickets, 8, run, count, draw))
            << "run " << run;
    }
}

TEST_P(GameKernelTest, AddsToTheCountsAndCountsNothingForNoTickets) {
    const GameTickets powerball(gameNamed("powerball"));
    const GameDraw draw = wideDraw(*powerball.game);
    Tally counts(10, 5);
    kernel.tallyGame(powerball, 1, 1, 0, draw, counts.data());
    kernel.tallyGame(powerball, 1, 1, -3, draw, counts.data());
    EXPECT_EQ(counts, Tally(10, 5));
    kernel.tallyGame(powerball, 1, 1, 100, draw, counts.data());
    const Tally once = tally(powerball, 1, 1, 100, draw);
    for (std::size_t tier = 0; tier < counts.size(); ++tier)
        EXPECT_EQ(counts[tier], once[tier] + 5);
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, GameKernelTest, testing::Values("portable", "avx2", "avx512"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// Every shipped game drawn other than as the built-in game has a kernel of its drums' shape, but
// SuperEnalotto, whose two words a drum ran slower unrolled.
TEST(GameKernels, EveryShippedGameHasItsShapesKernel) {
    for (const lottery::BuiltinGame& shipped : lottery::builtinGames()) {
        const GameModel model = modelOf(shipped.game);
        if (model.builtinDraws || shipped.name == std::string_view("superenalotto"))
            continue;
        const GameTickets tickets(model);
        const bool fixed =
            std::apply([&]<class... Shapes>(Shapes...) { return (Shapes::fits(tickets) || ...); },
                       ShippedShapes{});
        EXPECT_TRUE(fixed) << std::string(shipped.name);
    }
}

// The portable kernel as built for any processor (it is otherwise run with popcnt on x86-64).
TEST(PortableGameBuild, CountsTheTicketsOfTheStream) {
    for (const GameCase& game : games()) {
        const GameTickets tickets(*game.model);
        const GameDraw draw = wideDraw(*game.model);
        Tally counts(static_cast<std::size_t>(game.model->tierCount()));
        tallyGameTicketsPortable(tickets, 8, 1, 2047, draw, counts.data());
        EXPECT_EQ(counts, plainTally(tickets, 8, 1, 2047, draw)) << game.name;
    }
}

// The tiers come up as often as the exact odds say, for every game: the stream's picks are
// exactly uniform and Floyd's sampling draws every ticket alike. The seed is fixed, so the outcome
// is too; 0.001 is the significance level.
TEST(GameTickets, TierFrequenciesPassTheChiSquareTest) {
    constexpr std::int64_t tickets = 6000, runs = 300;
    for (const GameCase& game : games()) {
        const GameTickets gameTickets(*game.model);
        std::vector<std::int64_t> tierTickets(static_cast<std::size_t>(game.model->tierCount()));
        for (std::uint64_t run = 0; run < runs; ++run)
            activeKernel().tallyGame(gameTickets, 21, run, tickets,
                                     drawOfGameRun(*game.model, 21, run), tierTickets.data());
        const FitTest test = tierGoodnessOfFit(tierTickets, exactOdds(*game.model, tickets));
        EXPECT_GT(test.pValue, 0.001) << game.name;
        EXPECT_GE(test.degreesOfFreedom, 1) << game.name;
    }
}

} // namespace
