// The web page's state in its worker, natively: a simulation in parts reports what the study
// computes in one go, a budget point is the report's own entry, one run reads as the console
// program prints it, the law's pieces are labelled as the law takes them apart, and games are
// refused with the reader's message.
#include "apps/web/study_page.h"

#include "engine/runs.h"
#include "engine/study_setup.h"
#include "lottery/builtin_games.h"
#include "lottery/game_edits.h"
#include "lottery/prize_table.h"
#include "render/json_report.h"
#include "render/svg_chart.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <numeric>
#include <set>

namespace {

using nlohmann::json;

// A table that allows a single winner of three hits: nearly every run of 6000 is refused.
constexpr const char* tightGame = R"(name = "A table that refuses"
ticket_price = 50
[main]
numbers = 49
pick = 6
[[tiers]]
name = "Six"
main = 6
prize = 1000000
[[tiers]]
name = "Three"
main = 3
prize = 100
max_winners = 1
)";

TEST(Simulation, InPartsReportsWhatTheStudyReportsInOneGo) {
    struct Case {
        const char* game;
        std::int64_t tickets, runs, part;
    };
    for (const Case& c : {Case{"builtin", 100, 5000, 777}, Case{"builtin", 6000, 300, 1},
                          Case{"powerball", 10, 4000, 1500}}) {
        SCOPED_TRACE(c.game);
        web::StudyPage page;
        ASSERT_FALSE(json::parse(page.selectGame(c.game, "")).contains("error"));
        ASSERT_EQ(page.startSimulation(c.tickets, c.runs, "42"), "{}");
        std::int64_t done = 0;
        while (done < c.runs)
            done = page.simulate(c.part);
        const json answer = json::parse(page.finishSimulation());

        engine::StudyRequest request;
        // Set up as the page sets it up: a sales table shares the pools.
        request.game = *engine::setUpGame(lottery::findBuiltinGame(c.game)->game, {}).model;
        request.tickets = c.tickets;
        request.runs = c.runs;
        request.seed = 42;
        request.threads = 2;
        const engine::StudyReport study = engine::computeStudy(request);
        EXPECT_EQ(answer["report_json"], render::jsonReport(study));
        EXPECT_EQ(answer["svg"], render::svgChart(study.simulation->histogram,
                                                  static_cast<double>(study.odds.roiPercent),
                                                  study.game.currency));
        const json& view = answer["view"];
        EXPECT_EQ(view["tier_fit"].is_null() ? 0 : view["tier_fit"]["cells"].get<int>(),
                  study.simulation->summary.tierTest.valid()
                      ? study.simulation->summary.tierTest.cells
                      : 0);
        // Every draw's tickets count in the speed, and the histogram has a row for each bin and
        // for what lies below and beyond.
        EXPECT_EQ(view["histogram"].size(), study.simulation->histogram.counts.size() + 2);
    }
}

TEST(Simulation, StoppedBetweenPartsCoversTheRunsCompleted) {
    web::StudyPage page;
    ASSERT_EQ(page.startSimulation(100, 10000, "7"), "{}");
    ASSERT_EQ(page.simulate(2500), 2500);
    const json answer = json::parse(page.finishSimulation());
    const json report = json::parse(answer["report_json"].get<std::string>());
    EXPECT_TRUE(report["simulation"]["interrupted"]);
    EXPECT_EQ(report["simulation"]["runs"], 10000);
    EXPECT_EQ(report["simulation"]["completed"], 2500);
    // The exact report stays: the next simulation starts from it with no law to compute.
    EXPECT_EQ(page.startSimulation(100, 10, "7"), "{}");
}

TEST(BudgetPoint, IsTheReportsOwnEntry) {
    engine::StudyRequest request;
    request.budgets = true;
    request.tickets = 100;
    const std::string report = render::jsonReport(engine::computeStudy(request));
    const json budgets = json::parse(report)["budgets"];
    web::StudyPage page;
    for (const json& budget : budgets) {
        const std::int64_t tickets = budget["tickets"];
        if (tickets > 10000)
            continue; // the large laws take long, and are made by the same code
        SCOPED_TRACE(tickets);
        json point = json::parse(page.budgetPoint(tickets));
        ASSERT_TRUE(point.contains("view"));
        point.erase("view");
        EXPECT_EQ(point, budget);
    }
}

TEST(OneRun, ReadsAsTheConsolePrintsTheEnginesRun) {
    web::StudyPage page;
    for (const char* seed : {"0", "42", "18446744073709551615"}) {
        SCOPED_TRACE(seed);
        const json run = json::parse(page.oneRun(seed, lottery::ticketCount));
        const engine::RunTally tally =
            engine::tallyRun(engine::builtinModel(), std::stoull(seed), 0, lottery::ticketCount);
        int counts[lottery::tierSlots];
        for (int tier = 0; tier < lottery::tierSlots; ++tier)
            counts[tier] = static_cast<int>(tally.tiers[static_cast<std::size_t>(tier)]);
        std::string lines;
        for (const auto& line : run["lines"])
            lines += line.get<std::string>() + "\n";
        EXPECT_EQ(lines, reportOf(counts, lottery::tierNamesUtf8));
        EXPECT_EQ(run["draw"]["winning"].size(), 6u);
        EXPECT_EQ(run["draw"]["special"].size(), 1u);
    }
    EXPECT_TRUE(json::parse(page.oneRun("18446744073709551616", 6000)).contains("error"));
    EXPECT_TRUE(json::parse(page.oneRun("-1", 6000)).contains("error"));
}

TEST(OneRun, RefusedByTheTableIsTheConsolesOneLine) {
    web::StudyPage page;
    ASSERT_FALSE(json::parse(page.selectGame("custom", tightGame)).contains("error"));
    const json run = json::parse(page.oneRun("7", lottery::ticketCount));
    EXPECT_EQ(run["lines"],
              json::array({"The fixed prize table cannot be used with this set of random data."}));
}

TEST(ExactAnswer, PiecesAreLabelledAsTheLawTakesThemApart) {
    web::StudyPage page;
    const json answer = json::parse(page.exactAnswer(6000));
    const json exact = json::parse(answer["report_json"].get<std::string>())["exact"];
    const json& law = answer["law"];
    ASSERT_EQ(law["top_prizes"].size(), 2u); // the first prize, then the second
    const json& none = law["pieces"][0];
    EXPECT_EQ(none["top_prize_counts"], json::array({0, 0}));
    EXPECT_NEAR(none["probability"].get<double>(), 1 - exact["p_top_prize"].get<double>(), 1e-15);
    EXPECT_EQ(law["pieces"][1]["top_prize_counts"], json::array({0, 1})); // one second prize
    EXPECT_EQ(law["pieces"][2]["top_prize_counts"], json::array({1, 0})); // one first prize
    // The pieces account for the whole expected ROI, the rare ones for its rest.
    double share = law["rest"]["roi_share_percent"].get<double>();
    for (const auto& piece : law["pieces"])
        share += piece["roi_share_percent"].get<double>();
    EXPECT_NEAR(share, exact["roi_percent"].get<double>(), 1e-9);
    EXPECT_LT(none["roi_share_percent"].get<double>(), 30.0);
    // The chart's bins hold the law between its tails, edge to edge.
    const json& bins = law["bins"];
    double mass =
        bins["below"]["probability"].get<double>() + bins["above"]["probability"].get<double>();
    double edge = bins["below"]["to_percent"];
    for (const auto& bin : bins["bins"]) {
        EXPECT_DOUBLE_EQ(bin["from_percent"].get<double>(), edge);
        edge = bin["to_percent"];
        mass += bin["probability"].get<double>();
    }
    EXPECT_DOUBLE_EQ(bins["above"]["from_percent"].get<double>(), edge);
    EXPECT_NEAR(mass, 1, 1e-12);
}

// With pools shared, a composition of top prizes comes in a piece for each payment: the page's
// pieces sum them, each named by its counts.
TEST(ExactAnswer, PiecesOfSharedPoolsAreNamedByTheirTopPrizes) {
    web::PageTerms terms;
    terms.sold = "100000000";
    web::StudyPage page;
    ASSERT_FALSE(json::parse(page.selectGame("powerball", "", terms)).contains("error"));
    const json answer = json::parse(page.exactAnswer(1000));
    const json& law = answer["law"];
    ASSERT_GE(law["top_prizes"].size(), 2u);
    EXPECT_EQ(law["top_prizes"][0]["names"], json::array({"Jackpot"}));
    std::set<json> seen;
    for (const auto& piece : law["pieces"]) {
        ASSERT_TRUE(piece.contains("top_prize_counts")) << piece;
        EXPECT_TRUE(seen.insert(piece["top_prize_counts"]).second) << "named once";
    }
    json oneJackpot = json::array();
    for (std::size_t k = 0; k < law["top_prizes"].size(); ++k)
        oneJackpot.push_back(k == 0 ? 1 : 0);
    EXPECT_TRUE(seen.count(oneJackpot)) << law["pieces"];
}

TEST(Games, RefusedWithTheReadersMessage) {
    web::StudyPage page;
    std::string priceless = tightGame;
    priceless.replace(priceless.find("= 50"), 4, "= 0");
    const json refused = json::parse(page.selectGame("custom", priceless));
    EXPECT_EQ(refused["error"].get<std::string>().rfind("game.toml:2: ", 0), 0u) << refused;
    EXPECT_TRUE(json::parse(page.selectGame("nosuchgame", "")).contains("error"));
    // A refused game leaves the one selected before.
    const json answer = json::parse(page.exactAnswer(1));
    EXPECT_EQ(json::parse(answer["report_json"].get<std::string>())["exact"]["tiers"].size(), 9u);
}

// The panel's terms read as lotteryStudy reads its options: the same report, or the same line.
TEST(Games, PaidOnTheTermsAsTheCommandLinePaysThem) {
    web::PageTerms terms;
    terms.jackpot = "500_000_000";
    terms.cash = "0.5";
    terms.tax = "24%";
    terms.taxFree = "5000";
    terms.sold = "10000000";
    terms.draws = "3";
    web::StudyPage page;
    ASSERT_FALSE(json::parse(page.selectGame("powerball", "", terms)).contains("error"));
    const json answer = json::parse(page.exactAnswer(2));

    lottery::Game game = lottery::findBuiltinGame("powerball")->game;
    std::string error;
    ASSERT_TRUE(lottery::setJackpot(game, 500'000'000'00, error)) << error; // in cents
    lottery::PaymentTerms paid;
    paid.cashValue = lottery::Fraction{500'000};
    paid.tax = lottery::Fraction{240'000};
    paid.taxFree = 5000'00;
    paid.sold = 10'000'000;
    paid.draws = 3;
    engine::StudyRequest request;
    request.game = engine::modelOf(game, paid);
    request.tickets = 2;
    EXPECT_EQ(answer["report_json"], render::jsonReport(engine::computeStudy(request)));
    EXPECT_EQ(json::parse(answer["report_json"].get<std::string>())["stake"], 12);

    struct Refusal {
        const char* game;
        web::PageTerms terms;
        const char* field;
        const char* line; // the error begins so
    };
    const auto with = [](std::string web::PageTerms::*field, const char* text) {
        web::PageTerms fields;
        fields.*field = text;
        return fields;
    };
    for (const Refusal& refusal : {
             Refusal{"powerball", with(&web::PageTerms::tax, "1.5"), "tax", "wants a fraction"},
             Refusal{"powerball", with(&web::PageTerms::cash, "x"), "cash", "wants a fraction"},
             Refusal{"powerball", with(&web::PageTerms::sold, "12.5"), "sold",
                     "\"12.5\" is not a whole"},
             Refusal{"powerball", with(&web::PageTerms::taxFree, "-1"), "tax_free",
                     "\"-1\" is not"},
             Refusal{"powerball", with(&web::PageTerms::draws, "0"), "draws", "wants a whole"},
             Refusal{"powerball", with(&web::PageTerms::jackpot, "1e9"), "jackpot",
                     "\"1e9\" is not"},
             Refusal{"builtin", with(&web::PageTerms::jackpot, "1000"), "jackpot", "no tier of"},
             Refusal{"builtin", with(&web::PageTerms::sold, "1000"), "sold", "no tier of"},
             Refusal{"powerball", with(&web::PageTerms::sold, "500000000000"), "sold",
                     "Jackpot would have 1711 other winners"},
         }) {
        const json refused = json::parse(page.selectGame(refusal.game, "", refusal.terms));
        ASSERT_TRUE(refused.contains("error")) << refusal.line;
        EXPECT_EQ(refused["field"], refusal.field) << refused;
        EXPECT_EQ(refused["error"].get<std::string>().rfind(refusal.line, 0), 0u) << refused;
    }
    // At most a million tickets in all the draws, as lotteryStudy allows.
    ASSERT_FALSE(json::parse(page.selectGame("builtin", "", with(&web::PageTerms::draws, "1000")))
                     .contains("error"));
    const json tooMany = json::parse(page.exactAnswer(1001));
    EXPECT_EQ(tooMany["error"],
              "1001 tickets in each of 1000 draws make 1001000 tickets in all: at most 1000000");
    EXPECT_EQ(tooMany["field"], "tickets");
}

} // namespace
