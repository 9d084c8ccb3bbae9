// The renderers, from one fixed report: a study of 100 tickets, 3000 runs at seed 42, with the
// budgets of 1, 10 and 100 tickets. Their text is held against files that were checked by eye;
// LOTTERY_UPDATE_FIXTURES=1 writes the files anew after an intended change.
#include "engine/histogram.h"
#include "engine/study.h"
#include "render/json_report.h"
#include "render/svg_chart.h"
#include "render/terminal_histogram.h"
#include "render/text_report.h"
#include "support/display_width.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace engine;

const StudyReport& fixedReport() {
    static const StudyReport report = [] {
        StudyRequest request;
        request.tickets = 100;
        request.runs = 3000;
        request.seed = 42;
        StudyReport made = computeStudy(request);
        made.budgets = summarizeLaws(builtinModel(), {1, 10, 100}, 1);
        return made;
    }();
    return report;
}

// Compares text with the fixture file of that name, or writes the file when asked to.
void expectFixture(const std::string& name, const std::string& text) {
    const std::string path = std::string(FIXTURES_DIR) + "/" + name;
    if (std::getenv("LOTTERY_UPDATE_FIXTURES") != nullptr) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path << " is missing (LOTTERY_UPDATE_FIXTURES=1 writes it)";
    std::ostringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(text, expected.str()) << name;
}

TEST(Render, TheTextReport) {
    const StudyReport& report = fixedReport();
    const double mean = static_cast<double>(report.odds.roiPercent);
    expectFixture("report.txt",
                  render::exactReport(report) + "\n" + render::budgetsReport(report) + "\n" +
                      render::simulationReport(report) + "\n" +
                      render::terminalHistogram(report.simulation->histogram, mean, 80) + "\n" +
                      render::detailsReport(report));
}

TEST(Render, TheSvgChart) {
    const StudyReport& report = fixedReport();
    expectFixture("chart.svg", render::svgChart(report.simulation->histogram,
                                                static_cast<double>(report.odds.roiPercent)));
}

TEST(Render, TheJson) {
    expectFixture("report.json", render::jsonReport(fixedReport()));
}

// A study at the small extreme: one run of one ticket, where no test can be made.
const StudyReport& tinyReport() {
    static const StudyReport report = computeStudy({.tickets = 1, .runs = 1, .seed = 42});
    return report;
}

// On a terminal of 80 columns no line of the report wraps, at either extreme of the study.
TEST(Render, EveryLineFitsEightyColumns) {
    for (const StudyReport* report : {&fixedReport(), &tinyReport()}) {
        const double mean = static_cast<double>(report->odds.roiPercent);
        std::string text = render::exactReport(*report) + render::simulationReport(*report) +
                           render::terminalHistogram(report->simulation->histogram, mean, 80) +
                           render::detailsReport(*report);
        if (report->budgets)
            text += render::budgetsReport(*report);
        EXPECT_LE(widestLine(text), 80) << report->odds.tickets << " tickets:\n" << text;
    }
}

// The histogram's rows fit the terminal's width, down to ten columns of bar; a width beyond any
// terminal's is taken as the widest there is.
TEST(Render, TheTerminalHistogramFitsItsColumns) {
    const StudyReport& report = fixedReport();
    const double mean = static_cast<double>(report.odds.roiPercent);
    for (int columns : {60, 80, 200, 500}) {
        const std::string text =
            render::terminalHistogram(report.simulation->histogram, mean, columns);
        EXPECT_LE(widestLine(text), columns) << text;
        EXPECT_GT(widestLine(text), columns * 9 / 10) << "the bars do not use the room:\n" << text;
    }
    EXPECT_EQ(
        render::terminalHistogram(report.simulation->histogram, mean, 2147483647),
        render::terminalHistogram(report.simulation->histogram, mean, render::widestTerminal));
    EXPECT_EQ(render::terminalHistogram(Histogram{}, mean, 80), "");
}

// Where no valid test can be made the text says so and the JSON gives no number.
TEST(Render, NoTestIsNoNumber) {
    const StudyReport& report = tinyReport();
    const std::string text = render::detailsReport(report);
    EXPECT_NE(text.find("Chi-square test of the tier frequencies: none, too few tickets\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("p = "), std::string::npos) << text;
    const nlohmann::json json = nlohmann::json::parse(render::jsonReport(report));
    for (const char* test : {"tier_fit", "return_fit"}) {
        EXPECT_TRUE(json["simulation"][test]["p_value"].is_null()) << test;
        EXPECT_TRUE(json["simulation"][test]["statistic"].is_null()) << test;
        EXPECT_EQ(json["simulation"][test]["df"], 0) << test;
    }
    // One run has no spread to estimate.
    EXPECT_TRUE(json["simulation"]["roi_sd_percent"].is_null());
    EXPECT_TRUE(json["simulation"]["roi_ci95_percent"].is_null());
}

// One of a thing is singular, and the smallest expectations still read as numbers.
TEST(Render, SaysWhatAReaderWould) {
    const StudyReport& report = tinyReport();
    const std::string text = render::exactReport(report) + render::simulationReport(report) +
                             render::detailsReport(report);
    for (const char* said :
         {"1 ticket at 50 each: 50 staked.\n",
          "Simulation: 1 run, each of 1 ticket at random, seed 42\n",
          "1  first prize    19,100,192         1  1 in 13,983,816  7.15112e-08\n",
          "- The chance of getting back at least the stake: 1 in 32.3 (3.10%).\n",
          "Expected ROI: 33.96%; without the first or second prize: 29.88%\n"})
        EXPECT_NE(text.find(said), std::string::npos) << said << " is not in\n" << text;
    EXPECT_EQ(text.find("0.000000\n"), std::string::npos) << text;
}

// Runs the table refused are counted all the same, and the report says so when there were any.
TEST(Render, SaysThatRefusedRunsStillCount) {
    StudyReport report = computeStudy({.tickets = 1, .runs = 1, .seed = 42});
    const std::string line =
        "Refused runs still count below, valued with the table, as in the exact law.\n";
    EXPECT_EQ(render::simulationReport(report).find(line), std::string::npos);
    report.simulation->summary.refusedRuns = 1;
    EXPECT_NE(render::simulationReport(report).find(line), std::string::npos);
}

// The throughput line counts in words that fit the numbers, and says when fewer threads ran than
// were asked for.
TEST(Render, TheThroughputSaysWhatRan) {
    StudyReport report = computeStudy({.tickets = 1, .runs = 1, .seed = 42});
    SimulationReport& simulation = *report.simulation;
    const struct {
        double seconds;
        int threads, asked;
        const char* text;
    } cases[] = {
        {0.25, 1, 1, "1 run in 0.25 s, 4.00 tickets a second on 1 thread"},
        {0.5, 1, 4,
         "1 run in 0.50 s, 2.00 tickets a second on 1 thread\n"
         "only 1 of the 4 threads asked for could be started"},
        {0.5, 2, 2, "1 run in 0.50 s, 2.00 tickets a second on 2 threads"},
        {0, 2, 2, "1 run in 0.00 s on 2 threads"},
    };
    for (const auto& c : cases) {
        simulation.seconds = c.seconds;
        simulation.threads = c.threads;
        simulation.threadsAsked = c.asked;
        EXPECT_EQ(render::throughputText(report), c.text);
    }
}

// The labels of a chart lie clear of the bars and of each other, inside the picture, at the
// extremes as in the middle: one ticket (most bins empty, a tall first bar), 100 tickets and 6000.
// Text is measured as the chart's layout measures it, a little narrower.
TEST(Render, TheChartsLabelsKeepClear) {
    struct Box {
        double left, right, top, bottom;
    };
    auto meet = [](const Box& a, const Box& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    const std::regex textPattern(
        R"re(<text x="([\d.]+)" y="([\d.]+)"( text-anchor="(\w+)")?[^>]*>([^<]*)</text>)re");
    const std::regex barPattern(
        R"re(<rect x="([\d.]+)" y="([\d.]+)" width="([\d.]+)" height="([\d.]+)" fill="#)re");
    for (const auto& [tickets, runs] : {std::pair{1, 20000}, {100, 3000}, {6000, 2000}})
        for (const double chartWidth : {960.0, 375.0, 300.0}) {
            const StudyReport report =
                computeStudy({.tickets = tickets, .runs = runs, .seed = 3, .threads = 2});
            const std::string svg =
                render::svgChart(report.simulation->histogram,
                                 static_cast<double>(report.odds.roiPercent), {}, chartWidth);
            SCOPED_TRACE(chartWidth);
            std::vector<Box> bars, labels;
            for (std::sregex_iterator it(svg.begin(), svg.end(), barPattern), end; it != end;
                 ++it) {
                const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
                if (std::stod((*it)[4]) > 0.5 && y > 60) // a bar, not the legend's swatch
                    bars.push_back({x, x + std::stod((*it)[3]), y, y + std::stod((*it)[4])});
            }
            for (std::sregex_iterator it(svg.begin(), svg.end(), textPattern), end; it != end;
                 ++it) {
                std::string text = (*it)[5];
                text = std::regex_replace(text, std::regex("&lt;"), "<");
                const double width = render::svgTextWidth(text) * 0.95;
                const double anchor = (*it)[4] == "middle" ? 0.5 : (*it)[4] == "end" ? 1 : 0;
                const double x = std::stod((*it)[1]) - anchor * width, y = std::stod((*it)[2]);
                const Box box{x, x + width, y - 10, y + 3};
                EXPECT_TRUE(box.left >= 0 && box.right <= chartWidth)
                    << tickets << " tickets: " << text << " leaves the picture";
                for (const Box& bar : bars)
                    EXPECT_FALSE(meet(box, bar))
                        << tickets << " tickets: " << text << " is on a bar";
                for (const Box& label : labels)
                    EXPECT_FALSE(meet(box, label))
                        << tickets << " tickets: " << text << " overlaps";
                labels.push_back(box);
            }
            EXPECT_GT(bars.size(), 2u);
        }
}

TEST(TicketRateText, PicksAUnitThatReadsWell) {
    const struct {
        double rate;
        const char* text;
    } cases[] = {
        {5.12e8, "512 million"}, {1.23e7, "12.3 million"}, {999.96e3, "1.00 million"},
        {2.5e9, "2.50 billion"}, {3400, "3.40 thousand"},  {870, "870"},
        {0.5, "0.50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(render::ticketRateText(c.rate), c.text) << c.rate;
}

TEST(BoundText, RoundsUpToTwoSignificantDigits) {
    const struct {
        double bound;
        const char* text;
    } cases[] = {
        {2.0e-13, "2.0e-13"},
        {2.01e-13, "2.1e-13"},
        {1.1e-12, "1.1e-12"},
        {9.99e-11, "1.0e-10"},
        {0, "0"},
        {3.4e-16, "3.4e-16"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(render::boundText(c.bound), c.text) << c.bound;
}

TEST(ProbabilityText, SaysOneInXWhenSmall) {
    const struct {
        double probability;
        const char* text;
    } cases[] = {
        {0.00299897, "0.00299897 (1 in 333.4)"},
        {5.00579e-07, "5.00579e-07 (1 in 1997687)"},
        {0.75, "0.75"},
        {0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(render::probabilityText(c.probability), c.text) << c.probability;
}

// Every formatter of a figure ends for any double: a finite one, however large or small, is
// written as a number, and one that is not a finite number is refused with a line that says so.
TEST(Formatters, EndForAnyDoubleAndWriteOnlyNumbers) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double largest = std::numeric_limits<double>::max();
    constexpr double tiniest = std::numeric_limits<double>::denorm_min();
    const struct {
        const char* what;
        std::string (*format)(double);
    } formatters[] = {{"boundText", render::boundText},
                      {"probabilityText", render::probabilityText},
                      {"oneInText", render::oneInText},
                      {"ticketRateText", render::ticketRateText}};
    for (const auto& [what, format] : formatters) {
        for (const double value : {infinity, -infinity, nan}) {
            SCOPED_TRACE(std::string(what) + " of " + std::to_string(value));
            EXPECT_THROW(format(value), std::invalid_argument);
        }
        for (const double value : {largest, tiniest, -largest, 0.0}) {
            SCOPED_TRACE(std::string(what) + " of " + std::to_string(value));
            const std::string text = format(value);
            EXPECT_EQ(text.find("inf"), std::string::npos) << text;
            EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        }
    }
    EXPECT_EQ(render::boundText(largest), "1.8e308");
    EXPECT_EQ(render::boundText(tiniest), "5.0e-324");
    EXPECT_EQ(render::oneInText(tiniest), "1 in more than 1e+308");
    EXPECT_EQ(render::oneInText(1e-20), "1 in 1e+20");
    std::string refusal;
    try {
        render::boundText(infinity);
    } catch (const std::invalid_argument& error) {
        refusal = error.what();
    }
    EXPECT_EQ(refusal, "the error bound is not a finite number (inf)");
}

// The chart and the terminal's histogram refuse a histogram that holds what is not a finite
// number, and end whatever finite figures it holds.
TEST(Formatters, HistogramsEndOrRefuse) {
    const Histogram& good = fixedReport().simulation->histogram;
    const double mean = static_cast<double>(fixedReport().odds.roiPercent);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        void (*spoil)(Histogram&, double);
    } refused[] = {
        {"runs expected in a bin", [](Histogram& h, double x) { h.expected[3] = x; }},
        {"runs expected below the bins", [](Histogram& h, double x) { h.belowExpected = x; }},
        {"runs expected beyond the bins", [](Histogram& h, double x) { h.aboveExpected = x; }},
        {"lowest ROI", [](Histogram& h, double x) { h.lowerRoi = x; }},
        {"bin width", [](Histogram& h, double x) { h.binWidth = x; }},
    };
    for (const auto& [what, spoil] : refused) {
        for (const double value : {nan, infinity, -infinity}) {
            SCOPED_TRACE(std::string(what) + ": " + std::to_string(value));
            Histogram histogram = good;
            spoil(histogram, value);
            EXPECT_THROW(render::svgChart(histogram, mean), std::invalid_argument);
            EXPECT_THROW(render::terminalHistogram(histogram, mean, 80), std::invalid_argument);
        }
    }
    Histogram flat = good;
    flat.binWidth = 0;
    EXPECT_THROW(render::svgChart(flat, mean), std::invalid_argument);
    EXPECT_THROW(render::svgChart(good, nan), std::invalid_argument);
    EXPECT_THROW(render::terminalHistogram(good, infinity, 80), std::invalid_argument);

    // Finite, but far from any study: an ROI so large that a bin's width is lost in its rounding,
    // and so many runs expected that the count axis would reach beyond the doubles.
    Histogram far = good;
    far.lowerRoi = 1e20;
    EXPECT_NE(render::svgChart(far, mean).find("</svg>"), std::string::npos);
    EXPECT_FALSE(render::terminalHistogram(far, mean, 80).empty());
    Histogram crowded = good;
    crowded.expected[0] = std::numeric_limits<double>::max();
    EXPECT_THROW(render::svgChart(crowded, mean), std::invalid_argument);
}

} // namespace
