/*
 * Writes a study's results as plain English text, in separate sections for the exact answer, the
 * details, the budgets and the simulation. exactReport strings together the answer, the payment
 * notes, the optional comparisons and the odds table, each built by a helper here that only reads
 * the StudyReport. Tier 0 stands for no prize, so loops over the prizes start at 1 and the tier
 * tables print it last. Sentences go through wrapped, while lines of a fixed shape are appended as
 * they are. The report's simulation and budgets are optional, yet throughputText,
 * rareIntervalText, simulationReport and budgetsReport read them unchecked, so they must be set
 * before those are called.
 */
#include "render/text_report.h"

#include "engine/exact/top_tiers.h"
#include "lottery/prize_table.h"
#include "render/figures.h"
#include "render/jackpots_report.h"
#include "render/report_words.h"
#include "render/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace render {

using namespace engine;
using namespace words;

namespace {

// "first" for the built-in game's first prize, as englishTierName; else null.
const char* builtinTierWord(const GameModel& game, int tier) {
    // Indexed by tier. Tier 0 has an empty word because it is no prize, and the test below turns
    // it away. The table needs an entry for each tier below lottery::tierSlots.
    static constexpr const char* ordinals[] = {"",      "first", "second",  "third",  "fourth",
                                               "fifth", "sixth", "seventh", "general"};
    // Built-in draws are not enough: the tier must also bear the built-in name. One with another
    // name gives null, and topPrizesText then writes the model's own name for it.
    if (tier <= 0 || tier >= lottery::tierSlots || !game.builtinDraws ||
        game.tiers[static_cast<std::size_t>(tier)].name != lottery::tierNamesUtf8[tier])
        return nullptr;
    return ordinals[tier];
}

} // namespace

// "first or second prize", "Jackpot, Match 5 or Match 4 + Powerball prize": the top prizes that a
// report names.
std::string topPrizesText(const engine::GameModel& model) {
    const std::vector<int> top = engine::topPrizeTiers(model);
    if (top.empty())
        return "top prize";
    std::string text;
    for (std::size_t i = 0; i < top.size(); ++i) {
        const auto tier = static_cast<std::size_t>(top[i]);
        // The separator depends on the position: three tiers read "A, B or C", two read "A or B",
        // and one stands alone.
        text += (i == 0                ? ""
                 : i + 1 == top.size() ? " or "
                                       : ", ") +
                (builtinTierWord(model, top[i]) ? builtinTierWord(model, top[i])
                                                : model.tiers[tier].name);
    }
    // The noun is added once, after the last name. budgetsReport cuts this text at its last space
    // to make a heading of two lines, so the result must end in a separate word; the fallback "top
    // prize" keeps to that too.
    return text + " prize";
}

namespace {

// The width of the tier names' column: the widest name, and at least the heading's.
int nameColumn(const GameModel& game) {
    int width = displayWidth("name");
    // Tier 0 is measured as well, since simulationReport prints a row for it.
    for (std::size_t tier = 0; tier < game.tiers.size(); ++tier)
        width = std::max(width, displayWidth(tierLabel(game, tier)));
    return width;
}

bool anyLimit(const GameModel& game) {
    // Only the prize tiers are asked, from 1 up. The answer decides whether detailsReport prints
    // the chance of a refusal and simulationReport the count of refused runs against the expected
    // one.
    for (int tier = 1; tier < game.tierCount(); ++tier)
        if (game.limited(tier))
            return true;
    return false;
}

// A chi-square test in two lines: what was tested and its p-value, then the statistic and its
// cells; or why there is no valid test.
void appendFit(std::string& out, const char* what, const FitTest& test, const char* cell,
               const char* cells, const char* tooFew) {
    // The caller passes both forms of the cell's noun, because counted would otherwise put an s at
    // the very end, which does not suit a noun such as "cell (rare tiers pooled)".
    if (test.valid()) {
        append(out, "Chi-square test of {}: p = {:.3f}\n", what, test.pValue);
        append(out, "  {:.2f} with {}, on {}\n", test.statistic,
               counted(test.degreesOfFreedom, "degree of freedom", "degrees of freedom"),
               counted(test.cells, cell, cells));
    } else {
        append(out, "Chi-square test of {}: none, {}\n", what, tooFew);
        append(out, "  (a valid test needs two cells or more that each expect five)\n");
    }
}

} // namespace

std::string throughputText(const StudyReport& report) {
    const SimulationReport& simulation = *report.simulation;
    const std::int64_t runs = simulation.summary.runs;
    // The product is taken in doubles, as runs times tickets times draws can pass the range of a
    // 64-bit integer. For 3000 runs of 100 tickets in each of 10 draws it is 3,000,000.
    const double tickets = static_cast<double>(runs) * static_cast<double>(report.odds.tickets) *
                           static_cast<double>(report.game.terms.draws);
    std::string out = fmt::format("{} in {:.2f} s", counted(runs, "run"), simulation.seconds);
    // Without a measured time there is no rate to give: the division would be by zero.
    if (simulation.seconds > 0)
        append(out, ", {} tickets a second", ticketRateText(tickets / simulation.seconds));
    append(out, " on {}", counted(simulation.threads, "thread"));
    if (simulation.threads < simulation.threadsAsked)
        append(out, "\nonly {} of the {} threads asked for could be started", simulation.threads,
               simulation.threadsAsked);
    return out;
}

namespace {

// What the player plays as its question names it: "6000 tickets", "a system of 10 numbers",
// "your 3 lines", and the draws: "10 tickets in each of 520 draws".
std::string ticketsText(const StudyReport& report) {
    const lottery::Entry& entry = report.entry;
    std::string text;
    switch (entry.kind) {
    case lottery::Entry::Kind::quickPicks:
        text = counted(report.odds.tickets, "ticket");
        break;
    case lottery::Entry::Kind::system:
        // A system is named by the numbers it covers. Its count of lines is left to runSentence,
        // which follows the question in answerText.
        text = fmt::format("a system of {} numbers", entry.systemNumbers);
        if (entry.systemSecond > 0)
            text += fmt::format(" and {} of the second drum", entry.systemSecond);
        break;
    case lottery::Entry::Kind::lines:
        // A single line is named without its count; answerText matches it with "does" in the
        // question.
        text = report.odds.tickets == 1 ? std::string("your line")
                                        : fmt::format("your {} lines", report.odds.tickets);
        break;
    }
    if (report.game.terms.draws > 1)
        text += fmt::format(" in each of {} draws", grouped(report.game.terms.draws));
    return text;
}

// What the run is, in a sentence: the tickets, the draws, the stake, and how prizes are paid
// when that is not as advertised.
std::string runSentence(const StudyReport& report) {
    const GameModel& game = report.game;
    const lottery::PaymentTerms& terms = game.terms;
    // The noun carries on from the question that answerText puts above this sentence. A system's
    // question names numbers, not lines, so its sentence starts with "Its" and gives the count of
    // lines.
    std::string text =
        counted(report.odds.tickets,
                report.entry.kind == lottery::Entry::Kind::quickPicks ? "ticket" : "line");
    if (report.entry.kind == lottery::Entry::Kind::system)
        text = "Its " + text;
    if (terms.draws > 1)
        text += fmt::format(" in each of {} draws", grouped(terms.draws));
    text += fmt::format(" at {} each: {} staked", amountText(game.currency, game.ticketPrice),
                        share(report, report.odds.stake));
    // Amounts of the run are written with share and amounts of the game with money, which is why
    // this sentence sets the game's prizes and jackpot apart from the rest.
    if (report.entry.members > 1)
        text += fmt::format(" by each of {} members, who share every prize: each amount below "
                            "is one member's, but the game's prizes and jackpot",
                            grouped(report.entry.members));
    // Each departure from prizes paid as advertised adds one phrase, in the order pools, cash,
    // tax. With none of them, the sentence ends after the stake.
    std::vector<std::string> how;
    // The cycle is asked first, so a game that has one does not also get the phrase with a fixed
    // number of other tickets. firstPool must be a valid tier here, as it is used as an index at
    // once.
    if (game.cycle) {
        const std::string jackpot = tierLabel(game, static_cast<std::size_t>(game.firstPool()));
        how.push_back(fmt::format(
            "every draw's {} as its cycle moves from {}, {}", jackpot,
            money(game, game.tiers[static_cast<std::size_t>(game.firstPool())].advertised),
            game.cycleShares() ? "shared with the winners among the other tickets the draw sells"
                               : "paid whole to each winner"));
    } else if (game.sharesPools()) {
        // The number of other tickets is read without a check, so sharesPools may hold here only
        // when terms.sold has a value.
        how.push_back(fmt::format("the {} shared with the winners among {} other tickets a draw{}",
                                  joined(tiersWhere(game, &TierModel::pool)), grouped(*terms.sold),
                                  game.soldFrom == GameModel::Sold::fromSales
                                      ? " (the game's sales at this jackpot)"
                                      : ""));
    }
    const std::vector<std::string> annuities = tiersWhere(game, &TierModel::annuity);
    // Both an annuity tier and a cash value are needed for this phrase. With an annuity alone,
    // paymentNotes says instead that it is counted at its advertised amount.
    if (!annuities.empty() && terms.cashValue)
        how.push_back(fmt::format("the {} paid in cash at {} of the advertised amount",
                                  joined(annuities), lottery::fractionText(*terms.cashValue)));
    if (terms.tax.millionths > 0)
        how.push_back(fmt::format("{} tax taken of every prize{}", lottery::percentText(terms.tax),
                                  terms.taxFree > 0 ? " above " + money(game, terms.taxFree)
                                                    : std::string()));
    if (!how.empty())
        text += "; " + joined(how);
    return text + ".";
}

// The player's answer, first: what the run costs, what it typically and on average gives back,
// the chance of the stake back, and what a chance of the first prize takes.
std::string answerText(const StudyReport& report) {
    const GameModel& game = report.game;
    const LawSummary& law = report.exact;
    const std::int64_t stake = report.odds.stake;
    // Finds a percentile by its value in quantilePercents, whose index it shares with the law's
    // quantiles. One that is not listed gives 0, which would read as nothing back, so 50 and 99
    // must stay in that list.
    const auto quantile = [&](int percent) {
        for (int i = 0; i < quantileCount; ++i)
            if (quantilePercents[i] == percent)
                return law.quantiles[i];
        return std::int64_t{0};
    };
    // A loss or a gain against the stake: exact for a return that is an amount, to the hundredth
    // for an average.
    const auto difference = [&](auto back) {
        // The stake is cast to the type of the amount: an integer return is subtracted exactly,
        // and a mean stays a double. With 3,000 back of a stake of 5,000 the change is -2,000, a
        // loss of 40.0% of the stake.
        const auto change = back - static_cast<decltype(back)>(stake);
        const double share =
            std::abs(static_cast<double>(change)) / static_cast<double>(stake) * 100;
        // This case must come before the wording below, which would call a change of 0 a gain.
        if (change == 0)
            return std::string("the stake back, no more");
        // The name is qualified because the local variable share hides the function here. The sign
        // goes into the word loss or gain, so the amount is passed as positive.
        return fmt::format("a {} of {} ({:.1f}% of the stake)", change < 0 ? "loss" : "gain",
                           render::share(report, change < 0 ? -change : change), share);
    };
    const bool ownEntry = report.entry.kind != lottery::Entry::Kind::quickPicks;
    // Decides between "does" and "do": a system is one thing however many lines it has, and so is
    // a single ticket or line.
    const bool one = report.entry.kind == lottery::Entry::Kind::system || report.odds.tickets == 1;
    std::string out =
        wrapped(fmt::format("What {} {} give back?", one ? "does" : "do", ticketsText(report)));
    out += wrapped(runSentence(report));
    const std::int64_t median = quantile(50);
    const char* they = report.entry.kind == lottery::Entry::Kind::system ? "it" : "they";
    const char* get = report.entry.kind == lottery::Entry::Kind::system ? "gets" : "get";
    // A median of 0 means that at least half the returns are 0, so it has a sentence of its own.
    // Otherwise the last word follows the side: below a median that is a loss, returns lose more;
    // below one that is a gain, they gain less.
    out +=
        wrapped(median == 0 ? fmt::format("- At least half the time {} {} nothing back.", they, get)
                            : fmt::format("- Half the time {} {} back {} or less: {} or {}.", they,
                                          get, share(report, median), difference(median),
                                          median < stake ? "more" : "less"));
    const double mean = static_cast<double>(report.odds.expectedReturn);
    out += wrapped(fmt::format("- On average {} {} back {}: {}.", they, get, share(report, mean),
                               difference(mean)));
    out += wrapped(fmt::format("- The chance of getting back at least the stake: {}.",
                               chanceText(law.atLeastStake)));
    out += wrapped(fmt::format("- The chance of winning any prize at all: {}.",
                               chanceText(static_cast<double>(report.odds.anyPrizeProbability))));
    // The return stays at or below the 99th percentile with a chance of at least 99%, which leaves
    // at most 1% above it. Returns are separate amounts, so the chance above it can be smaller
    // than 1%, hence "at most".
    out += wrapped(fmt::format("- At most one time in a hundred do{} {} get back more than {}.",
                               report.entry.kind == lottery::Entry::Kind::system ? "es" : "", they,
                               share(report, quantile(99))));
    // "9,692,843 tickets give a 50% chance, 32,198,926 a 90% chance and ..."
    std::vector<std::string> needs;
    // ticketsForTopPrize and topPrizeChances go by the same index. Only the first entry carries
    // the noun and "give a", so that the joined list reads as one sentence.
    for (std::size_t i = 0; i < report.ticketsForTopPrize.size(); ++i) {
        const auto& tickets = report.ticketsForTopPrize[i];
        // The draws of the run's tickets that so many take, and the years those draws take.
        const std::int64_t draws =
            tickets ? (*tickets + report.odds.tickets - 1) / report.odds.tickets : 0;
        const std::optional<double> years = yearsOfDraws(draws, game.drawsPerWeekThousandths);
        std::string need;
        if (ownEntry) { // the entry's own draws, each of all its lines
            need = tickets ? grouped(draws) : "more than 4.6e+18";
            if (i == 0)
                need += draws == 1 ? " draw" : " draws";
            if (tickets && years)
                need += " (" + yearsText(*years) + ")";
        } else {
            // Quick picks are counted in tickets, not draws. The draws follow in brackets only
            // when a run spans several of them or when the years they take are known.
            need = tickets ? grouped(*tickets) : "more than 4.6e+18";
            if (i == 0)
                need += " tickets";
            if (tickets && (game.terms.draws > 1 || years))
                need += " (" + grouped(draws) + (draws == 1 ? " draw" : " draws") +
                        (years ? ", " + yearsText(*years) : std::string()) + ")";
        }
        needs.push_back(fmt::format("{} {} {:g}% chance", need, i == 0 ? "give a" : "a",
                                    topPrizeChances[i] * 100));
    }
    out += wrapped(fmt::format("- For at least one {}: {}.", tierLabel(game, 1), joined(needs)));
    return out;
}

// What the figures take pools, annuities and draws to be, and the break-even jackpot.
std::string paymentNotes(const StudyReport& report) {
    const GameModel& game = report.game;
    const lottery::PaymentTerms& terms = game.terms;
    std::string out;
    const std::vector<std::string> pools = tiersWhere(game, &TierModel::pool);
    if (game.cycle)
        out += wrapped(cycleText(game));
    // This note is for pools with neither a number of other tickets nor a cycle. Where pools are
    // shared, the notes below give figures instead.
    if (!pools.empty() && !terms.sold && !game.cycle)
        out += wrapped(fmt::format(
            "The {} is paid whole to each winner here, though a draw's winners share it: --sold "
            "N, the other tickets sold in a draw, takes the sharing in.",
            joined(pools)));
    if (game.sharesPools() && !game.cycle) {
        // One note for each pool, because each has its own average payment and its own chance of a
        // second winner.
        for (int tier = 1; tier < game.tierCount(); ++tier) {
            const auto t = static_cast<std::size_t>(tier);
            if (!game.tiers[t].pool)
                continue;
            out += wrapped(fmt::format(
                "The {}: a winning ticket is paid {} on average, and shares it with another "
                "winner with a chance of {}.",
                tierLabel(game, t),
                money(game, static_cast<double>(report.odds.expectedPayment[t])),
                chanceText(static_cast<double>(report.odds.sharedProbability[t]))));
        }
        // The same words stand further down for a cycle. The two conditions exclude each other,
        // one asking for no cycle and the other for one, so the note is printed at most once.
        out += wrapped("The other tickets are taken as random picks: players' favourite numbers "
                       "make sharing somewhat more likely.");
    }
    const std::vector<std::string> annuities = tiersWhere(game, &TierModel::annuity);
    // With a cash value set, runSentence has already told the fraction paid, so this speaks only
    // when there is none.
    if (!annuities.empty() && !terms.cashValue)
        out += wrapped(fmt::format("The {} is counted at its advertised amount, an annuity; "
                                   "paid in cash it is less (--cash FRACTION).",
                                   joined(annuities)));
    if (game.cycle && game.cycleShares())
        out += wrapped("The other tickets are taken as random picks: players' favourite numbers "
                       "make sharing somewhat more likely.");
    // Along the cycle a draw's sales follow its jackpot: --jackpots answers at each.
    if (game.firstPool() > 0 && !game.cycle) {
        const std::string jackpot = tierLabel(game, static_cast<std::size_t>(game.firstPool()));
        const std::vector<JackpotRange>& ranges = report.breakEvenJackpots;
        // Three outcomes are told apart: no jackpot breaks even, one range reaches up to
        // lottery::maxAmount, or the jackpots that break even form other ranges. The last case
        // includes a single range that stops short of maxAmount.
        if (ranges.empty()) {
            out +=
                wrapped(fmt::format("Break-even jackpot: none; no advertised {} up to {} makes a "
                                    "ticket worth its price on these terms.",
                                    jackpot, money(game, lottery::maxAmount)));
        } else if (ranges.size() == 1 && ranges[0].to == lottery::maxAmount) {
            out += wrapped(fmt::format("Break-even jackpot: a ticket is worth its price, on these "
                                       "terms, from an advertised {} of {}.",
                                       jackpot, money(game, ranges[0].from)));
        } else {
            // Tax on a share above the tax-free amount: a larger jackpot may be worth less.
            std::vector<std::string> spans;
            // A range that reaches maxAmount is written as open-ended, with "from" alone; the
            // others are written with both ends.
            for (const JackpotRange& range : ranges)
                spans.push_back(range.to == lottery::maxAmount
                                    ? "from " + money(game, range.from)
                                    : amountText(game.currency, range.from) + " to " +
                                          money(game, range.to));
            // The first branch has taken the case of no ranges, so there is a front to read. Three
            // spans read "A, B or C".
            std::string list = spans.front();
            for (std::size_t i = 1; i < spans.size(); ++i)
                list += (i + 1 == spans.size() ? " or " : ", ") + spans[i];
            out += wrapped(fmt::format(
                "Break-even jackpot: a ticket is worth its price, on these terms, at an advertised "
                "{} of {}, and at no other: the tax on a prize above {} can make a larger jackpot "
                "worth less.",
                jackpot, list, money(game, terms.taxFree)));
        }
    }
    if (terms.draws > 1 && !game.sharesPools() && !game.cycle)
        out += wrapped(fmt::format(
            "With prizes paid whole, {} draws of {} have the law of {} tickets in one draw.",
            grouped(terms.draws), counted(report.odds.tickets, "ticket"),
            grouped(report.odds.tickets * terms.draws)));
    return out;
}

// The odds of one ticket, tier by tier, each column as wide as its widest entry.
std::string oddsTable(const StudyReport& report) {
    const GameModel& game = report.game;
    const ExactOdds& odds = report.odds;
    const std::int64_t allTickets = game.allTickets;
    const int tierCount = game.tierCount();
    const double tickets = static_cast<double>(odds.tickets * game.terms.draws);
    struct Row {
        std::string name, prize, winning, odds, expected;
    };
    std::vector<Row> rows;
    const std::vector<std::string> prizes = amountColumn(game, game.column(&TierModel::prize));
    // With 9 tiers, steps 1 to 8 give tiers 1 to 8, and step 9 gives 9 % 9 = 0. The row for a step
    // is thus stored at step - 1, which the printing loop below relies on.
    for (int step = 1; step <= tierCount; ++step) {
        const auto tier = static_cast<std::size_t>(step % tierCount); // prizes first, none last
        const std::int64_t winning = odds.winningTickets[tier];
        // Tier 0 has neither odds nor a prize in its row, but its tickets and expected count are
        // still shown.
        const std::string oddsText =
            tier == 0 ? std::string() : "1 in " + ticketOddsFigure(allTickets, winning);
        rows.push_back({tierLabel(game, tier), tier == 0 ? "" : prizes[tier],
                        std::to_string(winning), oddsText,
                        expectedCountText(tickets * static_cast<double>(odds.probability[tier]))});
    }
    // The starting widths are the lengths of the headings, such as 7 for "winning", so a column
    // cannot be narrower than its title. Names are measured in display columns because padded
    // counts them in the same way.
    int name = displayWidth("name"), prize = 5, winning = 7, oddsWidth = 4, expected = 8;
    for (const Row& row : rows) {
        name = std::max(name, displayWidth(row.name));
        prize = std::max(prize, static_cast<int>(row.prize.size()));
        winning = std::max(winning, static_cast<int>(row.winning.size()));
        oddsWidth = std::max(oddsWidth, static_cast<int>(row.odds.size()));
        expected = std::max(expected, static_cast<int>(row.expected.size()));
    }
    std::string out = "How likely is each prize?\n";
    append(out, "Exact odds of one ticket, out of {} = {} tickets\n", game.ticketsFormula,
           grouped(allTickets));
    // The headings are read downwards over two lines, as "winning tickets" and "expected wins".
    // Both lines and the rows take the same widths, so a change of format in one must be made in
    // all three.
    append(out, "tier  {}  {:>{}}  {:>{}}  {:<{}}  {:>{}}\n", padded("name", name), "prize", prize,
           "winning", winning, "odds", oddsWidth, "expected", expected);
    append(out, "      {}  {:>{}}  {:>{}}  {:<{}}  {:>{}}\n", padded("", name), "", prize,
           "tickets", winning, "", oddsWidth, "wins", expected);
    for (int step = 1; step <= tierCount; ++step) {
        const Row& row = rows[static_cast<std::size_t>(step - 1)];
        append(out, "{:4}  {}  {:>{}}  {:>{}}  {:<{}}  {:>{}}\n", step % tierCount,
               padded(row.name, name), row.prize, prize, row.winning, winning, row.odds, oddsWidth,
               row.expected, expected);
    }
    // The column shows what is paid, not what is advertised, so a single tier where the two differ
    // is enough for the note.
    if (std::any_of(game.tiers.begin(), game.tiers.end(),
                    [](const TierModel& tier) { return tier.prize != tier.advertised; }))
        out += wrapped("The prizes are what a winner alone is paid, in cash and after tax.");
    std::vector<std::string> shared;
    // This list is for prizes valued at a typical amount. Where sharesPools holds, the pools are
    // left out of it.
    for (int tier = 1; tier < tierCount; ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        if (game.tiers[t].shared && !(game.sharesPools() && game.tiers[t].pool))
            shared.push_back(tierLabel(game, t));
    }
    // Tier 0 is no prize, so tierCount - 1 is the number of prize tiers. When they are all in the
    // list, one sentence replaces the row of names.
    if (static_cast<int>(shared.size()) == tierCount - 1)
        out += wrapped("Every prize is shared among its winners: each is valued at a typical "
                       "amount (--prize sets another).");
    else if (!shared.empty())
        out += wrapped("Shared among their winners, valued at a typical amount: " + joined(shared) +
                       ".");
    return out;
}

// The player's own lines beside as many quick picks: the same mean, other chances.
std::string quickPicksComparison(const StudyReport& report) {
    const LawSummary& own = report.exact;
    // Read without a check, since exactReport calls this only when the report holds quick picks.
    const LawSummary& quick = *report.quickPicks;
    const GameModel& game = report.game;
    std::string out =
        wrapped(fmt::format("And as {} quick picks? The same mean return, {}, but other chances:",
                            grouped(report.odds.tickets),
                            share(report, static_cast<double>(report.odds.expectedReturn))));
    // The reason takes the place of the table, and none of this law's quantiles or chances are
    // read.
    if (!quick.outOfReach.empty())
        return out + wrapped("  the law of so many quick picks is out of reach: it " +
                             quick.outOfReach + ".");
    // The same lookup as in answerText, but for either law; here too a percentile that is not
    // listed would give 0.
    const auto at = [](const LawSummary& law, int percent) {
        for (int i = 0; i < quantileCount; ++i)
            if (quantilePercents[i] == percent)
                return law.quantiles[i];
        return std::int64_t{0};
    };
    const char* own_ =
        report.entry.kind == lottery::Entry::Kind::system ? "the system" : "your lines";
    // The first row is the heading, with an empty corner above the names of the rows. tableText
    // aligns that first column left and the two columns of figures right.
    std::vector<std::vector<std::string>> rows = {
        {"", own_, "quick picks"},
        {"any prize", chanceFigure(static_cast<double>(report.odds.anyPrizeProbability)),
         chanceFigure(report.quickPicksAnyPrize)},
        {"the stake back", chanceFigure(own.atLeastStake), chanceFigure(quick.atLeastStake)},
        {"a " + topPrizesText(game), chanceFigure(own.topPrize), chanceFigure(quick.topPrize)},
        {"half the time at most", share(report, at(own, 50)), share(report, at(quick, 50))},
        {"99 times in 100 at most", share(report, at(own, 99)), share(report, at(quick, 99))},
    };
    std::string table = tableText(rows, 1);
    // Indented under its question.
    for (std::size_t at = 0; at < table.size();) {
        // tableText ends each row with a line feed, so the search finds one and moves on to the
        // start of the next row. After the last row the position equals size() and the loop stops.
        // The search starts after the insertion, so it already sees the shifted text.
        table.insert(at, "  ");
        at = table.find('\n', at) + 1;
    }
    return out + table;
}

// The prizes of a class's lines, in a phrase: "1 Klasse 1, 24 Klasse 3 and 80 Klasse 7".
std::string linesText(const GameModel& game, const DrawClass& draw) {
    std::vector<std::string> parts;
    for (int tier = 1; tier < game.tierCount(); ++tier)
        if (const std::int64_t lines = draw.lines[static_cast<std::size_t>(tier)]; lines > 0) {
            // The built-in game's names take a plural: "12 third prizes".
            std::string name = tierLabel(game, static_cast<std::size_t>(tier));
            // Only a name that ends in " prize" takes an s. Others, such as "Klasse 3", stay as
            // they are even for 24 lines.
            if (lines > 1 && name.ends_with(" prize"))
                name += "s";
            parts.push_back(grouped(lines) + " " + name);
        }
    return joined(parts);
}

// What a system pays in each class of draw that pays it anything.
std::string systemOutcomesText(const StudyReport& report) {
    const GameModel& game = report.game;
    std::string out = "What does the system win in each draw?\n";
    std::int64_t nothing = 0;
    for (const DrawClass& draw : report.systemOutcomes) {
        // When each of the lines falls in tier 0 the class pays nothing. It gets no bullet of its
        // own; its draws are added up for the closing line.
        if (draw.lines[0] == report.odds.tickets) {
            nothing += draw.draws;
            continue;
        }
        // "4 winning numbers and the special number", "3 winning numbers, not the second
        // drum's", "2 winning numbers, 1 special and 2 of the second drum's".
        std::vector<std::string> parts = {
            fmt::format("{} winning number{}", draw.mainHits, draw.mainHits == 1 ? "" : "s")};
        if (game.special == 1 && draw.specialHits == 1)
            parts.push_back("the special number");
        else if (game.special > 1 && draw.specialHits > 0)
            parts.push_back(fmt::format("{} special", draw.specialHits));
        // An empty part marks a missed second number. The list below skips it, but it still counts
        // as the last part, so what stands before it is joined with a comma and "not the second
        // drum's" can end the phrase.
        if (game.secondPick == 1)
            parts.push_back(draw.secondHits == 1 ? "the second drum's" : "");
        else if (game.secondPick > 1)
            parts.push_back(fmt::format("{} of the second drum's", draw.secondHits));
        std::string hits = parts.front();
        for (std::size_t i = 1; i < parts.size(); ++i)
            if (!parts[i].empty())
                hits += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
        if (game.secondPick == 1 && draw.secondHits == 0)
            hits += ", not the second drum's";
        // Adds lines times prize over the prize tiers: 2 lines at 1,000 and 1 at 5,000 pay 7,000.
        // The prize is what a winner alone is paid, which the closing note on pools points out.
        std::int64_t paid = 0;
        for (int tier = 1; tier < game.tierCount(); ++tier)
            paid += draw.lines[static_cast<std::size_t>(tier)] *
                    game.tiers[static_cast<std::size_t>(tier)].prize;
        // A class counts its draws, so its chance is its part of allDraws: 5 draws of 1,000 make
        // 0.005.
        const double chance =
            static_cast<double>(draw.draws) / static_cast<double>(report.allDraws);
        out += wrapped(fmt::format("- {} ({}): {}, from {}.", hits, chanceFigure(chance),
                                   share(report, paid), linesText(game, draw)));
    }
    out += wrapped(fmt::format(
        "- Any other draw ({}): nothing.",
        chanceFigure(static_cast<double>(nothing) / static_cast<double>(report.allDraws))));
    if (game.sharesPools())
        out += wrapped("A pool is counted here as won alone; shared, it pays less.");
    return out;
}

} // namespace

// Builds on the same word as topPrizesText, so the two name a tier alike. No value comes back for
// tier 0, for a game without the built-in draws and for a tier under another name, which leaves
// the choice of a name to the caller.
std::optional<std::string> englishTierName(const GameModel& game, int tier) {
    const char* word = builtinTierWord(game, tier);
    return word == nullptr ? std::nullopt : std::optional(std::string(word) + " prize");
}

// The player's answer comes first and the tables follow. The comparison with quick picks and the
// outcomes of a system appear only when the report holds them, each set off by a blank line.
std::string exactReport(const StudyReport& report) {
    const GameModel& game = report.game;
    const LawSummary& law = report.exact;
    std::string out;
    if (!game.description.empty())
        append(out, "{}\n", game.description);
    out += answerText(report);
    out += paymentNotes(report);
    if (report.quickPicks)
        out += "\n" + quickPicksComparison(report);
    if (!report.systemOutcomes.empty())
        out += "\n" + systemOutcomesText(report);
    out += '\n';
    out += oddsTable(report);

    append(out, "\nHow much do they get back, most of the time?\n");
    append(out, "The return that they stay at or below with a chance of p, exactly:\n");
    append(out, "    p       return       ROI\n");
    // The quantiles go in as one list and their texts are read back by the same index, beside
    // quantilePercents. The ROI next to them is worked out from the law's own stake.
    const std::vector<std::string> returns =
        shareColumn(report, {std::begin(law.quantiles), std::end(law.quantiles)});
    for (int i = 0; i < quantileCount; ++i)
        append(out, "{:4}%  {:>11}  {:7.2f}%\n", quantilePercents[i],
               returns[static_cast<std::size_t>(i)], roiPercent(law.quantiles[i], law.stake));
    append(out, "Chance of at least one {}: {}\n", topPrizesText(game), chanceText(law.topPrize));
    return out;
}

// Gathers the figures for a closer look. Unlike simulationReport, it tests for a simulation
// itself, so it can be called with exact results alone.
std::string detailsReport(const StudyReport& report) {
    const GameModel& game = report.game;
    const ExactOdds& odds = report.odds;
    std::string out = "Details\n";
    append(out, "Expected ROI: {:.2f}%; without the {}: {:.2f}%\n",
           static_cast<double>(odds.roiPercent), topPrizesText(game),
           static_cast<double>(odds.roiWithoutTopPercent));
    out += wrapped("Standard deviation of a run's return: " +
                   shareSpread(report, static_cast<double>(odds.roiStandardDeviation)));
    append(out, "P(return >= stake) = {:.6g}\n", report.exact.atLeastStake);
    if (anyLimit(game))
        append(out, "Probability that the fixed prize table refuses a run: {:.2e}\n",
               static_cast<double>(odds.refusalProbability));
    // A simulation can end without a completed run; then the whole block is left out, as neither a
    // deviation nor a test would have anything to rest on.
    if (report.simulation && report.simulation->summary.runs > 0) {
        const SimulationSummary& summary = report.simulation->summary;
        // A deviation needs two runs at least, as a single one has no spread.
        if (summary.runs > 1)
            out += wrapped("Simulated standard deviation: " +
                           shareSpread(report, summary.roiStandardDeviation));
        // The test of tier frequencies takes the lines as independent. Where they win together it
        // does not apply, and the reason is printed instead. The test of whole returns follows in
        // both cases.
        if (summary.independentLines)
            appendFit(out, "the tier frequencies", summary.tierTest, "cell (rare tiers pooled)",
                      "cells (rare tiers pooled)", "too few tickets");
        else
            out += "Chi-square test of the tier frequencies: none, for the lines win together\n";
        appendFit(out, "the returns against the exact law", summary.returnTest,
                  "bin of equal exact probability", "bins of equal exact probability",
                  "too few runs");
    }
    append(out, "Every exact probability in this report lies within {} of the truth.\n",
           boundText(report.errorBound()));
    return out;
}

// Writes one row for each budget, against the same expected ROI. A budget whose law is out of
// reach gets a short row in the table, and the reason is told below it.
std::string budgetsReport(const StudyReport& report) {
    const double expectedRoi = static_cast<double>(report.odds.roiPercent);
    const std::int64_t draws = report.game.terms.draws;
    std::string out;
    out += "What does a bigger budget change?\n";
    out += wrapped(fmt::format(
        "The expected ROI is {:.2f}% at any budget; the chances are not{}:", expectedRoi,
        draws > 1 ? fmt::format(" (tickets in each of {} draws)", grouped(draws)) : ""));
    // The last column is headed by the top prizes' names over two lines ("first or second",
    // "prize"), or, when they are too long for it, "top prize" with the names under the table.
    const std::string top = topPrizesText(report.game);
    // The text ends in a separate word, so a space is found. "first or second prize" is cut into
    // "first or second", which is 15 columns wide and just fits, and "prize". Longer names give
    // way to "top", and the line under the table spells them out.
    const std::size_t lastSpace = top.rfind(' ');
    const bool named = displayWidth(top.substr(0, lastSpace)) <= 15;
    // Each column as wide as its widest entry, right-aligned, two spaces apart.
    std::vector<std::vector<std::string>> rows = {
        {"", "", "back at least", "median", "ROI of a run",
         named ? top.substr(0, lastSpace) : "top"},
        {"tickets", "stake", "the stake", "ROI", "5% to 95%", top.substr(lastSpace + 1)}};
    // Holds pointers into report.budgets, which stays unchanged while they are in use.
    std::vector<const LawSummary*> outOfReach;
    for (const LawSummary& budget : *report.budgets) {
        if (!budget.outOfReach.empty()) {
            // With three entries where the headings have six, tableText lets "out of reach" run on
            // over the columns that have no figures.
            rows.push_back({grouped(budget.tickets), amountText(report.game.currency, budget.stake),
                            "out of reach"});
            outOfReach.push_back(&budget);
            continue;
        }
        // Gives a percentile as an ROI on this budget's own stake. One that is missing from
        // quantilePercents would show as 0%, so 5, 50 and 95 must be listed there.
        const auto at = [&](int percent) {
            for (int i = 0; i < quantileCount; ++i)
                if (quantilePercents[i] == percent)
                    return roiPercent(budget.quantiles[i], budget.stake);
            return 0.0;
        };
        // The ends of the ROI range are written at least 6 characters wide, so that they line up
        // from row to row within their single column.
        rows.push_back({grouped(budget.tickets), amountText(report.game.currency, budget.stake),
                        oneIn(budget.atLeastStake), fmt::format("{:.2f}%", at(50)),
                        fmt::format("{:6.2f}% to {:6.2f}%", at(5), at(95)),
                        oneIn(budget.topPrize)});
    }
    out += tableText(rows);
    if (!named)
        append(out, "Top prize: a {}.\n", top);
    // Why, once for each reason: "The laws of 1000 and 6000 tickets are out of reach: each ...".
    for (std::size_t first = 0; first < outOfReach.size();) {
        const std::string& reason = outOfReach[first]->outOfReach;
        std::vector<std::string> counts;
        for (const LawSummary* budget : outOfReach)
            if (budget->outOfReach == reason)
                counts.push_back(std::to_string(budget->tickets));
        // One count stands alone. Several are joined with commas and an "and" before the last, as
        // in "1000, 3000 and 6000".
        std::string list = counts.back();
        if (counts.size() > 1) {
            list = counts.front();
            for (std::size_t i = 1; i + 1 < counts.size(); ++i)
                list += ", " + counts[i];
            list += " and " + counts.back();
        }
        out += wrapped(
            counts.size() == 1
                ? fmt::format("The law of {} tickets is out of reach: it {}.", list, reason)
                : fmt::format("The laws of {} tickets are out of reach: each {}.", list, reason));
        // Moves past the neighbouring budgets with this reason, whose counts the sentence has just
        // named.
        while (first < outOfReach.size() && outOfReach[first]->outOfReach == reason)
            ++first;
    }
    return out;
}

// Explains why simulationReport prints the mean without an interval. The rare prizes' part is in
// percentage points of ROI, so it can be subtracted from the exact figure: an exact ROI of -40%
// with 15 points from rare prizes leaves -55% without them.
std::string rareIntervalText(const StudyReport& report) {
    const SimulationSummary& summary = report.simulation->summary;
    std::vector<std::string> names;
    for (const int tier : summary.rareTiers)
        names.push_back(tierLabel(report.game, static_cast<std::size_t>(tier)));
    const double exactRoi = static_cast<double>(report.odds.roiPercent);
    return fmt::format(
        "No confidence interval: prizes that {} expect to win fewer than {:g} times in all ({}) "
        "make {:.2f}% of the exact {:.2f}%. So few wins are far from normal: the runs' mean mostly "
        "falls short of the exact one, by chance alone, and a normal interval would mislead. "
        "Without those prizes the exact mean is {:.2f}%.",
        counted(summary.runs, "run"), rareWins, joined(names), summary.rareRoi, exactRoi,
        exactRoi - summary.rareRoi);
}

// Sets simulated figures beside exact ones: the mean, the quantiles, the chance of the stake back
// and the tier frequencies. What is printed before the early return does not need a completed run.
std::string simulationReport(const StudyReport& report) {
    const SimulationReport& facts = *report.simulation;
    const SimulationSummary& summary = facts.summary;
    const ExactOdds& odds = report.odds;
    const LawSummary& law = report.exact;
    const GameModel& game = report.game;
    std::string out;
    append(out, "Does a simulation agree?\n");
    const std::int64_t draws = game.terms.draws;
    const std::string where = draws == 1 ? "a random draw" : grouped(draws) + " random draws";
    // The heading gives the runs asked for and the seed. The figures further down rest on the runs
    // completed, which can be fewer after an interruption.
    switch (report.entry.kind) {
    case lottery::Entry::Kind::quickPicks:
        append(out, "Simulation: {}, each of {} at random, seed {}\n",
               counted(facts.runsAsked, "run"), counted(odds.tickets, "ticket"), facts.seed);
        break;
    case lottery::Entry::Kind::system:
        out += wrapped(fmt::format("Simulation: {}, each the system's {} lines in {}, seed {}",
                                   counted(facts.runsAsked, "run"), grouped(odds.tickets), where,
                                   facts.seed));
        break;
    case lottery::Entry::Kind::lines:
        out += wrapped(fmt::format("Simulation: {}, each your {} in {}, seed {}",
                                   counted(facts.runsAsked, "run"), counted(odds.tickets, "line"),
                                   where, facts.seed));
        break;
    }
    if (facts.interrupted)
        append(out, "Interrupted: the figures below cover the {} completed.\n",
               counted(summary.runs, "run"));
    // This must come before the figures, as the share of runs that got their stake back is divided
    // by the number of runs.
    if (summary.runs == 0) {
        append(out, "No run was completed.\n");
        return out;
    }
    if (anyLimit(report.game))
        append(out, "Runs refused by the prize table: {} (expected {:.2f})\n", summary.refusedRuns,
               summary.expectedRefusedRuns);
    if (summary.refusedRuns > 0)
        append(out,
               "Refused runs still count below, valued with the table, as in the exact law.\n");
    const double exactRoi = static_cast<double>(odds.roiPercent);
    // The interval is shown only when the summary says that it holds. Otherwise the mean stands
    // beside the exact one alone, with the reason added from two runs on.
    if (summary.intervalHolds) {
        append(out,
               "Mean ROI: {:.2f}% (95% confidence interval {:.2f}% to {:.2f}%; exact {:.2f}%)\n",
               summary.meanRoi, summary.confidenceLow, summary.confidenceHigh, exactRoi);
    } else {
        append(out, "Mean ROI: {:.2f}% (exact {:.2f}%)\n", summary.meanRoi, exactRoi);
        if (summary.runs > 1)
            out += wrapped(rareIntervalText(report));
    }
    // shareColumn works on a list, so a single return goes in as a list of one and is read back
    // from its front.
    append(out, "Lowest return {} ({:.2f}%), highest {} ({:.2f}%)\n",
           shareColumn(report, {summary.minimumReturn}).front(),
           roiPercent(summary.minimumReturn, summary.stake),
           shareColumn(report, {summary.maximumReturn}).front(),
           roiPercent(summary.maximumReturn, summary.stake));
    append(out,
           "Return that a run stays at or below with probability p, simulated against exact:\n");
    append(out, "    p    simulated       ROI        exact       ROI\n");
    // Both sets go through one call, the simulated quantiles first and the exact ones after them.
    // Exact quantile i is therefore at quantileCount + i, which holds only while the summary's
    // array has exactly quantileCount entries.
    std::vector<std::int64_t> both(std::begin(summary.quantiles), std::end(summary.quantiles));
    both.insert(both.end(), std::begin(law.quantiles), std::end(law.quantiles));
    const std::vector<std::string> returns = shareColumn(report, both);
    for (int i = 0; i < quantileCount; ++i)
        append(out, "{:4}%  {:>11}  {:7.2f}%  {:>11}  {:7.2f}%\n", quantilePercents[i],
               returns[static_cast<std::size_t>(i)],
               roiPercent(summary.quantiles[i], summary.stake),
               returns[static_cast<std::size_t>(quantileCount + i)],
               roiPercent(law.quantiles[i], law.stake));
    // The simulated share is counted, so 121 runs of 3000 make 4.0333%. The exact one is a chance
    // from 0 to 1, hence the factor of 100 on both.
    append(out, "Runs that got back at least the stake: {} of {} ({:.4f}%; exact {:.4f}%)\n",
           summary.runsAtLeastStake, summary.runs,
           static_cast<double>(summary.runsAtLeastStake) / static_cast<double>(summary.runs) * 100,
           law.atLeastStake * 100);
    const int tierCount = game.tierCount();
    // The width covers the heading and the names of all tiers, so that the figures after them line
    // up.
    const int names = nameColumn(game);
    append(out, "Tier frequencies, simulated against exact:\n");
    append(out, "tier  {}            tickets     simulated         exact\n", padded("name", names));
    // The remainder puts tier 0 last, as in oddsTable. The frequencies are looked up by the tier
    // itself, not by the step, so each row keeps its own figures.
    for (int step = 1; step <= tierCount; ++step) {
        const auto tier = static_cast<std::size_t>(step % tierCount);
        append(out, "{:4}  {}  {:17}  {:12.6e}  {:12.6e}\n", tier,
               padded(tierLabel(game, tier), names), summary.tierTickets[tier],
               summary.simulatedFrequency[tier], static_cast<double>(odds.probability[tier]));
    }
    return out;
}

} // namespace render
