/*
 * Computes the exact law of a game's return and holds it against a reference: an enumeration for
 * few tickets, an FFT for more, or only the figures known without either. A check first runs the
 * law under a processor-time guard and ends early if there is no law to compare; otherwise it
 * takes the law's own error bound as the tolerance and compares chances, quantiles, the mean and
 * the top prize. What goes wrong is gathered as failures in the check's result rather than thrown,
 * so one game can show several faults at once. The callers at the end choose which checks a ticket
 * count can afford and turn failures into a report.
 */
#include "law_check.h"

#include "random_games.h"

#include "engine/exact/exact_odds.h"
#include "engine/exact/return_law.h"
#include "engine/exact/top_tiers.h"
#include "lottery/game_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <time.h>

namespace lawtest {

namespace {

using engine::ReturnLaw;

// Nine significant digits, enough to show a small error or bound in scientific form; a NaN or
// infinity is printed as a word, so a failure message stays readable for those too.
std::string number(long double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9Lg", value);
    return text;
}

// A check's failures, with the wrong values after the first few counted rather than listed.
class Findings {
  public:
    explicit Findings(LawCheck& check) : check_(check) {}
    Findings(const Findings&) = delete;
    Findings& operator=(const Findings&) = delete;
    ~Findings() {
        if (wrong_ > listed)
            add(LawFailure::Kind::wrong,
                "and " + std::to_string(wrong_ - listed) + " more values beyond the bound");
    }

    // Goes straight into the check and does not count towards the limit on listed values, so a bad
    // bound is reported however many values are wrong.
    void add(LawFailure::Kind kind, std::string what) {
        check_.failures.push_back({kind, std::move(what)});
    }
    // The law's value against the truth; NaN is never within.
    void compare(const std::string& what, long double law, long double truth,
                 long double tolerance) {
        // Written as "within, then return" so that a NaN, for which the comparison is false, falls
        // through and is reported. An infinite tolerance would let every finite value pass, which
        // is why boundOf replaces a bound that is not finite.
        if (std::fabs(law - truth) <= tolerance)
            return;
        if (++wrong_ <= listed)
            add(LawFailure::Kind::wrong, what + " = " + number(law) + ", truly " + number(truth) +
                                             " (off by " + number(std::fabs(law - truth)) +
                                             ", allowed " + number(tolerance) + ")");
    }
    // Shares its counter with compare: a quantile found wrong after four wrong values is counted
    // but not listed.
    void wrong(std::string what) {
        if (++wrong_ <= listed)
            add(LawFailure::Kind::wrong, std::move(what));
    }

  private:
    static constexpr int listed = 4;
    LawCheck& check_;
    int wrong_ = 0;
};

// The law under a guard: a watchdog asks it to stop once its thread has worked guardSeconds of
// processor time (a busy machine does not make a law late), and it then throws engine::Stopped. A
// law that goes on though asked to stop cannot be ended but with the process: after 10 s more,
// the watchdog prints the game and ends it.
struct GuardedLaw {
    // Empty whenever returnLaw threw. The other two fields can both be set: a law out of reach
    // whose message is empty or has several lines is also a failure.
    std::optional<ReturnLaw> law;
    bool outOfReach = false;
    std::optional<LawFailure> failure;
};

// The law runs on the calling thread and only the watchdog is a new one. While the law runs,
// nobody writes to the check, so the watchdog may copy it without a lock.
GuardedLaw guardedLaw(const GameCase& game, std::int64_t tickets, double guardSeconds,
                      LawCheck& check) {
    GuardedLaw result;
    clockid_t lawClock;
    // The clock is tied to the calling thread here, before the watchdog starts. Asking for "this
    // thread's" clock inside the lambda would measure the watchdog when the watchdog calls it.
    pthread_getcpuclockid(pthread_self(), &lawClock);
    const auto worked = [lawClock] {
        timespec time{};
        clock_gettime(lawClock, &time);
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
    };
    const double start = worked();
    // Atomic because the watchdog writes it while the law's thread may be reading it through the
    // pointer in WorkControl.
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // Wakes every 50 ms to read the clock, or at once when notified. The predicate makes a
        // spurious wake-up harmless: the loop ends only when done is set.
        while (!changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) {
            const double seconds = worked() - start;
            if (seconds > guardSeconds)
                stop = true;
            if (seconds > guardSeconds + 10) {
                // A copy, so that the report carries what the check already says of its tickets
                // and reference, with this failure added.
                LawCheck hung = check;
                hung.failures.push_back(
                    {LawFailure::Kind::didNotEnd, "did not end, not even when asked to stop"});
                std::fputs(failureReport(game, {hung}).c_str(), stderr);
                std::fflush(stderr);
                // Ends the process without destructors or exit handlers, since the law's thread is
                // still running on the objects they would tear down. Streams need not be flushed
                // by this call, hence the fflush before it.
                std::_Exit(3);
            }
        }
    });
    try {
        result.law.emplace(engine::returnLaw(game.model, tickets, engine::WorkControl{&stop, {}}));
    } catch (const engine::OutOfReach& error) {
        // Out of reach is an outcome, not a failure in itself; lawToCheck decides whether the
        // settings allow it. Only a message that is empty or broken over lines fails here.
        result.outOfReach = true;
        const std::string_view what = error.what();
        if (what.empty() || what.find('\n') != std::string_view::npos)
            result.failure = {LawFailure::Kind::threw,
                              "out of reach, but not said in one line: \"" + std::string(what) +
                                  "\""};
    } catch (const engine::Stopped&) {
        result.failure = {LawFailure::Kind::didNotEnd,
                          "stopped after " + number(guardSeconds) + " s of processor time"};
    } catch (const std::exception& error) {
        result.failure = {LawFailure::Kind::threw, std::string("threw: ") + error.what()};
    }
    // Read before the join, so the figure covers the law and not the wait for the watchdog.
    const double seconds = worked() - start;
    {
        const std::lock_guard lock(mutex);
        // Set under the mutex: otherwise the watchdog could test done, find it false, and miss the
        // notification sent just before it begins to wait, sleeping out another 50 ms.
        done = true;
    }
    changed.notify_all();
    // The watchdog refers to this function's locals, so it must have ended before they go, and
    // before the check is written to again.
    watchdog.join();
    check.seconds = seconds;
    return result;
}

// The law of the check, or empty when there is nothing to compare: out of reach (a failure when
// not allowed), or failed.
std::optional<ReturnLaw> lawToCheck(const GameCase& game, LawCheck& check,
                                    const CheckSettings& settings) {
    GuardedLaw guarded = guardedLaw(game, check.tickets, settings.guardSeconds, check);
    if (guarded.failure)
        check.failures.push_back(*guarded.failure);
    check.outOfReach = guarded.outOfReach;
    // A kept or shipped game must be computed, so for those settings a refusal counts as a wrong
    // result.
    if (guarded.outOfReach && !settings.outOfReachAllowed)
        check.failures.push_back({LawFailure::Kind::wrong, "out of reach, but must be computed"});
    return std::move(guarded.law);
}

// The bound's own checks; what values may differ by, from the law's side: its bound, or 1e-10
// when it has none, so that the values wrong beyond what any bound may be still show.
long double boundOf(const ReturnLaw& law, Findings& findings) {
    if (!std::isfinite(law.errorBound) || law.errorBound < 0) {
        findings.add(LawFailure::Kind::notFinite, "the error bound is " + number(law.errorBound));
        return 1e-10L;
    }
    // A loose bound is reported once but still used as the tolerance. With a bound of 3e-10, a
    // value off by 2e-10 adds no failure of its own, since it is within what the law claims.
    if (law.errorBound > 1e-10)
        findings.add(LawFailure::Kind::looseBound,
                     "the error bound is " + number(law.errorBound) + ", above 1e-10");
    return law.errorBound;
}

// What needs no reference but the tickets counted by tier: the mean, and the chance of a top
// prize: of at least one prize of the tiers the law takes apart and of the largest prize's tiers
// (which are among them when any are).
void checkKnownFigures(const GameCase& game, const ReturnLaw& law, std::int64_t tickets,
                       long double tolerance, Findings& findings) {
    // Expectations add up over tickets, so the mean is the average prize of one ticket times their
    // number: if 1 ticket in 10 pays 50, one returns 5 on average and three return 15. The sum is
    // kept in cpp_int so that tickets times prizes cannot overflow.
    const TierTable& table = game.table;
    cpp_int money = 0;
    for (int tier = 0; tier < table.tierCount(); ++tier)
        money += cpp_int(table.winning[static_cast<std::size_t>(tier)]) *
                 table.prizes[static_cast<std::size_t>(tier)];
    const long double all = static_cast<long double>(table.allTickets);
    const long double mean =
        money.convert_to<long double>() / all * static_cast<long double>(tickets);
    // The law's mean comes from its pieces, each cut where what it leaves out is below its share of
    // the bound: what is cut, weighed at the distance of the large prizes, moves it by parts in
    // 10^9 (Powerball's). A part in 10^7 shows any mass out of place.
    findings.compare("E[R] (law.mean)", wide(law.mean), mean, 1e-7L * mean + 1e-12L);
    const engine::ExactOdds odds = engine::exactOdds(game.model, tickets);
    // Much tighter than for law.mean, since no cut pieces enter here. The absolute 1e-12 leaves
    // some room when the mean is 0 and the relative part vanishes.
    findings.compare("E[R] (exactOdds)", wide(odds.expectedReturn), mean, 1e-12L * mean + 1e-12L);

    std::vector<int> top = engine::topTiers(game.model);
    const std::int64_t largest = *std::max_element(table.prizes.begin(), table.prizes.end());
    // Adds the tiers paying the largest prize unless topTiers gave them already; a tier listed
    // twice would have its tickets counted twice below. Tier 0 is passed over, and a game whose
    // prizes are all 0 adds none.
    for (int tier = 1; tier < table.tierCount(); ++tier)
        if (largest > 0 && table.prizes[static_cast<std::size_t>(tier)] == largest &&
            std::find(top.begin(), top.end(), tier) == top.end())
            top.push_back(tier);
    std::int64_t topTickets = 0;
    for (const int tier : top)
        topTickets += table.winning[static_cast<std::size_t>(tier)];
    const long double share = static_cast<long double>(topTickets) / all;
    // This is 1 - (1 - share)^tickets, written with log1p and expm1 so that a tiny share is not
    // lost in rounding next to 1. For a share of 0.5 and 2 tickets: log1p gives -0.693, twice that
    // is -1.386, and the result is 0.75.
    findings.compare("P(a top prize)", law.topPrizeProbability,
                     -std::expm1(static_cast<long double>(tickets) * std::log1p(-share)),
                     tolerance);
}

// The smallest whole x with P(R <= x) >= p, allowing what the bound leaves open: the truth at
// x - 1 below p and at x at least p, each within the tolerance.
template <class AtMost>
void checkQuantiles(const ReturnLaw& law, const AtMost& truthAtMost, long double tolerance,
                    Findings& findings) {
    for (const int percent : engine::quantilePercents) {
        const double p = percent / 100.0;
        const std::int64_t quantile = law.quantile(p);
        // Both sides are needed: the value at the quantile shows it is not too small, the one just
        // below that it is not too large. For p = 0.25 and a quantile of 70000, P(R <= 69999) must
        // be under 0.25 and P(R <= 70000) at least 0.25, give or take the tolerance.
        const long double below = truthAtMost(quantile - 1), at = truthAtMost(quantile);
        if (!(below < p + tolerance && at >= p - tolerance))
            findings.wrong("the " + std::to_string(percent) + "% quantile is " +
                           std::to_string(quantile) +
                           ", but P(R <= " + std::to_string(quantile - 1) + ") = " + number(below) +
                           " and P(R <= " + std::to_string(quantile) + ") = " + number(at));
    }
}

} // namespace

std::optional<GameCase> gameCase(std::string text, std::string& error) {
    const std::optional<lottery::Game> game = lottery::readGame(text, "game.toml", error);
    if (!game)
        return std::nullopt;
    // The same parsed game goes two ways: the model feeds the engine, and the brute-force table
    // feeds the references, so an error in the model does not carry over to them. The text is kept
    // for the failure report.
    return GameCase{std::move(text), *game, engine::modelOf(*game), bruteForceTable(*game)};
}

std::string_view kindName(LawFailure::Kind kind) {
    switch (kind) {
    case LawFailure::Kind::wrong:
        return "wrong beyond the bound";
    case LawFailure::Kind::looseBound:
        return "bound above 1e-10";
    case LawFailure::Kind::notFinite:
        return "not finite";
    case LawFailure::Kind::didNotEnd:
        return "did not end";
    case LawFailure::Kind::threw:
        return "threw";
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new kind lacks its name.
    return "?";
}

LawCheck checkAgainstEnumeration(const GameCase& game, int tickets, const CheckSettings& settings) {
    LawCheck check{tickets, "enumeration", false, 0, {}};
    const std::optional<ReturnLaw> law = lawToCheck(game, check, settings);
    if (!law)
        return check;
    Findings findings(check);
    const long double tolerance = boundOf(*law, findings);

    const EnumeratedLaw exact = enumerate(game.table, tickets);
    std::vector<std::pair<std::int64_t, long double>> cumulative; // P(R <= x) at each atom x
    // Counted in whole ways and divided only on comparison, so rounding does not pile up from atom
    // to atom.
    cpp_int below = 0;
    for (auto atom = exact.ways.begin(); atom != exact.ways.end(); ++atom) {
        const auto& [x, ways] = *atom;
        const long double before = ratio(below, exact.all);
        below += ways;
        const long double atOrBefore = ratio(below, exact.all);
        cumulative.emplace_back(x, atOrBefore);
        const std::string at = std::to_string(x), justBelow = std::to_string(x - 1),
                          justAbove = std::to_string(x + 1);
        // The law is a staircase, tested on both sides of each step, so that a step one unit out
        // of place shows. If 0 comes in 3 ways of 4 and 10 in the last, then at x = 10 the four
        // truths are 0.75, 1, 0.25 and 0.
        findings.compare("P(R <= " + justBelow + ")", law->atMost(x - 1), before, tolerance);
        findings.compare("P(R <= " + at + ")", law->atMost(x), atOrBefore, tolerance);
        findings.compare("P(R >= " + at + ")", law->atLeast(x), 1 - before, tolerance);
        findings.compare("P(R >= " + justAbove + ")", law->atLeast(x + 1), 1 - atOrBefore,
                         tolerance);
        if (const auto next = std::next(atom); next != exact.ways.end()) {
            // A point on the flat stretch up to the next atom, where stray mass would show: 5 for
            // atoms 0 and 10. For neighbours such as 4 and 5 it falls back on 4, where the same
            // truth holds.
            const std::int64_t between = x + (next->first - x) / 2;
            findings.compare("P(R <= " + std::to_string(between) + ")", law->atMost(between),
                             atOrBefore, tolerance);
        }
    }
    const auto truthAtMost = [&](std::int64_t x) -> long double {
        // Finds the first atom above x; the one before it holds P(R <= x). Below the lowest atom
        // there is none, and the chance is 0.
        const auto after = std::upper_bound(
            cumulative.begin(), cumulative.end(), x,
            [](std::int64_t value, const auto& atom) { return value < atom.first; });
        return after == cumulative.begin() ? 0 : std::prev(after)->second;
    };
    findings.compare("P(R >= stake)", law->atLeast(law->stake), 1 - truthAtMost(law->stake - 1),
                     tolerance);
    checkQuantiles(*law, truthAtMost, tolerance, findings);

    const engine::ExactOdds odds = engine::exactOdds(game.model, tickets);
    const long double refused = ratio(exact.refused, exact.all);
    if (!std::isfinite(wide(odds.refusalErrorBound)))
        findings.add(LawFailure::Kind::notFinite,
                     "the refusal's bound is " + number(wide(odds.refusalErrorBound)));
    // The reference is itself rounded when the two counts are divided, so it gets a relative 2^-62
    // on top of the engine's bound. When no way is refused, only that bound is left.
    findings.compare("P(refused)", wide(odds.refusalProbability), refused,
                     wide(odds.refusalErrorBound) + 0x1p-62L * refused);
    checkKnownFigures(game, *law, tickets, tolerance, findings);
    return check;
}

LawCheck checkAgainstFft(const GameCase& game, const FftLaw& reference, std::int64_t tickets,
                         const CheckSettings& settings) {
    LawCheck check{tickets, "FFT within " + number(reference.errorBound()), false, 0, {}};
    const std::optional<ReturnLaw> law = lawToCheck(game, check, settings);
    if (!law)
        return check;
    Findings findings(check);
    // Both sides may be off, so their errors add up. The reference must have been made for this
    // same game and ticket count.
    const long double tolerance = boundOf(*law, findings) + reference.errorBound();
    findings.compare("P(R >= stake)", law->atLeast(law->stake), reference.atLeast(law->stake),
                     tolerance);
    // The whole window at a few hundred points, each value and the one below it.
    constexpr int points = 256;
    const std::int64_t span = reference.highest() - reference.lowest;
    for (int i = 0; i <= points; ++i) {
        // Multiplying before dividing makes the last point exactly the window's top. With a span
        // of 1000, i = 1 gives step 3, i = 128 step 500 and i = 256 step 1000; a span under 256
        // just repeats some points.
        const std::int64_t money = reference.unit * (reference.lowest + span * i / points);
        for (const std::int64_t x : {money - 1, money})
            findings.compare("P(R <= " + std::to_string(x) + ")", law->atMost(x),
                             reference.atMost(x), tolerance);
    }
    checkQuantiles(
        *law, [&](std::int64_t x) { return reference.atMost(x); }, tolerance, findings);
    checkKnownFigures(game, *law, tickets, tolerance, findings);
    return check;
}

LawCheck checkExactFigures(const GameCase& game, std::int64_t tickets,
                           const CheckSettings& settings) {
    LawCheck check{tickets, "the exact figures alone", false, 0, {}};
    const std::optional<ReturnLaw> law = lawToCheck(game, check, settings);
    if (!law)
        return check;
    Findings findings(check);
    const long double tolerance = boundOf(*law, findings);
    // The two events are complementary, so the sum must be 1; each term may be off by one bound,
    // hence twice the tolerance.
    findings.compare("P(R >= stake) + P(R < stake)",
                     law->atLeast(law->stake) + law->atMost(law->stake - 1), 1, 2 * tolerance);
    // Here the law stands as its own truth, with no tolerance: its quantile must be exactly the
    // first value at which its own atMost reaches p.
    checkQuantiles(
        *law, [&](std::int64_t x) { return law->atMost(x); }, 0, findings);
    checkKnownFigures(game, *law, tickets, tolerance, findings);
    return check;
}

std::vector<LawCheck> checkAtTickets(const GameCase& game, std::int64_t tickets,
                                     const CheckSettings& settings) {
    std::vector<LawCheck> checks;
    constexpr std::int64_t mostTallies = 200000;
    // The limit on tickets is tested first, which keeps the cast to int in range and spares large
    // counts the tally. The cap passed is one above the most allowed, so a tally that reaches it
    // fails the comparison.
    if (tickets <= 1000 &&
        tallyCount(game.table, static_cast<int>(tickets), mostTallies + 1) <= mostTallies)
        checks.push_back(checkAgainstEnumeration(game, static_cast<int>(tickets), settings));
    if (const std::optional<FftLaw> reference =
            fftLaw<long double>(game.table, tickets, settings.maxWindow))
        checks.push_back(checkAgainstFft(game, *reference, tickets, settings));
    // With neither reference within reach, the law is still computed and checked on its own, so
    // the result is never empty.
    if (checks.empty())
        checks.push_back(checkExactFigures(game, tickets, settings));
    return checks;
}

std::vector<LawCheck> checkRandomGame(const GameCase& game, std::uint64_t seed,
                                      const CheckSettings& settings) {
    // The draws below come from this one stream in a fixed order. Adding, dropping or moving one
    // changes the ticket counts that a given seed leads to.
    Random random(seed ^ 0x7469636b657473); // the ticket counts' own stream
    std::vector<LawCheck> checks;
    for (int tickets = 1; tickets <= 4; ++tickets)
        checks.push_back(checkAgainstEnumeration(game, tickets, settings));
    const int more = 5 + random.below(8);
    if (tallyCount(game.table, more, 20001) <= 20000)
        checks.push_back(checkAgainstEnumeration(game, more, settings));
    // Spread evenly over the logarithm from 5 to 10^4, so small counts are tried as often as large
    // ones: unit() at 0 gives 5, at 0.5 gives 224 and near 1 gives about 10000.
    const auto wanted = static_cast<std::int64_t>(
        std::llround(std::pow(10.0, std::log10(5.0) + (4 - std::log10(5.0)) * random.unit())));
    const std::int64_t tickets = ticketsThatFit(game.table, wanted, settings.maxWindow);
    // Counts under 5 were enumerated above already, so a window too narrow for more is left alone.
    if (tickets >= 5)
        if (const std::optional<FftLaw> reference =
                fftLaw<long double>(game.table, tickets, settings.maxWindow))
            checks.push_back(checkAgainstFft(game, *reference, tickets, settings));
    if (random.chance(settings.largeShare))
        checks.push_back(
            checkExactFigures(game,
                              settings.largeTickets[static_cast<std::size_t>(
                                  random.below(static_cast<int>(settings.largeTickets.size())))],
                              settings));
    return checks;
}

// An allowed out-of-reach law leaves no failure and so does not fail the check; nor does an empty
// list.
bool failed(const std::vector<LawCheck>& checks) {
    return std::any_of(checks.begin(), checks.end(),
                       [](const LawCheck& check) { return !check.failures.empty(); });
}

// The findings are put behind #, TOML's comment sign, ahead of the game's own text, so the printed
// whole can be saved as a game file as long as each failure's text is one line.
std::string failureReport(const GameCase& game, const std::vector<LawCheck>& checks) {
    std::string report = "# The exact law fails for this game:\n";
    for (const LawCheck& check : checks)
        for (const LawFailure& failure : check.failures)
            report += "#   " + std::to_string(check.tickets) +
                      (check.tickets == 1 ? " ticket" : " tickets") + ", against " +
                      check.reference + ": " + std::string(kindName(failure.kind)) + ": " +
                      failure.what + "\n";
    return report + game.text;
}

} // namespace lawtest
