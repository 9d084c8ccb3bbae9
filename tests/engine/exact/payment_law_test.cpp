// How a winning ticket is paid, in the exact figures: a pool shared among the draw's winners, the
// cash value, tax and many draws, held against closed forms and against a brute force in exact
// integers that knows nothing of the engine.
#include "engine/exact/exact_odds.h"
#include "engine/exact/return_law.h"
#include "engine/game_model.h"
#include "enumerated_law.h"
#include "lottery/builtin_games.h"
#include "lottery/game_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace engine;
using lawtest::cpp_int;

// Two of 1..6: both numbers win a pool, one number a fixed 3; the pool is an annuity.
constexpr const char* tinyPoolGame = R"(name = "2 of 6 with a pool"
ticket_price = 2
cash_value = 0.5
[main]
numbers = 6
pick = 2
[[tiers]]
name = "Both"
main = 2
prize = 1000
pool = true
annuity = true
[[tiers]]
name = "One"
main = 1
prize = 3
)";

lottery::Game readTiny(const char* text) {
    std::string error;
    std::optional<lottery::Game> game = lottery::readGame(text, "tiny.toml", error);
    if (!game)
        throw std::runtime_error(error);
    return *game;
}

// The law of one draw's return by brute force: every tally of the run's tickets over the tiers,
// and every count of the other tickets' winners of the pool; the ways out of
// allTickets^(tickets + sold).
std::map<std::int64_t, cpp_int> bruteForceDraw(const GameModel& game, int tickets, int sold) {
    const int pool = game.firstPool();
    const std::int64_t all = game.allTickets;
    const std::int64_t poolTickets = game.tiers[static_cast<std::size_t>(pool)].winningTickets;
    std::map<std::int64_t, cpp_int> ways;
    std::vector<int> tally(static_cast<std::size_t>(game.tierCount()));
    // The run's tickets: each tally, weighted by its multinomial count of ticket sequences.
    auto visit = [&](auto& self, int tier, int left, cpp_int weight) -> void {
        if (tier + 1 == game.tierCount()) {
            tally[static_cast<std::size_t>(tier)] = left;
            cpp_int w = weight;
            for (int i = 0; i < left; ++i)
                w *= game.tiers[static_cast<std::size_t>(tier)].winningTickets;
            std::int64_t fixed = 0;
            for (int t = 1; t < game.tierCount(); ++t)
                if (t != pool)
                    fixed += tally[static_cast<std::size_t>(t)] * game.paid(t, 1);
            const int won = tally[static_cast<std::size_t>(pool)];
            // The other winners: C(sold, k) poolTickets^k (all - poolTickets)^(sold - k).
            for (int k = 0; k <= sold; ++k) {
                cpp_int others = 1;
                for (int i = 0; i < sold; ++i)
                    others *= i < k ? poolTickets : all - poolTickets;
                for (int i = 0; i < k; ++i)
                    others = others * (sold - i) / (i + 1);
                ways[fixed + won * (won > 0 ? game.paid(pool, won + k) : 0)] += w * others;
            }
            return;
        }
        cpp_int choose = 1, w = weight;
        for (int count = 0; count <= left; ++count) {
            tally[static_cast<std::size_t>(tier)] = count;
            self(self, tier + 1, left - count, w * choose);
            choose = choose * (left - count) / (count + 1);
            w *= game.tiers[static_cast<std::size_t>(tier)].winningTickets;
        }
    };
    visit(visit, 0, tickets, 1);
    return ways;
}

// D draws: the D-fold convolution of one draw's law.
std::map<std::int64_t, cpp_int> convolved(const std::map<std::int64_t, cpp_int>& draw, int draws) {
    std::map<std::int64_t, cpp_int> run = {{0, 1}};
    for (int d = 0; d < draws; ++d) {
        std::map<std::int64_t, cpp_int> next;
        for (const auto& [a, wa] : run)
            for (const auto& [b, wb] : draw)
                next[a + b] += wa * wb;
        run = std::move(next);
    }
    return run;
}

// P(R <= x) from the brute force at every value it holds, against the engine's law, within its
// bound; and the means alike.
void expectAgrees(const ReturnLaw& law, const ExactOdds& odds,
                  const std::map<std::int64_t, cpp_int>& ways) {
    cpp_int all = 0;
    for (const auto& [value, count] : ways)
        all += count;
    cpp_int below = 0, sum = 0;
    for (const auto& [value, count] : ways) {
        below += count;
        sum += count * value;
        const double truth = static_cast<double>(below) / static_cast<double>(all);
        EXPECT_NEAR(law.atMost(value), truth, law.errorBound + 1e-15) << "x = " << value;
        if (value > 0) {
            EXPECT_NEAR(law.atMost(value - 1),
                        truth - static_cast<double>(count) / static_cast<double>(all),
                        law.errorBound + 1e-15)
                << "x = " << value - 1;
        }
    }
    const double mean = static_cast<double>(sum) / static_cast<double>(all);
    EXPECT_NEAR(static_cast<double>(odds.expectedReturn), mean, 1e-9 * (1 + mean));
    EXPECT_NEAR(static_cast<double>(law.mean), mean, 1e-9 * (1 + mean));
}

TEST(PaymentLaw, PoolShareMatchesItsClosedForm) {
    // E[J / (1 + K)], K ~ Binomial(sold, p), is J (1 - (1 - p)^(sold + 1)) / ((sold + 1) p); each
    // share rounds down, so the expectation lies within one unit below it.
    lottery::Game game = readTiny(tinyPoolGame);
    game.tiers[0].annuity = false;
    game.cashValue.reset();
    for (const std::int64_t jackpot : {std::int64_t{1'000'000'000}, std::int64_t{123'456'789}})
        for (const std::int64_t sold : {0, 1, 7, 100, 5000}) {
            game.tiers[0].prize = jackpot;
            lottery::PaymentTerms terms;
            terms.sold = sold;
            const GameModel model = modelOf(game, terms);
            const double p = 1.0 / 15;
            const double closed = static_cast<double>(jackpot) *
                                  (1 - std::pow(1 - p, static_cast<double>(sold + 1))) /
                                  (static_cast<double>(sold + 1) * p);
            const double share = static_cast<double>(expectedShare(model, 1, sold));
            EXPECT_LE(share, closed * (1 + 1e-15)) << "sold " << sold;
            EXPECT_GT(share, closed - 1) << "sold " << sold;
        }
}

TEST(PaymentLaw, TinyPoolGameAgreesWithEveryTallyAndSharer) {
    const lottery::Game game = readTiny(tinyPoolGame);
    for (const std::int64_t sold : {0, 4, 30})
        for (int tickets = 1; tickets <= 5; ++tickets) {
            SCOPED_TRACE("sold " + std::to_string(sold) + ", tickets " + std::to_string(tickets));
            lottery::PaymentTerms terms;
            terms.sold = sold;
            terms.tax = *lottery::parseFraction("25%");
            terms.taxFree = 3;
            const GameModel model = modelOf(game, terms);
            // The cash value, then the share, then tax, each rounded down: 1000 * 0.5 = 500, shared
            // by three is 166, less 25% is 124.5, paid as 124.
            ASSERT_EQ(model.paid(1, 3), 124);
            ASSERT_EQ(model.paid(2, 1), 3); // not above the tax-free amount
            expectAgrees(returnLaw(model, tickets), exactOdds(model, tickets),
                         bruteForceDraw(model, tickets, static_cast<int>(sold)));
        }
}

TEST(PaymentLaw, DrawsOfFixedPrizesAreTicketsInOneDraw) {
    const lottery::Game game = readTiny(tinyPoolGame);
    lottery::PaymentTerms terms;
    terms.draws = 4;
    const GameModel drawn = modelOf(game, terms);
    const GameModel once = modelOf(game);
    const ReturnLaw a = returnLaw(drawn, 3), b = returnLaw(once, 12);
    EXPECT_EQ(a.stake, b.stake);
    for (std::int64_t x = 0; x <= b.largestReturn(); x += 7)
        EXPECT_NEAR(a.atMost(x), b.atMost(x), a.errorBound + b.errorBound) << "x = " << x;
    EXPECT_NEAR(static_cast<double>(exactOdds(drawn, 3).roiStandardDeviation),
                static_cast<double>(exactOdds(once, 12).roiStandardDeviation), 1e-9);
}

TEST(PaymentLaw, DrawsOfASharedPoolAreTheConvolutionOfOneDraw) {
    const lottery::Game game = readTiny(tinyPoolGame);
    for (const int draws : {2, 3, 5}) {
        SCOPED_TRACE("draws " + std::to_string(draws));
        lottery::PaymentTerms terms;
        terms.sold = 6;
        terms.draws = draws;
        const GameModel model = modelOf(game, terms);
        expectAgrees(returnLaw(model, 2), exactOdds(model, 2),
                     convolved(bruteForceDraw(model, 2, 6), draws));
    }
}

// Every tier of a draw's tickets, the run's and the others', one by one: for two pools shared at
// once, the law of the run's return, whatever the engine makes of it.
std::map<std::int64_t, cpp_int> everyTicketsTier(const GameModel& game, int tickets, int sold) {
    const int all = tickets + sold;
    std::map<std::int64_t, cpp_int> ways;
    std::vector<int> tiers(static_cast<std::size_t>(all), 0);
    for (;;) {
        cpp_int weight = 1;
        std::vector<std::int64_t> won(static_cast<std::size_t>(game.tierCount())),
            others(won.size());
        for (int i = 0; i < all; ++i) {
            const auto tier = static_cast<std::size_t>(tiers[static_cast<std::size_t>(i)]);
            weight *= game.tiers[tier].winningTickets;
            ++(i < tickets ? won : others)[tier];
        }
        std::int64_t returns = 0;
        for (int tier = 1; tier < game.tierCount(); ++tier) {
            const auto t = static_cast<std::size_t>(tier);
            if (won[t] > 0)
                returns += won[t] * game.paid(tier, game.tiers[t].pool ? won[t] + others[t] : 1);
        }
        ways[returns] += weight;
        int i = 0;
        while (i < all && ++tiers[static_cast<std::size_t>(i)] == game.tierCount())
            tiers[static_cast<std::size_t>(i++)] = 0;
        if (i == all)
            return ways;
    }
}

// Two of 1..6 and both of its tiers pools, over several draws and with tax, against every ticket's
// tier.
TEST(PaymentLaw, TwoPoolsOverDrawsAgreeWithEveryTicketsTier) {
    lottery::Game game = readTiny(tinyPoolGame);
    game.tiers[1].prize = 30;
    game.tiers[1].pool = true;
    for (const int draws : {1, 2, 3})
        for (const int tickets : {1, 2}) {
            SCOPED_TRACE("draws " + std::to_string(draws) + ", tickets " + std::to_string(tickets));
            lottery::PaymentTerms terms;
            terms.sold = 4;
            terms.draws = draws;
            terms.tax = *lottery::parseFraction("25%");
            terms.taxFree = 3;
            const GameModel model = modelOf(game, terms);
            const ReturnLaw law = returnLaw(model, tickets);
            expectAgrees(law, exactOdds(model, tickets),
                         convolved(everyTicketsTier(model, tickets, 4), draws));
            EXPECT_LT(law.errorBound, 1e-12);
        }
}

// Many draws with a pool shared among many others are answered in a second or so; pools whose
// payments come in too many combinations are refused at once, not after minutes and gigabytes.
TEST(PaymentLaw, ManyDrawsOfPoolsAreAnsweredOrRefusedAtOnce) {
    lottery::Game game = lottery::findBuiltinGame("lotto649")->game;
    lottery::PaymentTerms terms;
    terms.sold = 100'000'000;
    terms.draws = 1000;
    EXPECT_LT(returnLaw(modelOf(game, terms), 1).errorBound, 1e-12);
    game.tiers[1].pool = game.tiers[2].pool = true; // 5/6 + Bonus and 5/6
    terms.sold = 10'000'000;
    terms.draws = 52;
    EXPECT_THROW(returnLaw(modelOf(game, terms), 10), OutOfReach);
}

// 10^12 other tickets of a 7-of-90 pool: the chance of a jackpot in a million tickets is
// 1 - (1 - 1/C(90,7))^(10^6), within the bound, though the others' binomial is over 10^12.
TEST(PaymentLaw, OtherTicketsByTheTrillionStayWithinTheBound) {
    const lottery::Game game = readTiny(R"(name = "7 of 90"
ticket_price = 1
[main]
numbers = 90
pick = 7
[[tiers]]
name = "Seven"
main = 7
prize = 1_000_000_000_000
pool = true
)");
    lottery::PaymentTerms terms;
    terms.sold = 1'000'000'000'000;
    const ReturnLaw law = returnLaw(modelOf(game, terms), 1'000'000);
    EXPECT_NEAR(law.atLeast(law.stake), 1.33835205169579e-4, law.errorBound);
    EXPECT_NEAR(law.topPrizeProbability, 1.33835205169579e-4, law.errorBound);
    EXPECT_LT(law.errorBound, 1e-12);
}

TEST(PaymentLaw, BreakEvenJackpotIsTheFirstThatPaysTheTicket) {
    lottery::Game game = readTiny(tinyPoolGame);
    for (const std::int64_t sold : {0, 40}) {
        lottery::PaymentTerms terms;
        terms.sold = sold;
        const std::vector<JackpotRange> ranges = breakEvenJackpots(modelOf(game, terms));
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_EQ(ranges[0].to, lottery::maxAmount);
        const auto expected = [&](std::int64_t amount) {
            game.tiers[0].prize = amount;
            return exactOdds(modelOf(game, terms), 1).expectedReturn;
        };
        EXPECT_GE(expected(ranges[0].from), 2);
        EXPECT_LT(expected(ranges[0].from - 1), 2);
    }
    // A tax of 100% leaves nothing to win at any jackpot.
    lottery::PaymentTerms taxed;
    taxed.tax = *lottery::parseFraction("1");
    EXPECT_TRUE(breakEvenJackpots(modelOf(game, taxed)).empty());
}

// Three of 1..10, its one jackpot won by 1 ticket in 120: a ticket of 2 pays from a jackpot of
// 240; taxed 80% above 500, not again until 1200; and shared, where each share crosses 500.
constexpr const char* threeOfTen = R"(name = "3 of 10"
ticket_price = 2
[main]
numbers = 10
pick = 3
[[tiers]]
name = "Three"
main = 3
prize = 100
pool = true
)";

TEST(PaymentLaw, BreakEvenJackpotsAreEveryRangeThatPays) {
    const lottery::Game game = readTiny(threeOfTen);
    lottery::PaymentTerms terms;
    terms.tax = *lottery::parseFraction("80%");
    terms.taxFree = 500;
    EXPECT_EQ(breakEvenJackpots(modelOf(game, terms)),
              (std::vector<JackpotRange>{{240, 500}, {1200, lottery::maxAmount}}));
    // Whatever the sharing, each range is every jackpot that pays, checked one by one near it.
    terms.sold = 150;
    const GameModel shared = modelOf(game, terms);
    const std::vector<JackpotRange> ranges = breakEvenJackpots(shared);
    ASSERT_GE(ranges.size(), 2u);
    const auto pays = [&](std::int64_t jackpot) {
        lottery::Game at = game;
        at.tiers[0].prize = jackpot;
        return exactOdds(modelOf(at, terms), 1).expectedReturn >= 2;
    };
    for (const JackpotRange& range : ranges) {
        EXPECT_TRUE(pays(range.from)) << range.from;
        EXPECT_FALSE(pays(range.from - 1)) << range.from;
        if (range.to < lottery::maxAmount) {
            EXPECT_TRUE(pays(range.to)) << range.to;
            EXPECT_FALSE(pays(range.to + 1)) << range.to;
        }
    }
    // At an exact tie the ticket is worth its price: 1 in 120 of 240 is 2.
    lottery::PaymentTerms whole;
    EXPECT_EQ(breakEvenJackpots(modelOf(game, whole)).front().from, 240);
}

// A share small enough to be paid untaxed counts in the mean though a lone winner would be taxed
// to nothing: 25 shared by five, 100% tax above 5, is 5 each.
TEST(PaymentLaw, ASharePaidUntaxedCountsInTheMean) {
    lottery::Game game = readTiny(threeOfTen);
    game.tiers[0].prize = 25;
    lottery::PaymentTerms terms;
    terms.tax = *lottery::parseFraction("100%");
    terms.taxFree = 5;
    terms.sold = 3;
    const GameModel model = modelOf(game, terms);
    ASSERT_EQ(model.paid(1, 1), 0);
    ASSERT_EQ(model.paid(1, 5), 5);
    const ExactOdds odds = exactOdds(model, 2);
    // Both tickets and the three others win: 10 in all, with a chance of (1/120)^5.
    EXPECT_NEAR(static_cast<double>(odds.expectedReturn), 10 * std::pow(1.0 / 120, 5), 1e-20);
    expectAgrees(returnLaw(model, 2), odds, bruteForceDraw(model, 2, 3));
}

TEST(PaymentLaw, TicketsForAChanceFollowTheClosedForm) {
    // ceil(ln(1 - q) / ln(1 - p)): 1 in 13,983,816 needs 9,692,843 tickets for an even chance.
    EXPECT_EQ(ticketsForChance(1.0 / 13983816, 0.5), 9692843);
    EXPECT_EQ(ticketsForChance(0.5, 0.5), 1);
    EXPECT_EQ(ticketsForChance(0.5, 0.99), 7);
    EXPECT_EQ(ticketsForChance(1, 0.99), 1);
    EXPECT_FALSE(ticketsForChance(0, 0.5));
    EXPECT_FALSE(ticketsForChance(1e-300, 0.5));
}

} // namespace
