// The page's engine as JavaScript sees it (embind): one StudyPage per worker, its methods as plain
// functions of numbers and strings that return JSON text (page_protocol.h says which). Progress
// goes to a JavaScript function, which the worker turns into messages to the page.
#include "apps/web/page_protocol.h"
#include "apps/web/study_page.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>

namespace {

web::StudyPage& page() {
    static web::StudyPage studyPage;
    return studyPage;
}

// Hands JavaScript the progress a hundred times at most, so that messages do not crowd the page.
engine::WorkControl progressTo(const emscripten::val& report) {
    engine::WorkControl control;
    if (report.isUndefined() || report.isNull())
        return control;
    control.progress = [report, last = std::int64_t{-1}](std::int64_t done,
                                                         std::int64_t total) mutable {
        if (last >= 0 && done < total && (done - last) * 100 < total)
            return;
        last = done;
        report(static_cast<double>(done), static_cast<double>(total));
    };
    return control;
}

// Numbers arrive as JavaScript numbers: whole ones below 2^53, which the page checks.
std::int64_t whole(double value) {
    return static_cast<std::int64_t>(value);
}

// The terms as the page's panel gives them: an object of texts, any of them left out.
web::PageTerms termsOf(const emscripten::val& terms) {
    web::PageTerms fields;
    const auto field = [&](const char* key) {
        if (terms.isUndefined() || terms.isNull())
            return std::string();
        const emscripten::val value = terms[key];
        return value.isString() ? value.as<std::string>() : std::string();
    };
    fields.jackpot = field("jackpot");
    fields.cash = field("cash");
    fields.tax = field("tax");
    fields.taxFree = field("tax_free");
    fields.sold = field("sold");
    fields.draws = field("draws");
    fields.budget = field("budget");
    fields.years = field("years");
    fields.cycle = field("cycle") == "yes";
    fields.system = field("system");
    fields.systemSecond = field("system_second");
    fields.share = field("share");
    // Lines typed or pasted in the page: a file's text, its rows named by number.
    fields.linesText = field("lines");
    return fields;
}

std::string selectGame(const std::string& name, const std::string& text,
                       const emscripten::val& terms) {
    return page().selectGame(name, text, termsOf(terms));
}

// Every shipped game with these tickets, or what a budget buys, on these terms.
std::string compareGames(const emscripten::val& terms, double tickets, emscripten::val progress) {
    return page().compareGames(termsOf(terms), whole(tickets), progressTo(progress));
}

std::string exactAnswer(double tickets, emscripten::val progress) {
    return page().exactAnswer(whole(tickets), progressTo(progress));
}

std::string budgetPoint(double tickets) {
    return page().budgetPoint(whole(tickets));
}

std::string oneRun(const std::string& seed, double tickets) {
    return page().oneRun(seed, whole(tickets));
}

std::string startSimulation(double tickets, double runs, const std::string& seed,
                            emscripten::val progress) {
    return page().startSimulation(whole(tickets), whole(runs), seed, progressTo(progress));
}

double simulate(double runs) {
    return static_cast<double>(page().simulate(whole(runs)));
}

std::string finishSimulation() {
    return page().finishSimulation();
}

// The chart's words as the page gives them: an object of texts, any of them left out.
std::string simulationChart(double width, const emscripten::val& words) {
    render::ChartWords chart;
    const auto take = [&](const char* key, std::string& into) {
        if (words.isUndefined() || words.isNull())
            return;
        const emscripten::val value = words[key];
        if (value.isString())
            into = value.as<std::string>();
    };
    take("title", chart.title);
    take("runs_simulated", chart.runsSimulated);
    take("runs_expected", chart.runsExpected);
    take("roi_axis", chart.roiAxis);
    take("runs_axis", chart.runsAxis);
    take("exact_mean", chart.exactMean);
    take("run", chart.run);
    take("runs", chart.runs);
    take("to", chart.to);
    take("below", chart.below);
    take("and_more", chart.andMore);
    take("exact", chart.exact);
    take("empty_bins", chart.emptyBins);
    return page().simulationChart(width, chart);
}

std::string csvHeader() {
    return page().csvHeader();
}

std::string csvRows(double tickets, const std::string& seed, double firstRun, double count) {
    return page().csvRows(whole(tickets), seed, whole(firstRun), whole(count));
}

std::string budgetGrid() {
    std::string list = "[";
    for (const std::int64_t tickets : engine::budgetCurveTickets())
        list += (list.size() > 1 ? "," : "") + std::to_string(tickets);
    return list + "]";
}

} // namespace

EMSCRIPTEN_BINDINGS(lottery_study) {
    emscripten::function("gamesJson", &web::gamesJson);
    emscripten::function("budgetGrid", &budgetGrid);
    emscripten::function("selectGame", &selectGame);
    emscripten::function("exactAnswer", &exactAnswer);
    emscripten::function("compareGames", &compareGames);
    emscripten::function("budgetPoint", &budgetPoint);
    emscripten::function("oneRun", &oneRun);
    emscripten::function("startSimulation", &startSimulation);
    emscripten::function("simulate", &simulate);
    emscripten::function("finishSimulation", &finishSimulation);
    emscripten::function("simulationChart", &simulationChart);
    emscripten::function("csvHeader", &csvHeader);
    emscripten::function("csvRows", &csvRows);
}
