// The law of a habit along the jackpot's cycle, held against every path of a few draws of tiny
// games, enumerated in exact rationals by rules written here again from the game file's words;
// and one draw's answer at each jackpot against a study of one draw there.
#include "engine/exact/jackpot_cycle.h"
#include "engine/study.h"
#include "engine/study_setup.h"
#include "lottery/builtin_games.h"
#include "lottery/game_file.h"

#include <boost/multiprecision/cpp_int.hpp>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <tuple>

namespace {

using namespace engine;
using Rational = boost::multiprecision::cpp_rational;
using boost::multiprecision::cpp_int;

// Turns a refused game text into an exception carrying the reader's message, so a mistake in a
// habit's text stops its test instead of leaving an empty optional to be dereferenced.
lottery::Game readText(const std::string& text) {
    std::string error;
    std::optional<lottery::Game> game = lottery::readGame(text, "tiny.toml", error);
    if (!game)
        throw std::runtime_error(error);
    return *game;
}

// Throws with the field and the message when the setup yields no model, so the tests can use the
// result without checking it.
GameModel setUp(const lottery::Game& game, SetupText text) {
    GameSetup setup = setUpGame(game, text);
    if (!setup.model)
        throw std::runtime_error(setup.problem.field + ": " + setup.problem.message);
    return *setup.model;
}

// Two of 1..5: 1 ticket of the 10 holds both numbers (the jackpot), 6 hold one, 3 none.
std::string tinyGame(const std::string& jackpot, const std::string& extra = "") {
    // The order of the pieces matters: in TOML a top-level key must come before the first table,
    // so extra precedes [main], while jackpot opens tables of its own and can stand last. The
    // first tier is marked as an annuity only when extra gives a cash value.
    return "name = \"2 of 5\"\nticket_price = 2\n" + extra +
           "[main]\nnumbers = 5\npick = 2\n"
           "[[tiers]]\nname = \"Two\"\nmain = 2\nprize = 100\npool = true\n" +
           (extra.find("cash_value") != std::string::npos ? "annuity = true\n" : "") +
           "[[tiers]]\nname = \"One\"\nmain = 1\nprize = 3\n"
           "[[tiers]]\nname = \"Zero\"\nmain = 0\nprize = 1\n" +
           jackpot;
}

// The rules again, from the game file's words alone.
class Reference {
  public:
    // The game must have a jackpot, since the optional is dereferenced here. An empty sold leaves
    // the number of other tickets to the game's sales, or to zero when it has none.
    Reference(const lottery::Game& game, const lottery::PaymentTerms& terms,
              std::optional<std::int64_t> sold)
        : game_(game), rules_(*game.jackpot), terms_(terms), sold_(sold) {}

    // All that a draw's outcome depends on beyond the fixed rules. The ordering makes it a map
    // key, so paths that reach the same state are merged.
    struct State {
        std::int64_t jackpot = 0;
        int rollovers = 0, atCap = 0;
        auto operator<=>(const State&) const = default;
    };

    // A start already at or above the cap counts as the first draw there, so atCap begins at 1
    // rather than 0.
    State start() const { return {rules_.start, 0, rules_.cap && rules_.start >= *rules_.cap}; }

    // Every path of `draws` draws of `tickets` tickets from `from`: P(return = x).
    std::map<std::int64_t, Rational> law(State from, int tickets, int draws) const {
        // For each state, the chance of reaching it with each sum paid so far; at first nothing is
        // paid, with chance 1. Merging paths loses nothing, because the draws to come depend on
        // the state and not on the sum.
        std::map<State, std::map<std::int64_t, Rational>> paths = {{from, {{0, 1}}}};
        for (int draw = 0; draw < draws; ++draw) {
            std::map<State, std::map<std::int64_t, Rational>> next;
            for (const auto& [state, returns] : paths)
                for (const auto& [paid, after, chance] : drawOutcomes(state, tickets))
                    for (const auto& [sum, weight] : returns)
                        next[after][sum + paid] += weight * chance;
            paths = std::move(next);
        }
        // The last state no longer matters, so equal sums are added up across states.
        std::map<std::int64_t, Rational> all;
        for (const auto& [state, returns] : paths)
            for (const auto& [sum, weight] : returns)
                all[sum] += weight;
        return all;
    }

  private:
    static constexpr int tiers = 3;                       // Two, One, Zero
    // Of the 10 pairs from five numbers, 1 matches both drawn, 2 * 3 = 6 match one and 3 match
    // none.
    static constexpr std::int64_t tickets_[] = {1, 6, 3}; // of 10

    // Tickets bought by the others at this jackpot. A fixed number overrides the sales, which are
    // flat before their first point and after their last.
    std::int64_t sold(std::int64_t jackpot) const {
        if (sold_)
            return *sold_;
        if (!game_.sales)
            return 0;
        const auto& [jackpots, tickets] = *game_.sales;
        if (jackpot <= jackpots.front())
            return tickets.front();
        for (std::size_t i = 0; i + 1 < jackpots.size(); ++i)
            if (jackpot < jackpots[i + 1]) {
                // Multiplying before the one division rounds down only once. With 2 tickets at 100
                // and 6 at 200, a jackpot of 120 gives (2 * 100 + 4 * 20) / 100 = 2.8, so 2.
                const cpp_int numerator =
                    cpp_int(tickets[i]) * (jackpots[i + 1] - jackpots[i]) +
                    cpp_int(tickets[i + 1] - tickets[i]) * (jackpot - jackpots[i]);
                return static_cast<std::int64_t>(numerator / (jackpots[i + 1] - jackpots[i]));
            }
        return tickets.back();
    }
    // The jackpot is split among its winners only when the others' tickets are given by a number
    // or by sales; otherwise each winning ticket is paid it whole.
    bool shares() const { return sold_.has_value() || game_.sales.has_value(); }
    std::int64_t cash(int tier, std::int64_t amount) const {
        if (game_.tiers[static_cast<std::size_t>(tier)].annuity && terms_.cashValue)
            return amount * terms_.cashValue->millionths / 1'000'000;
        return amount;
    }
    std::int64_t taxed(std::int64_t amount) const {
        // An amount above the tax-free limit is taxed whole, not just on the part beyond it, and
        // rounded down. At 25% with 10 tax-free, 10 stays 10 but 50 becomes 37.
        return amount > terms_.taxFree ? amount * (1'000'000 - terms_.tax.millionths) / 1'000'000
                                       : amount;
    }
    // Looks at the state before the draw, and reaching any one of the limits is enough.
    bool mustBeWon(const State& state) const {
        return (rules_.mustBeWonAfter && state.rollovers >= *rules_.mustBeWonAfter) ||
               (rules_.mustBeWonAt && state.jackpot >= *rules_.mustBeWonAt) ||
               (rules_.drawsAtCap && state.atCap >= *rules_.drawsAtCap);
    }

    struct Outcome {
        std::int64_t paid;
        State after;
        Rational chance;
    };

    // Every tally of the tickets and of the others over the three tiers.
    std::vector<Outcome> drawOutcomes(const State& state, int tickets) const {
        const std::int64_t others = sold(state.jackpot);
        // The growth counts the others' tickets only, not the habit's own, at the sales of the
        // jackpot before this draw.
        const std::int64_t growth = rules_.increase + rules_.increasePerTicket * others;
        // The growth the cap turns away. With an increase of 30 and a cap of 150, a jackpot of 130
        // leaves 10 over and one of 150 leaves all 30. It is paid out whether or not the jackpot
        // is won.
        std::int64_t excess = 0;
        if (rules_.cap && rules_.excessTier > 0)
            excess = std::max<std::int64_t>(0, state.jackpot + growth - *rules_.cap);
        std::vector<Outcome> outcomes;
        // The two tallies are independent, so their chances multiply.
        for (const auto& [mine, mineChance] : tallies(tickets))
            for (const auto& [theirs, theirChance] : tallies(static_cast<int>(others))) {
                const auto winners = [&](int tier) { return mine[tier] + theirs[tier]; };
                std::int64_t extra[tiers] = {};
                bool reset = false;
                if (winners(0) > 0) {
                    reset = true;
                } else if (mustBeWon(state)) {
                    reset = true;
                    // Tiers are numbered from 1 in the rules, and 0 picks the first lower tier
                    // with a winner, mine or another's. A tier chosen by number receives the
                    // jackpot even when nobody wins there, and then it is paid to no one.
                    for (int tier = 1; tier < tiers; ++tier)
                        if (rules_.rollDownTier == tier + 1 ||
                            (rules_.rollDownTier == 0 && winners(tier) > 0)) {
                            extra[tier] += cash(0, state.jackpot);
                            break;
                        }
                }
                // Adds to a jackpot rolled down to the same tier: forced out at 150 with 30 over,
                // the tier shares 180.
                if (excess > 0)
                    extra[rules_.excessTier - 1] += cash(0, excess);
                std::int64_t paid = 0;
                if (mine[0] > 0)
                    paid += mine[0] * taxed(cash(0, state.jackpot) / (shares() ? winners(0) : 1));
                for (int tier = 1; tier < tiers; ++tier) {
                    if (mine[tier] == 0)
                        continue;
                    const std::int64_t own =
                        cash(tier, game_.tiers[static_cast<std::size_t>(tier)].prize);
                    // The share joins the tier's own prize before tax, so the limit is held
                    // against their sum. A jackpot of 140 at half its value gives 70; two winners
                    // of a prize of 3 get 3 + 35 = 38 each, which is 28 after 25% tax.
                    paid += mine[tier] * taxed(own + extra[tier] / winners(tier));
                }
                // A jackpot won or forced out starts again with fresh counters; otherwise the
                // state is overwritten below.
                State after = start();
                if (!reset) {
                    after.jackpot = state.jackpot + growth;
                    if (rules_.cap)
                        after.jackpot = std::min(after.jackpot, *rules_.cap);
                    after.rollovers = state.rollovers + 1;
                    // Counts the draws in a row that begin at the cap, the coming one included.
                    after.atCap = rules_.cap && after.jackpot >= *rules_.cap ? state.atCap + 1 : 0;
                }
                outcomes.push_back({paid, after, mineChance * theirChance});
            }
        return outcomes;
    }

    // Each count of n tickets in the three tiers, with its multinomial chance.
    static std::vector<std::pair<std::array<std::int64_t, tiers>, Rational>> tallies(int n) {
        // For n = 0 this is the single tally of zeros with chance 1, which is how a draw without
        // other players works.
        std::vector<std::pair<std::array<std::int64_t, tiers>, Rational>> all;
        for (int a = 0; a <= n; ++a)
            for (int b = 0; a + b <= n; ++b) {
                const int c = n - a - b;
                cpp_int ways = 1;
                for (int i = 1; i <= n; ++i)
                    ways *= i;
                // Leaves n! / (a! b! c!), each division being exact. For two tickets, one in each
                // of the first two tiers, 2 ways * 1/10 * 6/10 = 12/100.
                for (const int k : {a, b, c})
                    for (int i = 1; i <= k; ++i)
                        ways /= i;
                Rational chance(ways);
                for (int i = 0; i < a; ++i)
                    chance *= Rational(tickets_[0], 10);
                for (int i = 0; i < b; ++i)
                    chance *= Rational(tickets_[1], 10);
                for (int i = 0; i < c; ++i)
                    chance *= Rational(tickets_[2], 10);
                all.push_back({{a, b, c}, chance});
            }
        return all;
    }

    // These refer to the caller's objects, rules_ to a part of the game, so the game and the terms
    // must outlive the Reference.
    const lottery::Game& game_;
    const lottery::JackpotRules& rules_;
    const lottery::PaymentTerms& terms_;
    const std::optional<std::int64_t> sold_;
};

// The cycle's settings, by the names of lotteryStudy's options.
SetupText alongTheCycle(std::initializer_list<std::pair<std::string_view, const char*>> given) {
    SetupText text;
    text.cycle = true;
    // A name that is none of the first four sets draws, so a further option needs a branch of its
    // own.
    for (const auto& [field, value] : given)
        (field == "jackpot"    ? text.jackpot
         : field == "sold"     ? text.sold
         : field == "tax"      ? text.tax
         : field == "tax-free" ? text.taxFree
                               : text.draws) = value;
    return text;
}

// One case of the test: the texts that make up the game, the setup given to the engine, and the
// tickets bought at each draw. A first jackpot in the setup must be repeated in from, which is
// what the reference starts at.
struct Habit {
    const char* what;
    std::string jackpot, extra; // the game file's [jackpot] and [sales], and top-level keys
    SetupText setup;
    int tickets;
    std::optional<std::int64_t> from = {}; // the cycle's first jackpot, when not its start
};

// Ticket counts, sales and draws stay small because the reference goes through every pair of
// tallies for every state at every draw.
const Habit habits[] = {
    {"grows with the sales and rolls down to the next tier with winners after two rollovers",
     "[jackpot]\nstart = 100\nincrease_per_ticket = 10\nmust_be_won_after = 2\nroll_down = "
     "\"next\"\n[sales]\njackpots = [100, 200]\ntickets = [2, 6]\n",
     "", alongTheCycle({{"draws", "4"}}), 2},
    {"capped, its growth beyond to a tier, forced out to that tier at its second draw there",
     "[jackpot]\nstart = 100\nincrease = 30\ncap = 150\nexcess_to = \"One\"\ndraws_at_cap = "
     "2\nroll_down = \"One\"\n",
     "", alongTheCycle({{"sold", "3"}, {"draws", "5"}}), 1},
    {"forced out at an amount, from a jackpot the cycle does not reach",
     "[jackpot]\nstart = 100\nincrease = 25\nmust_be_won_at = 160\nroll_down = "
     "\"Zero\"\n[sales]\njackpots = [100, 150]\ntickets = [1, 5]\n",
     "", alongTheCycle({{"jackpot", "110"}, {"draws", "3"}}), 2, 110},
    {"an annuity at its cash value, taxed above a tax-free amount",
     "[jackpot]\nstart = 100\nincrease = 40\nmust_be_won_after = 1\nroll_down = "
     "\"next\"\n[sales]\njackpots = [100]\ntickets = [3]\n",
     "cash_value = 0.5\n", alongTheCycle({{"tax", "25%"}, {"tax-free", "10"}, {"draws", "3"}}), 2},
    {"paid whole, nobody else playing", "[jackpot]\nstart = 100\nincrease = 50\n", "",
     alongTheCycle({{"draws", "3"}}), 3},
};

// GoogleTest finds this by argument-dependent lookup and shows the description in a failure
// instead of the object's bytes.
void PrintTo(const Habit& habit, std::ostream* out) {
    *out << habit.what;
}

class HabitAlongTheCycle : public testing::TestWithParam<Habit> {};

TEST_P(HabitAlongTheCycle, IsEveryPathOfItsDraws) {
    const Habit& habit = GetParam();
    const lottery::Game game = readText(tinyGame(habit.jackpot, habit.extra));
    const GameModel model = setUp(game, habit.setup);
    std::optional<std::int64_t> sold;
    // Read from the setup's text rather than from the model, so the reference does not lean on the
    // engine's reading of it.
    if (!habit.setup.sold.empty())
        sold = std::stoll(habit.setup.sold);
    const Reference reference(game, model.terms, sold);
    Reference::State from = reference.start();
    if (habit.from)
        from = {*habit.from, 0, 0};
    const int draws = static_cast<int>(model.terms.draws);
    const std::map<std::int64_t, Rational> truth = reference.law(from, habit.tickets, draws);
    const CycleLaw cycle = cycleLaw(model, habit.tickets);
    const ReturnLaw& law = cycle.law;
    // The bound is the tolerance of the comparisons below, so a large one would let them pass
    // without showing anything.
    ASSERT_LE(law.errorBound, 1e-10);
    Rational below = 0, mean = 0;
    for (const auto& [value, chance] : truth) {
        // Checked just under each possible return as well as at it, so chance placed too early
        // shows up. At this point below is still the chance of a smaller return, and it must be
        // raised only after these two checks.
        EXPECT_NEAR(law.atMost(value - 1), static_cast<double>(below), law.errorBound)
            << "x = " << value - 1;
        EXPECT_NEAR(law.atLeast(value), static_cast<double>(1 - below), law.errorBound)
            << "x = " << value;
        below += chance;
        mean += chance * value;
        EXPECT_NEAR(law.atMost(value), static_cast<double>(below), law.errorBound)
            << "x = " << value;
    }
    // The mean is an amount of money, so its tolerance is relative and separate from the law's
    // bound on probabilities.
    EXPECT_NEAR(static_cast<double>(cycle.expectedReturn), static_cast<double>(mean),
                1e-12 * static_cast<double>(mean));
}

// Test names may not hold the spaces and commas of the descriptions, so the cases go by their
// index, and reordering the habits renames them.
INSTANTIATE_TEST_SUITE_P(JackpotCycle, HabitAlongTheCycle, testing::ValuesIn(habits),
                         [](const auto& info) { return "habit" + std::to_string(info.index); });

} // namespace
