// The laws from the characteristic function against methods that share nothing with it: the
// recurrence, for the shipped games at many tickets, and repeated convolution for a game where
// most tickets win; its screen and its window against exact sums.
#include "engine/exact/characteristic_power.h"
#include "engine/exact/convolution_power.h"
#include "engine/exact/other_tiers.h"
#include "engine/exact/power_recurrence.h"
#include "engine/game_model.h"
#include "lottery/builtin_games.h"
#include "lottery/game_file.h"

#include <gtest/gtest.h>

#include <boost/math/constants/constants.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace engine;
using Wide = boost::multiprecision::cpp_bin_float_quad;

GameModel shipped(const std::string& name) {
    return name == "builtin" ? builtinModel() : modelOf(lottery::findBuiltinGame(name)->game);
}

GameModel fromText(const char* text) {
    std::string error;
    const std::optional<lottery::Game> game = lottery::readGame(text, "test.toml", error);
    EXPECT_TRUE(game) << error;
    return modelOf(*game);
}

// Two laws of the same tickets agree within the sum of their bounds at every value either holds,
// and just beyond; the first's bound is of use: its cuts, and the trims before it, each within the
// tolerance, and 1e-11 more at most.
void expectAgree(const OtherTiersLaw& a, const OtherTiersLaw& b, double tolerance,
                 const std::string& what) {
    const double allowed = a.errorBound + b.errorBound;
    double largest = 0;
    for (std::int64_t x = std::min(a.lowest, b.lowest) - 2;
         x <= std::max(a.highest(), b.highest()) + 2; ++x)
        largest = std::max(
            {largest, std::fabs(a.atMost(x) - b.atMost(x)), std::fabs(a.above(x) - b.above(x))});
    EXPECT_LE(largest, allowed) << what;
    EXPECT_LE(a.errorBound, 5 * tolerance + 1e-11) << what;
}

// The laws of three counts of top prizes, the heaviest held closest, from both methods, for games
// of one amount of base and many, at tickets where the law spreads over thousands of values and
// where it spreads over millions.
TEST(CharacteristicPower, AgreesWithTheRecurrence) {
    const std::vector<double> tolerances = {1e-15, 1e-13, 1e-10};
    const struct {
        const char* game;
        std::int64_t tickets;
    } cases[] = {{"builtin", 1000},    {"builtin", 100000},  {"powerball", 6000},
                 {"lotto649", 100000}, {"franceloto", 1000}, {"uklotto", 100000}};
    for (const auto& c : cases) {
        const OtherTiers tiers = otherTiers(shipped(c.game));
        const CharacteristicPlan plan = characteristicPlan(tiers, c.tickets, 3);
        const std::vector<OtherTiersLaw> transformed =
            characteristicLaws(tiers, c.tickets, tolerances, plan, HUGE_VAL, {});
        const std::vector<OtherTiersLaw> recurred =
            recurrenceLaws(tiers, c.tickets, tolerances, {});
        for (std::size_t count = 0; count < tolerances.size(); ++count)
            expectAgree(transformed[count], recurred[count], tolerances[count],
                        std::string(c.game) + ", " + std::to_string(c.tickets) +
                            " tickets, count " + std::to_string(count));
    }
}

// Most tickets win something, so the laws follow from the fewest tickets' by one ticket more at a
// time; repeated convolution gives them its own way.
TEST(CharacteristicPower, AgreesWithRepeatedConvolution) {
    const GameModel game = fromText(R"(name = "6 of 1..20"
ticket_price = 2
[main]
numbers = 20
pick = 6
[[tiers]]
name = "Six"
main = 6
prize = 500000
[[tiers]]
name = "Five"
main = 5
prize = 700
[[tiers]]
name = "Four"
main = 4
prize = 20
[[tiers]]
name = "Three"
main = 3
prize = 3
[[tiers]]
name = "Two"
main = 2
prize = 1
)");
    const OtherTiers tiers = otherTiers(game);
    ASSERT_FALSE(recurrenceFits(tiers));
    const std::vector<double> tolerances = {1e-14, 1e-12};
    for (const std::int64_t tickets : {50, 3000}) {
        const CharacteristicPlan plan = characteristicPlan(tiers, tickets, 2);
        EXPECT_EQ(plan.steps, Steps::moreTickets);
        const std::vector<OtherTiersLaw> transformed =
            characteristicLaws(tiers, tickets, tolerances, plan, HUGE_VAL, {});
        const std::vector<OtherTiersLaw> convolved =
            convolutionLaws(tiers, tickets, tolerances, {});
        for (std::size_t count = 0; count < tolerances.size(); ++count)
            expectAgree(transformed[count], convolved[count], tolerances[count],
                        std::to_string(tickets) + " tickets, count " + std::to_string(count));
    }
}

// A small game: four of 1..30, its top prize taken apart.
GameModel smallGame() {
    return fromText(R"(name = "4 of 1..30"
ticket_price = 1
[main]
numbers = 30
pick = 4
[[tiers]]
name = "Four"
main = 4
prize = 90000
[[tiers]]
name = "Three"
main = 3
prize = 77
[[tiers]]
name = "Two"
main = 2
prize = 5
)");
}

struct OneTicket {
    std::vector<std::int64_t> amounts = {0};
    std::vector<Wide> shares;
};

OneTicket oneTicket(const OtherTiers& tiers) {
    OneTicket ticket;
    ticket.shares.push_back(Wide(tiers.losing) / Wide(tiers.left));
    for (const OtherPrize& prize : tiers.prizes) {
        ticket.amounts.push_back(prize.amount);
        ticket.shares.push_back(Wide(prize.tickets) / Wide(tiers.left));
    }
    return ticket;
}

// The small game's law, exactly (in 113 bits) by convolving one ticket's law with itself, against
// the plan: the mass it says lies outside its window and beyond its ends does.
TEST(CharacteristicPower, PlacesItsWindowWithinItsBounds) {
    const OtherTiers tiers = otherTiers(smallGame());
    const OneTicket ticket = oneTicket(tiers);
    for (const std::int64_t tickets : {40, 400}) {
        const int counts = 3;
        const CharacteristicPlan plan = characteristicPlan(tiers, tickets, counts);
        // The laws of tickets - 2 .. tickets.
        std::vector<Wide> law = {1};
        std::vector<std::vector<Wide>> laws;
        for (std::int64_t m = 1; m <= tickets; ++m) {
            std::vector<Wide> next(law.size() + static_cast<std::size_t>(ticket.amounts.back()));
            for (std::size_t x = 0; x < law.size(); ++x)
                for (std::size_t j = 0; j < ticket.amounts.size(); ++j)
                    next[x + static_cast<std::size_t>(ticket.amounts[j])] +=
                        law[x] * ticket.shares[j];
            law = std::move(next);
            if (m >= tickets - (counts - 1))
                laws.push_back(law);
        }
        const auto below = [](const std::vector<Wide>& p, std::int64_t x) {
            Wide sum = 0;
            for (std::int64_t y = 0; y < x && y < static_cast<std::int64_t>(p.size()); ++y)
                sum += p[static_cast<std::size_t>(y)];
            return sum;
        };
        EXPECT_LE(below(laws.front(), plan.first), Wide(plan.below)) << tickets;
        EXPECT_LE(1 - below(laws.back(), plan.end), Wide(plan.above)) << tickets;
        const std::int64_t size = std::int64_t{1} << plan.log2Size;
        const std::vector<Wide>& transformed =
            plan.steps == Steps::fewerTickets ? laws.back() : laws.front();
        EXPECT_LE(below(transformed, plan.lowest) + 1 - below(transformed, plan.lowest + size),
                  Wide(plan.outside))
            << tickets;
    }
}

// Every point of the spectrum that the screen leaves out has |phi|^n below 2^-132, phi summed
// in 113 bits; at a few hundred thousand tickets it leaves out most.
TEST(CharacteristicPower, ScreensOutOnlyWhatIsNegligible) {
    const OtherTiers tiers = otherTiers(smallGame());
    const OneTicket ticket = oneTicket(tiers);
    const Wide twoPi = 2 * boost::math::constants::pi<Wide>();
    for (const std::int64_t tickets : {3000, 300000}) {
        const CharacteristicPlan plan = characteristicPlan(tiers, tickets, 3);
        const std::int64_t size = std::int64_t{1} << plan.log2Size;
        Wide largest = 0;
        for (std::int64_t k = 0; k <= size / 2; ++k) {
            if (std::binary_search(plan.kept.begin(), plan.kept.end(),
                                   static_cast<std::uint64_t>(k)))
                continue;
            Wide re = 0, im = 0;
            for (std::size_t j = 0; j < ticket.amounts.size(); ++j) {
                const Wide angle = twoPi * Wide((ticket.amounts[j] * k) % size) / Wide(size);
                re += ticket.shares[j] * cos(angle);
                im -= ticket.shares[j] * sin(angle);
            }
            largest = std::max(largest, pow(re * re + im * im, Wide(plan.transformed) / 2));
        }
        EXPECT_LE(largest, Wide(0x1p-132)) << tickets;
        if (tickets > 100000) {
            EXPECT_LT(plan.kept.size() * 4, static_cast<std::size_t>(size / 2)) << tickets;
        }
    }
}

} // namespace
