#include "engine/exact/other_tiers.h"

#include "engine/exact/exact_integer.h"
#include "engine/exact/top_tiers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <utility>

namespace engine {

OtherTiers otherTiers(const GameModel& game) {
    return otherTiers(game, topTiers(game));
}

OtherTiers otherTiers(const GameModel& game, const std::vector<int>& top) {
    std::map<std::int64_t, std::int64_t> ticketsByAmount; // tiers of one amount pay alike
    for (int tier = 0; tier < game.tierCount(); ++tier) {
        const auto t = static_cast<std::size_t>(tier);
        if (std::find(top.begin(), top.end(), tier) == top.end())
            ticketsByAmount[game.prizes[t]] += game.winningTickets[t];
    }
    return otherTiersOf(ticketsByAmount);
}

OtherTiers otherTiersOf(std::map<std::int64_t, std::int64_t> unitsByAmount) {
    std::erase_if(unitsByAmount, [](const auto& entry) { return entry.second == 0; });
    OtherTiers tiers;
    std::int64_t unit = 0, left = 0;
    for (const auto& [amount, units] : unitsByAmount) {
        unit = std::gcd(unit, amount);
        left += units;
    }
    tiers.unit = unit > 0 ? unit : 1;
    // When every ticket wins something, the smallest amount is every ticket's base.
    const auto& [smallest, smallestUnits] = *unitsByAmount.begin();
    tiers.base = smallest / tiers.unit;
    const std::int64_t losing = smallestUnits;
    tiers.losing = losing;
    tiers.left = left;
    BigInt prizeSum = 0;
    for (const auto& [amount, units] : unitsByAmount) {
        const std::int64_t above = amount / tiers.unit - tiers.base;
        if (above == 0)
            continue;
        tiers.prizes.push_back({above, Real(units) / Real(losing), units});
        prizeSum += BigInt(above) * units;
    }
    tiers.nothing = Real(losing) / Real(left);
    tiers.mean = toReal(prizeSum) / Real(left);
    tiers.roundings = std::max(10.0, static_cast<double>(tiers.prizes.size()) + 5);
    return tiers;
}

void setMoments(OtherTiersLaw& law, const OtherTiers& tiers, std::int64_t tickets) {
    BigInt money = 0, squares = 0; // over the tickets that win no top prize
    for (const OtherPrize& prize : tiers.prizes) {
        money += BigInt(prize.amount) * prize.tickets;
        squares += BigInt(prize.amount) * prize.amount * prize.tickets;
    }
    const BigInt left = tiers.left, n = tickets;
    law.mass = 1;
    law.sum = toReal(n * money) / toReal(left);
    law.squareSum = toReal(n * squares * left + n * (n - 1) * money * money) / toReal(left * left);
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
    // part - high whole = (part 2^shift - integer whole) 2^-shift, exactly, in 128 bits: for a
    // share of at most 1, shift <= 115, and both products lie within a rounding of integer whole <
    // 2^116; their difference, at most an ulp of high times whole, within 2^64.
    const int128 rest = (static_cast<int128>(part) << shift) - static_cast<int128>(integer) * whole;
    // As a Real: an int64 exactly, as its constructor takes it; else (for a whole of nearly 2^63,
    // which no game's tickets come near) its top bits scaled and the low 32 added, within realUnit.
    using Limits = std::numeric_limits<std::int64_t>;
    const Real exact = rest >= Limits::min() && rest <= Limits::max()
                           ? Real(static_cast<std::int64_t>(rest))
                           : ldexp(Real(static_cast<std::int64_t>(rest >> 32)), 32) +
                                 Real(static_cast<std::uint32_t>(rest & 0xffffffff));
    const Real low = ldexp(exact / Real(whole), -shift);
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
            pending_.assign(block, 0);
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
    pack(pending_.data(), any_);
}

namespace {

// 256 residuals of `width` bits side by side, from the lowest bit of each word up, into 4 width
// words: 64 of them in each `width` words, each at a place, and with shifts, known when it is
// compiled.
template <int width, int j> inline void packOne(const std::uint64_t* in, std::uint64_t* words) {
    constexpr int bit = j * width, word = bit / 64, shift = bit % 64;
    words[word] |= in[j] << shift;
    if constexpr (shift + width > 64)
        words[word + 1] |= in[j] >> (64 - shift);
}

template <int width, std::size_t... j>
inline void packGroup(const std::uint64_t* in, std::uint64_t* words, std::index_sequence<j...>) {
    (packOne<width, static_cast<int>(j)>(in, words), ...);
}

template <int width> void packWidth(const std::uint64_t* in, std::uint64_t* out) {
    for (int group = 0; group < 4; ++group, in += 64, out += width) {
        std::uint64_t words[width] = {};
        packGroup<width>(in, words, std::make_index_sequence<64>());
        std::copy(words, words + width, out);
    }
}

using Packer = void (*)(const std::uint64_t*, std::uint64_t*);

template <std::size_t... widths> constexpr auto packersOf(std::index_sequence<widths...>) {
    return std::array<Packer, sizeof...(widths)>{&packWidth<static_cast<int>(widths) + 1>...};
}

constexpr auto packers = packersOf(std::make_index_sequence<64>()); // widths 1 .. 64

} // namespace

// A block's 256 slots, its first three and any beyond its values 0, each in `width` bits: slot i
// at bit i width of the block's words.
void TailStore::pack(const std::uint64_t* folded, std::uint64_t any) {
    const int width = any == 0 ? 0 : 64 - __builtin_clzll(any);
    sealing_.width = static_cast<std::uint8_t>(width);
    if (width > 0) {
        const auto needed = static_cast<std::size_t>(4 * width);
        if (lastChunkUsed_ + needed > chunkWords) {
            chunks_.emplace_back(chunkWords);
            lastChunkUsed_ = 0;
        }
        sealing_.word =
            static_cast<std::uint32_t>((chunks_.size() - 1) * chunkWords + lastChunkUsed_);
        packers[static_cast<std::size_t>(width - 1)](folded,
                                                     chunks_.back().data() + lastChunkUsed_);
        lastChunkUsed_ += needed;
    }
    blocks_.push_back(sealing_);
}

void TailStore::appendBlock(const double* tails) {
    std::uint64_t bits[block], folded[block];
    std::memcpy(bits, tails, sizeof bits);
    sealing_ = {};
    for (std::size_t i = 0; i < 3; ++i) {
        sealing_.start[i] = bits[i];
        folded[i] = 0;
    }
    // Folded so that small residuals of either sign take few bits: 2r for r >= 0, -2r - 1 for
    // r < 0.
    std::uint64_t any = 0;
    for (std::size_t i = 3; i < block; ++i) {
        const std::uint64_t residual = bits[i] - predicted(bits[i - 1], bits[i - 2], bits[i - 3]);
        const std::uint64_t sign = static_cast<std::uint64_t>(-(residual >> 63));
        folded[i] = (residual << 1) ^ sign;
        any |= folded[i];
    }
    pack(folded, any);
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
    // The last chunk, to the words it holds.
    if (!chunks_.empty() && lastChunkUsed_ < chunkWords) {
        chunks_.back().resize(lastChunkUsed_);
        chunks_.back().shrink_to_fit();
        lastChunkUsed_ = chunkWords; // full: a further block starts a chunk of its own
    }
}

double TailStore::operator[](std::size_t index) const {
    double values[block];
    decodeBlock(index / block, values, index % block + 1);
    return values[index % block];
}

void TailStore::decodeBlock(std::size_t b, double* out) const {
    decodeBlock(b, out, std::min(block, size_ - b * block));
}

void TailStore::decodeBlock(std::size_t b, double* out, std::size_t count) const {
    const Block& held = blocks_[b];
    for (std::size_t i = 0; i < 3 && i < count; ++i)
        out[i] = doubleOf(held.start[i]);
    const std::uint64_t* words =
        held.width == 0 ? nullptr : chunks_[held.word / chunkWords].data() + held.word % chunkWords;
    const std::size_t width = held.width;
    const std::uint64_t mask = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
    std::uint64_t h2 = held.start[0], h1 = held.start[1], h0 = held.start[2];
    std::size_t at = 3 * width;
    for (std::size_t i = 3; i < count; ++i, at += width) {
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
        out[i] = doubleOf(next);
    }
}

std::size_t TailStore::bytes() const {
    std::size_t words = 0;
    for (const Words& chunk : chunks_)
        words += chunk.capacity();
    return blocks_.capacity() * sizeof(Block) + chunks_.capacity() * sizeof(chunks_[0]) +
           words * sizeof(std::uint64_t) + pending_.capacity() * sizeof(std::uint64_t);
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

} // namespace engine
