#include "engine/histogram.h"

#include "engine/exact/return_law.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <stdexcept>

namespace {

using namespace engine;

TEST(RoundStep, GivesOneTwoTwoAndAHalfOrFiveTimesAPowerOfTen) {
    const struct {
        double value, step;
    } cases[] = {
        {0.07, 0.1}, {1, 1},  {1.2, 2},   {2, 2}, {2.2, 2.5},
        {3, 5},      {7, 10}, {240, 250}, {0, 1}, {-3, 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(roundStep(c.value), c.step) << c.value;
    EXPECT_THROW(roundStep(std::numeric_limits<double>::infinity()), std::invalid_argument);
}

// Bins of one round width from the law's 0.1% quantile to its 99% one; every run falls in a bin
// or beyond one end, and each bin expects what the law puts there, so that all the expectations
// add up to the runs.
TEST(MakeHistogram, BinsTheRunsAndWhatTheLawExpectsOfThem) {
    const ReturnLaw law = returnLaw(builtinModel(), 100);
    const ReturnCounts returns = {{0, 10}, {800, 30}, {4000, 25}, {20000, 4}, {19100192, 1}};
    const std::int64_t runs = 70;
    const Histogram histogram = makeHistogram(returns, runs, law, 24);
    EXPECT_EQ(histogram.stake, 5000);
    EXPECT_EQ(histogram.runs, runs);
    EXPECT_EQ(histogram.binWidth, roundStep(histogram.binWidth));
    EXPECT_LE(histogram.lowerRoi, roiPercent(law.quantile(0.001), law.stake));
    EXPECT_GE(histogram.upperRoi(), roiPercent(law.quantile(0.99), law.stake));
    EXPECT_GE(histogram.counts.size(), 10u);
    EXPECT_LE(histogram.counts.size(), 50u);
    const std::int64_t counted =
        std::accumulate(histogram.counts.begin(), histogram.counts.end(), std::int64_t{0}) +
        histogram.belowCount + histogram.aboveCount;
    EXPECT_EQ(counted, runs);
    EXPECT_GE(histogram.aboveCount, 1); // the first prize lies far beyond the last bin
    const double expected =
        std::accumulate(histogram.expected.begin(), histogram.expected.end(), 0.0) +
        histogram.belowExpected + histogram.aboveExpected;
    EXPECT_NEAR(expected, static_cast<double>(runs), 1e-6);
    EXPECT_EQ(histogram.maximumReturn, 19100192);
}

} // namespace
