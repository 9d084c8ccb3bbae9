#include "engine/exact/pool_outcomes.h"

#include "engine/exact/fft.h"
#include "engine/exact/other_tiers.h"
#include "engine/exact/top_tiers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

namespace engine {

std::vector<TopPrize> topPrizes(const GameModel& game, const ExactOdds& odds) {
    std::vector<TopPrize> top;
    for (const int tier : topTiers(game)) {
        const auto t = static_cast<std::size_t>(tier);
        if (game.sharesPools() && game.tiers[t].pool) {
            top.push_back({game.tiers[t].prize, odds.probability[t], tier, {tier}});
            continue;
        }
        auto same = std::find_if(top.begin(), top.end(), [&](const TopPrize& prize) {
            return prize.pool < 0 && prize.amount == game.tiers[t].prize;
        });
        if (same == top.end()) {
            top.push_back({game.tiers[t].prize, odds.probability[t], -1, {tier}});
        } else {
            same->probability += odds.probability[t];
            same->tiers.push_back(tier);
        }
    }
    return top;
}

std::int64_t TopPart::total() const {
    std::int64_t sum = 0;
    for (const std::int64_t count : counts)
        sum += count;
    return sum;
}

std::int64_t TopOutcomes::mostPrizes() const {
    std::int64_t most = 0;
    for (const TopPart& part : parts)
        most = std::max(most, part.total());
    return most;
}

namespace {

constexpr double roundedUp = 1 + 0x1p-30; // covers the roundings of a bound's own arithmetic
const double unit = static_cast<double>(realUnit);

// What the work may come to before it is refused rather than done: outcomes held at once, the
// products of two parts' outcomes, and one draw's ways of paying out.
constexpr std::size_t maxOutcomes = std::size_t{1} << 21;
constexpr std::int64_t maxProducts = std::int64_t{1} << 29;
constexpr std::int64_t maxWays = std::int64_t{1} << 26;
// Counts of top prizes beyond which a run's law is not taken apart (a rest law each).
constexpr std::size_t mostCounts = 400;
// Outcomes are left out once their weight is below this, as though they were never reached.
constexpr Real negligible = 0x8.b61313bbabce2c6p-136L; // 1e-40
// Payments spread over at most this many values are added up in an array rather than a table.
constexpr std::int64_t denseSpread = std::int64_t{1} << 21;

const char* tooMany() {
    return "has top prizes whose payments come in too many combinations to add up";
}

// p itself may be off by this, relative: a tier's share of the tickets rounds once, and the share
// of the probability left once for each tier before it (30 at most), with the quotient.
const double probabilityError = 64 * unit;

} // namespace

BinomialTable binomialTable(std::int64_t n, Real p, Real tolerance) {
    BinomialTable table;
    if (n == 0 || p <= 0) {
        table.terms = {1};
        table.relative = {0};
        return table;
    }
    // A relative error d of p moves p^k (1 - p)^(n - k) by about (k + (n - k) p / (1 - p)) d.
    const double shift = static_cast<double>(static_cast<Real>(n) * p / (1 - p));
    const auto perturbed = [&](std::int64_t k) {
        return (static_cast<double>(k) + shift) * probabilityError;
    };
    const auto mode = std::min(n, static_cast<std::int64_t>(static_cast<Real>(n + 1) * p));
    const Real start = binomialTerm(n, mode, p);
    const double startError = binomialTermError(n, mode, p) + perturbed(mode);
    const Real odds = p / (1 - p);
    std::vector<Real> down;
    std::vector<double> downError;
    Real term = start;
    double error = startError;
    std::int64_t k = mode;
    while (k > 0) {
        const Real ratio = static_cast<Real>(k) / (static_cast<Real>(n - k + 1) * odds);
        if (ratio < 0.5L && 2 * term * ratio <= tolerance / 2) {
            table.cut += 2 * term * ratio;
            break;
        }
        term *= ratio;
        error += 5 * unit;
        --k;
        down.push_back(term);
        downError.push_back(error + std::max(0.0, perturbed(k) - perturbed(mode)));
    }
    table.first = k;
    table.terms.assign(down.rbegin(), down.rend());
    table.relative.assign(downError.rbegin(), downError.rend());
    table.terms.push_back(start);
    table.relative.push_back(startError);
    term = start;
    error = startError;
    for (k = mode; k < n;) {
        const Real ratio = static_cast<Real>(n - k) / static_cast<Real>(k + 1) * odds;
        if (ratio < 0.5L && 2 * term * ratio <= tolerance / 2) {
            table.cut += 2 * term * ratio;
            break;
        }
        term *= ratio;
        error += 5 * unit;
        ++k;
        table.terms.push_back(term);
        table.relative.push_back(error + perturbed(k) - perturbed(mode));
    }
    return table;
}

namespace {

// Parts by ascending total, then counts.
void sortParts(std::vector<TopPart>& parts) {
    std::sort(parts.begin(), parts.end(), [](const TopPart& x, const TopPart& y) {
        const std::int64_t a = x.total(), b = y.total();
        return a < b || (a == b && x.counts < y.counts);
    });
}

// One draw's outcomes: the run's tickets win `count` top prizes, binomial; their split among the
// top prizes, multinomial, the first prize's count binomial and the next one's among those left;
// then the other tickets' winners of each pool the run's tickets won, each binomial over the
// other tickets left with its share of the probability left. The tables of those binomials are
// kept for each pool, number of other tickets left and share of the probability left.
class DrawOutcomes {
  public:
    DrawOutcomes(const GameModel& game, const std::vector<TopPrize>& top, std::int64_t tickets,
                 Real topProbability, Real budget, const WorkControl& control)
        : game_(game), top_(top), tickets_(tickets), topProbability_(topProbability),
          control_(control), counts_(top.size()) {
        std::size_t pools = 0;
        for (const TopPrize& prize : top)
            pools += prize.pool >= 0 ? 1 : 0;
        // Half the budget for the counts of the run's tickets, half for the other winners: at each
        // pool's level the weights add up to one at most, so each level's cuts hold its share.
        countTolerance_ = budget / 2;
        sharesTolerance_ = budget / 2 / static_cast<Real>(std::max<std::size_t>(pools, 1));
    }

    TopOutcomes build() {
        const BinomialTable counts = binomialTable(tickets_, topProbability_, countTolerance_);
        omitted_ += counts.cut;
        if (counts.first + static_cast<std::int64_t>(counts.terms.size()) >
            static_cast<std::int64_t>(mostCounts))
            throw OutOfReach("has large prizes that come in too many counts to take apart");
        for (std::size_t i = 0; i < counts.terms.size(); ++i) {
            control_.checkStop();
            const std::int64_t count = counts.first + static_cast<std::int64_t>(i);
            compositions(0, count, topProbability_, counts.terms[i], counts.relative[i], count);
        }
        TopOutcomes outcomes;
        outcomes.omitted = omitted_;
        outcomes.error = error_;
        for (const auto& [key, outcome] : weights_) {
            if (outcomes.parts.empty() || outcomes.parts.back().counts != key.first)
                outcomes.parts.push_back({key.first, {}});
            outcomes.parts.back().outcomes.push_back(outcome);
        }
        sortParts(outcomes.parts);
        return outcomes;
    }

  private:
    // The split of `left` top prizes among the amounts from `next` on.
    void compositions(std::size_t next, std::int64_t left, Real share, Real weight, double relative,
                      std::int64_t count) {
        if (next + 1 >= top_.size()) {
            counts_[next] = left;
            std::int64_t payment = 0;
            for (std::size_t i = 0; i < top_.size(); ++i)
                if (top_[i].pool < 0)
                    payment += counts_[i] * top_[i].amount;
            shares(0, *game_.terms.sold, 1, weight, relative, count, payment);
            return;
        }
        // p, and the share left, round once each more at every level.
        const Real p = top_[next].probability / share;
        for (std::int64_t k = 0; k <= left; ++k) {
            counts_[next] = k;
            compositions(next + 1, left - k, share - top_[next].probability,
                         weight * binomialTerm(left, k, p),
                         relative + binomialTermError(left, k, p) +
                             static_cast<double>(left + 1) * probabilityError,
                         count);
        }
    }

    // The other tickets' winners of each pool the run's tickets won, from the pool `next` on.
    void shares(std::size_t next, std::int64_t others, Real share, Real weight, double relative,
                std::int64_t count, std::int64_t payment) {
        while (next < top_.size() && (top_[next].pool < 0 || counts_[next] == 0))
            ++next;
        if (next == top_.size()) {
            if (++ways_ > maxWays)
                throw OutOfReach(tooMany());
            if ((ways_ & 0xfff) == 0)
                control_.checkStop();
            if (weight < negligible) {
                omitted_ += weight;
                error_ += weight * static_cast<Real>(relative);
                return;
            }
            PaidOutcome& outcome = weights_[{counts_, payment}];
            if (weights_.size() > maxOutcomes)
                throw OutOfReach(tooMany());
            outcome.payment = payment;
            outcome.weight += weight;
            // The sum rounds too: one more unit of what it holds, at most, each time.
            error_ += weight * static_cast<Real>((relative + 2 * unit) * roundedUp);
            return;
        }
        const TopPrize& pool = top_[next];
        const Real p = pool.probability / share;
        const BinomialTable& winners = table(next, others, p);
        omitted_ += weight * winners.cut;
        const std::int64_t won = counts_[next];
        for (std::size_t i = 0; i < winners.terms.size(); ++i) {
            const std::int64_t k = winners.first + static_cast<std::int64_t>(i);
            shares(next + 1, others - k, share - pool.probability, weight * winners.terms[i],
                   relative + winners.relative[i] + 4 * unit, count,
                   payment + won * game_.paid(pool.pool, won + k));
        }
    }

    // By p too: the share of the probability left depends on the pools taken before.
    const BinomialTable& table(std::size_t pool, std::int64_t others, Real p) {
        const auto key = std::make_tuple(pool, others, p);
        auto found = tables_.find(key);
        if (found == tables_.end())
            found = tables_.emplace(key, binomialTable(others, p, sharesTolerance_)).first;
        return found->second;
    }

    const GameModel& game_;
    const std::vector<TopPrize>& top_;
    const std::int64_t tickets_;
    const Real topProbability_;
    const WorkControl& control_;
    Real countTolerance_ = 0, sharesTolerance_ = 0;
    std::vector<std::int64_t> counts_;
    std::map<std::tuple<std::size_t, std::int64_t, Real>, BinomialTable> tables_;
    std::map<std::pair<std::vector<std::int64_t>, std::int64_t>, PaidOutcome> weights_;
    Real omitted_ = 0, error_ = 0;
    std::int64_t ways_ = 0;
};

// A list's outcomes as blocks of nearby payments: a pool shared by many pays values close
// together, and a product of two such blocks is best made by transforms.
struct Block {
    std::size_t begin = 0, end = 0; // of the list
    std::int64_t lowest = 0, highest = 0;
};

std::vector<Block> blocksOf(const std::vector<PaidOutcome>& list) {
    constexpr std::int64_t gap = 1024; // payments this far apart or nearer share a block
    std::vector<Block> blocks;
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (blocks.empty() || list[k].payment - blocks.back().highest > gap)
            blocks.push_back({k, k, list[k].payment, list[k].payment});
        blocks.back().end = k + 1;
        blocks.back().highest = list[k].payment;
    }
    return blocks;
}

// How a product of two blocks is made: directly, a multiply-add for each pair of outcomes, or by
// transforms of their payments laid out on the whole numbers, when that is much less work.
struct ProductPlan {
    std::int64_t direct = 0;
    std::size_t transformSize = 0; // 0: directly
    std::int64_t cost = 0;         // in multiply-adds, about
};

ProductPlan planProduct(const Block& x, const Block& y) {
    ProductPlan plan;
    plan.direct =
        static_cast<std::int64_t>(x.end - x.begin) * static_cast<std::int64_t>(y.end - y.begin);
    plan.cost = plan.direct;
    const std::int64_t spread = (x.highest - x.lowest) + (y.highest - y.lowest) + 1;
    if (plan.direct < 4096 || spread > std::int64_t{1} << 22)
        return plan;
    std::size_t size = 1;
    int bits = 0;
    for (; static_cast<std::int64_t>(size) < spread; ++bits)
        size *= 2;
    // Three transforms of double-double values: some 40 multiply-adds' worth a point and stage.
    const std::int64_t transforms = 40 * static_cast<std::int64_t>(size) * (bits + 1);
    if (transforms < plan.direct) {
        plan.transformSize = size;
        plan.cost = transforms;
    }
    return plan;
}

std::vector<DoubleDouble> laidOut(const std::vector<PaidOutcome>& list, const Block& block) {
    std::vector<DoubleDouble> values(static_cast<std::size_t>(block.highest - block.lowest + 1));
    for (std::size_t k = block.begin; k < block.end; ++k) {
        const PaidOutcome& outcome = list[k];
        const double high = static_cast<double>(outcome.weight);
        // Exact: what a Real holds beyond its double fits in another.
        values[static_cast<std::size_t>(outcome.payment - block.lowest)] =
            fastTwoSum(high, static_cast<double>(outcome.weight - static_cast<Real>(high)));
    }
    return values;
}

Real totalWeight(const std::vector<PaidOutcome>& list) {
    Real weight = 0;
    for (const PaidOutcome& outcome : list)
        weight += outcome.weight;
    return weight;
}

// The outcomes of a and b together, independent: for each part (so many of each top prize),
// every payment of one with every payment of the other, directly or by transforms, added up in
// an array where the payments spread over few values, else in a table. The work is bounded before
// any is done, and the outcomes held as they come. Errors, as totals: a product's is each part's
// weight times the other's error and their errors' product, with its roundings: a direct sum of n
// products rounds within n units of it at most, where n is the fewer of the two blocks'
// outcomes; a transform's is its bound (fft.h), and its values round once to Real and are added
// once.
class Product {
  public:
    Product(const TopOutcomes& a, const TopOutcomes& b, Real budget, const WorkControl& control)
        : a_(a), b_(b), budget_(budget), control_(control) {
        for (const TopPart& part : a.parts) {
            aWeights_.push_back(totalWeight(part.outcomes));
            aBlocks_.push_back(blocksOf(part.outcomes));
        }
        for (const TopPart& part : b.parts) {
            bWeights_.push_back(totalWeight(part.outcomes));
            bBlocks_.push_back(blocksOf(part.outcomes));
        }
    }

    TopOutcomes make() {
        sum_.omitted = a_.omitted + b_.omitted;
        Real aWeight = 0, bWeight = 0;
        for (const Real weight : aWeights_)
            aWeight += weight;
        for (const Real weight : bWeights_)
            bWeight += weight;
        sum_.error = aWeight * b_.error + bWeight * a_.error + a_.error * b_.error;
        leaveOutLightProducts();
        plan();
        for (std::size_t k = 0; k < sum_.parts.size(); ++k)
            addPart(k);
        leaveOutLightOutcomes();
        return std::move(sum_);
    }

  private:
    struct Pair {
        std::size_t i, j; // a's part and b's
    };

    // Whole products of a part of one with a part of the other are left out first, the lightest
    // while they weigh less than half the budget together: the many-prize outcomes that hold
    // almost nothing cost no work. The others make the sum's parts.
    void leaveOutLightProducts() {
        std::vector<std::pair<Real, Pair>> products;
        for (std::size_t i = 0; i < a_.parts.size(); ++i)
            for (std::size_t j = 0; j < b_.parts.size(); ++j)
                products.push_back({aWeights_[i] * bWeights_[j], {i, j}});
        std::stable_sort(products.begin(), products.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        Real dropped = 0;
        std::map<std::vector<std::int64_t>, std::vector<Pair>> byCounts;
        for (const auto& [weight, pair] : products) {
            if (dropped + weight <= budget_ / 2) {
                dropped += weight;
                continue;
            }
            std::vector<std::int64_t> counts = a_.parts[pair.i].counts;
            for (std::size_t t = 0; t < counts.size(); ++t)
                counts[t] += b_.parts[pair.j].counts[t];
            byCounts[counts].push_back(pair);
        }
        for (auto& [counts, pairs] : byCounts) {
            std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
                return std::pair(x.i, x.j) < std::pair(y.i, y.j);
            });
            sum_.parts.push_back({counts, {}});
            pairs_.push_back(std::move(pairs));
        }
        budget_ -= dropped;
        sum_.omitted += dropped;
    }

    // The work each part takes, its payments' range, and the additions a payment gets at most.
    void plan() {
        lowest_.assign(pairs_.size(), INT64_MAX);
        highest_.assign(pairs_.size(), INT64_MIN);
        additions_.assign(pairs_.size(), 0);
        std::int64_t work = 0;
        for (std::size_t k = 0; k < pairs_.size(); ++k)
            for (const Pair& pair : pairs_[k]) {
                const auto& x = a_.parts[pair.i].outcomes;
                const auto& y = b_.parts[pair.j].outcomes;
                for (const Block& bx : aBlocks_[pair.i])
                    for (const Block& by : bBlocks_[pair.j]) {
                        const ProductPlan product = planProduct(bx, by);
                        additions_[k] += product.transformSize > 0
                                             ? 1
                                             : static_cast<std::int64_t>(
                                                   std::min(bx.end - bx.begin, by.end - by.begin));
                        work += product.cost;
                    }
                if (work > maxProducts)
                    throw OutOfReach(tooMany());
                lowest_[k] = std::min(lowest_[k], x.front().payment + y.front().payment);
                highest_[k] = std::max(highest_[k], x.back().payment + y.back().payment);
            }
    }

    void addPart(std::size_t k) {
        const std::int64_t spread = highest_[k] - lowest_[k] + 1;
        const bool dense = spread <= denseSpread;
        std::vector<Real> weight(dense ? static_cast<std::size_t>(spread) : 0);
        std::unordered_map<std::int64_t, Real> sparse;
        const auto add = [&](std::int64_t payment, Real w) {
            if (dense) {
                weight[static_cast<std::size_t>(payment - lowest_[k])] += w;
                return;
            }
            sparse[payment] += w;
            if (sparse.size() + held_ > maxOutcomes)
                throw OutOfReach(tooMany());
        };
        Real partWeight = 0;
        for (const Pair& pair : pairs_[k]) {
            const auto& x = a_.parts[pair.i].outcomes;
            const auto& y = b_.parts[pair.j].outcomes;
            partWeight += aWeights_[pair.i] * bWeights_[pair.j];
            for (const Block& bx : aBlocks_[pair.i])
                for (const Block& by : bBlocks_[pair.j])
                    addBlocks(x, bx, y, by, add);
        }
        sum_.error += partWeight *
                      static_cast<Real>(static_cast<double>(additions_[k] + 2) * unit * roundedUp);
        std::vector<PaidOutcome>& out = sum_.parts[k].outcomes;
        if (dense) {
            for (std::size_t x = 0; x < weight.size(); ++x)
                if (weight[x] > 0)
                    out.push_back({lowest_[k] + static_cast<std::int64_t>(x), weight[x]});
        } else {
            for (const auto& [payment, held] : sparse)
                out.push_back({payment, held});
            std::sort(out.begin(), out.end(), [](const PaidOutcome& x, const PaidOutcome& y) {
                return x.payment < y.payment;
            });
        }
        held_ += out.size();
        if (held_ > maxOutcomes)
            throw OutOfReach(tooMany());
    }

    template <class Add>
    void addBlocks(const std::vector<PaidOutcome>& x, const Block& bx,
                   const std::vector<PaidOutcome>& y, const Block& by, const Add& add) {
        const ProductPlan product = planProduct(bx, by);
        if (product.transformSize > 0) {
            control_.checkStop();
            const SquaredSequence values = convolveByFft(laidOut(x, bx), laidOut(y, by), control_);
            sum_.error += static_cast<Real>(values.error);
            for (std::size_t k = 0; k < values.values.size(); ++k)
                if (values.values[k].hi > 0)
                    add(bx.lowest + by.lowest + static_cast<std::int64_t>(k),
                        static_cast<Real>(values.values[k].hi) +
                            static_cast<Real>(values.values[k].lo));
            return;
        }
        for (std::size_t p = bx.begin; p < bx.end; ++p) {
            // A stop is looked for every 2^16 products or so: a millisecond's work.
            const std::int64_t before = done_;
            done_ += static_cast<std::int64_t>(by.end - by.begin);
            if ((before >> 16) != (done_ >> 16))
                control_.checkStop();
            for (std::size_t q = by.begin; q < by.end; ++q)
                add(x[p].payment + y[q].payment, x[p].weight * y[q].weight);
        }
    }

    // The lightest left out while they weigh less than the budget left together.
    void leaveOutLightOutcomes() {
        struct Light {
            Real weight;
            std::size_t part, index;
        };
        std::vector<Light> lightest;
        for (std::size_t k = 0; k < sum_.parts.size(); ++k)
            for (std::size_t x = 0; x < sum_.parts[k].outcomes.size(); ++x)
                lightest.push_back({sum_.parts[k].outcomes[x].weight, k, x});
        std::sort(lightest.begin(), lightest.end(), [](const Light& x, const Light& y) {
            return x.weight < y.weight || (x.weight == y.weight &&
                                           std::pair(x.part, x.index) < std::pair(y.part, y.index));
        });
        Real dropped = 0;
        for (const Light& light : lightest) {
            PaidOutcome& outcome = sum_.parts[light.part].outcomes[light.index];
            if (dropped + outcome.weight > budget_)
                break;
            dropped += outcome.weight;
            outcome.weight = -1;
        }
        sum_.omitted += dropped;
        for (TopPart& part : sum_.parts)
            std::erase_if(part.outcomes,
                          [](const PaidOutcome& outcome) { return outcome.weight < 0; });
        std::erase_if(sum_.parts, [](const TopPart& part) { return part.outcomes.empty(); });
        sortParts(sum_.parts);
        if (sum_.mostPrizes() >= static_cast<std::int64_t>(mostCounts))
            throw OutOfReach("has large prizes that come in too many counts to take apart");
    }

    const TopOutcomes &a_, &b_;
    Real budget_;
    const WorkControl& control_;
    std::vector<Real> aWeights_, bWeights_;
    std::vector<std::vector<Block>> aBlocks_, bBlocks_;
    std::vector<std::vector<Pair>> pairs_; // for each of the sum's parts, the products that make it
    std::vector<std::int64_t> lowest_, highest_, additions_;
    TopOutcomes sum_;
    std::size_t held_ = 0;
    std::int64_t done_ = 0;
};

} // namespace

TopOutcomes together(const TopOutcomes& a, const TopOutcomes& b, Real budget,
                     const WorkControl& control) {
    if (a.parts.empty() || b.parts.empty())
        return {};
    return Product(a, b, budget, control).make();
}

TopOutcomes runTopOutcomes(const GameModel& game, const std::vector<TopPrize>& top,
                           std::int64_t tickets, Real topProbability, Real budget,
                           const WorkControl& control) {
    const std::int64_t draws = game.terms.draws;
    int squarings = 0;
    while ((draws >> squarings) > 1)
        ++squarings;
    // What one draw leaves out weighs up to `draws` times as much in the run: half the budget,
    // shared by the draws; the other half by the products, each drop of the law of m draws
    // weighing up to draws / m times as much in the run.
    TopOutcomes draw = DrawOutcomes(game, top, tickets, topProbability,
                                    budget / 2 / static_cast<Real>(draws), control)
                           .build();
    const Real share = budget / 2 / static_cast<Real>(2 * squarings + 1);
    TopOutcomes run;
    run.parts = {{std::vector<std::int64_t>(top.size(), 0), {PaidOutcome{0, 1}}}};
    std::int64_t held = 1; // draws in `draw`
    for (std::int64_t left = draws; left > 0; left >>= 1) {
        if (left & 1)
            run = together(run, draw, share, control);
        if (left > 1) {
            held *= 2;
            draw = together(draw, draw, share * static_cast<Real>(held) / static_cast<Real>(draws),
                            control);
        }
    }
    return run;
}

} // namespace engine
