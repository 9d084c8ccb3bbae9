#include "render/page_json.h"

#include "lottery/valuation.h"

#include "engine/exact/top_tiers.h"
#include "lottery/builtin_games.h"
#include "render/json_money.h"
#include "render/json_report.h"
#include "render/svg_chart.h"
#include "render/text.h"
#include "render/text_report.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace render {

using Json = nlohmann::ordered_json;
using namespace engine;

namespace {

// The law's bins: as many as the simulation's histogram has, so that both read alike.
constexpr int lawBins = 40;
// The top-prize pieces the page names one by one; lighter ones are summed as the rest.
constexpr std::size_t namedPieces = 16;
constexpr double lightestNamedPiece = 1e-12;

// The body of the law in bins of ROI, in the keys of the report's histogram, each bin with its
// probability where the histogram has runs.
Json binsJson(const ReturnLaw& law) {
    const Histogram body = makeHistogram({}, 1, law, lawBins);
    Json bins = Json::array();
    for (std::size_t k = 0; k < body.expected.size(); ++k) {
        const double from = body.lowerRoi + static_cast<double>(k) * body.binWidth;
        bins.push_back({{"from_percent", from},
                        {"to_percent", from + body.binWidth},
                        {"probability", body.expected[k]}});
    }
    return {{"bin_width_percent", body.binWidth},
            {"below", {{"to_percent", body.lowerRoi}, {"probability", body.belowExpected}}},
            {"bins", bins},
            {"above", {{"from_percent", body.upperRoi()}, {"probability", body.aboveExpected}}}};
}

// The top prizes' distinct amounts as the law takes them apart (in the order of their first tier),
// each with the names of the tiers that pay it.
struct TopAmount {
    std::int64_t amount;
    std::vector<std::string> names;
};

std::vector<TopAmount> topAmounts(const GameModel& game) {
    std::vector<TopAmount> amounts;
    for (const int tier : topTiers(game)) {
        const auto t = static_cast<std::size_t>(tier);
        auto same = std::find_if(amounts.begin(), amounts.end(), [&](const TopAmount& top) {
            return top.amount == game.prizes[t];
        });
        if (same == amounts.end())
            amounts.push_back({game.prizes[t], {game.tierNames[t]}});
        else
            same->names.push_back(game.tierNames[t]);
    }
    return amounts;
}

// How many top prizes of each amount every piece of the law holds, in the order the law lists its
// pieces: for each count of top prizes, the first amount's count from 0 up, then the next one's
// among those left, the last amount taking the rest.
void addCompositions(std::size_t amounts, std::size_t next, std::int64_t left,
                     std::vector<std::int64_t>& counts,
                     std::vector<std::vector<std::int64_t>>& out) {
    if (next + 1 >= amounts) {
        if (amounts > 0)
            counts[next] = left;
        out.push_back(counts);
        return;
    }
    for (std::int64_t count = 0; count <= left; ++count) {
        counts[next] = count;
        addCompositions(amounts, next + 1, left - count, counts, out);
    }
}

} // namespace

std::string gamesJson() {
    Json games = Json::array();
    for (const lottery::BuiltinGame& game : lottery::builtinGames())
        games.push_back(
            {{"name", game.name}, {"description", game.description}, {"text", game.text}});
    return games.dump();
}

std::string gameJson(const GameModel& game) {
    Json tiers = Json::array();
    bool limited = false;
    for (int tier = 0; tier < game.tierCount(); ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        limited = limited || (tier > 0 && game.limited(tier));
        Json entry = {{"tier", tier},
                      {"name", game.tierNames[t]},
                      {"prize", moneyJson(game.currency, game.prizes[t])},
                      {"max_winners", game.maxWinners[t]},
                      {"winning_tickets", game.winningTickets[t]}};
        if (const auto english = englishTierName(game, tier))
            entry["name_en"] = *english;
        tiers.push_back(entry);
    }
    return Json{{"name", game.name},
                {"currency", game.currency.code},
                {"decimals", game.currency.decimals},
                {"ticket_price", moneyJson(game.currency, game.ticketPrice)},
                {"all_tickets", game.allTickets},
                {"tickets_formula", game.ticketsFormula},
                {"top_prizes_text", topPrizesText(game)},
                {"builtin_draws", game.builtinDraws},
                {"limited", limited},
                {"tiers", tiers}}
        .dump();
}

// The pieces: how often each count of top prizes comes, what a run holding them returns on
// average, and how many points of the expected ROI it accounts for. This is where the mean comes
// from: the pieces with top prizes are rare, but each returns many stakes.
std::string lawJson(const GameModel& game, const ReturnLaw& law) {
    const std::vector<TopAmount> amounts = topAmounts(game);
    std::vector<std::vector<std::int64_t>> compositions;
    std::vector<std::int64_t> counts(amounts.size(), 0);
    for (std::size_t rest = 0; rest < law.rests.size(); ++rest)
        addCompositions(amounts.size(), 0, static_cast<std::int64_t>(rest), counts, compositions);
    const bool labelled = compositions.size() == law.pieces.size();

    Json top = Json::array();
    for (const TopAmount& amount : amounts)
        top.push_back(
            {{"amount", moneyJson(game.currency, amount.amount)}, {"names", amount.names}});
    Json pieces = Json::array();
    double restWeight = 0, restShare = 0;
    const auto stake = static_cast<double>(law.stake);
    for (std::size_t i = 0; i < law.pieces.size(); ++i) {
        const ReturnLaw::Piece& piece = law.pieces[i];
        const OtherTiersLaw& rest = *piece.rest;
        const double weight = static_cast<double>(piece.weight);
        const double meanReturn =
            static_cast<double>(piece.shift) +
            static_cast<double>(law.unit) * static_cast<double>(rest.sum / rest.mass);
        const double share = weight * meanReturn / stake * 100; // percentage points of the ROI
        if (pieces.size() < namedPieces && weight >= lightestNamedPiece) {
            Json entry = {{"probability", weight},
                          {"mean_return", moneyJson(game.currency, meanReturn)},
                          {"mean_roi_percent", meanReturn / stake * 100},
                          {"roi_share_percent", share}};
            if (labelled)
                entry["top_prize_counts"] = compositions[i];
            pieces.push_back(entry);
        } else {
            restWeight += weight;
            restShare += share;
        }
    }
    return Json{{"bins", binsJson(law)},
                {"top_prizes", top},
                {"pieces", pieces},
                {"rest", {{"probability", restWeight}, {"roi_share_percent", restShare}}},
                {"omitted_probability", static_cast<double>(law.omittedWeight)}}
        .dump();
}

std::string exactAnswerJson(const StudyReport& report) {
    return Json{{"report_json", jsonReport(report)},
                {"law", Json::parse(lawJson(report.game, report.law))}}
        .dump();
}

std::string simulationAnswerJson(const StudyReport& report) {
    const SimulationReport& simulation = *report.simulation;
    const bool any = simulation.summary.runs > 0;
    return Json{
        {"report_json", jsonReport(report)},
        {"svg", any ? svgChart(simulation.histogram, static_cast<double>(report.odds.roiPercent),
                               report.game.currency)
                    : std::string()},
        {"seconds", simulation.seconds},
        {"fit_cells",
         {{"tiers", simulation.summary.tierTest.cells},
          {"returns", simulation.summary.returnTest.cells}}}}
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
    if (accepted) {
        for (int tier = 1; tier < game.tierCount(); ++tier)
            text += fmt::sprintf(tier + 1 < game.tierCount() ? lottery::tierCountFormat
                                                             : lottery::lastTierCountFormat,
                                 game.tierNames[static_cast<std::size_t>(tier)],
                                 tally.tiers[static_cast<std::size_t>(tier)]);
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
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    Json tiers = Json::array();
    for (int tier = 0; tier < game.tierCount(); ++tier)
        tiers.push_back(tally.tiers[static_cast<std::size_t>(tier)]);
    Json numbers = {{"winning", draw.winning}, {"special", draw.special}};
    if (!game.builtinDraws)
        numbers["second"] = draw.second;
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

std::string errorJson(const std::string& message) {
    return Json{{"error", message}}.dump();
}

} // namespace render
