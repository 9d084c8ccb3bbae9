// The exact law of a run's return against two references that share nothing with it, over random
// games, the games that once failed, and the shipped games: every figure within the law's printed
// bound, the bound finite and at most 1e-10, and every law ending in time (or out of reach, in one
// line). The references themselves are held to known figures and to each other.
#include "enumerated_law.h"
#include "fft_law.h"
#include "law_check.h"
#include "random_games.h"

#include "lottery/builtin_games.h"
#include "lottery/game_file.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace lawtest;

// The random games the suite tries: LAW_RANDOM_GAMES as the build sets it (fewer under the
// sanitizers), or LOTTERY_LAW_GAMES from the environment.
int randomGameCount() {
    if (const char* count = std::getenv("LOTTERY_LAW_GAMES"))
        return std::atoi(count);
    return LAW_RANDOM_GAMES;
}

// The FFT's windows up to 2^16 values keep a random game's references to a few milliseconds (the
// games kept get up to 2^22); one game in twenty is also tried at 10^5 tickets.
CheckSettings suiteSettings() {
    CheckSettings settings;
    settings.guardSeconds = LAW_GUARD_SECONDS;
    settings.maxWindow = std::int64_t{1} << 16;
    settings.largeShare = 0.05;
    return settings;
}

constexpr std::uint64_t firstSeed = 20240601;
constexpr int shards = 8;

GameCase readCase(const std::string& text) {
    std::string error;
    std::optional<GameCase> game = gameCase(text, error);
    EXPECT_TRUE(game) << error << "\n" << text;
    return game ? std::move(*game) : GameCase{};
}

// The random games, a shard of them each, so that the suite spreads over the cores.
class RandomGames : public testing::TestWithParam<int> {};

TEST_P(RandomGames, AgreeWithTheReferences) {
    const int count = randomGameCount();
    int tried = 0, outOfReach = 0, laws = 0;
    double lawSeconds = 0;
    for (int index = GetParam(); index < count; index += shards) {
        const std::uint64_t seed = firstSeed + static_cast<std::uint64_t>(index);
        const RandomGame random = randomGame(seed);
        const GameCase game = readCase(random.text);
        ASSERT_EQ(game.game, random.game) << "the game file reads back as another game:\n"
                                          << random.text;
        const std::vector<LawCheck> checks = checkRandomGame(game, seed, suiteSettings());
        if (failed(checks))
            ADD_FAILURE() << "seed " << seed << "\n" << failureReport(game, checks);
        ++tried;
        for (const LawCheck& check : checks) {
            ++laws;
            outOfReach += check.outOfReach;
            lawSeconds += check.seconds;
        }
    }
    std::cout << tried << " random games, " << laws << " laws (" << lawSeconds
              << " s of processor time), " << outOfReach << " of them out of reach\n";
}

INSTANTIATE_TEST_SUITE_P(LawAgainstReferences, RandomGames, testing::Range(0, shards));

// Every game that ever failed, at the tickets it failed at; each must be computed, not out of
// reach. A game the fuzzing program finds (scripts/fuzz_law.sh) goes into law_games/ and here.
struct KeptGame {
    const char* file;
    std::vector<std::int64_t> tickets;
};

const KeptGame keptGames[] = {
    {"no_hits_pay_most_3_of_17.toml", {1, 2, 3}},
    {"no_hits_pay_most_2_of_9.toml", {8}},
    {"most_tickets_win_6_of_20.toml", {1, 6000}},
    {"most_tickets_win_5_of_41.toml", {6000}},
    {"one_tier_2_of_16.toml", {5}},
    {"bound_grows_2_of_17_with_special.toml", {1, 4, 6}},
    {"bound_not_a_number_3_of_7.toml", {1, 2}},
    {"bound_loose_3_of_27_and_3_of_11.toml", {1, 7}},
    {"slow_3_of_24_and_2_of_4.toml", {141}},
    {"refusal_certain_1_of_1.toml", {4}},
    {"refusal_certain_6_of_7.toml", {7}},
};

const std::filesystem::path keptFolder = LAW_GAMES;

GameCase keptCase(const char* file) {
    return readCase(contentOf(keptFolder / file));
}

CheckSettings keptSettings() {
    CheckSettings settings = suiteSettings();
    settings.outOfReachAllowed = false;
    settings.maxWindow = std::int64_t{1} << 22;
    return settings;
}

class KeptGames : public testing::TestWithParam<KeptGame> {};

TEST_P(KeptGames, AgreeWithTheReferences) {
    const GameCase game = keptCase(GetParam().file);
    for (const std::int64_t tickets : GetParam().tickets) {
        const std::vector<LawCheck> checks = checkAtTickets(game, tickets, keptSettings());
        if (failed(checks))
            ADD_FAILURE() << failureReport(game, checks);
    }
}

INSTANTIATE_TEST_SUITE_P(LawAgainstReferences, KeptGames, testing::ValuesIn(keptGames),
                         [](const testing::TestParamInfo<KeptGame>& info) {
                             return std::filesystem::path(info.param.file).stem().string();
                         });

TEST(LawAgainstReferences, EveryKeptGameIsInTheTable) {
    std::set<std::string> listed;
    for (const KeptGame& game : keptGames)
        listed.insert(game.file);
    for (const auto& entry : std::filesystem::directory_iterator(keptFolder))
        EXPECT_TRUE(listed.contains(entry.path().filename().string()))
            << entry.path() << " is not run: add it to keptGames with its tickets";
}

// The shipped games: enumerated for a few tickets, and their exact figures for the simulator's
// run.
TEST(LawAgainstReferences, ShippedGames) {
    CheckSettings settings = keptSettings();
    for (const lottery::BuiltinGame& shipped : lottery::builtinGames()) {
        const GameCase game = readCase(std::string(shipped.text));
        std::vector<LawCheck> checks;
        for (const int tickets : {1, 2, 3, 7})
            checks.push_back(checkAgainstEnumeration(game, tickets, settings));
        checks.push_back(checkExactFigures(game, 6000, settings));
        if (failed(checks))
            ADD_FAILURE() << shipped.name << "\n" << failureReport(game, checks);
    }
}

// The random games are of every kind asked for, each in a good share of the suite's games: special
// numbers, a second drum, most tickets winning, a large prize that comes often, limits on winners,
// prizes with a common divisor, and several tiers.
TEST(RandomGames, AreOfEveryKind) {
    constexpr int games = 400;
    int special = 0, second = 0, mostWin = 0, commonLarge = 0, limited = 0, divided = 0,
        severalTiers = 0;
    for (int index = 0; index < games; ++index) {
        const RandomGame random = randomGame(firstSeed + index);
        const lottery::Game& game = random.game;
        const TierTable table = bruteForceTable(game);
        special += game.main.special > 0;
        second += game.hasSecondDrum();
        mostWin += table.winning[0] * 2 < table.allTickets;
        bool large = false, limit = false;
        std::int64_t divisor = 0;
        for (int tier = 1; tier < table.tierCount(); ++tier) {
            const auto t = static_cast<std::size_t>(tier);
            large = large || (table.winning[t] * 3 >= table.allTickets &&
                              table.prizes[t] >= 10 * game.ticketPrice);
            limit = limit || table.limits[t] >= 0;
            divisor = std::gcd(divisor, table.prizes[t]);
        }
        commonLarge += large;
        limited += limit;
        divided += divisor > 1;
        severalTiers += game.tiers.size() >= 3;
    }
    for (const int share : {special, second, mostWin, commonLarge, limited, divided, severalTiers})
        EXPECT_GE(share, games / 10);
    std::cout << "of " << games << ": " << special << " with special numbers, " << second
              << " with a second drum, " << mostWin << " where most tickets win, " << commonLarge
              << " with a large prize for a third of the tickets or more, " << limited
              << " with limits, " << divided << " with a common divisor, " << severalTiers
              << " with 3 tiers or more\n";
}

// The references against figures worked out by hand, for the games kept.
TEST(LawReferences, GiveTheFiguresKnown) {
    const GameCase threeOf17 = keptCase("no_hits_pay_most_3_of_17.toml");
    const EnumeratedLaw two = enumerate(threeOf17.table, 2);
    const std::int64_t quantiles[] = {12, 12, 70000, 70012, 140000, 140000, 140000};
    const double percents[] = {1, 5, 25, 50, 75, 95, 99};
    for (int i = 0; i < 7; ++i) {
        cpp_int below = 0;
        std::int64_t quantile = -1;
        for (const auto& [returns, ways] : two.ways) {
            below += ways;
            if (ratio(below, two.all) >= percents[i] / 100) {
                quantile = returns;
                break;
            }
        }
        EXPECT_EQ(quantile, quantiles[i]) << percents[i] << "%";
    }

    const GameCase sixOf20 = keptCase("most_tickets_win_6_of_20.toml");
    const EnumeratedLaw one = enumerate(sixOf20.table, 1);
    cpp_int stakeBack = 0;
    for (const auto& [returns, ways] : one.ways)
        stakeBack += returns >= 2 ? ways : 0;
    EXPECT_EQ(stakeBack * 38760, cpp_int(1450) * one.all);
    const std::optional<FftLaw> oneByFft = fftLaw<long double>(sixOf20.table, 1, 1 << 20);
    ASSERT_TRUE(oneByFft);
    EXPECT_NEAR(static_cast<double>(oneByFft->atLeast(2)), 1450.0 / 38760,
                static_cast<double>(oneByFft->errorBound()));

    const GameCase fiveOf41 = keptCase("most_tickets_win_5_of_41.toml");
    const std::optional<FftLaw> many = fftLaw<long double>(fiveOf41.table, 6000, 1 << 22);
    ASSERT_TRUE(many);
    EXPECT_NEAR(static_cast<double>(many->atLeast(12000)), 0.183085, 5e-7);
}

// The FFT against the enumeration, on random games and few tickets: every value within the FFT's
// own error estimate, window and rounding both, so that what the FFT says at 10^4 tickets is
// worth its estimate.
TEST(LawReferences, FftAgreesWithEnumeration) {
    int compared = 0;
    for (int index = 0; index < 40; ++index) {
        const GameCase game = readCase(randomGame(firstSeed + index).text);
        for (const int tickets : {1, 2, 3, 5, 8}) {
            if (tallyCount(game.table, tickets, 20001) > 20000)
                continue;
            const std::optional<FftLaw> fft = fftLaw<long double>(game.table, tickets, 1 << 14);
            if (!fft)
                continue;
            const EnumeratedLaw exact = enumerate(game.table, tickets);
            cpp_int below = 0;
            long double largest = 0;
            for (const auto& [returns, ways] : exact.ways) {
                largest = std::max(largest,
                                   std::fabs(fft->atMost(returns - 1) - ratio(below, exact.all)));
                below += ways;
                largest =
                    std::max(largest, std::fabs(fft->atMost(returns) - ratio(below, exact.all)));
            }
            EXPECT_LE(largest, fft->errorBound()) << tickets << " tickets of\n" << game.text;
            ++compared;
        }
    }
    EXPECT_GE(compared, 60);
    std::cout << compared << " laws compared\n";
}

// The FFT's rounding estimate where rounding shows: the same law in double, whose errors are 2^11
// times those of long double, lies within double's estimate of the long double law; and a window
// twice as wide changes nothing beyond the estimate.
TEST(LawReferences, FftErrorEstimateHolds) {
    long double worst = 0, largestEstimate = 0;
    int compared = 0;
    for (int index = 0; index < 60; ++index) {
        const GameCase game = readCase(randomGame(firstSeed + index).text);
        const std::int64_t tickets = ticketsThatFit(game.table, 10000, 1 << 15);
        if (tickets < 5)
            continue;
        const std::optional<FftLaw> precise = fftLaw<long double>(game.table, tickets, 1 << 15);
        const std::optional<FftLaw> rough = fftLaw<double>(game.table, tickets, 1 << 15);
        const Window window = windowOf(game.table, tickets);
        const std::optional<FftLaw> wide =
            fftLaw<long double>(game.table, tickets, 1 << 17, window.width() / 2);
        ASSERT_TRUE(precise && rough && wide);
        long double roughError = 0, wideError = 0;
        for (std::int64_t k = precise->lowest; k <= precise->highest(); ++k) {
            const std::int64_t money = k * precise->unit;
            roughError =
                std::max(roughError, std::fabs(rough->atMost(money) - precise->atMost(money)));
            wideError =
                std::max(wideError, std::fabs(wide->atMost(money) - precise->atMost(money)));
        }
        EXPECT_LE(roughError, rough->rounding + precise->errorBound()) << tickets << " tickets of\n"
                                                                       << game.text;
        EXPECT_LE(wideError, wide->errorBound() + precise->errorBound())
            << tickets << " tickets of\n"
            << game.text;
        worst = std::max(worst, roughError / rough->rounding);
        largestEstimate = std::max(largestEstimate, precise->errorBound());
        ++compared;
    }
    EXPECT_GE(compared, 20);
    std::cout << compared << " laws compared\n";
    std::cout << "double's error is at most " << static_cast<double>(worst)
              << " of its estimate; the largest long double estimate is "
              << static_cast<double>(largestEstimate) << "\n";
}

} // namespace
