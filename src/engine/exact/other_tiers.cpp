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

DoubleDouble shareOf(std::int64_t part, std::int64_t whole) {
    using std::frexp;
    using std::ldexp;
    const double high = static_cast<double>(Real(part) / Real(whole));
    if (high == 0)
        return {};
    int exponent = 0;
    const double mantissa = frexp(high, &exponent); // high = mantissa 2^exponent
    const auto integer = static_cast<std::int64_t>(ldexp(mantissa, 53));
    const int shift = 53 - exponent; // high = integer 2^-shift
    // part - high whole = (part 2^shift - integer whole) 2^-shift, exactly.
    const BigInt rest = (BigInt(part) << shift) - BigInt(integer) * whole;
    const Real low = ldexp(toReal(rest) / Real(whole), -shift);
    return fastTwoSum(high, static_cast<double>(low));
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
    for (; size_ % block == 0 && count >= block; tails += block, count -= block)
        appendBlock(tails);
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
    const std::size_t values = (size_ - 1) % block + 1; // in the last block
    pack(pending_.data() + 3, values > 3 ? values - 3 : 0, any_);
}

void TailStore::pack(const std::uint64_t* folded, std::size_t count, std::uint64_t any) {
    const int width = any == 0 ? 0 : 64 - __builtin_clzll(any);
    sealing_.width = static_cast<std::uint8_t>(width);
    sealing_.word = static_cast<std::uint32_t>(bits_.size());
    if (width > 0 && count > 0) {
        const std::size_t bits = count * static_cast<std::size_t>(width);
        bits_.resize(bits_.size() + (bits + 63) / 64);
        std::uint64_t* words = bits_.data() + sealing_.word;
        // The residuals side by side, from the lowest bit of each word up.
        std::uint64_t word = 0;
        int held = 0; // bits of word taken
        for (std::size_t i = 0; i < count; ++i) {
            word |= folded[i] << held;
            held += width;
            if (held >= 64) {
                *words++ = word;
                held -= 64;
                word = held > 0 ? folded[i] >> (width - held) : 0;
            }
        }
        if (held > 0)
            *words = word;
    }
    blocks_.push_back(sealing_);
}

void TailStore::appendBlock(const double* tails) {
    std::uint64_t bits[block], folded[block];
    std::memcpy(bits, tails, sizeof bits);
    sealing_ = {};
    for (std::size_t i = 0; i < 3; ++i)
        sealing_.start[i] = bits[i];
    // Folded so that small residuals of either sign take few bits: 2r for r >= 0, -2r - 1 for
    // r < 0.
    std::uint64_t any = 0;
    for (std::size_t i = 3; i < block; ++i) {
        const std::uint64_t residual = bits[i] - predicted(bits[i - 1], bits[i - 2], bits[i - 3]);
        const std::uint64_t sign = static_cast<std::uint64_t>(-(residual >> 63));
        folded[i] = (residual << 1) ^ sign;
        any |= folded[i];
    }
    pack(folded + 3, block - 3, any);
    last_[0] = bits[block - 1];
    last_[1] = bits[block - 2];
    last_[2] = bits[block - 3];
    size_ += block;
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

namespace {

// What a block of the window holds: its mass, in double, and its first two moments about its first
// value, for the cuts, the median and the moments.
struct BlockSums {
    double mass = 0, moment = 0, squareMoment = 0;
};

} // namespace

OtherTiersLaw lawOf(const LawWindow& window, double tolerance) {
    constexpr std::size_t block = TailStore::block;
    const double* held = window.probability.data();
    const std::size_t size = window.probability.size();
    const std::size_t blocks = (size + block - 1) / block;
    std::vector<BlockSums> sums(blocks);
    // Each block's sums in four lanes, added up at the end: four chains of additions that the
    // processor overlaps, in an order as fixed as any.
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t start = b * block, length = std::min(size, start + block) - start;
        const double* values = held + start;
        double mass[4] = {}, moment[4] = {}, squareMoment[4] = {};
        std::size_t i = 0;
        for (; i + 4 <= length; i += 4)
            for (std::size_t lane = 0; lane < 4; ++lane) {
                const auto offset = static_cast<double>(i + lane);
                mass[lane] += values[i + lane];
                moment[lane] += values[i + lane] * offset;
                squareMoment[lane] += values[i + lane] * offset * offset;
            }
        for (; i < length; ++i) {
            const auto offset = static_cast<double>(i);
            mass[0] += values[i];
            moment[0] += values[i] * offset;
            squareMoment[0] += values[i] * offset * offset;
        }
        sums[b] = {(mass[0] + mass[1]) + (mass[2] + mass[3]),
                   (moment[0] + moment[1]) + (moment[2] + moment[3]),
                   (squareMoment[0] + squareMoment[1]) + (squareMoment[2] + squareMoment[3])};
    }
    // The whole blocks at either end that hold no more than the tolerance together are cut (their
    // mass summed in double, within gamma(size) of its value); the tails are held from the blocks
    // left, P(X <= x) up to the median and P(X > x) from the top down to it.
    const double slack = 1 + static_cast<double>(size + 1) * 0x1p-53 * (1 + 0x1p-20);
    double cutBelow = 0, cutAbove = 0;
    std::size_t firstBlock = 0, lastBlock = blocks - 1;
    while (firstBlock < lastBlock && (cutBelow + sums[firstBlock].mass) * slack <= tolerance)
        cutBelow += sums[firstBlock++].mass;
    while (lastBlock > firstBlock && (cutAbove + sums[lastBlock].mass) * slack <= tolerance)
        cutAbove += sums[lastBlock--].mass;
    const std::size_t first = firstBlock * block;
    const std::size_t last = std::min(size, (lastBlock + 1) * block) - 1;
    // The median, or near it: where the sum from below first reaches one half, in double.
    std::size_t split = first;
    {
        double below = cutBelow;
        std::size_t b = firstBlock;
        while (b < lastBlock && below + sums[b].mass < 0.5)
            below += sums[b++].mass;
        split = b * block;
        while (split < last && below + held[split] < 0.5)
            below += held[split++];
    }

    OtherTiersLaw law;
    law.lowest = window.lowest + static_cast<std::int64_t>(first);
    law.median = window.lowest + static_cast<std::int64_t>(split);
    // The lower tails from first up, the upper ones from last down, side by side a block at a
    // time (two chains of additions that the processor overlaps), each block to its store.
    const std::size_t lowerCount = split - first, upperCount = last - split + 1;
    double lower[block], upper[block];
    double lowerSum = cutBelow, lowerCompensation = 0, upperSum = cutAbove, upperCompensation = 0;
    for (std::size_t done = 0; done < std::max(lowerCount, upperCount); done += block) {
        const std::size_t lowerTake = done < lowerCount ? std::min(block, lowerCount - done) : 0;
        const std::size_t upperTake = done < upperCount ? std::min(block, upperCount - done) : 0;
        const std::size_t both = std::min(lowerTake, upperTake);
        const double* up = held + first + done;
        const double* down = held + last - done;
        std::size_t i = 0;
        for (; i < both; ++i) {
            const DoubleDouble low = twoSum(lowerSum, up[i]);
            lowerSum = low.hi;
            lowerCompensation += low.lo;
            lower[i] = std::min(lowerSum + lowerCompensation, 1.0);
            upper[i] = std::min(upperSum + upperCompensation, 1.0);
            const DoubleDouble high = twoSum(upperSum, down[-static_cast<std::ptrdiff_t>(i)]);
            upperSum = high.hi;
            upperCompensation += high.lo;
        }
        for (std::size_t j = i; j < lowerTake; ++j) {
            const DoubleDouble low = twoSum(lowerSum, up[j]);
            lowerSum = low.hi;
            lowerCompensation += low.lo;
            lower[j] = std::min(lowerSum + lowerCompensation, 1.0);
        }
        for (std::size_t j = i; j < upperTake; ++j) {
            upper[j] = std::min(upperSum + upperCompensation, 1.0);
            const DoubleDouble high = twoSum(upperSum, down[-static_cast<std::ptrdiff_t>(j)]);
            upperSum = high.hi;
            upperCompensation += high.lo;
        }
        law.lowerTails.append(lower, lowerTake);
        law.upperTails.append(upper, upperTake);
    }
    law.lowerTails.finish();
    law.upperTails.finish();

    // The moments about the lowest value held, each block's in double, the blocks' together in
    // Real: relative errors of gamma(256) at most, which the mean and the spread never feel.
    Real mass = 0, moment = 0, squareMoment = 0;
    for (std::size_t b = firstBlock; b <= lastBlock; ++b) {
        // About the block's start: sum v (s + o)^2 = s^2 sum v + 2 s sum v o + sum v o^2.
        const Real shift = static_cast<Real>(b * block - first);
        mass += sums[b].mass;
        moment += shift * sums[b].mass + sums[b].moment;
        squareMoment +=
            shift * shift * sums[b].mass + 2 * shift * sums[b].moment + sums[b].squareMoment;
    }
    const Real lowest = static_cast<Real>(law.lowest);
    law.mass = mass;
    law.sum = moment + lowest * mass;
    law.squareSum = squareMoment + 2 * lowest * moment + lowest * lowest * mass;
    // A probability read from the tails misses what lies below or above the values held, cut ones
    // included (within slack of their double sums), and the held values' errors. Each tail sums at
    // most size terms of at most 1 in all, within u + gamma(size - 1)^2 of them (CompensatedSum),
    // the cut's own rounding, within gamma(size) of at most the tolerance, among them; clamped to
    // 1, which only brings it nearer. Reading P(X <= x) above the median as 1 - P(X > x) rounds
    // once more. The bound's own arithmetic rounds a few times.
    const auto terms = static_cast<double>(size);
    const double gamma = terms * 0x1p-53 / (1 - terms * 0x1p-53);
    law.errorBound = (window.error + window.below + window.above + (cutBelow + cutAbove) * slack +
                      3 * (0x1p-53 + gamma * gamma) + 2 * gamma * tolerance) *
                         (1 + 0x1p-50) +
                     0x1p-53;
    return law;
}

} // namespace engine
