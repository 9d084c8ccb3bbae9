#include "engine/exact/law_window.h"
#include "engine/exact/other_tiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace engine;

std::uint64_t bitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Tails as a law's are: rising smoothly from far below 1e-300 to near one half.
std::vector<double> smoothTails(std::size_t count) {
    std::vector<double> tails(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double z = -40 + 40 * static_cast<double>(i) / static_cast<double>(count);
        tails[i] = 0.5 * std::erfc(-z / std::sqrt(2.0));
    }
    return tails;
}

// Any bits at all: NaNs, infinities, denormals, negative zero, in no order, which leave residuals
// of all 64 bits.
std::vector<double> arbitraryBits(std::size_t count) {
    std::mt19937_64 random(7);
    std::vector<double> values(count);
    const double specials[] = {0.0,
                               -0.0,
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               1.0,
                               std::numeric_limits<double>::max()};
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t bits = random();
        std::memcpy(&values[i], &bits, sizeof bits);
        if (i % 5 == 0)
            values[i] = specials[(i / 5) % std::size(specials)];
    }
    return values;
}

// Every value comes back with its very bits, whatever the count (around a block's edges and its
// first three values, held whole) and whether the values come one by one or in runs of any
// length.
TEST(TailStore, GivesBackEveryValueExactly) {
    const std::size_t block = TailStore::block;
    for (const auto& make : {smoothTails, arbitraryBits})
        for (const std::size_t count : {std::size_t{1}, std::size_t{3}, std::size_t{4}, block - 1,
                                        block, block + 3, 3 * block + 17, std::size_t{100000}}) {
            const std::vector<double> values = make(count);
            TailStore oneByOne, inRuns;
            for (const double value : values)
                oneByOne.append(value);
            for (std::size_t done = 0, run = 1; done < count; done += run, run = run * 3 % 1000)
                inRuns.append(values.data() + done, std::min(run, count - done));
            oneByOne.finish();
            inRuns.finish();
            ASSERT_EQ(oneByOne.size(), count);
            ASSERT_EQ(inRuns.size(), count);
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(bitsOf(oneByOne[i]), bitsOf(values[i])) << count << " at " << i;
                ASSERT_EQ(bitsOf(inRuns[i]), bitsOf(values[i])) << count << " at " << i;
            }
        }
}

// What the store is for: a law's tails in well under half their doubles.
TEST(TailStore, HoldsSmoothTailsCompactly) {
    const std::vector<double> tails = smoothTails(1000000);
    TailStore store;
    store.append(tails.data(), tails.size());
    store.finish();
    EXPECT_LT(store.bytes(), tails.size() * sizeof(double) / 2);
}

// The law of a window answers P(X <= x) and P(X > x) as the window's own sums do, at every value
// and beyond its ends, on both sides of the median, where its tails are held from either end; the
// blocks at either end that hold less than the tolerance are cut.
TEST(OtherTiersLaw, TailsAgreeWithTheWindowsSums) {
    const std::int64_t lowest = 1000, values = 4400;
    std::vector<long double> probability;
    long double total = 0;
    for (int i = 0; i < values; ++i) { // a skewed law, with a little mass far on either side
        const auto x = static_cast<long double>(i);
        const long double value = std::exp(-(x - 1400) * (x - 1400) / (i < 1400 ? 20000 : 200000));
        probability.push_back(value);
        total += value;
    }
    LawWindow window;
    window.lowest = lowest;
    for (long double& value : probability) {
        value /= total;
        window.probability.push_back(static_cast<double>(value));
    }
    const double tolerance = 1e-9;
    const OtherTiersLaw law = lawOf(window, tolerance);
    EXPECT_GT(law.lowest, lowest);
    EXPECT_LT(law.highest(), lowest + values - 1);
    EXPECT_LE(law.errorBound, 3e-9);
    long double below = 0;
    for (std::int64_t x = lowest - 2; x < lowest + values + 2; ++x) {
        const auto i = x - lowest;
        if (i >= 0 && i < values)
            below += probability[static_cast<std::size_t>(i)];
        const double atMost = law.atMost(x), above = law.above(x);
        EXPECT_NEAR(atMost, static_cast<double>(below), 2 * tolerance) << x;
        EXPECT_NEAR(above, static_cast<double>(1 - below), 2 * tolerance) << x;
        if (x >= law.lowest && x < law.highest()) { // within the values held, the sums themselves
            EXPECT_NEAR(atMost + above, 1.0, 1e-15) << x;
        }
    }
}

} // namespace
