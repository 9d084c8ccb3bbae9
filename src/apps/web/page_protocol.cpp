/*
 * Turns the engine's finished results into the JSON text that the page reads. The public functions
 * at the end each assemble one answer from the helpers in the unnamed namespace and dump it to a
 * string. Raw numbers go beside a "view" whose figures are already worded by the render functions,
 * so the page need not format money, chances or percentages itself. Nothing is kept between calls:
 * what a function needs arrives in its arguments, and a simulation answer needs a report whose
 * simulation has been filled in. Optional parts are either null or left out, as each helper
 * decides.
 */
#include "apps/web/page_protocol.h"

#include "lottery/builtin_games.h"
#include "lottery/valuation.h"
#include "render/comparison.h"
#include "render/figures.h"
#include "render/jackpots_report.h"
#include "render/json_money.h"
#include "render/json_report.h"
#include "render/svg_chart.h"
#include "render/text.h"
#include "render/text_report.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace web {

using Json = nlohmann::ordered_json;
using namespace engine;
using render::moneyJson;

namespace {

// The law's bins: as many as the simulation's histogram has, so that both read alike.
constexpr int lawBins = 40;
// The top-prize pieces the page names one by one; lighter ones are summed as the rest.
constexpr std::size_t namedPieces = 16;
// A piece must pass both limits to be named: fewer than sixteen rows so far and at least this
// probability. One of 1e-13 goes to the rest even while rows are free.
constexpr double lightestNamedPiece = 1e-12;

// A chance as the page words it: X of "1 in X" where a player reads it so (render::chanceForm),
// its percentage, and whether it is more than that (above 99.9%).
Json chance(double probability) {
    const render::ChanceForm form = render::chanceForm(probability);
    // For a "1 in X" chance the form's figure is X, so the percentage has to be worked out from
    // the probability again. In the percentage forms the figure already is the percentage and is
    // passed on, with more_than telling whether the chance lies above it.
    return {
        {"one_in", form.kind == render::ChanceForm::oneIn ? Json(form.figure) : Json(nullptr)},
        {"percent", form.kind == render::ChanceForm::oneIn || form.kind == render::ChanceForm::none
                        ? render::percentOfChance(probability)
                        : form.figure},
        {"more_than", form.kind == render::ChanceForm::moreThan},
        {"none", form.kind == render::ChanceForm::none}};
}

// A chance for a table's cell, in the form a player reads it (render::chanceForm).
Json tableChance(double probability) {
    const render::ChanceForm form = render::chanceForm(probability);
    // No chance at all leaves one_in null and has no percent key, so a reader of this object must
    // test which keys are there; chance() above sends its four keys in all cases.
    if (form.kind == render::ChanceForm::none)
        return {{"one_in", nullptr}};
    if (form.kind == render::ChanceForm::oneIn)
        return {{"one_in", form.figure}};
    return {{"percent", form.figure}, {"more_than", form.kind == render::ChanceForm::moreThan}};
}

// A probability as the details give it: its six digits, and X of "1 in X" beside it when it is
// small enough to read that way.
Json probability(double p) {
    // Half still gets an X, while 0.6 gets null because "1 in X" reads badly for likely events.
    // Zero is shut out too, as it has no X.
    const bool small = p > 0 && p <= 0.5;
    // Six significant digits: a third becomes "0.333333" and 1.5e-9 becomes "1.5e-09". Zero is
    // written as a plain "0".
    return {{"figure", p > 0 ? fmt::format("{:.6g}", p) : std::string("0")},
            {"one_in", small ? Json(render::oneInFigure(p)) : Json(nullptr)}};
}

std::string money(const GameModel& game, std::int64_t minor) {
    return render::moneyText(game.currency, minor);
}

// A spread of the return as the page words it: {"amount", "percent"} of the stake, the amount one
// member's share when a syndicate shares the entry.
Json spread(const StudyReport& report, double percent) {
    // The stake is the whole entry's, and shareText is given the whole amount together with the
    // member count. A spread of 250% on a stake of 6000 is passed as 15000; the percentage itself
    // is the same for one member as for all.
    const std::int64_t stake = report.odds.stake;
    const render::SpreadFigures figures =
        render::spreadFigures(report.game.currency, stake, percent);
    return {{"amount", render::shareText(report.game.currency, report.entry.members,
                                         percent / 100 * static_cast<double>(stake))},
            {"percent", figures.percent}};
}

// Takes a double, because a mean seldom falls on a whole minor unit; money() is for exact amounts.
std::string meanMoney(const GameModel& game, double minor) {
    return render::meanMoneyText(game.currency, minor);
}

// Finds the quantile by exact match in quantilePercents, whose places correspond to those of
// law.quantiles. A percentage not listed there yields 0, which looks just like a return of
// nothing, so ask only for listed ones.
std::int64_t quantileAt(const LawSummary& law, int percent) {
    for (int i = 0; i < quantileCount; ++i)
        if (quantilePercents[i] == percent)
            return law.quantiles[i];
    return 0;
}

// A tier's name, with the built-in game's English one beside it.
Json named(const GameModel& game, int tier, Json entry) {
    // The entry comes by value and must be an object. The name is added behind the caller's own
    // keys, since ordered_json keeps the order of insertion.
    entry["name"] = game.tiers[static_cast<std::size_t>(tier)].name;
    // The key is left out, not set to null, when there is no English name to add.
    if (const auto english = render::englishTierName(game, tier))
        entry["name_en"] = *english;
    return entry;
}

// The body of the law in bins of ROI, in the keys of the report's histogram, each bin with its
// probability where the histogram has runs, and its labels as the charts write them.
Json binsJson(const ReturnLaw& law) {
    // An empty set of runs and a run count of 1: what one run is expected to put in a bin is the
    // bin's probability. This lets the simulation's own binning code serve for the exact law.
    const Histogram body = makeHistogram({}, 1, law, lawBins);
    const auto label = [&](double roi) { return render::roiLabel(roi, body); };
    const auto share = [](double p) { return fmt::format("{:.4g}", p); };
    Json bins = Json::array();
    for (std::size_t k = 0; k < body.expected.size(); ++k) {
        // Each edge is computed from the index, not by adding widths up, so rounding errors do not
        // pile up along the bins. With a lower end of -100 and a width of 5, bin 3 runs from -85
        // to -80.
        const double from = body.lowerRoi + static_cast<double>(k) * body.binWidth;
        bins.push_back({{"from_percent", from},
                        {"to_percent", from + body.binWidth},
                        {"probability", body.expected[k]},
                        {"from", label(from)},
                        {"to", label(from + body.binWidth)},
                        {"probability_text", share(body.expected[k])}});
    }
    // The two tails are open, so "below" has only an upper edge and "above" only a lower one. They
    // hold the probability outside the bins, without which the bins alone need not add up to the
    // body's total.
    return {{"bin_width_percent", body.binWidth},
            {"below",
             {{"to_percent", body.lowerRoi},
              {"probability", body.belowExpected},
              {"to", label(body.lowerRoi)},
              {"probability_text", share(body.belowExpected)}}},
            {"bins", bins},
            {"above",
             {{"from_percent", body.upperRoi()},
              {"probability", body.aboveExpected},
              {"from", label(body.upperRoi())},
              {"probability_text", share(body.aboveExpected)}}}};
}

// The pieces: how often each composition of top prizes comes, what a run holding them returns on
// average, and how many points of the expected ROI it accounts for. This is where the mean comes
// from: the pieces with top prizes are rare, but each returns many stakes. With pools shared, a
// composition comes in many pieces, one per payment: they are summed.
Json lawJson(const GameModel& game, const ReturnLaw& law) {
    Json top = Json::array();
    for (const ReturnLaw::TopPrizeKind& kind : law.topPrizes) {
        Json names = Json::array();
        // Several tiers may pay the same top amount; they form one kind, so the names are a list.
        for (const int tier : kind.tiers)
            names.push_back(game.tiers[static_cast<std::size_t>(tier)].name);
        top.push_back({{"amount", moneyJson(game.currency, kind.amount)}, {"names", names}});
    }
    struct Summed {
        // Keeping the product and not the mean lets pieces be added up directly; the mean is
        // recovered at the end by dividing by the weight.
        double weight = 0, returns = 0; // probability, and the mean return times it
    };
    // Indexed by a piece's composition number, so that number must be below the size of
    // law.compositions.
    std::vector<Summed> byComposition(law.compositions.size());
    std::vector<std::size_t> order; // of the compositions, as the law first holds them
    for (const ReturnLaw::Piece& piece : law.pieces) {
        const OtherTiersLaw& rest = *piece.rest;
        const double weight = static_cast<double>(piece.weight);
        // The shift is added to the mean of the other tiers' law, which is kept in units of
        // law.unit and divided by its own mass because that mass need not be 1. With a shift of
        // 1000, a unit of 10, a sum of 3 and a mass of 0.5, the mean return is 1000 + 10 * 6 =
        // 1060.
        const double meanReturn =
            static_cast<double>(piece.shift) +
            static_cast<double>(law.unit) * static_cast<double>(rest.sum / rest.mass);
        Summed& summed = byComposition[piece.composition];
        // Sums still at zero mark a composition not met before, so it takes its place in the order
        // with its first piece. This test must come before the additions below.
        if (summed.weight == 0 && summed.returns == 0)
            order.push_back(piece.composition);
        summed.weight += weight;
        // Weighted so that pieces of unequal probability combine rightly: 0.2 at a mean of 1000
        // and 0.3 at 2000 give a weight of 0.5 and returns of 800, hence a mean of 1600 and not
        // 1500.
        summed.returns += weight * meanReturn;
    }
    Json pieces = Json::array();
    double restWeight = 0, restShare = 0;
    const auto stake = static_cast<double>(law.stake);
    for (const std::size_t composition : order) {
        const Summed& summed = byComposition[composition];
        // Guards the division for a composition whose weight is zero.
        const double meanReturn = summed.weight > 0 ? summed.returns / summed.weight : 0;
        // Uses the weighted returns, not the mean, so that the shares can be added across
        // compositions. Returns of 800 on a stake of 4000 are 20 points of the ROI, though such a
        // run by itself returns 40%.
        const double share = summed.returns / stake * 100; // percentage points of the ROI
        // Rows are given out in the order of first appearance, with no sorting here. Whatever
        // fails either limit is added to the rest, so the named rows and the rest together keep
        // the full sums.
        if (pieces.size() < namedPieces && summed.weight >= lightestNamedPiece) {
            pieces.push_back({{"probability", summed.weight},
                              {"mean_return", moneyJson(game.currency, meanReturn)},
                              {"mean_roi_percent", meanReturn / stake * 100},
                              {"roi_share_percent", share},
                              {"top_prize_counts", law.compositions[composition]},
                              {"probability_text", fmt::format("{:.3g}", summed.weight)},
                              {"mean_roi", render::percentText(meanReturn / stake * 100)},
                              {"roi_share", fmt::format("{:.2f}", share)}});
        } else {
            restWeight += summed.weight;
            restShare += share;
        }
    }
    // The omitted probability is the law's own figure for what it left out. It is sent apart from
    // "rest", which sums pieces that the law does hold.
    return {{"bins", binsJson(law)},
            {"top_prizes", top},
            {"pieces", pieces},
            {"rest",
             {{"probability", restWeight},
              {"roi_share_percent", restShare},
              {"probability_text", fmt::format("{:.3g}", restWeight)},
              {"roi_share", fmt::format("{:.2f}", restShare)}}},
            {"omitted_probability", static_cast<double>(law.omittedWeight)}};
}

// The payment terms as the answer's line says them, each empty where the terms say nothing.
Json termsView(const GameModel& game) {
    const lottery::PaymentTerms& terms = game.terms;
    // Only an index above 0 counts as a pool, tier 0 being the one without a prize.
    const int pool = game.firstPool();
    // A term that changes nothing is sent as null: a tax of zero, or a single draw. The tax-free
    // amount is sent regardless, so it has to be read together with the tax.
    return {
        {"jackpot", pool > 0
                        ? Json(money(game, game.tiers[static_cast<std::size_t>(pool)].advertised))
                        : Json(nullptr)},
        {"cash", terms.cashValue ? Json(lottery::percentText(*terms.cashValue)) : Json(nullptr)},
        {"tax", terms.tax.millionths > 0 ? Json(lottery::percentText(terms.tax)) : Json(nullptr)},
        {"tax_free", money(game, terms.taxFree)},
        {"sold", terms.sold ? Json(render::grouped(*terms.sold)) : Json(nullptr)},
        {"draws", terms.draws > 1 ? Json(render::grouped(terms.draws)) : Json(nullptr)},
        {"cycle", game.cycle},
    };
}

// One draw at each jackpot of the cycle: each row's figures, the rows where the jackpot must be
// won, where the mean is highest and the runs of rows at which a ticket is worth its price.
Json jackpotsView(const StudyReport& report) {
    const GameModel& game = report.game;
    // The stake of a single draw, whatever number of draws the terms name, because each row
    // describes one draw. At a price of 2, 6000 tickets stake 12000. The same stake must go to the
    // rows and to the finding, or the worth ranges would not match the rows.
    const std::int64_t stake = game.ticketPrice * report.odds.tickets;
    Json rows = Json::array();
    for (const JackpotRow& row : *report.jackpots) {
        const render::JackpotRowFigures figures = render::jackpotRowFigures(
            game.currency, stake, row.jackpot, row.sold, static_cast<double>(row.expectedReturn),
            row.atLeastStake, row.shared);
        rows.push_back({{"jackpot", figures.jackpot},
                        {"sold", figures.sold},
                        {"mean", figures.mean},
                        {"share", figures.share},
                        {"stake_back", figures.stakeBack},
                        {"shared", figures.shared},
                        {"must_be_won", row.mustBeWon}});
    }
    const render::JackpotsFinding finding = render::jackpotsFinding(*report.jackpots, stake);
    Json worth = Json::array();
    // Two numbers in braces become a JSON array, so each run of rows is sent as [first, last].
    for (const auto& [first, last] : finding.worth)
        worth.push_back({first, last});
    // The last row's jackpot is the end that is checked, so the table must have at least one row.
    // With no such end, sales_end is null.
    const auto salesEnd = render::salesFiguresEnd(game, report.jackpots->back().jackpot);
    return {{"sales_end", salesEnd ? Json(money(game, *salesEnd)) : Json()},
            {"stake", money(game, stake)},
            {"tickets", render::grouped(report.odds.tickets)},
            {"tickets_count", report.odds.tickets},
            {"rows", rows},
            {"highest", finding.highest},
            {"worth", worth}};
}

Json tiersView(const StudyReport& report) {
    const GameModel& game = report.game;
    const ExactOdds& odds = report.odds;
    // The tickets of all the draws together, since the expected winners below are counted over the
    // whole purchase: 6000 tickets in each of 10 draws at a probability of 0.001 give 60.
    const double tickets = static_cast<double>(odds.tickets * game.terms.draws);
    // The column is worded in one call and is indexed by tier, including tier 0, so prizes[t]
    // needs no offset.
    const std::vector<std::string> prizes =
        render::amountColumn(game.currency, game.column(&engine::TierModel::prize));
    Json tiers = Json::array();
    for (int step = 1; step <= game.tierCount(); ++step) {
        // The remainder moves tier 0 to the end: with four tiers the order is 1, 2, 3, 0. The
        // row's "tier" key holds the real index, which differs from its place in this array.
        const int tier = step % game.tierCount(); // prizes first, none last
        const auto t = static_cast<std::size_t>(tier);
        tiers.push_back(named(
            game, tier,
            {{"tier", tier},
             {"prize", tier == 0 ? std::string() : prizes[t]},
             {"winning", render::grouped(odds.winningTickets[t])},
             {"odds", tier == 0
                          ? std::string()
                          : render::ticketOddsFigure(game.allTickets, odds.winningTickets[t])},
             {"expected",
              render::expectedCountText(tickets * static_cast<double>(odds.probability[t]))}}));
    }
    return tiers;
}

// Declared ahead because exactView puts this answer's budget point in its view, while the
// definition follows further down.
Json budgetView(const GameModel& game, const LawSummary& law);

// What the player plays, for the page's words: {"kind", "lines", "numbers", "second_numbers",
// "members"}.
Json entryView(const StudyReport& report) {
    const lottery::Entry& entry = report.entry;
    // Indexed by the numeric value of Entry::Kind, so the order here must follow the enumeration,
    // and a new kind needs its name added at the same place.
    static constexpr const char* kinds[] = {"quick_picks", "system", "lines"};
    return {{"kind", kinds[static_cast<int>(entry.kind)]},
            {"lines", render::grouped(report.odds.tickets)},
            {"lines_count", report.odds.tickets},
            {"numbers", entry.systemNumbers},
            {"second_numbers", entry.systemSecond},
            {"members", render::grouped(entry.members)},
            {"members_count", entry.members}};
}

// What a system wins in each class of draw that pays it anything, and the chance of the others.
Json systemOutcomesView(const StudyReport& report) {
    const GameModel& game = report.game;
    Json rows = Json::array();
    std::int64_t nothing = 0;
    for (const DrawClass& draw : report.systemOutcomes) {
        // Tier 0 counts the lines without a prize. When it holds all the entry's lines the draw
        // pays nothing, and the class is added to one total and gets no row: a system of 28 lines
        // with 28 in tier 0, for example.
        if (draw.lines[0] == report.odds.tickets) {
            nothing += draw.draws;
            continue;
        }
        Json prizes = Json::array();
        std::int64_t paid = 0;
        for (int tier = 1; tier < game.tierCount(); ++tier) {
            const std::int64_t lines = draw.lines[static_cast<std::size_t>(tier)];
            if (lines == 0)
                continue;
            // Adds up over the tiers what the whole system wins in this class: 3 lines at 10 and 1
            // line at 500 make 530. It is divided among the members only when it is worded below.
            paid += lines * game.tiers[static_cast<std::size_t>(tier)].prize;
            prizes.push_back(named(game, tier, {{"lines", render::grouped(lines)}}));
        }
        // The class's chance is its number of draws over all possible draws, so 20 out of 1000 is
        // 0.02. The division is done in floating point, as whole numbers would give 0.
        rows.push_back({{"main_hits", draw.mainHits},
                        {"special_hits", draw.specialHits},
                        {"second_hits", draw.secondHits},
                        {"chance", tableChance(static_cast<double>(draw.draws) /
                                               static_cast<double>(report.allDraws))},
                        {"return", render::shareText(game.currency, report.entry.members, paid)},
                        {"prizes", prizes}});
    }
    return {{"rows", rows},
            {"nothing",
             tableChance(static_cast<double>(nothing) / static_cast<double>(report.allDraws))},
            {"special", game.special},
            {"second_pick", game.secondPick}};
}

Json exactView(const StudyReport& report) {
    const GameModel& game = report.game;
    const ExactOdds& odds = report.odds;
    const LawSummary& law = report.exact;
    const double mean = static_cast<double>(odds.expectedReturn);
    // Positive when the entry loses on average. The view sends the size without its sign and puts
    // the direction in "gain": a stake of 12000 and a mean of 6600 give 5400 and false.
    const double difference = static_cast<double>(odds.stake) - mean;
    // The entry's money, one member's share of it when a syndicate shares the entry.
    const std::int64_t members = report.entry.members;
    // Generic so that whole amounts, such as the stake and quantiles, and the fractional mean go
    // through the same wording.
    const auto share = [&](auto minor) { return render::shareText(game.currency, members, minor); };
    Json quantiles = Json::array();
    const std::vector<std::string> returns = render::shareColumn(
        game.currency, members, {std::begin(law.quantiles), std::end(law.quantiles)});
    // The money is one member's share, but the ROI comes from the undivided return and stake.
    // Dividing both by the members would leave the ratio unchanged.
    for (int i = 0; i < quantileCount; ++i)
        quantiles.push_back(
            {{"p", fmt::format("{}%", quantilePercents[i])},
             {"return", returns[static_cast<std::size_t>(i)]},
             {"roi", render::percentText(roiPercent(law.quantiles[i], law.stake))}});
    Json topTickets = Json::array();
    for (std::size_t i = 0; i < report.ticketsForTopPrize.size(); ++i) {
        const std::optional<std::int64_t>& tickets = report.ticketsForTopPrize[i];
        // Rounds up to whole draws, because part of a draw cannot be played: 25001 tickets at 6000
        // a draw need 5 draws, and 24000 need exactly 4. An unknown ticket count gives 0 here, but
        // the row then shows null for tickets, draws and years.
        const std::int64_t drawsNeeded = tickets ? (*tickets + odds.tickets - 1) / odds.tickets : 0;
        const std::optional<double> years =
            render::yearsOfDraws(drawsNeeded, game.drawsPerWeekThousandths);
        // The number of draws is given only where it tells more than the tickets do: several draws
        // are played, the draws can be turned into years, or the entry is not quick picks.
        topTickets.push_back(
            {{"chance", fmt::format("{:g}%", topPrizeChances[i] * 100)},
             {"tickets", tickets ? Json(render::grouped(*tickets)) : Json(nullptr)},
             {"draws", tickets && (game.terms.draws > 1 || years ||
                                   report.entry.kind != lottery::Entry::Kind::quickPicks)
                           ? Json(render::grouped(drawsNeeded))
                           : Json(nullptr)},
             {"years", tickets && years ? Json(render::yearsFigure(*years)) : Json(nullptr)}});
    }
    Json pools = Json::array();
    for (int tier = 1; tier < game.tierCount(); ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        if (!game.tiers[t].pool)
            continue;
        // Without sharing, a winner's expected payment is simply the pool's prize and there is no
        // chance of sharing to report, hence the null.
        const bool shares = game.sharesPools();
        pools.push_back(named(
            game, tier,
            {{"expected_payment",
              meanMoney(game, shares ? static_cast<double>(odds.expectedPayment[t])
                                     : static_cast<double>(game.tiers[t].prize))},
             {"p_shared",
              shares ? Json(render::percentOfChance(static_cast<double>(odds.sharedProbability[t])))
                     : Json(nullptr)}}));
    }
    // The entry's own money goes through share(), so a syndicate sees one member's part, while the
    // ticket price is left whole. Counts that the page may need to compute with are sent twice, as
    // grouped text and as a plain number.
    Json view = {
        {"tickets", render::grouped(odds.tickets)},
        {"tickets_count", odds.tickets},
        {"draws", render::grouped(game.terms.draws)},
        {"draws_count", game.terms.draws},
        {"entry", entryView(report)},
        {"stake", share(odds.stake)},
        {"ticket_price", money(game, game.ticketPrice)},
        {"median", share(quantileAt(law, 50))},
        {"q5", share(quantileAt(law, 5))},
        {"q95", share(quantileAt(law, 95))},
        {"expected", share(mean)},
        {"difference", share(std::abs(difference))},
        {"gain", difference < 0},
        {"roi", render::percentText(static_cast<double>(odds.roiPercent))},
        {"back", chance(law.atLeastStake)},
        {"any_prize", chance(static_cast<double>(odds.anyPrizeProbability))},
        {"bound", render::boundText(report.errorBound())},
        {"top_tickets", topTickets},
        {"details",
         {{"median_roi", render::percentText(roiPercent(quantileAt(law, 50), law.stake))},
          {"p_at_least", probability(law.atLeastStake)},
          {"p_top", probability(law.topPrize)},
          {"roi_sd", spread(report, static_cast<double>(odds.roiStandardDeviation))},
          {"p_refused", fmt::format("{:.2e}", static_cast<double>(odds.refusalProbability))}}},
        {"terms", termsView(game)},
        {"pools", pools},
        {"quantiles", quantiles},
        {"tiers", tiersView(report)},
        // The answer's own point of the budgets' curve.
        {"budget", budgetView(game, law)},
    };
    if (report.jackpots)
        view["jackpots"] = jackpotsView(report);
    // The key exists only for a game with a pool. An empty list therefore says that no jackpot
    // breaks even, while a missing key says that the question does not arise.
    if (game.firstPool() > 0) {
        Json ranges = Json::array();
        // A range that reaches the largest amount allowed has no real upper end, so its "to" is
        // null.
        for (const JackpotRange& range : report.breakEvenJackpots)
            ranges.push_back(
                {{"from", money(game, range.from)},
                 {"to",
                  range.to == lottery::maxAmount ? Json(nullptr) : Json(money(game, range.to))}});
        view["break_even"] = ranges;
    }
    if (!report.systemOutcomes.empty())
        view["system_outcomes"] = systemOutcomesView(report);
    // Shown only when the quick picks' law could be worked out, which an empty outOfReach marks.
    if (report.quickPicks && report.quickPicks->outOfReach.empty()) {
        const LawSummary& quick = *report.quickPicks;
        // The entry's own chances are repeated under own_ keys in the short table form, since the
        // view gives them elsewhere in a longer form. Both columns thus read alike.
        view["quick_picks"] = {
            {"any_prize", tableChance(report.quickPicksAnyPrize)},
            {"back", tableChance(quick.atLeastStake)},
            {"top", tableChance(quick.topPrize)},
            {"median", share(quantileAt(quick, 50))},
            {"q99", share(quantileAt(quick, 99))},
            {"own_any_prize", tableChance(static_cast<double>(odds.anyPrizeProbability))},
            {"own_back", tableChance(law.atLeastStake)},
            {"own_top", tableChance(law.topPrize)},
            {"own_median", share(quantileAt(law, 50))},
            {"own_q99", share(quantileAt(law, 99))}};
    }
    return view;
}

Json budgetView(const GameModel& game, const LawSummary& law) {
    // This is the full stake: only the law is at hand, not the entry with its members.
    Json view = {{"tickets", render::grouped(law.tickets)},
                 {"stake", render::amountText(game.currency, law.stake)}};
    // When the law is out of reach its figures do not hold, so only the tickets and the stake are
    // sent. Readers must allow for the other keys being absent.
    if (!law.outOfReach.empty())
        return view;
    const auto roiAt = [&](int percent) {
        return render::percentText(roiPercent(quantileAt(law, percent), law.stake));
    };
    view["p_at_least"] = probability(law.atLeastStake);
    view["median_roi"] = roiAt(50);
    // From the 5% to the 95% quantile, so the middle 90% of runs lie in this band. The two strings
    // form an array, low end first.
    view["band"] = {roiAt(5), roiAt(95)};
    view["p_top"] = probability(law.topPrize);
    view["bound"] = render::boundText(law.errorBound);
    return view;
}

// A chi-square test as the page words it, or nothing when there is no valid test.
Json fitView(const FitTest& test) {
    // The null pointer becomes a JSON null, which keeps the key in the view.
    if (!test.valid())
        return nullptr;
    // The p-value has three fixed decimals, so one below 0.0005 reads "0.000".
    return {{"statistic", fmt::format("{:.2f}", test.statistic)},
            {"df", test.degreesOfFreedom},
            {"cells", test.cells},
            {"p", fmt::format("{:.3f}", test.pValue)}};
}

Json simulationView(const StudyReport& report) {
    // Read without a check: the caller must pass a report that has a simulation.
    const SimulationReport& facts = *report.simulation;
    const SimulationSummary& summary = facts.summary;
    const ExactOdds& odds = report.odds;
    const auto percent = [](double value) { return render::percentText(value); };
    Json view = {{"completed", render::grouped(summary.runs)},
                 {"asked", render::grouped(facts.runsAsked)},
                 {"tickets", render::grouped(odds.tickets)},
                 {"stake", render::moneyText(report.game.currency, odds.stake)},
                 {"bound", render::boundText(report.errorBound())}};
    // With no completed run there is no mean, and the shares below would divide by zero. The view
    // then ends with the counts, the stake and the error bound.
    if (summary.runs == 0)
        return view;
    view["mean_roi"] = percent(summary.meanRoi);
    // The interval is an array of its low and high ends, or null when the summary says that it
    // does not hold. The mean itself is sent either way.
    view["ci"] =
        summary.intervalHolds
            ? Json::array({percent(summary.confidenceLow), percent(summary.confidenceHigh)})
            : Json(nullptr);
    // Why there is no interval: the prizes too rare for the runs, and the part of the mean they
    // make (render::rareIntervalText).
    view["rare"] =
        !summary.intervalHolds && summary.runs > 1
            ? Json{{"tiers", summary.rareTiers},
                   {"runs", render::grouped(summary.runs)},
                   {"wins", fmt::format("{:g}", rareWins)},
                   {"part", percent(summary.rareRoi)},
                   {"without", percent(static_cast<double>(odds.roiPercent) - summary.rareRoi)}}
            : Json(nullptr);
    view["exact_roi"] = percent(static_cast<double>(odds.roiPercent));
    // A single run has no spread to estimate, so this needs at least two; the exact spread below
    // comes from the odds and does not depend on the runs.
    view["roi_sd"] =
        summary.runs > 1 ? spread(report, summary.roiStandardDeviation) : Json(nullptr);
    view["exact_roi_sd"] = spread(report, static_cast<double>(odds.roiStandardDeviation));
    view["refused"] = render::grouped(summary.refusedRuns);
    view["expected_refused"] = fmt::format("{:.2f}", summary.expectedRefusedRuns);
    view["at_least"] = render::grouped(summary.runsAtLeastStake);
    // Cast before dividing, as two whole numbers would give 0: 1234 runs out of 100000 read
    // "1.2340%".
    view["share_at_least"] = fmt::format("{:.4f}%", static_cast<double>(summary.runsAtLeastStake) /
                                                        static_cast<double>(summary.runs) * 100);
    // The exact probability in the same four decimals, so that it can be compared with the
    // simulated share digit by digit.
    view["exact_share"] = fmt::format("{:.4f}%", report.exact.atLeastStake * 100);
    // Every draw's tickets of every run.
    const double tickets = static_cast<double>(summary.runs) * static_cast<double>(odds.tickets) *
                           static_cast<double>(report.game.terms.draws);
    // In millions of tickets a second, which the page words: "115", "0.412".
    view["speed"] = facts.seconds > 0 ? Json(fmt::format("{:.3g}", tickets / facts.seconds / 1e6))
                                      : Json(nullptr);
    view["tier_fit"] = fitView(summary.tierTest);
    view["return_fit"] = fitView(summary.returnTest);
    const Histogram& histogram = facts.histogram;
    const auto label = [&](double roi) { return render::roiLabel(roi, histogram); };
    // Expected counts are seldom whole, so they keep one decimal beside the observed ones: 12.5
    // runs against 13.
    const auto expected = [](double runs) { return fmt::format("{:.1f}", runs); };
    Json rows = Json::array();
    // The open lower tail comes first and the upper one last, around the bins, so the rows account
    // for runs outside the binned range too.
    rows.push_back({{"label", "< " + label(histogram.lowerRoi)},
                    {"runs", render::grouped(histogram.belowCount)},
                    {"expected", expected(histogram.belowExpected)}});
    // The observed and expected counts are read at the same index, so both vectors must describe
    // the same bins.
    for (std::size_t k = 0; k < histogram.counts.size(); ++k) {
        const double from = histogram.lowerRoi + static_cast<double>(k) * histogram.binWidth;
        rows.push_back({{"label", label(from) + " – " + label(from + histogram.binWidth)},
                        {"runs", render::grouped(histogram.counts[k])},
                        {"expected", expected(histogram.expected[k])}});
    }
    rows.push_back({{"label", "≥ " + label(histogram.upperRoi())},
                    {"runs", render::grouped(histogram.aboveCount)},
                    {"expected", expected(histogram.aboveExpected)}});
    view["histogram"] = rows;
    return view;
}

} // namespace

std::string gamesJson() {
    Json games = Json::array();
    // A model is built for each game just to ask whether its cycle can be followed; an empty issue
    // means yes.
    for (const lottery::BuiltinGame& game : lottery::builtinGames())
        games.push_back({{"name", game.name},
                         {"description", game.description},
                         {"text", game.text},
                         // Whether "Playing every draw" can follow its jackpot's cycle.
                         {"cycle", cycleIssue(modelOf(game.game)).empty()}});
    // dump() without an indent writes a single line. It throws if a string is not valid UTF-8, so
    // the names and texts must be.
    return games.dump();
}

std::string gameJson(const GameModel& game) {
    // Two arrays filled in step, raw values and worded ones, so one index finds the same tier in
    // both. Tier 0 stays first here, unlike in the answer's tier table.
    Json tiers = Json::array(), tierViews = Json::array();
    bool limited = false;
    std::int64_t winning = 0;
    const std::vector<std::string> prizes =
        render::amountColumn(game.currency, game.column(&engine::TierModel::prize));
    for (int tier = 0; tier < game.tierCount(); ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        // One limited prize tier is enough to mark the game; tier 0 is not asked.
        limited = limited || (tier > 0 && game.limited(tier));
        // Tier 0 is left out because its tickets win nothing. Tiers with 1, 200 and 10000 winning
        // tickets make 10201, from which the odds of any prize follow.
        if (tier > 0)
            winning += game.tiers[t].winningTickets;
        tiers.push_back(named(game, tier,
                              {{"tier", tier},
                               {"prize", moneyJson(game.currency, game.tiers[t].prize)},
                               {"max_winners", game.tiers[t].maxWinners},
                               {"winning_tickets", game.tiers[t].winningTickets}}));
        // The odds stay empty for tier 0 and for a tier that no ticket wins, as "1 in X" has no X
        // when there are no winning tickets.
        tierViews.push_back({{"prize", prizes[t]},
                             {"odds", tier == 0 || game.tiers[t].winningTickets == 0
                                          ? std::string()
                                          : render::ticketOddsFigure(
                                                game.allTickets, game.tiers[t].winningTickets)}});
    }
    return Json{{"name", game.name},
                {"currency", game.currency.code},
                {"decimals", game.currency.decimals},
                {"ticket_price", moneyJson(game.currency, game.ticketPrice)},
                {"all_tickets", game.allTickets},
                {"tickets_formula", game.ticketsFormula},
                {"top_prizes_text", render::topPrizesText(game)},
                {"builtin_draws", game.builtinDraws},
                {"limited", limited},
                {"main_pick", game.mainPick},
                {"special", game.special},
                {"second_pick", game.secondPick},
                {"tiers", tiers},
                {"view",
                 {{"ticket_price", money(game, game.ticketPrice)},
                  {"tiers", tierViews},
                  {"any_prize", winning > 0 ? render::ticketOddsFigure(game.allTickets, winning)
                                            : std::string()}}}}
        .dump();
}

// The full report, the law's pieces and the worded view are all made from the same StudyReport, so
// the figures on the page and those in the report cannot come from different settings.
std::string exactAnswerJson(const StudyReport& report) {
    return Json{{"report_json", render::jsonReport(report)},
                {"law", lawJson(report.game, report.law)},
                {"view", exactView(report)}}
        .dump();
}

std::string budgetJson(const GameModel& game, const LawSummary& law) {
    // The renderer gives text, so it is parsed back into an object to take the view as one more
    // key. The ordered type keeps the renderer's keys in their order.
    Json entry = Json::parse(render::budgetJson(game, law));
    entry["view"] = budgetView(game, law);
    return entry.dump();
}

std::string simulationAnswerJson(const StudyReport& report) {
    const SimulationReport& simulation = *report.simulation;
    // A simulation stopped before its first run has nothing to draw, so the chart is an empty
    // string; the report and the short view are still sent.
    const bool any = simulation.summary.runs > 0;
    return Json{{"report_json", render::jsonReport(report)},
                {"svg", any ? render::svgChart(simulation.histogram,
                                               static_cast<double>(report.odds.roiPercent),
                                               report.game.currency)
                            : std::string()},
                {"seconds", simulation.seconds},
                {"view", simulationView(report)}}
        .dump();
}

std::string comparisonAnswerJson(const std::vector<ComparedGame>& rows) {
    Json list = Json::array();
    for (const ComparedGame& row : rows) {
        // Looked up again by name for its description; a name that is not among the shipped games
        // gets an empty one.
        const lottery::BuiltinGame* shipped = lottery::findBuiltinGame(row.name);
        Json entry = {{"game", row.name},
                      {"description", shipped ? shipped->description : std::string()}};
        // A game that could not be worked out keeps its row, with a problem in place of a view, so
        // the list has as many entries as the input and in the same order.
        if (!row.report) {
            entry["problem"] = row.problem.message;
            list.push_back(entry);
            continue;
        }
        const StudyReport& report = *row.report;
        const render::ComparedFigures figures = render::comparedFigures(report);
        const bool jackpot = report.game.firstPool() > 0;
        // The break-even entry has three cases: null for a game without a pool, an empty string
        // when no jackpot breaks even, and otherwise the worded figure.
        entry["view"] = {
            {"tickets", figures.tickets},
            {"draws", figures.draws},
            {"stake", figures.stake},
            {"back", figures.back},
            {"share", figures.share},
            {"any_prize", tableChance(static_cast<double>(report.odds.anyPrizeProbability))},
            {"stake_back", tableChance(report.exact.atLeastStake)},
            {"top_prize", tableChance(report.exact.topPrize)},
            {"top_prizes_text", render::topPrizesText(report.game)},
            {"break_even", !jackpot                           ? Json(nullptr)
                           : report.breakEvenJackpots.empty() ? Json("")
                                                              : Json(figures.breakEven)},
        };
        list.push_back(entry);
    }
    const render::BestGames best = render::bestGames(rows);
    // The best games come as positions in rows, or as nothing when no game qualifies; the page
    // gets the name or null.
    const auto name = [&](const std::optional<std::size_t>& row) {
        return row ? Json(rows[*row].name) : Json(nullptr);
    };
    return Json{{"report_json", render::comparisonJson(rows)},
                {"rows", list},
                {"best",
                 {{"back", name(best.back)},
                  {"any_prize", name(best.anyPrize)},
                  {"stake_back", name(best.stakeBack)}}}}
        .dump();
}

std::string runJson(const GameModel& game, std::uint64_t seed, std::int64_t run,
                    std::int64_t tickets, const DrawnNumbers& draw, const RunTally& tally) {
    const std::int64_t stake = game.stakeOf(tickets);
    const std::int64_t returns = tally.returns;
    const bool accepted = tally.accepted;
    // The console's two lines, or its one refusal line.
    // The simulator's own formats, whose %d fmt writes for any whole number.
    std::string text;
    // A refused run has no counts or returns line, only the refusal. The JSON below still carries
    // its tally and returns, with "accepted" telling the two cases apart.
    if (accepted) {
        // Starts at 1 because the console line lists only the prizes. With four tiers, 1 and 2 use
        // the ordinary format and 3 the last one.
        for (int tier = 1; tier < game.tierCount(); ++tier)
            text += fmt::sprintf(tier + 1 < game.tierCount() ? lottery::tierCountFormat
                                                             : lottery::lastTierCountFormat,
                                 game.tiers[static_cast<std::size_t>(tier)].name,
                                 tally.tiers[static_cast<std::size_t>(tier)]);
        // The return as a percentage of the stake, not the gain: 6600 out of 12000 is 55.00%, and
        // getting exactly the stake back is 100.00%. The stake must not be zero.
        const double roi = static_cast<double>(returns) / static_cast<double>(stake) * 100.0;
        // A game counted in cents says its amounts in its units, in the line's own shape.
        if (game.currency.decimals == 0)
            text += fmt::sprintf(lottery::returnsFormat, returns, stake, roi);
        else
            text += fmt::sprintf("Total returns = %s (out of %s investments) ROI=%.2f%%\n",
                                 lottery::unitsText(returns, game.currency.decimals),
                                 lottery::unitsText(stake, game.currency.decimals), roi);
    } else {
        text = std::string(lottery::refusalLine) + "\n";
    }
    std::vector<std::string> lines;
    // Cuts the text at its newlines and drops them: "ab\ncd\n" gives "ab" and "cd". The text must
    // end in a newline, since a failed find would wrap the next start round to 0 and the loop
    // would not end.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    Json tiers = Json::array();
    // The tally includes tier 0, so an index in this array is the tier number.
    for (int tier = 0; tier < game.tierCount(); ++tier)
        tiers.push_back(tally.tiers[static_cast<std::size_t>(tier)]);
    Json numbers = {{"winning", draw.winning}, {"special", draw.special}};
    // The key is left out for the built-in draws, which have no second set of numbers to show.
    if (!game.builtinDraws)
        numbers["second"] = draw.second;
    // The seed is sent as text because it may use all 64 bits, while a JavaScript number is exact
    // only up to 2^53.
    return Json{{"seed", std::to_string(seed)},
                {"run", run},
                {"tickets", tickets},
                {"stake", moneyJson(game.currency, stake)},
                {"draw", numbers},
                {"tally", tiers},
                {"accepted", accepted},
                {"returns", moneyJson(game.currency, returns)},
                {"lines", lines}}
        .dump();
}

std::string errorJson(const std::string& message, const std::string& field) {
    Json error = {{"error", message}};
    // The field names the setting at fault; an error that belongs to no single setting has no such
    // key.
    if (!field.empty())
        error["field"] = field;
    return error.dump();
}

// Gives setup problems the same shape as other errors, so the page can recognise a failure by the
// "error" key alone.
std::string problemJson(const SetupProblem& problem) {
    return errorJson(problem.message, problem.field);
}

} // namespace web
