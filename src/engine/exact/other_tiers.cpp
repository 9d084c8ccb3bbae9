#include "engine/exact/other_tiers.h"

#include "engine/exact/exact_integer.h"
#include "engine/exact/top_tiers.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>

namespace engine {

OtherTiers otherTiers(const GameModel& game) {
    const std::vector<int> top = topTiers(game);
    std::map<std::int64_t, std::int64_t> ticketsByAmount; // tiers of one amount pay alike
    std::int64_t left = game.allTickets;
    for (int tier = 0; tier < game.tierCount(); ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        if (std::find(top.begin(), top.end(), tier) != top.end())
            left -= game.winningTickets[t];
        else
            ticketsByAmount[game.prizes[t]] += game.winningTickets[t];
    }
    std::erase_if(ticketsByAmount, [](const auto& entry) { return entry.second == 0; });
    OtherTiers tiers;
    std::int64_t unit = 0;
    for (const auto& [amount, tickets] : ticketsByAmount)
        unit = std::gcd(unit, amount);
    tiers.unit = unit > 0 ? unit : 1;
    // When every ticket wins something, the smallest amount is every ticket's base.
    const auto& [smallest, smallestTickets] = *ticketsByAmount.begin();
    tiers.base = smallest / tiers.unit;
    const std::int64_t losing = smallestTickets;
    tiers.losing = losing;
    tiers.left = left;
    BigInt prizeSum = 0;
    for (const auto& [amount, tickets] : ticketsByAmount) {
        const std::int64_t units = amount / tiers.unit - tiers.base;
        if (units == 0)
            continue;
        tiers.prizes.push_back({units, Real(tickets) / Real(losing), tickets});
        prizeSum += BigInt(units) * tickets;
    }
    tiers.nothing = Real(losing) / Real(left);
    tiers.mean = toReal(prizeSum) / Real(left);
    tiers.roundings = std::max(10.0, static_cast<double>(tiers.prizes.size()) + 5);
    return tiers;
}

namespace {

std::uint64_t bitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double doubleOf(std::uint64_t bits) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The cubic through the last three values, one step on: 3 h0 - 3 h1 + h2, modulo 2^64.
std::uint64_t predicted(std::uint64_t h0, std::uint64_t h1, std::uint64_t h2) {
    return 3 * (h0 - h1) + h2;
}

} // namespace

void TailStore::append(const double* tails, std::size_t count) {
    for (std::size_t done = 0; done < count;) {
        std::size_t position = size_ % block;
        if (position == 0) {
            pending_.resize(block);
            sealing_ = {};
            any_ = 0;
        }
        const std::size_t take = std::min(count - done, block - position);
        std::uint64_t h0 = last_[0], h1 = last_[1], h2 = last_[2], any = any_;
        std::uint64_t* residuals = pending_.data();
        for (std::size_t k = 0; k < take; ++k, ++position) {
            const std::uint64_t bits = bitsOf(tails[done + k]);
            if (position < 3) {
                sealing_.start[position] = bits;
            } else {
                // Folded so that small residuals of either sign take few bits: 2r for r >= 0,
                // -2r - 1 for r < 0.
                const std::uint64_t residual = bits - predicted(h0, h1, h2);
                const std::uint64_t folded =
                    (residual << 1) ^ (residual >> 63 ? ~std::uint64_t{0} : 0);
                residuals[position] = folded;
                any |= folded;
            }
            h2 = h1;
            h1 = h0;
            h0 = bits;
        }
        last_[0] = h0;
        last_[1] = h1;
        last_[2] = h2;
        any_ = any;
        size_ += take;
        done += take;
        if (size_ % block == 0)
            seal();
    }
}

void TailStore::seal() {
    const std::size_t count = (size_ - 1) % block + 1;
    const int width = any_ == 0 ? 0 : 64 - __builtin_clzll(any_);
    sealing_.width = static_cast<std::uint8_t>(width);
    sealing_.word = static_cast<std::uint32_t>(bits_.size());
    if (width > 0) {
        const std::size_t bits = (count - 3) * static_cast<std::size_t>(width);
        bits_.resize(bits_.size() + (bits + 63) / 64);
        std::uint64_t* words = bits_.data() + sealing_.word;
        // The residuals side by side, from the lowest bit of each word up.
        std::uint64_t word = 0;
        int held = 0; // bits of word taken
        for (std::size_t i = 3; i < count; ++i) {
            word |= pending_[i] << held;
            held += width;
            if (held >= 64) {
                *words++ = word;
                held -= 64;
                word = held > 0 ? pending_[i] >> (width - held) : 0;
            }
        }
        if (held > 0)
            *words = word;
    }
    blocks_.push_back(sealing_);
}

void TailStore::finish() {
    if (size_ % block != 0)
        seal();
    pending_ = {};
    blocks_.shrink_to_fit();
    bits_.shrink_to_fit();
}

double TailStore::operator[](std::size_t index) const {
    const Block& held = blocks_[index / block];
    const std::size_t position = index % block;
    if (position < 3)
        return doubleOf(held.start[position]);
    const std::uint64_t* words = bits_.data() + held.word;
    const std::size_t width = held.width;
    const std::uint64_t mask = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
    std::uint64_t h2 = held.start[0], h1 = held.start[1], h0 = held.start[2];
    std::size_t at = 0;
    for (std::size_t i = 3; i <= position; ++i, at += width) {
        std::uint64_t folded = 0;
        if (width > 0) {
            const std::size_t word = at >> 6, shift = at & 63;
            folded = words[word] >> shift;
            if (shift + width > 64)
                folded |= words[word + 1] << (64 - shift);
            folded &= mask;
        }
        const std::uint64_t residual = (folded >> 1) ^ (folded & 1 ? ~std::uint64_t{0} : 0);
        const std::uint64_t next = predicted(h0, h1, h2) + residual;
        h2 = h1;
        h1 = h0;
        h0 = next;
    }
    return doubleOf(h0);
}

std::size_t TailStore::bytes() const {
    return blocks_.capacity() * sizeof(Block) + bits_.capacity() * sizeof(std::uint64_t) +
           pending_.capacity() * sizeof(std::uint64_t);
}

double OtherTiersLaw::atMost(std::int64_t x) const {
    if (x < lowest)
        return 0;
    const std::int64_t top = highest();
    if (x >= top)
        return 1;
    return x < median ? lowerTails[static_cast<std::size_t>(x - lowest)]
                      : 1 - upperTails[static_cast<std::size_t>(top - x)];
}

double OtherTiersLaw::above(std::int64_t x) const {
    if (x < lowest)
        return 1;
    const std::int64_t top = highest();
    if (x >= top)
        return 0;
    return x < median ? 1 - lowerTails[static_cast<std::size_t>(x - lowest)]
                      : upperTails[static_cast<std::size_t>(top - x)];
}

OtherTiersLaw lawOf(const LawWindow& window, double tolerance) {
    const double* held = window.probability.data();
    const std::size_t size = window.probability.size();
    // The cut below and the median, then the lower tails, summed upward; the cut above, then the
    // upper tails, summed downward; then the moments.
    CompensatedSum sum;
    std::size_t first = 0;
    for (; first + 1 < size && sum.value() + held[first] <= tolerance; ++first)
        sum.add(held[first]);
    const double cutBelow = sum.value();
    std::size_t split = first;
    for (; split + 1 < size && sum.value() + held[split] < 0.5; ++split)
        sum.add(held[split]);

    OtherTiersLaw law;
    law.lowest = window.lowest + static_cast<std::int64_t>(first);
    law.median = window.lowest + static_cast<std::int64_t>(split);
    // The tails go to their stores a block at a time.
    std::vector<double> buffer(TailStore::block);
    std::size_t buffered = 0;
    auto store = [&](TailStore& tails, double tail) {
        buffer[buffered++] = tail;
        if (buffered == TailStore::block) {
            tails.append(buffer.data(), buffered);
            buffered = 0;
        }
    };
    auto finish = [&](TailStore& tails) {
        tails.append(buffer.data(), buffered);
        buffered = 0;
        tails.finish();
    };
    sum = {};
    sum.add(cutBelow);
    for (std::size_t i = first; i < split; ++i) {
        sum.add(held[i]);
        store(law.lowerTails, std::clamp(sum.value(), 0.0, 1.0));
    }
    finish(law.lowerTails);

    sum = {};
    std::size_t last = size - 1;
    for (; last > split && sum.value() + held[last] <= tolerance; --last)
        sum.add(held[last]);
    const double cutAbove = sum.value();
    sum = {};
    sum.add(cutAbove);
    for (std::size_t i = last + 1; i-- > split;) {
        store(law.upperTails, std::clamp(sum.value(), 0.0, 1.0));
        sum.add(held[i]);
    }
    finish(law.upperTails);

    // The moments about the lowest value held, each block's in double, the blocks' together in
    // Real: relative errors of gamma(256) at most, which the mean and the spread never feel.
    Real mass = 0, moment = 0, squareMoment = 0;
    for (std::size_t start = first; start <= last; start += TailStore::block) {
        const std::size_t end = std::min(last + 1, start + TailStore::block);
        double blockMass = 0, blockMoment = 0, blockSquare = 0;
        for (std::size_t i = start; i < end; ++i) {
            const auto offset = static_cast<double>(i - start);
            blockMass += held[i];
            blockMoment += held[i] * offset;
            blockSquare += held[i] * offset * offset;
        }
        // About the block's start: sum v (s + o)^2 = s^2 sum v + 2 s sum v o + sum v o^2.
        const Real shift = static_cast<Real>(start - first);
        mass += blockMass;
        moment += shift * blockMass + blockMoment;
        squareMoment += shift * shift * blockMass + 2 * shift * blockMoment + blockSquare;
    }
    const Real lowest = static_cast<Real>(law.lowest);
    law.mass = mass;
    law.sum = moment + lowest * mass;
    law.squareSum = squareMoment + 2 * lowest * moment + lowest * lowest * mass;
    // A probability read from the tails misses what lies below or above the values held, cut ones
    // included, and the held values' errors. Each tail sums at most size terms of at most 1 in
    // all, within u + gamma(size - 1)^2 of them (as CompensatedSum says), clamped into [0, 1],
    // which only brings it nearer; the cuts' own sums as much. Reading P(X <= x) above the median
    // as 1 - P(X > x) rounds once more. The bound's own arithmetic rounds a few times.
    const auto terms = static_cast<double>(size);
    const double gamma = terms * 0x1p-53 / (1 - terms * 0x1p-53);
    law.errorBound = (window.error + window.below + window.above + cutBelow + cutAbove +
                      3 * (0x1p-53 + gamma * gamma)) *
                         (1 + 0x1p-50) +
                     0x1p-53;
    return law;
}

} // namespace engine
