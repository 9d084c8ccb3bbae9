#include "apps/web/study_page.h"

#include "engine/exact/top_tiers.h"
#include "engine/histogram.h"
#include "engine/simulation/builtin_streams.h"
#include "engine/simulation/game_runs.h"
#include "engine/simulation/simulation.h"
#include "lottery/builtin_games.h"
#include "lottery/game_file.h"
#include "render/csv.h"
#include "render/json_report.h"
#include "render/svg_chart.h"
#include "render/text.h"
#include "render/text_report.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <new>
#include <stdexcept>

namespace web {

using Json = nlohmann::ordered_json;
using namespace engine;

namespace {

// The exact chart's bins: as many as the simulation's histogram has, so both read alike.
constexpr int exactChartBins = 40;
// The top-prize pieces the page names one by one; lighter ones are summed as the rest.
constexpr std::size_t namedPieces = 16;
constexpr double lightestNamedPiece = 1e-12;

std::string errorJson(const std::string& message) {
    return Json{{"error", message}}.dump();
}

Json quantilesJson(const std::int64_t* returns, std::int64_t stake) {
    Json list = Json::array();
    for (int i = 0; i < quantileCount; ++i)
        list.push_back({{"p", quantilePercents[i] / 100.0},
                        {"return", returns[i]},
                        {"roi", roiPercent(returns[i], stake)}});
    return list;
}

Json summaryJson(const LawSummary& summary) {
    return {{"tickets", summary.tickets},
            {"stake", summary.stake},
            {"atLeastStake", summary.atLeastStake},
            {"topPrize", summary.topPrize},
            {"quantiles", quantilesJson(summary.quantiles, summary.stake)},
            {"errorBound", summary.errorBound}};
}

Json fitJson(const FitTest& test) {
    return {{"statistic", test.statistic},
            {"df", test.degreesOfFreedom},
            {"cells", test.cells},
            {"pValue", test.pValue}};
}

Json histogramJson(const Histogram& histogram) {
    return {{"lowerRoi", histogram.lowerRoi},
            {"binWidth", histogram.binWidth},
            {"counts", histogram.counts},
            {"expected", histogram.expected},
            {"belowCount", histogram.belowCount},
            {"belowExpected", histogram.belowExpected},
            {"aboveCount", histogram.aboveCount},
            {"aboveExpected", histogram.aboveExpected},
            {"runs", histogram.runs}};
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

// The law's pieces for the page: how often each count of top prizes comes, what a run holding
// them returns on average, and how much of the expected ROI it accounts for. This is where the
// mean comes from: the pieces with top prizes are rare, but each returns many stakes.
Json piecesJson(const GameModel& game, const ReturnLaw& law) {
    const std::vector<TopAmount> amounts = topAmounts(game);
    std::vector<std::vector<std::int64_t>> compositions;
    std::vector<std::int64_t> counts(amounts.size(), 0);
    for (std::size_t rest = 0; rest < law.rests.size(); ++rest)
        addCompositions(amounts.size(), 0, static_cast<std::int64_t>(rest), counts, compositions);
    const bool labelled = compositions.size() == law.pieces.size();

    Json top = Json::array();
    for (const TopAmount& amount : amounts)
        top.push_back({{"amount", amount.amount}, {"names", amount.names}});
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
            Json entry = {{"weight", weight},
                          {"meanReturn", meanReturn},
                          {"meanRoi", meanReturn / stake * 100},
                          {"share", share}};
            if (labelled)
                entry["counts"] = compositions[i];
            pieces.push_back(entry);
        } else {
            restWeight += weight;
            restShare += share;
        }
    }
    return {{"topPrizes", top},
            {"pieces", pieces},
            {"restWeight", restWeight},
            {"restShare", restShare},
            {"omittedWeight", static_cast<double>(law.omittedWeight)}};
}

Json gameJson(const GameModel& game) {
    Json tiers = Json::array();
    for (int tier = 0; tier < game.tierCount(); ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        tiers.push_back({{"tier", tier},
                         {"name", game.tierNames[t]},
                         {"prize", game.prizes[t]},
                         {"maxWinners", game.maxWinners[t]},
                         {"winningTickets", game.winningTickets[t]}});
    }
    return {{"name", game.name},
            {"currency", game.currency},
            {"ticketPrice", game.ticketPrice},
            {"allTickets", game.allTickets},
            {"ticketsFormula", game.ticketsFormula},
            {"topPrizesText", render::topPrizesText(game)},
            {"builtinDraws", game.builtinDraws},
            {"tiers", tiers}};
}

std::vector<int> numbersOf(const NumberSet& set, int highest) {
    std::vector<int> numbers;
    for (int number = 1; number <= highest; ++number)
        if (set.holds(number))
            numbers.push_back(number);
    return numbers;
}

std::vector<int> numbersOf(std::uint64_t bits) {
    std::vector<int> numbers;
    for (int number = 1; number < 64; ++number)
        if ((bits >> number) & 1)
            numbers.push_back(number);
    return numbers;
}

// The error the page shows for the exception in flight while the exact law of `tickets` tickets
// was computed; a stop goes on to the caller. Called from a catch block.
std::string lawErrorJson(std::int64_t tickets) {
    try {
        throw;
    } catch (const Stopped&) {
        throw;
    } catch (const std::bad_alloc&) {
        return errorJson("not enough memory for the exact law of " + std::to_string(tickets) +
                         " tickets");
    } catch (const std::exception& failure) {
        return errorJson(failure.what());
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

std::optional<std::uint64_t> parseSeed(std::string_view text) {
    std::uint64_t seed = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return seed;
}

std::vector<std::int64_t> budgetGrid() {
    std::vector<std::int64_t> grid;
    for (std::int64_t decade = 1; decade <= 100000; decade *= 10)
        for (const std::int64_t step : {1, 2, 3, 5, 7})
            grid.push_back(step * decade);
    grid.push_back(1000000);
    grid.push_back(lottery::ticketCount);
    std::sort(grid.begin(), grid.end());
    return grid;
}

struct StudyPage::Simulation {
    std::uint64_t seed = 0;
    std::int64_t tickets = 0, runs = 0;
    RunCounts counts; // of the runs completed
    double seconds = 0;
};

StudyPage::StudyPage() : game_(builtinModel()) {}
StudyPage::~StudyPage() = default;

std::string StudyPage::selectGame(std::string_view name, std::string_view text) {
    std::optional<GameModel> model;
    try {
        if (name == "custom") {
            std::string error;
            const std::optional<lottery::Game> game = lottery::readGame(text, "game.toml", error);
            if (!game)
                return errorJson(error);
            model = modelOf(*game);
        } else if (name == "builtin") {
            model = builtinModel(); // as lotteryStudy computes without --game
        } else if (const lottery::BuiltinGame* game = lottery::findBuiltinGame(name)) {
            model = modelOf(game->game);
        } else {
            return errorJson("no shipped game is called " + std::string(name));
        }
    } catch (const std::exception& failure) {
        return errorJson(std::string("game.toml: ") + failure.what());
    }
    simulation_.reset();
    exact_.reset();
    game_ = std::move(*model);
    return gameJson(game_).dump();
}

const StudyReport& StudyPage::exactReport(std::int64_t tickets, const WorkControl& control) {
    if (!exact_ || exact_->odds.tickets != tickets) {
        exact_.reset(); // its memory is needed for the next law
        StudyRequest request;
        request.game = game_;
        request.tickets = tickets;
        StudyControl study;
        study.stop = control.stop;
        study.progress = control.progress;
        exact_.emplace(computeStudy(request, study));
    }
    return *exact_;
}

std::string StudyPage::exactAnswer(std::int64_t tickets, const WorkControl& control) {
    try {
        const StudyReport& report = exactReport(tickets, control);
        const ExactOdds& odds = report.odds;
        const LawSummary& summary = report.exact;
        bool limited = false;
        for (int tier = 1; tier < game_.tierCount(); ++tier)
            limited = limited || game_.limited(tier);
        Json tiers = Json::array();
        for (int tier = 0; tier < game_.tierCount(); ++tier) {
            const auto t = static_cast<std::size_t>(tier);
            tiers.push_back({{"tier", tier},
                             {"name", game_.tierNames[t]},
                             {"prize", game_.prizes[t]},
                             {"winningTickets", odds.winningTickets[t]},
                             {"probability", static_cast<double>(odds.probability[t])},
                             {"expectedInRun", static_cast<double>(tickets) *
                                                   static_cast<double>(odds.probability[t])}});
        }
        const Histogram body = makeHistogram({}, 1, report.law, exactChartBins);
        Json answer = summaryJson(summary);
        answer["expectedReturn"] = static_cast<double>(odds.expectedReturn);
        answer["roi"] = static_cast<double>(odds.roiPercent);
        answer["roiSd"] = static_cast<double>(odds.roiStandardDeviation);
        answer["roiWithoutTop"] = static_cast<double>(odds.roiWithoutTopPercent);
        answer["refused"] = limited ? Json(static_cast<double>(odds.refusalProbability)) : Json();
        answer["errorBound"] = report.errorBound();
        answer["errorBoundText"] = render::boundText(report.errorBound());
        answer["tiers"] = tiers;
        answer["body"] = histogramJson(body);
        answer["law"] = piecesJson(game_, report.law);
        answer["game"] = gameJson(game_);
        answer["reportJson"] = render::jsonReport(report);
        return answer.dump();
    } catch (...) {
        std::string error = lawErrorJson(tickets);
        exact_.reset();
        return error;
    }
}

std::string StudyPage::budgetPoint(std::int64_t tickets, const WorkControl& control) {
    try {
        if (exact_ && exact_->odds.tickets == tickets)
            return summaryJson(exact_->exact).dump();
        return summaryJson(summarizeLaw(returnLaw(game_, tickets, control))).dump();
    } catch (...) {
        return lawErrorJson(tickets);
    }
}

std::string StudyPage::oneRun(std::string_view seedText, std::int64_t tickets, std::int64_t run) {
    const std::optional<std::uint64_t> seed = parseSeed(seedText);
    if (!seed)
        return errorJson("a seed is a whole number from 0 to 18446744073709551615");
    const RunTally tally = tallyRun(game_, *seed, run, tickets);
    Json draw;
    if (game_.builtinDraws) {
        const RunDraw numbers = drawOfRun(*seed, static_cast<std::uint64_t>(run));
        draw = {{"winning", numbersOf(numbers.winningSet)}, {"special", {numbers.special}}};
    } else {
        const GameDraw numbers = drawOfGameRun(game_, *seed, static_cast<std::uint64_t>(run));
        draw = {{"winning", numbersOf(numbers.winning, game_.mainNumbers)},
                {"special", numbersOf(numbers.special, game_.mainNumbers)},
                {"second", numbersOf(numbers.second, game_.secondNumbers)}};
    }
    const std::int64_t stake = game_.stakeOf(tickets);
    const std::int64_t returns = runReturns(game_, tally);
    const bool accepted = runAccepted(game_, tally);
    // The console's two lines, or its one refusal line.
    std::vector<std::string> lines;
    if (accepted) {
        std::string tallyLine;
        for (int tier = 1; tier < game_.tierCount(); ++tier)
            render::append(tallyLine, "{}{}:{}", tier == 1 ? "" : ",",
                           game_.tierNames[static_cast<std::size_t>(tier)],
                           tally[static_cast<std::size_t>(tier)]);
        lines.push_back(tallyLine);
        lines.push_back(
            fmt::format("Total returns = {} (out of {} investments) ROI={:.2f}%", returns, stake,
                        static_cast<double>(returns) / static_cast<double>(stake) * 100.0));
    } else {
        lines.push_back("The fixed prize table cannot be used with this set of random data.");
    }
    Json tiers = Json::array();
    for (int tier = 0; tier < game_.tierCount(); ++tier)
        tiers.push_back(tally[static_cast<std::size_t>(tier)]);
    return Json{{"seed", std::to_string(*seed)},
                {"run", run},
                {"tickets", tickets},
                {"stake", stake},
                {"draw", draw},
                {"tally", tiers},
                {"accepted", accepted},
                {"returns", returns},
                {"lines", lines}}
        .dump();
}

std::string StudyPage::startSimulation(std::int64_t tickets, std::int64_t runs,
                                       std::string_view seedText, const WorkControl& control) {
    const std::optional<std::uint64_t> seed = parseSeed(seedText);
    if (!seed)
        return errorJson("a seed is a whole number from 0 to 18446744073709551615");
    try {
        exactReport(tickets, control);
        simulation_.reset(new Simulation{*seed, tickets, runs, RunCounts(game_), 0});
        return "{}";
    } catch (...) {
        std::string error = lawErrorJson(tickets);
        exact_.reset();
        return error;
    }
}

std::int64_t StudyPage::simulate(std::int64_t runs) {
    if (!simulation_)
        return 0;
    Simulation& simulation = *simulation_;
    SimulationPlan plan;
    plan.game = &game_;
    plan.seed = simulation.seed;
    plan.tickets = simulation.tickets;
    plan.runs = std::clamp<std::int64_t>(runs, 0, simulation.runs - simulation.counts.runs);
    plan.firstRun = simulation.counts.runs;
    const auto start = std::chrono::steady_clock::now();
    const SimulatedRuns part = simulateRuns(plan);
    simulation.seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    simulation.counts.merge(part.counts);
    return simulation.counts.runs;
}

std::string StudyPage::finishSimulation() {
    if (!simulation_ || !exact_)
        return errorJson("no simulation was started");
    const Simulation& simulation = *simulation_;
    // The report as computeStudy makes it for the same request, from the runs' counts.
    StudyReport& report = *exact_;
    SimulationReport& facts = report.simulation.emplace(
        simulationReport(report, simulation.seed, simulation.runs, simulation.counts));
    facts.seconds = simulation.seconds;
    const SimulationSummary& summary = facts.summary;
    const double exactRoi = static_cast<double>(report.odds.roiPercent);

    Json result = {{"seed", std::to_string(simulation.seed)},
                   {"tickets", simulation.tickets},
                   {"runsAsked", simulation.runs},
                   {"completed", summary.runs},
                   {"interrupted", facts.interrupted},
                   {"seconds", simulation.seconds},
                   {"exactRoi", exactRoi},
                   {"exactRoiSd", static_cast<double>(report.odds.roiStandardDeviation)},
                   {"exactAtLeastStake", report.exact.atLeastStake},
                   {"exactQuantiles", quantilesJson(report.exact.quantiles, report.exact.stake)}};
    if (summary.runs > 0) {
        Json tiers = Json::array();
        for (int tier = 0; tier < game_.tierCount(); ++tier) {
            const auto t = static_cast<std::size_t>(tier);
            tiers.push_back({{"name", game_.tierNames[t]},
                             {"tickets", summary.tierTickets[t]},
                             {"simulated", summary.simulatedFrequency[t]},
                             {"exact", static_cast<double>(report.odds.probability[t])}});
        }
        result["refusedRuns"] = summary.refusedRuns;
        result["expectedRefusedRuns"] = summary.expectedRefusedRuns;
        result["meanRoi"] = summary.meanRoi;
        result["confidenceLow"] = summary.confidenceLow;
        result["confidenceHigh"] = summary.confidenceHigh;
        result["roiSd"] = summary.roiStandardDeviation;
        result["minimumReturn"] = summary.minimumReturn;
        result["maximumReturn"] = summary.maximumReturn;
        result["stake"] = summary.stake;
        result["quantiles"] = quantilesJson(summary.quantiles, summary.stake);
        result["runsAtLeastStake"] = summary.runsAtLeastStake;
        result["tiers"] = tiers;
        result["tierFit"] = fitJson(summary.tierTest);
        result["returnFit"] = fitJson(summary.returnTest);
        result["histogram"] = histogramJson(facts.histogram);
        result["svg"] = render::svgChart(facts.histogram, exactRoi);
    }
    result["reportJson"] = render::jsonReport(report);
    report.simulation.reset(); // the exact report stays for the next simulation
    simulation_.reset();
    return result.dump();
}

std::string StudyPage::csvHeader() const {
    return render::csvHeader(game_);
}

std::string StudyPage::csvRows(std::int64_t tickets, std::string_view seedText,
                               std::int64_t firstRun, std::int64_t count) const {
    const std::optional<std::uint64_t> seed = parseSeed(seedText);
    if (!seed || count <= 0)
        return {};
    std::vector<RunTally> tallies;
    tallies.reserve(static_cast<std::size_t>(count));
    for (std::int64_t run = firstRun; run < firstRun + count; ++run)
        tallies.push_back(tallyRun(game_, *seed, run, tickets));
    std::string rows;
    render::appendCsvRows(rows, game_, firstRun, tallies.data(), count, game_.stakeOf(tickets));
    return rows;
}

} // namespace web
