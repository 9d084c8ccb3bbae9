#include "engine/exact/jackpot_cycle.h"

#include "engine/exact/exact_integer.h"
#include "engine/exact/exact_odds.h"
#include "engine/exact/other_tiers.h"
#include "engine/exact/pool_outcomes.h"
#include "engine/exact/top_tiers.h"
#include "engine/parallel.h"
#include "lottery/payment.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

namespace engine {

namespace {

const double unit = realUnit;
constexpr double roundedUp = 1 + 0x1p-30; // covers the roundings of a bound's own arithmetic
// p itself may be off by this, relative: a tier's share of the tickets, and of the probability
// left, round once each for each tier (30 at most), as in pool_outcomes.cpp.
const double probabilityError = 64 * unit;

// What the law may leave out, in all: the draws' binomials cut short, the cycle's jackpots too
// rarely reached to follow, the draws with more events than are followed, and the lightest
// products of outcomes. Each gets its share.
const Real cycleBudget = 1e-12;
const Real binomialBudget = cycleBudget / 4, levelBudget = cycleBudget / 8,
           eventBudget = cycleBudget / 8, productBudget = cycleBudget / 4,
           fixedBudget = cycleBudget / 4;

// What the work may come to before it is refused rather than done.
constexpr std::int64_t maxSteps = std::int64_t{1} << 31;      // of the chain, a multiply-add each
constexpr std::int64_t maxBackward = std::int64_t{1} << 23;   // values held of the chain backwards
constexpr std::size_t maxCombinations = std::size_t{1} << 16; // kinds of events, as multisets
constexpr int maxEvents = 12; // draws with a taken-apart prize that are followed

Real probabilityOf(const GameModel& game, int tier) {
    return static_cast<Real>(game.tiers[static_cast<std::size_t>(tier)].winningTickets) /
           static_cast<Real>(game.allTickets);
}

// An event's outcome in one draw: how many of the taken-apart tiers the tickets win, what those
// pay them and how much of it their own prizes are, its weight, and whether the cycle starts
// again after it.
struct DrawEntry {
    std::vector<std::int64_t> counts;
    std::int64_t payment = 0, fixed = 0;
    Real weight = 0;
    double relative = 0;
    bool resets = false;
};

// What the cycle's computation needs of the game: the tiers taken apart and how each is paid.
class CycleGame {
  public:
    CycleGame(const GameModel& game, const lottery::JackpotCycle& cycle, std::int64_t tickets)
        : game_(game), cycle_(cycle), tickets_(tickets), pool_(game.firstPool()),
          shares_(game.cycleShares()) {
        const lottery::JackpotRules& rules = *game.jackpotRules;
        std::vector<int> tiers = {pool_};
        for (int tier = pool_ + 1; tier < game.tierCount(); ++tier)
            if (game.tiers[static_cast<std::size_t>(tier)].pool && shares_ &&
                game.tiers[static_cast<std::size_t>(tier)].winningTickets > 0)
                tiers.push_back(tier);
        bool excess = false, forced = false;
        std::int64_t mostForcedSold = 0;
        for (const lottery::JackpotLevel& level : cycle.levels) {
            excess = excess || level.excess > 0;
            if (level.next < 0) {
                forced = true;
                mostForcedSold = std::max(mostForcedSold, level.sold);
            }
        }
        if (excess && rules.excessTier > 0)
            excess_ = rules.excessTier;
        if (excess_ > 0)
            tiers.push_back(excess_);
        if (forced) {
            if (rules.rollDownTier > 0) {
                candidates_ = {rules.rollDownTier};
            } else {
                // The next tiers with winners, while the other tickets of some forced draw leave
                // one of them without winners with a chance that matters.
                Real left = 1 - probabilityOf(game, pool_), reach = 1;
                for (int tier = pool_ + 1; tier < game.tierCount(); ++tier) {
                    if (game.tiers[static_cast<std::size_t>(tier)].winningTickets == 0)
                        continue;
                    if (reach < 1e-40) {
                        candidatesComplete_ = false;
                        break;
                    }
                    candidates_.push_back(tier);
                    const Real p = probabilityOf(game, tier);
                    reach *= complementPower(p / left, mostForcedSold).value();
                    left -= p;
                }
            }
            tiers.insert(tiers.end(), candidates_.begin(), candidates_.end());
        }
        std::sort(tiers.begin(), tiers.end());
        tiers.erase(std::unique(tiers.begin(), tiers.end()), tiers.end());
        apart_ = tiers;
        for (const int tier : apart_) {
            probability_.push_back(probabilityOf(game, tier));
            apartProbability_ += probability_.back();
        }
    }

    const GameModel& game() const { return game_; }
    const lottery::JackpotCycle& cycle() const { return cycle_; }
    std::int64_t tickets() const { return tickets_; }
    int pool() const { return pool_; }
    bool shares() const { return shares_; }
    const std::vector<int>& apart() const { return apart_; }
    const std::vector<Real>& probability() const { return probability_; }
    Real apartProbability() const { return apartProbability_; }
    const std::vector<int>& candidates() const { return candidates_; }
    bool candidatesComplete() const { return candidatesComplete_; }
    int excessTier() const { return excess_; }
    std::size_t kindOf(int tier) const {
        return static_cast<std::size_t>(std::find(apart_.begin(), apart_.end(), tier) -
                                        apart_.begin());
    }
    bool otherPools() const {
        return std::any_of(apart_.begin(), apart_.end(), [&](int tier) {
            return tier != pool_ && game_.tiers[static_cast<std::size_t>(tier)].pool;
        });
    }

    // What a winning ticket is paid of the jackpot J among `winners`, of another pool, or of its
    // own prize and a share of `extra` (cash).
    std::int64_t jackpotPaid(std::int64_t jackpot, std::int64_t winners) const {
        return game_.jackpotPaid(jackpot, winners);
    }
    std::int64_t poolPaid(int tier, std::int64_t winners) const {
        const auto t = static_cast<std::size_t>(tier);
        return lottery::paidAmount(game_.tiers[t].advertised, game_.tiers[t].annuity,
                                   shares_ ? winners : 1, game_.terms);
    }
    std::int64_t cashOf(int tier, std::int64_t amount) const {
        const auto t = static_cast<std::size_t>(tier);
        return game_.tiers[t].annuity && game_.terms.cashValue ? game_.terms.cashValue->of(amount)
                                                               : amount;
    }
    std::int64_t paidWithShare(int tier, std::int64_t extra, std::int64_t winners) const {
        return lottery::paidWithShare(
            cashOf(tier, game_.tiers[static_cast<std::size_t>(tier)].advertised), extra, winners,
            game_.terms);
    }

  private:
    const GameModel& game_;
    const lottery::JackpotCycle& cycle_;
    std::int64_t tickets_;
    int pool_;
    bool shares_;
    std::vector<int> apart_;
    std::vector<Real> probability_;
    Real apartProbability_ = 0;
    std::vector<int> candidates_;
    bool candidatesComplete_ = true;
    int excess_ = 0;
};

// One draw's events at a jackpot: the tickets win `count` taken-apart prizes, binomial, split
// among the tiers, multinomial; then the other tickets' winners, each binomial over the other
// tickets left with its share of the probability left: of the jackpot, of another pool the
// tickets won, of the tiers a forced jackpot may roll down to, and of the excess tier where the
// tickets share the excess.
class DrawEvents {
  public:
    enum class Part { all, noJackpot, jackpot };

    DrawEvents(const CycleGame& cycle, const BinomialTable& counts, Real tolerance)
        : cycle_(cycle), counts_(counts), tolerance_(tolerance) {}

    // The events of a draw at the level (counts of at least one), of the part asked: those without
    // a jackpot won by the tickets, whose payment then depends on no other ticket (the cycle
    // starts again or not as the others win: the caller weighs that), those with one, or all.
    std::vector<DrawEntry> of(const lottery::JackpotLevel& level, Part part) {
        level_ = &level;
        part_ = part;
        entries_.clear();
        omitted_ = 0;
        held_.assign(cycle_.apart().size(), 0);
        for (std::size_t i = 0; i < counts_.terms.size(); ++i) {
            const std::int64_t count = counts_.first + static_cast<std::int64_t>(i);
            if (count > 0)
                split(0, count, cycle_.apartProbability(), counts_.terms[i], counts_.relative[i]);
        }
        return std::move(entries_);
    }
    Real omitted() const { return omitted_; }

  private:
    struct Others {
        Real weight;
        double relative;
        std::int64_t left;                 // other tickets not yet counted
        Real share;                        // of the probability they leave
        std::vector<std::int64_t> winners; // per kind; -1 not counted
    };

    void split(std::size_t next, std::int64_t left, Real share, Real weight, double relative) {
        const std::vector<Real>& p = cycle_.probability();
        if (next + 1 >= p.size()) {
            held_[next] = left;
            const bool jackpot = held_[cycle_.kindOf(cycle_.pool())] > 0;
            if ((part_ == Part::noJackpot && jackpot) || (part_ == Part::jackpot && !jackpot))
                return;
            if (part_ == Part::noJackpot) {
                // Paid their own prizes, whoever else wins.
                emit(Others{weight, relative, 0, 1, std::vector<std::int64_t>(p.size(), 0)}, 0,
                     false);
                return;
            }
            Others others{weight, relative, level_->sold, 1,
                          std::vector<std::int64_t>(p.size(), -1)};
            countJackpot(others);
            return;
        }
        const Real q = std::min(Real(1), p[next] / share);
        for (std::int64_t k = 0; k <= left; ++k) {
            held_[next] = k;
            split(next + 1, left - k, share - p[next], weight * binomialTerm(left, k, q),
                  relative + binomialTermError(left, k, q) +
                      static_cast<double>(left + 1) * probabilityError);
        }
    }

    const BinomialTable& table(std::int64_t n, Real p) {
        const auto key = std::make_pair(n, p);
        auto found = tables_.find(key);
        if (found == tables_.end())
            found = tables_.emplace(key, binomialTable(n, p, tolerance_)).first;
        return found->second;
    }

    // Counts the others' winners of one kind, then goes on as `then` says.
    template <class Then> void count(const Others& others, std::size_t kind, const Then& then) {
        const Real p = cycle_.probability()[kind];
        if (!cycle_.shares() || others.left == 0) {
            Others none = others;
            none.winners[kind] = 0;
            none.share -= p;
            then(none);
            return;
        }
        // Where the tiers left are this one alone (its share rounds to all of what is left, or
        // beyond), every ticket left wins it.
        const Real q = p / others.share;
        if (!(q < 1)) {
            Others all = others;
            all.winners[kind] = others.left;
            all.left = 0;
            all.share -= p;
            then(all);
            return;
        }
        const BinomialTable& winners = table(others.left, q);
        omitted_ += others.weight * winners.cut;
        for (std::size_t i = 0; i < winners.terms.size(); ++i) {
            const std::int64_t k = winners.first + static_cast<std::int64_t>(i);
            Others next = others;
            next.weight *= winners.terms[i];
            next.relative += winners.relative[i] + 4 * unit;
            next.left -= k;
            next.share -= p;
            next.winners[kind] = k;
            then(next);
        }
    }

    void countJackpot(const Others& others) {
        count(others, cycle_.kindOf(cycle_.pool()),
              [&](const Others& after) { countPools(after, 0); });
    }

    // The other pools the tickets won.
    void countPools(const Others& others, std::size_t from) {
        const std::vector<int>& apart = cycle_.apart();
        for (std::size_t kind = from; kind < apart.size(); ++kind)
            if (apart[kind] != cycle_.pool() &&
                cycle_.game().tiers[static_cast<std::size_t>(apart[kind])].pool &&
                held_[kind] > 0) {
                count(others, kind, [&](const Others& after) { countPools(after, kind + 1); });
                return;
            }
        const std::size_t jackpot = cycle_.kindOf(cycle_.pool());
        if (level_->next < 0 && held_[jackpot] + others.winners[jackpot] == 0)
            rollDown(others, 0);
        else
            countExcess(others, 0);
    }

    // Nobody won a jackpot that must be won: the first tier of the roll-down with winners.
    void rollDown(const Others& others, std::size_t candidate) {
        const std::vector<int>& candidates = cycle_.candidates();
        if (candidate == candidates.size()) {
            if (cycle_.candidatesComplete())
                countExcess(others, 0);
            else
                omitted_ += others.weight;
            return;
        }
        const std::size_t kind = cycle_.kindOf(candidates[candidate]);
        const auto onward = [&](const Others& after) {
            if (held_[kind] + after.winners[kind] > 0)
                countExcess(after, candidates[candidate]);
            else
                rollDown(after, candidate + 1);
        };
        if (others.winners[kind] >= 0)
            onward(others);
        else
            count(others, kind, onward);
    }

    // Where the tickets share the excess beyond the cap, its other winners.
    void countExcess(const Others& others, int rolledTo) {
        const int tier = cycle_.excessTier();
        if (tier > 0 && level_->excess > 0) {
            const std::size_t kind = cycle_.kindOf(tier);
            if (held_[kind] > 0 && others.winners[kind] < 0) {
                count(others, kind, [&](const Others& after) { emit(after, rolledTo, true); });
                return;
            }
        }
        emit(others, rolledTo, true);
    }

    void emit(const Others& others, int rolledTo, bool counted) {
        const GameModel& game = cycle_.game();
        const std::vector<int>& apart = cycle_.apart();
        DrawEntry entry;
        entry.counts = held_;
        entry.weight = others.weight;
        entry.relative = others.relative;
        const std::size_t jackpotKind = cycle_.kindOf(cycle_.pool());
        for (std::size_t kind = 0; kind < apart.size(); ++kind) {
            const std::int64_t held = held_[kind];
            if (held == 0)
                continue;
            const int tier = apart[kind];
            const std::int64_t winners = held + std::max<std::int64_t>(others.winners[kind], 0);
            if (kind == jackpotKind) {
                entry.payment += held * cycle_.jackpotPaid(level_->jackpot, winners);
                continue;
            }
            if (game.tiers[static_cast<std::size_t>(tier)].pool && cycle_.shares()) {
                entry.payment += held * cycle_.poolPaid(tier, winners);
                continue;
            }
            const std::int64_t own = game.tiers[static_cast<std::size_t>(tier)].prize;
            entry.fixed += held * own;
            std::int64_t extra = 0;
            if (counted && tier == cycle_.excessTier())
                extra += cycle_.cashOf(cycle_.pool(), level_->excess);
            if (counted && tier == rolledTo)
                extra += cycle_.cashOf(cycle_.pool(), level_->jackpot);
            entry.payment += held * (extra > 0 ? cycle_.paidWithShare(tier, extra, winners) : own);
        }
        entry.resets =
            level_->next < 0 ||
            held_[jackpotKind] + std::max<std::int64_t>(others.winners[jackpotKind], 0) > 0;
        entries_.push_back(std::move(entry));
    }

    const CycleGame& cycle_;
    const BinomialTable& counts_;
    const Real tolerance_;
    const lottery::JackpotLevel* level_ = nullptr;
    Part part_ = Part::all;
    std::vector<std::int64_t> held_;
    std::vector<DrawEntry> entries_;
    std::map<std::pair<std::int64_t, Real>, BinomialTable> tables_;
    Real omitted_ = 0;
};

// A list of entries as outcomes, by counts and payment, with its error.
TopOutcomes outcomesOf(const std::vector<DrawEntry>& entries) {
    std::map<std::vector<std::int64_t>, std::map<std::int64_t, Real>> byCounts;
    TopOutcomes outcomes;
    for (const DrawEntry& entry : entries) {
        byCounts[entry.counts][entry.payment] += entry.weight;
        outcomes.error += entry.weight * static_cast<Real>((entry.relative + 2 * unit) * roundedUp);
    }
    for (const auto& [counts, payments] : byCounts) {
        TopPart part{counts, {}};
        for (const auto& [payment, weight] : payments)
            part.outcomes.push_back({payment, weight});
        outcomes.parts.push_back(std::move(part));
    }
    std::stable_sort(outcomes.parts.begin(), outcomes.parts.end(),
                     [](const TopPart& x, const TopPart& y) { return x.total() < y.total(); });
    return outcomes;
}

// A kind of event: its outcomes, and what they pay on average beyond their tiers' own prizes.
struct EventKind {
    TopOutcomes outcomes;
    Real extra = 0;
};

// A level's draw: without an event, to the next level or to the start; its events, each of a
// kind, weighed by a factor, and where it leads (-1: a level not followed).
struct LevelStep {
    Real grow = 0, reset = 0;
    int next = -1; // -1: the jackpot must be won, or the next level is not followed
    struct Event {
        int kind;
        Real factor;
        int to;
    };
    std::vector<Event> events;
    Real extra = 0; // what the draw pays on average beyond the taken-apart tiers' own prizes
    Real moves = 0; // P(nobody wins the jackpot and the next draw follows), events or not
};

// What every ticket of a draw is paid on average by the tiers the cycle does not move: every
// prize but the jackpot's and, where they are shared, the other pools'.
Real fixedMean(const CycleGame& cycle) {
    const GameModel& game = cycle.game();
    BigInt sum = 0;
    for (int tier = 1; tier < game.tierCount(); ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        if (tier == cycle.pool() || (game.tiers[t].pool && cycle.shares()))
            continue;
        sum += BigInt(game.tiers[t].winningTickets) * game.tiers[t].prize;
    }
    return toReal(sum) / static_cast<Real>(game.allTickets);
}

// One draw at a level of the cycle, as a game of its own: its jackpot and its sales.
GameModel drawAt(const GameModel& game, const lottery::JackpotLevel& level) {
    const auto p = static_cast<std::size_t>(game.firstPool());
    GameModel draw = game;
    draw.cycle = false;
    draw.terms.draws = 1;
    draw.tiers[p].advertised = level.jackpot;
    draw.tiers[p].prize = lottery::paidAmount(level.jackpot, game.tiers[p].annuity, 1, game.terms);
    if (game.cycleShares())
        draw.terms.sold = level.sold;
    return draw;
}

// The chain of the cycle's levels with each draw's events, the weight of every multiset of
// events over the draws, and from them the outcomes of the taken-apart tiers.
class CycleChain {
  public:
    CycleChain(const CycleGame& cycle, std::int64_t draws, const WorkControl& control)
        : cycle_(cycle), draws_(draws), control_(control) {}

    // The outcomes of the taken-apart tiers over the draws; `extra` gets the mean of what they
    // pay beyond their own prizes, from how often the cycle stands at each level.
    TopOutcomes outcomes(Real& extra) {
        buildSteps();
        followedEvents();
        weighCombinations();
        extra = meanExtra();
        return combine();
    }

  private:
    using Multiset = std::vector<int>;
    using LevelKey = std::tuple<std::int64_t, std::int64_t, std::int64_t, bool>;

    // The levels followed: along the chain from the first one and from the start, each reached
    // at most once a draw (the first once in all), while the chance of getting there, summed over
    // the draws, is not below the budget.
    void followLevels() {
        const lottery::JackpotCycle& cycle = cycle_.cycle();
        alive_.assign(cycle.levels.size(), false);
        // From the first level once, and from the start in every draw after a win: a level left
        // out holds at most the visits to it, summed over both ways there. The way from the start
        // goes on through the levels the first way followed.
        std::vector<int> begins = {cycle.first};
        if (cycle.first != 0)
            begins.push_back(0);
        for (const int begin : begins) {
            const Real visits = begin == 0 ? static_cast<Real>(draws_) : Real(1);
            Real reach = 1;
            for (int level = begin; level >= 0;) {
                if (!alive_[static_cast<std::size_t>(level)]) {
                    if (level != begin && visits * reach < levelBudget / 2) {
                        omitted_ += visits * reach;
                        break;
                    }
                    alive_[static_cast<std::size_t>(level)] = true;
                }
                const lottery::JackpotLevel& at = cycle.levels[static_cast<std::size_t>(level)];
                reach *= noJackpotWinner(at);
                if (at.next == level)
                    break;
                level = at.next;
            }
        }
        if (!cycle.complete && alive_.back())
            throw OutOfReach("has a jackpot that grows through more than " +
                             std::to_string(lottery::maxCycleLevels) +
                             " draws too often to follow");
    }

    // P(no ticket of the draw wins the jackpot), the study's and the others'.
    Real noJackpotWinner(const lottery::JackpotLevel& level) const {
        if (level.next < 0)
            return 0;
        const std::int64_t tickets = cycle_.tickets() + (cycle_.shares() ? level.sold : 0);
        return complementPower(probabilityOf(cycle_.game(), cycle_.pool()), tickets).value();
    }

    void buildSteps() {
        followLevels();
        const lottery::JackpotCycle& cycle = cycle_.cycle();
        const Real p1 = probabilityOf(cycle_.game(), cycle_.pool());
        const std::int64_t tickets = cycle_.tickets();
        // One draw's count of taken-apart prizes, the same at every jackpot.
        const Real perDraw = binomialBudget / static_cast<Real>(draws_) / 4;
        if (cycle_.apartProbability() < 1) {
            counts_ = binomialTable(tickets, cycle_.apartProbability(), perDraw);
            quiet_ = complementPower(cycle_.apartProbability(), tickets).value();
            quietError_ = binomialTermError(tickets, 0, cycle_.apartProbability());
        } else {
            // Every ticket wins a taken-apart tier.
            counts_ = {tickets, {1}, {0}, 0};
            quiet_ = 0;
        }
        DrawEvents events(cycle_, counts_, perDraw);
        // Where nothing but the jackpot's winners matters, the events without a jackpot won are
        // one kind at every level, weighed by whether the others win it.
        const bool plainable = !cycle_.otherPools();
        int plainKind = -1;
        Real drawOmitted = counts_.cut;
        std::map<LevelKey, std::pair<int, int>> kindsOf;
        steps_.assign(cycle.levels.size(), {});
        const Real fixedPaid = fixedMean(cycle_) * static_cast<Real>(cycle_.tickets());
        for (std::size_t k = 0; k < cycle.levels.size(); ++k) {
            if (!alive_[k])
                continue;
            control_.checkStop();
            const lottery::JackpotLevel& level = cycle.levels[k];
            LevelStep& step = steps_[k];
            const bool forced = level.next < 0;
            const Real others =
                forced ? Real(0) : complementPower(p1, cycle_.shares() ? level.sold : 0).value();
            factorError_ = std::max(factorError_, binomialTermError(level.sold, 0, p1) + 4 * unit);
            if (!forced && alive_[static_cast<std::size_t>(level.next)])
                step.next = level.next;
            step.grow = quiet_ * others;
            step.reset = quiet_ * (1 - others);
            step.moves = step.next >= 0 ? noJackpotWinner(level) : Real(0);
            const bool plain = plainable && !forced && level.excess == 0;
            const LevelKey key{level.jackpot, level.sold, level.excess, forced};
            auto found = kindsOf.find(key);
            if (found == kindsOf.end()) {
                std::pair<int, int> made{-1, -1};
                if (plain) {
                    if (plainKind < 0) {
                        plainKind = addKind(events.of(level, DrawEvents::Part::noJackpot));
                        drawOmitted = std::max(drawOmitted, counts_.cut + events.omitted());
                    }
                    made.first = addKind(events.of(level, DrawEvents::Part::jackpot));
                } else {
                    std::vector<DrawEntry> resets, grows;
                    for (DrawEntry& entry : events.of(level, DrawEvents::Part::all))
                        (entry.resets ? resets : grows).push_back(std::move(entry));
                    made = {addKind(resets), addKind(grows)};
                }
                drawOmitted = std::max(drawOmitted, counts_.cut + events.omitted());
                found = kindsOf.emplace(key, made).first;
            }
            const auto [resetting, growing] = found->second;
            if (plain) {
                step.events.push_back({plainKind, others, step.next});
                step.events.push_back({plainKind, 1 - others, 0});
            } else {
                step.events.push_back({growing, 1, step.next});
            }
            step.events.push_back({resetting, 1, 0});
            std::erase_if(step.events, [&](const LevelStep::Event& event) {
                return kinds_[static_cast<std::size_t>(event.kind)].outcomes.parts.empty();
            });
            if (!forced && level.excess == 0) {
                // A draw without a forced or capped jackpot is one draw of its own game, whose
                // mean is exact; the events leave out what is too rare for the law, such as two of
                // the tickets sharing the jackpot, which the mean must keep.
                step.extra = exactOdds(drawAt(cycle_.game(), level), cycle_.tickets(), control_)
                                 .expectedReturn -
                             fixedPaid;
            } else {
                for (const LevelStep::Event& event : step.events)
                    step.extra += event.factor * kinds_[static_cast<std::size_t>(event.kind)].extra;
            }
        }
        // What one draw leaves out, at most, in every draw.
        omitted_ += drawOmitted * static_cast<Real>(draws_);
    }

    int addKind(const std::vector<DrawEntry>& entries) {
        EventKind kind;
        for (const DrawEntry& entry : entries)
            kind.extra += entry.weight * static_cast<Real>(entry.payment - entry.fixed);
        kind.outcomes = outcomesOf(entries);
        kinds_.push_back(std::move(kind));
        return static_cast<int>(kinds_.size()) - 1;
    }

    // The most events the draws are followed with: the draws with a taken-apart prize are
    // binomial, whatever the cycle does.
    void followedEvents() {
        const Real event = 1 - quiet_;
        for (events_ = 0;; ++events_) {
            const Real beyond = binomialUpperTail(draws_, events_ + 1, event, control_);
            if (beyond <= eventBudget) {
                omitted_ += beyond;
                return;
            }
            if (events_ == maxEvents)
                throw OutOfReach("wins its large prizes in too many draws to follow along the "
                                 "cycle");
        }
    }

    // The weight of every multiset of at most events_ events over the draws: forward through the
    // chain, a vector over the levels for each multiset of fewer; the weight of one that comes to
    // events_ is taken with what the draws left hold without another.
    void weighCombinations() {
        const std::size_t levels = steps_.size();
        std::int64_t followed = 0;
        for (const bool alive : alive_)
            followed += alive ? 1 : 0;
        if (draws_ * followed > maxBackward)
            throw OutOfReach("follows too many draws along the cycle");
        // after[r][k]: the weight of r draws without an event from level k.
        std::vector<std::vector<Real>> after(static_cast<std::size_t>(draws_) + 1,
                                             std::vector<Real>(levels, 0));
        for (std::size_t k = 0; k < levels; ++k)
            after[0][k] = alive_[k] ? 1 : 0;
        for (std::size_t r = 1; r < after.size(); ++r)
            for (std::size_t k = 0; k < levels; ++k) {
                const LevelStep& step = steps_[k];
                if (alive_[k])
                    after[r][k] =
                        step.reset * after[r - 1][0] +
                        (step.next >= 0
                             ? step.grow * after[r - 1][static_cast<std::size_t>(step.next)]
                             : Real(0));
            }
        // Each multiset met gets a slot: one with a vector over the levels while it has fewer than
        // events_ events, else one with a weight. A slot's extensions by each kind are looked up
        // once: a held slot k as k, a weighed one as -2 - k.
        std::vector<Multiset> held = {{}}, weighed;
        std::map<Multiset, std::int64_t> slotOf = {{{}, 0}};
        std::vector<std::vector<std::int64_t>> extended = {
            std::vector<std::int64_t>(kinds_.size(), -1)};
        const auto slot = [&](std::size_t from, int kind) {
            std::int64_t& known = extended[from][static_cast<std::size_t>(kind)];
            if (known == -1) {
                Multiset more = held[from];
                more.insert(std::upper_bound(more.begin(), more.end(), kind), kind);
                const bool weigh = static_cast<int>(more.size()) >= events_;
                const std::int64_t made = weigh ? -2 - static_cast<std::int64_t>(weighed.size())
                                                : static_cast<std::int64_t>(held.size());
                const auto [at, added] = slotOf.emplace(more, made);
                if (added) {
                    (weigh ? weighed : held).push_back(std::move(more));
                    if (!weigh)
                        extended.emplace_back(kinds_.size(), -1);
                }
                known = at->second;
            }
            return known;
        };
        std::vector<std::vector<Real>> state(1, std::vector<Real>(levels, 0)), next;
        state[0][static_cast<std::size_t>(cycle_.cycle().first)] = 1;
        std::vector<Real> finals;
        std::int64_t work = 0;
        for (std::int64_t draw = 0; draw < draws_; ++draw) {
            control_.checkStop();
            const std::vector<Real>& left = after[static_cast<std::size_t>(draws_ - draw - 1)];
            for (std::vector<Real>& vector : next)
                std::fill(vector.begin(), vector.end(), Real(0));
            next.resize(state.size(), std::vector<Real>(levels, 0));
            for (std::size_t from = 0; from < state.size(); ++from) {
                for (std::size_t k = 0; k < levels; ++k) {
                    const Real x = state[from][k];
                    if (x == 0)
                        continue;
                    const LevelStep& step = steps_[k];
                    if (step.next >= 0)
                        next[from][static_cast<std::size_t>(step.next)] += x * step.grow;
                    next[from][0] += x * step.reset;
                    for (const LevelStep::Event& event : step.events) {
                        if (event.to < 0)
                            continue;
                        const std::int64_t to = slot(from, event.kind);
                        const Real weight = x * event.factor;
                        if (to >= 0) {
                            if (next.size() <= static_cast<std::size_t>(to))
                                next.resize(static_cast<std::size_t>(to) + 1,
                                            std::vector<Real>(levels, 0));
                            next[static_cast<std::size_t>(to)]
                                [static_cast<std::size_t>(event.to)] += weight;
                        } else {
                            const auto index = static_cast<std::size_t>(-2 - to);
                            if (finals.size() <= index)
                                finals.resize(index + 1, 0);
                            finals[index] += weight * left[static_cast<std::size_t>(event.to)];
                        }
                    }
                    work += 2 + static_cast<std::int64_t>(step.events.size());
                }
            }
            if (work > maxSteps)
                throw OutOfReach("follows too many draws along the cycle");
            if (held.size() + weighed.size() > maxCombinations)
                throw OutOfReach("wins its large prizes in too many ways to follow along the "
                                 "cycle");
            std::swap(state, next);
        }
        finals.resize(weighed.size(), 0);
        for (std::size_t k = 0; k < weighed.size(); ++k)
            if (finals[k] > 0)
                weights_[weighed[k]] += finals[k];
        for (std::size_t from = 0; from < state.size(); ++from) {
            Real total = 0;
            for (const Real x : state[from])
                total += x;
            if (total > 0)
                weights_[held[from]] += total;
        }
        // Every weight is a sum of products of at most draws + events factors, each within its
        // own error, and each draw's sums round once.
        weightRelative_ = static_cast<double>(draws_ + events_ + 1) *
                          (factorError_ + quietError_ + 3 * unit) * roundedUp;
    }

    // The mean of what the draws pay beyond the taken-apart tiers' own prizes: each level's, as
    // often as the cycle stands there.
    Real meanExtra() const {
        const std::size_t levels = steps_.size();
        std::vector<Real> at(levels, 0), next(levels, 0);
        at[static_cast<std::size_t>(cycle_.cycle().first)] = 1;
        Real sum = 0;
        for (std::int64_t draw = 0; draw < draws_; ++draw) {
            std::fill(next.begin(), next.end(), Real(0));
            for (std::size_t k = 0; k < levels; ++k) {
                if (at[k] == 0)
                    continue;
                const LevelStep& step = steps_[k];
                sum += at[k] * step.extra;
                if (step.next >= 0)
                    next[static_cast<std::size_t>(step.next)] += at[k] * step.moves;
                next[0] += at[k] * (1 - step.moves);
            }
            std::swap(at, next);
        }
        return sum;
    }

    // The outcomes of every multiset of events, weighed: its kinds' outcomes together, prefix by
    // prefix, each product leaving out a share of the budget over the weight it feeds.
    TopOutcomes combine() {
        std::map<Multiset, Real> feeds;
        for (const auto& [multiset, weight] : weights_)
            for (std::size_t size = 2; size <= multiset.size(); ++size)
                feeds[Multiset(multiset.begin(), multiset.begin() + static_cast<long>(size))] +=
                    weight;
        const Real share =
            productBudget / static_cast<Real>(std::max<std::size_t>(feeds.size(), 1));
        std::map<Multiset, TopOutcomes> products;
        const std::size_t kinds = cycle_.apart().size();
        std::map<std::vector<std::int64_t>, std::unordered_map<std::int64_t, Real>> sums;
        TopOutcomes none;
        none.parts = {{std::vector<std::int64_t>(kinds, 0), {PaidOutcome{0, 1}}}};
        Real error = 0;
        for (const auto& [multiset, weight] : weights_) {
            control_.checkStop();
            if (!(weight > 0))
                continue;
            const TopOutcomes* outcomes = &none;
            if (multiset.size() == 1)
                outcomes = &kinds_[static_cast<std::size_t>(multiset[0])].outcomes;
            for (std::size_t size = 2; size <= multiset.size(); ++size) {
                const Multiset prefix(multiset.begin(), multiset.begin() + static_cast<long>(size));
                auto made = products.find(prefix);
                if (made == products.end()) {
                    const TopOutcomes& shorter =
                        size == 2 ? kinds_[static_cast<std::size_t>(prefix[0])].outcomes
                                  : products.at(Multiset(prefix.begin(), prefix.end() - 1));
                    made =
                        products
                            .emplace(
                                prefix,
                                together(shorter,
                                         kinds_[static_cast<std::size_t>(prefix.back())].outcomes,
                                         share / feeds.at(prefix), control_))
                            .first;
                }
                outcomes = &made->second;
            }
            omitted_ += weight * outcomes->omitted;
            error += weight * outcomes->error;
            Real mass = 0;
            for (const TopPart& part : outcomes->parts)
                for (const PaidOutcome& outcome : part.outcomes) {
                    sums[part.counts][outcome.payment] += weight * outcome.weight;
                    mass += outcome.weight;
                }
            error += weight * mass * static_cast<Real>(weightRelative_ + 2 * unit);
        }
        TopOutcomes all;
        all.omitted = omitted_;
        all.error = error;
        for (const auto& [counts, payments] : sums) {
            TopPart part{counts, {}};
            for (const auto& [payment, weight] : payments)
                part.outcomes.push_back({payment, weight});
            std::sort(
                part.outcomes.begin(), part.outcomes.end(),
                [](const PaidOutcome& x, const PaidOutcome& y) { return x.payment < y.payment; });
            all.parts.push_back(std::move(part));
        }
        return all;
    }

    const CycleGame& cycle_;
    const std::int64_t draws_;
    const WorkControl& control_;
    std::vector<bool> alive_;
    BinomialTable counts_;
    Real quiet_ = 1;
    double quietError_ = 0, factorError_ = 0, weightRelative_ = 0;
    std::vector<EventKind> kinds_;
    std::vector<LevelStep> steps_;
    int events_ = 0;
    std::map<Multiset, Real> weights_;
    Real omitted_ = 0;
};

// The tolerances of the other tiers' laws, as returnLaw sets them.
double toleranceFor(Real weight, std::size_t counts) {
    const Real loosest = 0.25, shared = 1e-13, tiniest = 1e-300;
    return static_cast<double>(
        std::min(loosest, shared / static_cast<Real>(counts) / std::max(weight, tiniest)));
}

// The law from the taken-apart tiers' outcomes: given them, each of the other tickets of every
// draw wins the other tiers as in any draw, so their fixed top prizes are binomial over those
// tickets and the rest is the law of so many tickets, as returnLaw has it.
ReturnLaw assemble(const CycleGame& cycle, const TopOutcomes& apartOutcomes, std::int64_t draws,
                   const WorkControl& control) {
    const GameModel& game = cycle.game();
    const std::vector<int>& apart = cycle.apart();
    const std::vector<int> top = topTiers(game, apart);
    // The other top prizes, by amount, as topPrizes has them.
    struct Fixed {
        std::int64_t amount;
        Real probability;
        std::vector<int> tiers;
    };
    std::vector<Fixed> fixed;
    for (const int tier : top) {
        if (std::find(apart.begin(), apart.end(), tier) != apart.end())
            continue;
        const std::int64_t amount = game.tiers[static_cast<std::size_t>(tier)].prize;
        auto same = std::find_if(fixed.begin(), fixed.end(),
                                 [&](const Fixed& prize) { return prize.amount == amount; });
        if (same == fixed.end())
            fixed.push_back({amount, probabilityOf(game, tier), {tier}});
        else {
            same->probability += probabilityOf(game, tier);
            same->tiers.push_back(tier);
        }
    }
    const OtherTiers tiers = otherTiers(game, top);
    ReturnLaw law;
    law.tickets = cycle.tickets();
    law.stake = game.stakeOf(cycle.tickets());
    law.unit = tiers.unit;
    for (const int tier : apart)
        law.topPrizes.push_back({game.tiers[static_cast<std::size_t>(tier)].prize, {tier}});
    for (const Fixed& prize : fixed)
        law.topPrizes.push_back({prize.amount, prize.tiers});
    const std::int64_t all = cycle.tickets() * draws;
    Real named = 0;
    for (const int tier : topPrizeTiers(game))
        named += probabilityOf(game, tier);
    const ScaledFloat noTopPrize = complementPower(named, all);
    law.topPrizeProbability = static_cast<double>(1 - noTopPrize.value());
    Real weightError = apartOutcomes.error +
                       noTopPrize.value() * static_cast<Real>(binomialTermError(all, 0, named)) +
                       realUnit;
    law.omittedWeight = apartOutcomes.omitted;

    // The fixed top prizes of the tickets left, for each count of the taken-apart ones.
    struct Split {
        std::vector<std::int64_t> counts;
        std::int64_t payment;
        Real weight;
    };
    Real fixedProbability = 0;
    for (const Fixed& prize : fixed)
        fixedProbability += prize.probability;
    const Real among =
        cycle.apartProbability() < 1 ? fixedProbability / (1 - cycle.apartProbability()) : Real(0);
    constexpr std::size_t mostCounts = 400;
    // Counts of the fixed top prizes end where what lies beyond weighs less than this, for every
    // count of the taken-apart ones together: their weights add up to one at most.
    const Real omitTolerance = fixedBudget;
    std::map<std::int64_t, std::vector<Split>> splits;
    const auto splitsOf = [&](std::int64_t left) -> const std::vector<Split>& {
        auto found = splits.find(left);
        if (found != splits.end())
            return found->second;
        std::vector<Split> made;
        Real tail = 1;
        for (std::int64_t count = 0; count <= left; ++count) {
            const Real term = binomialTerm(left, count, among);
            weightError += term * static_cast<Real>(binomialTermError(left, count, among));
            std::vector<std::int64_t> counts(fixed.size(), 0);
            // The split among the amounts, each count binomial among those left.
            const std::function<void(std::size_t, std::int64_t, Real, Real, std::int64_t)> split =
                [&](std::size_t next, std::int64_t rest, Real share, Real weight,
                    std::int64_t payment) {
                    if (fixed.empty()) {
                        made.push_back({counts, payment, weight});
                        return;
                    }
                    if (next + 1 == fixed.size()) {
                        counts[next] = rest;
                        made.push_back({counts, payment + rest * fixed[next].amount, weight});
                        return;
                    }
                    const Real q = fixed[next].probability / share;
                    for (std::int64_t k = 0; k <= rest; ++k) {
                        counts[next] = k;
                        split(next + 1, rest - k, share - fixed[next].probability,
                              weight * binomialTerm(rest, k, q), payment + k * fixed[next].amount);
                    }
                };
            if (fixed.empty() && count > 0)
                break;
            split(0, count, fixedProbability, term, 0);
            tail = binomialUpperTail(left, count + 1, among, control);
            if (tail <= omitTolerance || fixed.empty())
                break;
            if (count + 1 == static_cast<std::int64_t>(mostCounts))
                throw OutOfReach("has large prizes that come in too many counts to take apart");
        }
        return splits.emplace(left, std::move(made)).first->second;
    };

    std::map<std::vector<std::int64_t>, std::size_t> compositionOf;
    std::vector<Real> countWeights;
    struct Pending {
        Real weight;
        std::int64_t shift;
        std::size_t count, composition;
    };
    std::vector<Pending> pending;
    for (const TopPart& part : apartOutcomes.parts) {
        control.checkStop();
        const std::int64_t taken = part.total();
        const std::vector<Split>& fixedSplits = splitsOf(all - taken);
        Real partWeight = 0;
        for (const PaidOutcome& outcome : part.outcomes)
            partWeight += outcome.weight;
        Real kept = 0;
        for (const Split& split : fixedSplits) {
            std::vector<std::int64_t> counts = part.counts;
            counts.insert(counts.end(), split.counts.begin(), split.counts.end());
            std::int64_t count = taken;
            for (const std::int64_t k : split.counts)
                count += k;
            const auto [at, added] = compositionOf.emplace(counts, law.compositions.size());
            if (added)
                law.compositions.push_back(counts);
            if (countWeights.size() <= static_cast<std::size_t>(count))
                countWeights.resize(static_cast<std::size_t>(count) + 1, 0);
            if (countWeights.size() > mostCounts)
                throw OutOfReach("has large prizes that come in too many counts to take apart");
            kept += split.weight;
            for (const PaidOutcome& outcome : part.outcomes) {
                const Real weight = outcome.weight * split.weight;
                countWeights[static_cast<std::size_t>(count)] += weight;
                pending.push_back({weight, outcome.payment + split.payment,
                                   static_cast<std::size_t>(count), at->second});
            }
        }
        law.omittedWeight += partWeight * std::max(Real(0), 1 - kept);
    }
    std::vector<double> tolerances;
    for (const Real weight : countWeights)
        tolerances.push_back(toleranceFor(weight, countWeights.size()));
    law.rests = otherTiersLaws(tiers, all, tolerances, control);
    Real errorSum = 0;
    for (std::size_t count = 0; count < countWeights.size(); ++count)
        errorSum += countWeights[count] * law.rests[count].errorBound;
    for (const Pending& piece : pending) {
        const std::int64_t base =
            (all - static_cast<std::int64_t>(piece.count)) * tiers.base * tiers.unit;
        law.pieces.push_back(
            {piece.weight, piece.shift + base, &law.rests[piece.count], piece.composition});
    }
    finishLaw(law, errorSum + weightError);
    law.indexPieces();
    return law;
}

CycleLaw lawAlong(const GameModel& game, const lottery::JackpotCycle& cycle, std::int64_t tickets,
                  std::int64_t draws, const WorkControl& control) {
    const CycleGame along(game, cycle, tickets);
    CycleChain chain(along, draws, control);
    Real extra = 0;
    const TopOutcomes outcomes = chain.outcomes(extra);
    CycleLaw result;
    result.law = assemble(along, outcomes, draws, control);
    result.expectedReturn = fixedMean(along) * static_cast<Real>(tickets * draws) + extra;
    return result;
}

} // namespace

CycleLaw cycleLaw(const GameModel& game, std::int64_t tickets, const WorkControl& control) {
    return lawAlong(game, studyCycle(game), tickets, game.terms.draws, control);
}

std::vector<JackpotRow> jackpotRows(const GameModel& game, std::int64_t tickets, int threads,
                                    const WorkControl& control) {
    const lottery::JackpotCycle cycle = studyCycle(game, true);
    const int pool = game.firstPool();
    const Real p1 = probabilityOf(game, pool);
    std::vector<JackpotRow> rows(cycle.levels.size());
    const WorkControl stopOnly{control.stop, {}};
    const auto total = static_cast<std::int64_t>(rows.size());
    forEachInParallel(
        rows.size(), threads,
        [&](std::size_t k) {
            const lottery::JackpotLevel& level = cycle.levels[k];
            JackpotRow& row = rows[k];
            row.jackpot = level.jackpot;
            row.sold = level.sold;
            row.mustBeWon = level.next < 0;
            // One draw at this jackpot, with its sales.
            const GameModel draw = drawAt(game, level);
            if (game.cycleShares())
                row.shared = static_cast<double>(1 - complementPower(p1, level.sold).value());
            if (row.mustBeWon || level.excess > 0) {
                lottery::JackpotCycle from = cycle;
                from.first = static_cast<int>(k);
                const CycleLaw law = lawAlong(draw, from, tickets, 1, stopOnly);
                row.expectedReturn = law.expectedReturn;
                row.atLeastStake = law.law.atLeast(law.law.stake);
                row.errorBound = law.law.errorBound;
            } else {
                row.expectedReturn = exactOdds(draw, tickets, stopOnly).expectedReturn;
                const ReturnLaw law = returnLaw(draw, tickets, stopOnly);
                row.atLeastStake = law.atLeast(law.stake);
                row.errorBound = law.errorBound;
            }
        },
        [&](std::size_t finished) { control.report(static_cast<std::int64_t>(finished), total); });
    return rows;
}

} // namespace engine
