/*
 * Puts a jackpot's cycle into words, and one draw's figures at each of its jackpots into a table
 * with conclusions. The cycle's description works from the game's rules and asks studyCycle for
 * the levels itself. The report takes its rows ready-made from the study: the same rows fill the
 * table and go through jackpotsFinding, whose row indexes the closing bullets turn back into
 * amounts. No state is kept between calls, but the optional parts of the game and the report are
 * dereferenced without a test, so the caller must know that they are there.
 */
#include "render/jackpots_report.h"

#include "render/figures.h"
#include "render/report_words.h"
#include "render/text.h"

#include <fmt/format.h>

#include <algorithm>

namespace render {

using namespace engine;

// One pass finds both answers. With returns of 80, 110, 120, 90 and 130 against a stake of 100,
// highest ends at 4 and worth holds {1, 2} and {4, 4}. Empty rows leave highest at 0, an index to
// no row, so a caller must rule them out before using it.
JackpotsFinding jackpotsFinding(const std::vector<JackpotRow>& rows, std::int64_t stake) {
    JackpotsFinding finding;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // The comparison is strict, so a later row that only equals the best leaves the earlier
        // one in place.
        if (rows[k].expectedReturn > rows[finding.highest].expectedReturn)
            finding.highest = k;
        // Negating >= instead of writing < also skips a NaN return, which compares false with
        // everything.
        if (!(rows[k].expectedReturn >= static_cast<Real>(stake)))
            continue;
        // Row k extends the last run if that run ended at k - 1; any skipped row in between makes
        // it start a new one.
        if (!finding.worth.empty() && finding.worth.back().second + 1 == k)
            finding.worth.back().second = k;
        else
            finding.worth.push_back({k, k});
    }
    return finding;
}

std::optional<std::int64_t> salesFiguresEnd(const GameModel& game, std::int64_t lastJackpot) {
    // The order of the tests matters: sales is dereferenced only after soldFrom says it is in use,
    // and back() is read only after the list proves not to be empty. Taking back() for the largest
    // jackpot relies on an ascending list. A cycle that ends exactly on the last figure needs no
    // warning and gives nullopt.
    if (game.soldFrom != GameModel::Sold::fromSales || game.sales->jackpots.empty() ||
        game.sales->jackpots.back() >= lastJackpot)
        return std::nullopt;
    return game.sales->jackpots.back();
}

std::string cycleText(const GameModel& game) {
    const lottery::JackpotRules& rules = *game.jackpotRules;
    const lottery::Currency& currency = game.currency;
    const std::string jackpot = words::tierLabel(game, game.firstPool());
    std::string text =
        fmt::format("Along its cycle the {} starts at {} and, while nobody wins it, ", jackpot,
                    moneyText(currency, rules.start));
    // A positive growth per ticket takes precedence, and the fixed increase then goes unmentioned.
    if (rules.increasePerTicket > 0)
        text += fmt::format("grows by {} for each other ticket a draw sells",
                            moneyText(currency, rules.increasePerTicket));
    else
        text += fmt::format("grows by {} a draw", moneyText(currency, rules.increase));
    if (rules.cap) {
        text += fmt::format(", up to {}", moneyText(currency, *rules.cap));
        // Tier numbers above 0 name a receiving tier; otherwise the sentence says nothing of the
        // excess.
        if (rules.excessTier > 0)
            text += fmt::format(", the growth beyond going to {}",
                                words::tierLabel(game, rules.excessTier));
    }
    if (rules.mustBeWon()) {
        // The first rule that is set gives the wording. The last arm dereferences drawsAtCap
        // untested, so mustBeWon() has to imply that one of the three is set.
        const std::string where =
            rules.mustBeWonAfter
                ? fmt::format("after {}", counted(*rules.mustBeWonAfter, "rollover"))
            : rules.mustBeWonAt
                ? fmt::format("at {} or more", moneyText(currency, *rules.mustBeWonAt))
                : fmt::format("after {} at the cap", counted(*rules.drawsAtCap, "draw"));
        text += fmt::format("; it must be won {}, else it rolls down to {}", where,
                            rules.rollDownTier > 0 ? words::tierLabel(game, rules.rollDownTier)
                                                   : std::string("the next tier with winners"));
    }
    const lottery::JackpotCycle cycle = studyCycle(game, true);
    // Both extremes start from the first level, so the cycle must have at least one. Scanning all
    // levels keeps the range right even where sales do not rise with the jackpot.
    std::int64_t fewest = cycle.levels.front().sold, most = fewest;
    for (const lottery::JackpotLevel& level : cycle.levels) {
        fewest = std::min(fewest, level.sold);
        most = std::max(most, level.sold);
    }
    if (cycle.levels.size() == 1)
        text += fmt::format(". It stays at {}", moneyText(currency, cycle.levels.front().jackpot));
    else
        text += fmt::format(". Its {} run from {} to {}",
                            counted(static_cast<std::int64_t>(cycle.levels.size()), "jackpot"),
                            amountText(currency, cycle.levels.front().jackpot),
                            moneyText(currency, cycle.levels.back().jackpot));
    if (!cycle.complete)
        text += fmt::format(" (the first {}: it grows on beyond)", lottery::maxCycleLevels);
    if (game.cycleShares())
        text += fewest == most ? fmt::format(", each draw selling {} other tickets", grouped(most))
                               : fmt::format(", the draws selling {} to {} other tickets",
                                             grouped(fewest), grouped(most));
    else
        text += ", paid whole to each winner";
    if (const auto end = salesFiguresEnd(game, cycle.levels.back().jackpot))
        text += fmt::format("; beyond {}, the largest jackpot of its sales figures, each draw is "
                            "taken to sell as many as there",
                            moneyText(currency, *end));
    // The clauses above are appended without a closing stop, since which of them comes last
    // depends on the game.
    return text + ".";
}

std::string jackpotsReport(const StudyReport& report) {
    const GameModel& game = report.game;
    const std::vector<JackpotRow>& rows = *report.jackpots;
    const std::int64_t stake = game.ticketPrice * report.odds.tickets;
    std::string out = "What is one draw worth at each jackpot of the cycle?\n";
    if (!game.cycle)
        out += wrapped(cycleText(game));
    out += wrapped(fmt::format("One draw of {} ({}) at each jackpot the cycle reaches from its "
                               "start, with the other tickets that draw sells:",
                               counted(report.odds.tickets, "ticket"),
                               moneyText(game.currency, stake)));
    // The heading takes two rows, read downwards ("other" over "tickets"). Its six columns must
    // keep the order of the cells pushed for each jackpot below.
    std::vector<std::vector<std::string>> table = {
        {"jackpot", "other", "mean", "of the", "stake", "shared"},
        {"", "tickets", "return", "stake", "back", ""}};
    bool forced = false;
    for (const JackpotRow& row : rows) {
        const JackpotRowFigures figures = jackpotRowFigures(
            game.currency, stake, row.jackpot, row.sold, static_cast<double>(row.expectedReturn),
            row.atLeastStake, row.shared);
        table.push_back({figures.jackpot + (row.mustBeWon ? "*" : ""), figures.sold, figures.mean,
                         figures.share, figures.stakeBack, figures.shared});
        // Remembers whether any row got a star, so that the footnote appears only when there is
        // one to explain.
        forced = forced || row.mustBeWon;
    }
    out += tableText(table);
    if (forced)
        out += wrapped("* The jackpot must be won: nobody winning it, it rolls down.");
    const JackpotsFinding finding = jackpotsFinding(rows, stake);
    const JackpotRow& highest = rows[finding.highest];
    // The share is the mean return over the whole stake: 150 back on a stake of 200 is 75 percent.
    // Indexing with highest is valid only because the report has at least one row.
    out += wrapped(
        fmt::format("- The mean return is highest at a jackpot of {}: {} ({} of the stake).",
                    moneyText(game.currency, highest.jackpot),
                    meanMoneyText(game.currency, static_cast<double>(highest.expectedReturn)),
                    percentText(static_cast<double>(highest.expectedReturn) /
                                static_cast<double>(stake) * 100)));
    if (finding.worth.empty()) {
        out += wrapped("- At none of these jackpots is a ticket worth its price.");
    } else {
        // A run of one row gives a single amount, a longer one its two ends: {1, 2} becomes "A to
        // B" with the jackpots of rows 1 and 2.
        std::vector<std::string> spans;
        for (const auto& [first, last] : finding.worth)
            spans.push_back(first == last
                                ? amountText(game.currency, rows[first].jackpot)
                                : amountText(game.currency, rows[first].jackpot) + " to " +
                                      amountText(game.currency, rows[last].jackpot));
        // The currency code is added once after the whole list, and its leading space goes with it
        // when the code is empty.
        out += wrapped(fmt::format("- A ticket is worth its price at a jackpot of {}{}.",
                                   words::joined(spans),
                                   game.currency.code.empty() ? "" : " " + game.currency.code));
    }
    return out;
}

} // namespace render
