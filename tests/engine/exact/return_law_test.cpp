#include "enumerated_law.h"

#include "engine/exact/exact_odds.h"
#include "engine/exact/return_law.h"
#include "engine/exact/top_tiers.h"
#include "lottery/builtin_games.h"
#include "lottery/game_file.h"
#include "lottery/prize_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using namespace engine;
using namespace lottery;

using namespace lawtest;

TierTable tableOf(const GameModel& game) {
    return {game.column(&TierModel::winningTickets), game.column(&TierModel::prize),
            game.column(&TierModel::maxWinners), game.allTickets};
}

// The whole law, every value of the support and the gaps between, against the enumeration,
// within the bound the law states; the quantiles are the enumeration's; the refusal, its mean.
void expectLawAgrees(const GameModel& game, const TierTable& table, int tickets) {
    const EnumeratedLaw exact = enumerate(table, tickets);
    const ReturnLaw law = returnLaw(game, tickets);
    EXPECT_LE(law.errorBound, 1e-10);
    cpp_int below = 0;
    double largestError = 0;
    for (const auto& [returns, ways] : exact.ways) {
        const long double before = ratio(below, exact.all);
        below += ways;
        const long double atOrBefore = ratio(below, exact.all);
        largestError = std::max(
            {largestError, std::fabs(law.atMost(returns - 1) - static_cast<double>(before)),
             std::fabs(law.atMost(returns) - static_cast<double>(atOrBefore)),
             std::fabs(law.atLeast(returns) - static_cast<double>(1 - before)),
             std::fabs(law.atLeast(returns + 1) - static_cast<double>(1 - atOrBefore))});
    }
    EXPECT_LE(largestError, law.errorBound) << tickets << " tickets";

    for (double p : {0.01, 0.05, 0.25, 0.5, 0.75, 0.95, 0.99}) {
        cpp_int cumulative = 0;
        std::int64_t quantile = -1;
        for (const auto& [returns, ways] : exact.ways) {
            cumulative += ways;
            if (ratio(cumulative, exact.all) >= p) {
                quantile = returns;
                break;
            }
        }
        EXPECT_EQ(law.quantile(p), quantile) << tickets << " tickets, p = " << p;
    }
    const ExactOdds odds = exactOdds(game, tickets);
    EXPECT_NEAR(static_cast<double>(odds.refusalProbability),
                static_cast<double>(ratio(exact.refused, exact.all)),
                static_cast<double>(odds.refusalErrorBound) + 1e-30)
        << tickets << " tickets";
    cpp_int moneyWays = 0;
    for (const auto& [returns, ways] : exact.ways)
        moneyWays += ways * returns;
    EXPECT_NEAR(static_cast<double>(law.mean), static_cast<double>(ratio(moneyWays, exact.all)),
                1e-9 * static_cast<double>(law.mean) + 1e-12)
        << tickets << " tickets";
}

TEST(ReturnLaw, AgreesWithEveryTallyEnumeratedForFewTickets) {
    for (int tickets : {1, 2, 3, 7, 12})
        expectLawAgrees(builtinModel(), tableOf(builtinModel()), tickets);
}

// Tiny games, each a case the law handles apart: top prizes found from the amounts (one, two or
// none of them), the other amounts in units of their common divisor, a tier that pays nothing, a
// game where every ticket wins something, a second drum, limits on a top and a lower tier.
const char* const tinyGames[] = {
    R"(name = "3 of 10 with a special number"
ticket_price = 5
[main]
numbers = 10
pick = 3
special = 1
[[tiers]]
name = "Three"
main = 3
prize = 200000
max_winners = 1
[[tiers]]
name = "Two and the special number"
main = 2
special = true
prize = 70000
[[tiers]]
name = "Two"
main = 2
prize = 40
[[tiers]]
name = "One and the special number"
main = 1
special = true
prize = 20
max_winners = 2
[[tiers]]
name = "One"
main = 1
prize = 0
)",
    R"(name = "2 of 8 plus 1 of 3"
ticket_price = 20
[main]
numbers = 8
pick = 2
[second]
numbers = 3
pick = 1
[[tiers]]
name = "Both"
main = 2
second = 1
prize = 100000
[[tiers]]
name = "Two"
main = 2
second = 0
prize = 300
[[tiers]]
name = "One and the second"
main = 1
second = 1
prize = 60
[[tiers]]
name = "The second"
main = 0
second = 1
prize = 30
max_winners = 3
)",
    R"(name = "2 of 5, every ticket wins"
ticket_price = 10
[main]
numbers = 5
pick = 2
[[tiers]]
name = "Two"
main = 2
prize = 900000
[[tiers]]
name = "One"
main = 1
prize = 30
[[tiers]]
name = "None"
main = 0
prize = 10
)",
    R"(name = "2 of 6, no large prize"
ticket_price = 4
[main]
numbers = 6
pick = 2
[[tiers]]
name = "Two"
main = 2
prize = 12
[[tiers]]
name = "One"
main = 1
prize = 3
)",
};

TEST(ReturnLaw, TinyGamesAgreeWithEveryTallyEnumerated) {
    for (const char* text : tinyGames) {
        std::string error;
        const std::optional<lottery::Game> game = lottery::readGame(text, "tiny.toml", error);
        ASSERT_TRUE(game) << error;
        const GameModel model = modelOf(*game);
        const TierTable table = bruteForceTable(*game);
        EXPECT_EQ(model.column(&TierModel::winningTickets), table.winning) << game->name;
        EXPECT_EQ(model.allTickets, table.allTickets) << game->name;
        for (int tickets = 1; tickets <= 6; ++tickets) {
            SCOPED_TRACE(game->name);
            expectLawAgrees(model, table, tickets);
        }
    }
}

// Which tiers the law takes apart: those too large for the recurrence's ring, found from the
// amounts, not named by hand.
TEST(TopTiers, AreTheRareLargePrizesFoundFromTheGame) {
    EXPECT_EQ(topTiers(builtinModel()), (std::vector<int>{1, 2}));
    const struct {
        const char* name;
        std::vector<int> top;
    } shipped[] = {{"lotto649", {1, 2}}, {"powerball", {1, 2}}, {"eurojackpot", {1, 2, 3}}};
    for (const auto& game : shipped)
        EXPECT_EQ(topTiers(modelOf(lottery::findBuiltinGame(game.name)->game)), game.top)
            << game.name;
}

// The law's mean and spread are the closed forms, n times one ticket's, whatever n; its mass is 1.
TEST(ReturnLaw, MeanAndSpreadAreTheClosedForms) {
    for (std::int64_t tickets : {1, 5, 999, 6000, 100000}) {
        const ReturnLaw law = returnLaw(builtinModel(), tickets);
        const ExactOdds odds = exactOdds(builtinModel(), tickets);
        EXPECT_NEAR(static_cast<double>(law.mean / odds.expectedReturn), 1, 1e-9) << tickets;
        const Real spread = odds.roiStandardDeviation * odds.stake / 100;
        EXPECT_NEAR(static_cast<double>(law.standardDeviation / spread), 1, 1e-9) << tickets;
        EXPECT_NEAR(law.atMost(tickets * std::int64_t{prizeAmounts[1]}), 1, law.errorBound)
            << tickets;
        EXPECT_LE(law.errorBound, 1e-10) << tickets;
    }
}

// Hand-checked figures of the 6000-ticket run: a first or second prize alone brings the stake
// back, and nothing else does; the quantiles are where the law crosses each p.
TEST(ReturnLaw, TheSimulatorsRun) {
    const ReturnLaw law = returnLaw(builtinModel(), ticketCount);
    EXPECT_EQ(law.stake, investmentTotal);
    EXPECT_NEAR(law.atLeast(law.stake), law.topPrizeProbability, 1e-9);
    EXPECT_NEAR(law.topPrizeProbability, -std::expm1(6000 * std::log1p(-7.0 / allTickets)), 1e-15);
    for (double p : {0.01, 0.05, 0.25, 0.5, 0.75, 0.95, 0.99}) {
        const std::int64_t quantile = law.quantile(p);
        EXPECT_GE(law.atMost(quantile), p);
        EXPECT_LT(law.atMost(quantile - 1), p);
    }
    EXPECT_EQ(law.quantile(0.5), 86630);
}

} // namespace
