// The law of a player's own entry over several draws, against the one-draw law of every draw
// enumerated, convolved draw by draw; pools shared with the other tickets' winners among them.
#include "engine/exact/entry_law.h"
#include "engine/exact/exact_odds.h"
#include "lottery/builtin_games.h"
#include "lottery/game_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace engine;

// 3 of 9 with a special number, its jackpot a pool.
const char* poolGame = R"(name = "Pool"
ticket_price = 2
[main]
numbers = 9
pick = 3
special = 1
[[tiers]]
name = "Three"
main = 3
prize = 500
pool = true
[[tiers]]
name = "Two and the special"
main = 2
special = 1
prize = 30
[[tiers]]
name = "Two"
main = 2
prize = 4
)";

// The terms go into the model, so one game text serves for any number of draws, with its pool
// shared or whole.
GameModel modelWith(const char* text, lottery::PaymentTerms terms) {
    std::string error;
    const std::optional<lottery::Game> game = lottery::readGame(text, "game.toml", error);
    EXPECT_TRUE(game) << error;
    return modelOf(*game, terms);
}

// One draw's law of the entry, every class's pools shared among the others' binomial winners,
// then convolved over the draws.
std::map<std::int64_t, double> convolved(const GameModel& game, const EntryDraws& draws) {
    std::map<std::int64_t, double> one;
    for (const DrawClass& draw : draws.classes) {
        // Starting from the class's own share of the draws, not from 1, makes its outcomes sum to
        // that share. The classes can then be added into `one` without any scaling.
        std::map<std::int64_t, double> outcomes = {
            {0, static_cast<double>(draw.draws) / static_cast<double>(draws.allDraws)}};
        // Tier 0 holds the lines that win nothing, so the loop starts at 1.
        for (int tier = 1; tier < game.tierCount(); ++tier) {
            const auto t = static_cast<std::size_t>(tier);
            const std::int64_t lines = draw.lines[t];
            std::map<std::int64_t, double> next;
            // Without sharing there are no others: the loop below runs once, with k = 0 and a term
            // of 1, and the tier pays one fixed amount.
            const std::int64_t others =
                game.sharesPools() && game.tiers[t].pool ? *game.terms.sold : 0;
            const double p = static_cast<double>(game.tiers[t].winningTickets) /
                             static_cast<double>(game.allTickets);
            for (std::int64_t k = 0; k <= others; ++k) {
                // The binomial chance that k of the others win this tier. Logarithms of the
                // factorials keep the coefficient from overflowing when many tickets are sold.
                const double term = std::exp(std::lgamma(others + 1.0) - std::lgamma(k + 1.0) -
                                             std::lgamma(others - k + 1.0)) *
                                    std::pow(p, static_cast<double>(k)) *
                                    std::pow(1 - p, static_cast<double>(others - k));
                // The entry's own lines count among the winners: with two of them and three
                // others, each line is paid as one of five. A tier without a line of the entry
                // pays 0 and never asks for the share of zero winners.
                const std::int64_t paid = lines == 0 ? 0 : lines * game.paid(tier, lines + k);
                for (const auto& [amount, weight] : outcomes)
                    next[amount + paid] += weight * term;
            }
            outcomes = std::move(next);
        }
        for (const auto& [amount, weight] : outcomes)
            one[amount] += weight;
    }
    // A sure return of 0 is the neutral start: the first pass gives the law of one draw, and each
    // later pass adds one more independent draw.
    std::map<std::int64_t, double> all = {{0, 1.0}};
    for (std::int64_t draw = 0; draw < game.terms.draws; ++draw) {
        std::map<std::int64_t, double> next;
        for (const auto& [a, p] : all)
            for (const auto& [b, q] : one)
                next[a + b] += p * q;
        all = std::move(next);
    }
    return all;
}

void expectAgrees(const GameModel& game, const EntryDraws& draws) {
    const ReturnLaw law = entryLaw(game, draws);
    const std::map<std::int64_t, double> reference = convolved(game, draws);
    double below = 0, mean = 0;
    // The map runs in ascending order of amount, so `below` is the cumulative probability up to
    // and including this one.
    for (const auto& [amount, p] : reference) {
        below += p;
        mean += p * static_cast<double>(amount);
        EXPECT_NEAR(law.atMost(amount), below, 1e-12) << amount;
        // One unit lower, the law must not yet hold this amount's probability. The two checks
        // together pin each step to its exact place.
        EXPECT_NEAR(law.atMost(amount - 1), below - p, 1e-12) << amount - 1;
    }
    EXPECT_NEAR(static_cast<double>(law.mean), mean, 1e-9 * mean);
    EXPECT_LE(law.errorBound, 1e-10);
    // Three lines at 2 each over 5 draws stake 30.
    EXPECT_EQ(law.stake, draws.lines * game.ticketPrice * game.terms.draws);
}

TEST(EntryLaw, AgreesWithEveryDrawConvolvedOverTheDraws) {
    for (const std::int64_t d : {1, 2, 5}) {
        for (const bool shared : {false, true}) {
            SCOPED_TRACE(std::to_string(d) + (shared ? " draws, shared" : " draws"));
            lottery::PaymentTerms terms;
            terms.draws = d;
            if (shared)
                terms.sold = 30;
            const GameModel game = modelWith(poolGame, terms);
            expectAgrees(game, systemDraws(game, 5, 0));
            // All 84 lines of the drum win the same tally in every draw: one three, 3 twos with
            // the special and 15 other twos. Unshared, that is 500 + 90 + 60 = 650 a draw, with no
            // spread.
            expectAgrees(game, systemDraws(game, 9, 0));
            // The line entered twice wins twice, so the entry shares a pool with itself.
            expectAgrees(game,
                         lineDraws(game, {{{1, 2, 3}, {}}, {{1, 2, 3}, {}}, {{3, 4, 5}, {}}}));
        }
    }
}

// Lines have their own law, but not their own mean: a system's expected return is that of as many
// quick picks.
TEST(EntryLaw, ASystemHasTheMeanOfAsManyQuickPicks) {
    lottery::PaymentTerms terms;
    terms.draws = 52;
    const GameModel german = modelOf(lottery::findBuiltinGame("lotto6aus49")->game, terms);
    const EntryDraws ten = systemDraws(german, 10, 0);
    const ReturnLaw system = entryLaw(german, ten);
    // The count is that of one draw's lines, 210, since the model already carries the 52 draws.
    const ExactOdds quick = exactOdds(german, ten.lines);
    EXPECT_NEAR(static_cast<double>(system.mean), static_cast<double>(quick.expectedReturn),
                1e-9 * static_cast<double>(quick.expectedReturn));
    EXPECT_LE(system.errorBound, 1e-10);
}

// Ten overlapping lines of Lotto 6aus49 win in more than a hundred ways, more amounts than the
// recurrence holds: their law, of one draw, is their classes' own.
TEST(EntryLaw, LinesOfManyAmountsAreTheirClasses) {
    const GameModel german = modelOf(lottery::findBuiltinGame("lotto6aus49")->game);
    std::vector<lottery::Line> lines;
    // The lines stay within the numbers 1 to 25, and two that start 3 apart share five numbers.
    for (int first = 1; first <= 10; ++first)
        lines.push_back({{first, first + 3, first + 6, first + 9, first + 12, first + 15}, {1}});
    const EntryDraws draws = lineDraws(german, lines);
    std::map<std::int64_t, std::int64_t> byAmount;
    for (const DrawClass& draw : draws.classes) {
        std::int64_t amount = 0;
        for (int tier = 1; tier < german.tierCount(); ++tier)
            amount += draw.lines[static_cast<std::size_t>(tier)] *
                      german.tiers[static_cast<std::size_t>(tier)].prize;
        // Different tallies can pay the same amount, so their draws are added together. The counts
        // stay whole until the division in the check.
        byAmount[amount] += draw.draws;
    }
    // The case needs this many distinct amounts to mean anything, so the test ends here if they
    // are too few.
    ASSERT_GT(byAmount.size(), 32u);
    const ReturnLaw law = entryLaw(german, draws);
    std::int64_t below = 0;
    for (const auto& [amount, count] : byAmount) {
        below += count;
        EXPECT_NEAR(law.atMost(amount),
                    static_cast<double>(below) / static_cast<double>(draws.allDraws), 1e-12)
            << amount;
    }
}

} // namespace
