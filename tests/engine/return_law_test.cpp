#include "engine/lottery_odds.h"
#include "engine/return_law.h"
#include "lottery/prize_table.h"

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>

#include <cmath>
#include <map>

namespace {

using namespace engine;
using namespace lottery;

using boost::multiprecision::cpp_int;

// The law of R for a few tickets, by brute force: every tally of the nine tiers, weighted by
// its multinomial count of ticket sequences, in exact integers. Independent of the recurrence:
// it knows nothing but the winning tickets of each tier and the prize table.
struct EnumeratedLaw {
    std::map<std::int64_t, cpp_int> ways; // of each return, out of allTickets^tickets
    cpp_int all, refused;
};

EnumeratedLaw enumerate(int tickets) {
    const ExactOdds odds = exactOdds(builtinModel(), 1);
    EnumeratedLaw law;
    law.all = cpp_int(allTickets);
    law.all = pow(law.all, static_cast<unsigned>(tickets));
    cpp_int factorial[16] = {1};
    for (int i = 1; i < 16; ++i)
        factorial[i] = factorial[i - 1] * i;
    int counts[tierCount] = {};
    auto visit = [&](auto& self, int tier, int left) -> void {
        if (tier == tierCount - 1) {
            counts[tier] = left;
            cpp_int ways = factorial[tickets];
            std::int64_t returns = 0;
            bool accepted = true;
            for (int t = 0; t < tierCount; ++t) {
                ways /= factorial[counts[t]];
                returns += std::int64_t{prizeAmounts[t]} * counts[t];
                accepted = accepted && (t == 0 || counts[t] <= referenceWinners[t]);
            }
            for (int t = 0; t < tierCount; ++t)
                ways *= pow(cpp_int(odds.winningTickets[t]), static_cast<unsigned>(counts[t]));
            law.ways[returns] += ways;
            if (!accepted)
                law.refused += ways;
            return;
        }
        for (int count = 0; count <= left; ++count) {
            counts[tier] = count;
            self(self, tier + 1, left - count);
        }
    };
    visit(visit, 0, tickets);
    return law;
}

long double ratio(const cpp_int& part, const cpp_int& all) {
    const cpp_int scaled = (part << 128) / all;
    return std::ldexp(scaled.convert_to<long double>(), -128);
}

// The whole law, every value of the support and the gaps between, against the enumeration,
// within the bound the law states; and the quantiles are the enumeration's.
TEST(ReturnLaw, AgreesWithEveryTallyEnumeratedForFewTickets) {
    for (int tickets : {1, 2, 3, 7, 12}) {
        const EnumeratedLaw exact = enumerate(tickets);
        const ReturnLaw law = returnLaw(builtinModel(), tickets);
        EXPECT_LE(law.errorBound, 1e-10);
        cpp_int below = 0;
        double largestError = 0;
        for (const auto& [returns, ways] : exact.ways) {
            const long double before = ratio(below, exact.all);
            below += ways;
            const long double atOrBefore = ratio(below, exact.all);
            largestError = std::max(
                {largestError, std::fabs(law.atMost(returns - 1) - static_cast<double>(before)),
                 std::fabs(law.atMost(returns) - static_cast<double>(atOrBefore)),
                 std::fabs(law.atLeast(returns) - static_cast<double>(1 - before))});
        }
        EXPECT_LE(largestError, law.errorBound) << tickets << " tickets";

        for (double p : {0.01, 0.05, 0.25, 0.5, 0.75, 0.95, 0.99}) {
            cpp_int cumulative = 0;
            std::int64_t quantile = -1;
            for (const auto& [returns, ways] : exact.ways) {
                cumulative += ways;
                if (ratio(cumulative, exact.all) >= p) {
                    quantile = returns;
                    break;
                }
            }
            EXPECT_EQ(law.quantile(p), quantile) << tickets << " tickets, p = " << p;
        }
        const ExactOdds odds = exactOdds(builtinModel(), tickets);
        EXPECT_NEAR(static_cast<double>(odds.refusalProbability),
                    static_cast<double>(ratio(exact.refused, exact.all)),
                    static_cast<double>(odds.refusalErrorBound) + 1e-30)
            << tickets << " tickets";
    }
}

// The law's mean and spread are the closed forms, n times one ticket's, whatever n; its mass is 1.
TEST(ReturnLaw, MeanAndSpreadAreTheClosedForms) {
    for (std::int64_t tickets : {1, 5, 999, 6000, 100000}) {
        const ReturnLaw law = returnLaw(builtinModel(), tickets);
        const ExactOdds odds = exactOdds(builtinModel(), tickets);
        EXPECT_NEAR(static_cast<double>(law.mean / odds.expectedReturn), 1, 1e-9) << tickets;
        const long double spread = odds.roiStandardDeviation * odds.stake / 100;
        EXPECT_NEAR(static_cast<double>(law.standardDeviation / spread), 1, 1e-9) << tickets;
        EXPECT_NEAR(law.atMost(tickets * std::int64_t{prizeAmounts[1]}), 1, law.errorBound)
            << tickets;
        EXPECT_LE(law.errorBound, 1e-10) << tickets;
    }
}

// Hand-checked figures of the 6000-ticket run: a first or second prize alone brings the stake
// back, and nothing else does; the quantiles are where the law crosses each p.
TEST(ReturnLaw, TheSimulatorsRun) {
    const ReturnLaw law = returnLaw(builtinModel(), ticketCount);
    EXPECT_EQ(law.stake, investmentTotal);
    EXPECT_NEAR(law.atLeast(law.stake), law.topPrizeProbability, 1e-9);
    EXPECT_NEAR(law.topPrizeProbability, -std::expm1(6000 * std::log1p(-7.0 / allTickets)), 1e-15);
    for (double p : {0.01, 0.05, 0.25, 0.5, 0.75, 0.95, 0.99}) {
        const std::int64_t quantile = law.quantile(p);
        EXPECT_GE(law.atMost(quantile), p);
        EXPECT_LT(law.atMost(quantile - 1), p);
    }
    EXPECT_EQ(law.quantile(0.5), 86630);
}

} // namespace
