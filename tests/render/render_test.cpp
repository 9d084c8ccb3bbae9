// The renderers, from one fixed report: a study of 100 tickets, 3000 runs at seed 42, with the
// budgets of 1, 10 and 100 tickets. Their text is held against files that were checked by eye;
// LOTTERY_UPDATE_FIXTURES=1 writes the files anew after an intended change.
#include "engine/histogram.h"
#include "engine/study.h"
#include "render/json_report.h"
#include "render/svg_chart.h"
#include "render/terminal_histogram.h"
#include "render/text_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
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
                      render::terminalHistogram(report.simulation->histogram, mean, 80));
}

TEST(Render, TheSvgChart) {
    const StudyReport& report = fixedReport();
    expectFixture("chart.svg", render::svgChart(report.simulation->histogram,
                                                static_cast<double>(report.odds.roiPercent)));
}

TEST(Render, TheJson) {
    expectFixture("report.json", render::jsonReport(fixedReport()));
}

// The histogram's rows shrink to the terminal's width, and never below ten columns of bar.
TEST(Render, TheTerminalHistogramFitsItsColumns) {
    const StudyReport& report = fixedReport();
    const double mean = static_cast<double>(report.odds.roiPercent);
    const std::string narrow = render::terminalHistogram(report.simulation->histogram, mean, 60);
    const std::string wide = render::terminalHistogram(report.simulation->histogram, mean, 200);
    EXPECT_LT(narrow.size(), wide.size());
    EXPECT_EQ(render::terminalHistogram(Histogram{}, mean, 80), "");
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

TEST(RoundStep, GivesOneTwoTwoAndAHalfOrFiveTimesAPowerOfTen) {
    const struct {
        double value, step;
    } cases[] = {
        {0.07, 0.1}, {1, 1},  {1.2, 2},   {2, 2}, {2.2, 2.5},
        {3, 5},      {7, 10}, {240, 250}, {0, 1}, {-3, 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(roundStep(c.value), c.step) << c.value;
}

} // namespace
