/*
 * Turns the study reports of many games into the comparison people read and into its JSON.
 * comparedFigures formats one report's numbers as strings, bestGames ranks the rows by index, and
 * comparisonReport puts both into two tables with a closing sentence. comparisonJson goes back to
 * the reports' own numbers instead of the formatted strings. A row without a report takes no part
 * in the figures or the ranking; both outputs give its problem message instead.
 */
#include "render/comparison.h"

#include "lottery/fraction.h"
#include "lottery/game_check.h"
#include "render/figures.h"
#include "render/json_money.h"
#include "render/json_report.h"
#include "render/text.h"
#include "render/text_report.h"

#include <nlohmann/json.hpp>

namespace render {

using namespace engine;

ComparedFigures comparedFigures(const StudyReport& report) {
    const GameModel& game = report.game;
    const lottery::Currency& currency = game.currency;
    const double back = static_cast<double>(report.odds.expectedReturn);
    // Three outcomes: a game whose firstPool() is not above 0 keeps the dash, an empty list of
    // break-even jackpots gives "none", and otherwise the `from` of the first entry is shown.
    std::string breakEven = "-";
    if (game.firstPool() > 0)
        breakEven = report.breakEvenJackpots.empty()
                        ? "none"
                        : moneyText(currency, report.breakEvenJackpots.front().from);
    // The strings are matched to the members of ComparedFigures by position, so the order here
    // must follow the declaration; swapping two would still compile and put figures under the
    // wrong heading.
    return {grouped(report.odds.tickets),
            grouped(game.terms.draws),
            moneyText(currency, report.odds.stake),
            meanMoneyText(currency, back),
            percentText(static_cast<double>(report.odds.roiPercent), 1),
            chanceFigure(static_cast<double>(report.odds.anyPrizeProbability)),
            chanceFigure(report.exact.atLeastStake),
            chanceFigure(report.exact.topPrize),
            breakEven};
}

BestGames bestGames(const std::vector<ComparedGame>& rows) {
    BestGames best;
    // Takes the row when nothing is held yet or when it measures strictly more, so the earlier of
    // two equal rows stays: 17.6, 17.6 and 12 keep row 0. The held row's report is dereferenced
    // without a check, which works because the loop below passes in only rows that have one.
    const auto consider = [&](std::optional<std::size_t>& held, std::size_t row, auto measure) {
        if (!held || measure(*rows[row].report) > measure(*rows[*held].report))
            held = row;
    };
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (!rows[row].report)
            continue;
        consider(best.back, row, [](const StudyReport& r) { return r.odds.roiPercent; });
        consider(best.anyPrize, row,
                 [](const StudyReport& r) { return r.odds.anyPrizeProbability; });
        consider(best.stakeBack, row, [](const StudyReport& r) { return r.exact.atLeastStake; });
    }
    // Each measure saw the same rows, so the three indexes are either all set or all empty.
    return best;
}

namespace {

// What the comparison is of: "Every shipped game, with 10 a draw in the game's own money, for
// 2.5 years of its draws; 24% tax taken of every prize."
std::string comparisonSentence(const SetupText& setup, std::int64_t tickets) {
    std::string text = "Every shipped game, with ";
    // A budget, when given, is quoted in place of the ticket count; in the same way years take
    // precedence over draws below.
    text += setup.budget.empty()
                ? counted(tickets, "ticket") + " a draw"
                : lottery::printable(setup.budget) + " a draw in the game's own money";
    if (!setup.years.empty())
        text += ", for " + lottery::printable(setup.years) +
                (setup.years == "1" ? " year" : " years") + " of its draws";
    else if (!setup.draws.empty() && setup.draws != "1")
        text += ", for " + lottery::printable(setup.draws) + " draws";
    else
        text += ", for one draw";
    if (const auto cash = lottery::parseFraction(setup.cash))
        text += "; annuities paid in cash at " + lottery::fractionText(*cash) +
                " of the advertised amount";
    // A tax that parses to zero adds no clause, just like one that yields no fraction.
    if (const auto tax = lottery::parseFraction(setup.tax); tax && tax->millionths > 0)
        text += "; " + lottery::percentText(*tax) + " tax taken of every prize";
    return text + ".";
}

} // namespace

std::string comparisonReport(const std::vector<ComparedGame>& rows, const SetupText& setup,
                             std::int64_t tickets) {
    std::string out = wrapped(comparisonSentence(setup, tickets));
    // Both tables begin with two heading rows, the upper one holding the first words of the
    // headings that take two lines.
    std::vector<std::vector<std::string>> returns = {
        {"", "", "", "", "back", "share of"},
        {"game", "tickets", "draws", "stake", "on average", "the stake"}};
    std::vector<std::vector<std::string>> chances = {
        {"", "", "stake", "", "break-even"}, {"game", "any prize", "back", "top prize", "jackpot"}};
    std::string leftOut;
    for (const ComparedGame& row : rows) {
        if (!row.report) {
            leftOut += wrapped("- " + row.name + ": " + row.problem.message + ".");
            continue;
        }
        const ComparedFigures figures = comparedFigures(*row.report);
        returns.push_back(
            {row.name, figures.tickets, figures.draws, figures.stake, figures.back, figures.share});
        chances.push_back(
            {row.name, figures.anyPrize, figures.stakeBack, figures.topPrize, figures.breakEven});
    }
    // The headings alone make two rows, so more than two means that at least one game has a
    // report. That also guarantees that bestGames returns three set indexes, which `name`
    // dereferences unchecked.
    if (returns.size() > 2) {
        out += "\nWhat does each game give back on average?\n" + tableText(returns, 1);
        out +=
            "\nHow likely is any prize, the stake back, the top prize?\n" + tableText(chances, 1);
        out += wrapped("A game's top prize is the rare large prizes that its own report names "
                       "(--game NAME); the break-even jackpot is the advertised jackpot from which "
                       "a ticket is worth its price.");
        const BestGames best = bestGames(rows);
        const auto name = [&](const std::optional<std::size_t>& row) { return rows[*row].name; };
        out += "\n" + wrapped(fmt::format(
                          "Most back on average: {}. Best chance of any prize: {}; of the stake "
                          "back: {}.",
                          name(best.back), name(best.anyPrize), name(best.stakeBack)));
    }
    if (!leftOut.empty())
        out += "\nLeft out:\n" + leftOut;
    return out;
}

std::string comparisonJson(const std::vector<ComparedGame>& rows) {
    using Json = nlohmann::ordered_json;
    // An explicit array, so that an empty list of rows is written as [] and not as null.
    Json list = Json::array();
    for (const ComparedGame& row : rows) {
        if (!row.report) {
            list.push_back({{"game", row.name}, {"problem", row.problem.message}});
            continue;
        }
        const StudyReport& report = *row.report;
        const GameModel& game = report.game;
        const lottery::Currency& currency = game.currency;
        // ordered_json keeps the keys in the order written here. The break-even jackpot starts as
        // null and is replaced only when the game has a first pool and a break-even point, so the
        // text's "-" and "none" are both null here.
        Json entry = {
            {"game", row.name},
            {"name", game.name},
            {"currency", currency.code},
            {"decimals", currency.decimals},
            {"tickets", report.odds.tickets},
            {"draws", game.terms.draws},
            {"stake", moneyJson(currency, report.odds.stake)},
            {"expected_return",
             moneyJson(currency, static_cast<double>(report.odds.expectedReturn))},
            {"p_any_prize", static_cast<double>(report.odds.anyPrizeProbability)},
            {"p_return_at_least_stake", report.exact.atLeastStake},
            {"p_top_prize", report.exact.topPrize},
            {"break_even_jackpot", nullptr},
            {"error_bound", report.errorBound()},
        };
        if (game.firstPool() > 0 && !report.breakEvenJackpots.empty())
            entry["break_even_jackpot"] =
                moneyJson(currency, report.breakEvenJackpots.front().from);
        list.push_back(entry);
    }
    return Json{{"schema", reportSchema}, {"compare", list}}.dump(2) + "\n";
}

} // namespace render
