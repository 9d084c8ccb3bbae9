// Setting a study up from what a player typed: the payment terms read against the game's
// currency, the prizes and the jackpot set, and each problem named by its field.
#include "engine/study_setup.h"

#include "lottery/builtin_games.h"

#include <gtest/gtest.h>

#include <string>

namespace {

engine::GameSetup setUp(const char* game, const engine::SetupText& text) {
    return engine::setUpGame(lottery::findBuiltinGame(game)->game, text);
}

engine::SetupText with(std::string engine::SetupText::*field, std::string value) {
    engine::SetupText text;
    text.*field = std::move(value);
    return text;
}

engine::SetupText prize(std::string value) {
    engine::SetupText text;
    text.prizes.push_back(std::move(value));
    return text;
}

TEST(StudySetup, RefusesEachSettingByItsField) {
    using T = engine::SetupText;
    const struct {
        const char* game;
        engine::SetupText text;
        const char* field;
        const char* says; // found in the message
    } cases[] = {
        {"powerball", with(&T::tax, "1.5"), "tax", "a fraction from 0 to 1"},
        {"powerball", with(&T::tax, "-0.1"), "tax", "a fraction from 0 to 1"},
        {"powerball", with(&T::cash, "0.1234567"), "cash", "at most six decimal places"},
        {"powerball", with(&T::cash, "0"), "cash", "must be more than 0"},
        {"builtin", with(&T::cash, "0.5"), "cash", "is advertised as an annuity"},
        {"powerball", with(&T::sold, "-5"), "sold", "\"-5\" is not a whole number"},
        {"powerball", with(&T::sold, "1e8"), "sold", "\"1e8\" is not a whole number"},
        {"builtin", with(&T::sold, "5"), "sold", "is a pool shared among its winners"},
        {"powerball", with(&T::sold, "1,000,000,000,000"), "sold",
         "Jackpot would have 3422 other winners"},
        {"builtin", with(&T::jackpot, "12"), "jackpot", "is a pool shared among its winners"},
        {"powerball", with(&T::jackpot, "12.505"), "jackpot", "more decimals than USD's 2"},
        {"loto6", with(&T::jackpot, "1.5"), "jackpot", "amounts of JPY have: they are whole"},
        {"builtin", with(&T::taxFree, "0.5"), "tax_free", "whole amounts have"},
        {"powerball", with(&T::jackpot, "1_0000"), "jackpot", "is not an amount of USD: write"},
        {"powerball", with(&T::jackpot, "1.2B"), "jackpot",
         "for 1,200,000,000 USD, write 1200000000 or 1,200,000,000"},
        {"powerball", with(&T::jackpot, "1.2e9"), "jackpot", "for 1,200,000,000 USD, write"},
        {"powerball", with(&T::jackpot, "$1,200,000,000"), "jackpot",
         "for 1,200,000,000 USD, write"},
        {"powerball", with(&T::jackpot, "junk"), "jackpot", "(1,200,000 or 2.50)"},
        {"powerball", with(&T::jackpot, "10,000,000,000.01"), "jackpot",
         "more than the largest amount, 10,000,000,000 USD"},
        {"builtin", with(&T::taxFree, "abc"), "tax_free", "\"abc\" is not an amount: write"},
        {"builtin", with(&T::draws, "0"), "draws", "from 1 to 1000000, not 0"},
        {"builtin", with(&T::draws, "2x"), "draws", "not 2x"},
        {"builtin", prize("jackpot"), "prize", "wants TIER=AMOUNT, not jackpot"},
        {"powerball", prize("Jackpot=1.001"), "prize", "more decimals than USD's 2"},
        {"powerball", prize("Nothing=5"), "prize", "no tier is named or numbered \"Nothing\""},
        // A budget buys the tickets, years make the draws.
        {"ozlotto", with(&T::budget, "1"), "budget", "1 AUD buys no ticket at 1.50 AUD a ticket"},
        {"powerball", with(&T::budget, "2.001"), "budget", "more decimals than USD's 2"},
        {"powerball", with(&T::budget, "3,000,000"), "budget", "buys 1500000 tickets: at most"},
        {"powerball", with(&T::years, "twenty"), "years", "wants a number of years such as 20"},
        {"powerball", with(&T::years, "0"), "years", "wants a number of years"},
        {"powerball", with(&T::years, "10000"), "years", "10000 years make 1565357 draws"},
        // What the player typed is quoted with its control and format characters as '?'.
        {"powerball", with(&T::jackpot, "1\x1b[31mRED"), "jackpot", "\"1?[31mRED\""},
        {"powerball", with(&T::taxFree, "\u202e5000"), "tax_free", "\"?5000\""},
        {"powerball", prize("\x1b[2J=5"), "prize", "?[2J=5"},
    };
    for (const auto& c : cases) {
        const engine::GameSetup setup = setUp(c.game, c.text);
        ASSERT_FALSE(setup.model) << c.says;
        EXPECT_EQ(setup.problem.field, c.field) << setup.problem.message;
        EXPECT_NE(setup.problem.message.find(c.says), std::string::npos) << setup.problem.message;
        EXPECT_EQ(setup.problem.message.find('\x1b'), std::string::npos);
        EXPECT_EQ(setup.problem.message.find("\u202e"), std::string::npos);
    }
}

// Amounts in the currency's units, to the cent, and counted in cents; a taxed prize rounds down
// to the cent, not to the unit.
TEST(StudySetup, CountsMoneyInMinorUnits) {
    engine::SetupText text;
    text.jackpot = "1,200,000,000";
    text.tax = "29%";
    text.taxFree = "0.50";
    text.sold = "200_000_000";
    text.cash = "0.5";
    text.draws = "3";
    text.prizes = {"match 5=1_000_000.25"};
    const engine::GameSetup setup = setUp("powerball", text);
    ASSERT_TRUE(setup.model) << setup.problem.message;
    const engine::GameModel& game = *setup.model;
    EXPECT_EQ(game.ticketPrice, 200);
    EXPECT_EQ(game.tiers[1].advertised, 120'000'000'000);
    EXPECT_EQ(game.tiers[2].advertised, 100'000'025);
    EXPECT_EQ(game.terms.taxFree, 50);
    EXPECT_EQ(game.terms.tax.millionths, 290'000);
    EXPECT_EQ(game.terms.sold, 200'000'000);
    EXPECT_EQ(game.terms.cashValue->millionths, 500'000);
    EXPECT_EQ(game.terms.draws, 3);
    // Match 3 pays 7 USD and Powerball only 4: 4.97 and 2.84 after 29% tax.
    EXPECT_EQ(game.tiers[6].prize, 497);
    EXPECT_EQ(game.tiers[9].prize, 284);
    // A jackpot of 1.2 billion shared by 3 at half its value, less tax: 14,200,000,000 cents.
    EXPECT_EQ(game.paid(1, 3), 14'200'000'000);

    // 6aus49 in euros: 10 million is 10 million EUR, and a ticket 1.20.
    const engine::GameSetup german =
        setUp("lotto6aus49", with(&engine::SetupText::jackpot, "10,000,000"));
    ASSERT_TRUE(german.model);
    EXPECT_EQ(german.model->tiers[1].advertised, 1'000'000'000);
    EXPECT_EQ(german.model->ticketPrice, 120);
}

// Money a draw buys whole tickets; years make the draws a game holds in them, 365.25 days to a
// year.
TEST(StudySetup, TakesABudgetAndYears) {
    engine::SetupText text;
    text.budget = "10.50";
    text.years = "20";
    const engine::GameSetup powerball = setUp("powerball", text);
    ASSERT_TRUE(powerball.model) << powerball.problem.message;
    EXPECT_EQ(powerball.tickets, 5);
    EXPECT_EQ(powerball.model->terms.draws, 3130);     // 20 x 365.25 / 7 x 3 = 3130.7
    EXPECT_EQ(engine::drawsInYears(2800, 1000), 1461); // 28 years of weekly draws, exactly
    EXPECT_EQ(engine::drawsInYears(50, 500), 13);      // half a year, fortnightly: 13.04
    engine::SetupText both = text;
    both.draws = "10";
    const engine::GameSetup refused = setUp("powerball", both);
    EXPECT_EQ(refused.problem.field, "years");
    EXPECT_EQ(refused.problem.message, "give the years or the draws, not both");
}

TEST(StudySetup, LimitsTheTicketsInAll) {
    EXPECT_FALSE(engine::ticketsProblem(1000, 1000));
    const auto tooMany = engine::ticketsProblem(1000, 1001);
    ASSERT_TRUE(tooMany);
    EXPECT_EQ(tooMany->field, "tickets");
    EXPECT_EQ(tooMany->message,
              "1000 tickets in each of 1001 draws make 1001000 tickets in all: at most 1000000");
}

} // namespace
