/*
 * Compresses doubles in blocks of 256 by predicting each value's bits from the three before it and
 * storing the difference at one bit width per block. Appending fills `sealing_`, folds the
 * differences and ends in `pack`, which adds one entry to `blocks_` and its words to `chunks_`;
 * decoding runs the same prediction forward from the three stored values. A partly filled block
 * has no entry in `blocks_` until `finish` seals it, so `finish` comes after the last append and
 * before its values are read.
 */
#include "engine/exact/tail_store.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace engine {

namespace {

// Copies the representation, so signed zeros and NaN payloads survive the round trip.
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
    // `h0` is the newest value. For 1, 4, 9 it gives 3 * (9 - 4) + 1 = 16, so a following 16
    // leaves a residual of 0.
    return 3 * (h0 - h1) + h2;
}

} // namespace

void TailStore::append(const double* tails, std::size_t count) {
    // Whole blocks skip `pending_` only from a block boundary. With 250 values held, 20 more go
    // through the loop below: 6 fill the block and 14 start the next.
    for (; size_ % block == 0 && count >= block; tails += block, count -= block)
        appendBlock(tails);
    for (std::size_t done = 0; done < count;) {
        std::size_t position = size_ % block;
        if (position == 0) {
            // `pack` reads all 256 slots, so the first three, and those past the end of a short
            // last block, must be 0.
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
            // The history moves on for the first three values too, so by position 3 it holds
            // nothing from the block before and each block decodes alone.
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
    // With width 10, value 6 starts at bit 60: its low 4 bits end word 0 and its high 6 begin word
    // 1. Each value must be below 2^width, or it would spill into its neighbour.
    constexpr int bit = j * width, word = bit / 64, shift = bit % 64;
    words[word] |= in[j] << shift;
    if constexpr (shift + width > 64)
        words[word + 1] |= in[j] >> (64 - shift);
}

template <int width, std::size_t... j>
inline void packGroup(const std::uint64_t* in, std::uint64_t* words, std::index_sequence<j...>) {
    (packOne<width, static_cast<int>(j)>(in, words), ...);
}

// 64 values of `width` bits fill exactly `width` words, so every group starts on a word boundary
// and the four join without gaps.
template <int width> void packWidth(const std::uint64_t* in, std::uint64_t* out) {
    for (int group = 0; group < 4; ++group, in += 64, out += width) {
        // Packing ORs bits in, which needs zeroed words; a new chunk's memory is not zeroed, so
        // the group is built here and then copied.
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
    // The OR of all residuals has the same highest bit as the largest: 5 gives width 3 and 12
    // words. Zero is handled apart because `__builtin_clzll(0)` is undefined; such a block takes
    // no words.
    const int width = any == 0 ? 0 : 64 - __builtin_clzll(any);
    sealing_.width = static_cast<std::uint8_t>(width);
    if (width > 0) {
        const auto needed = static_cast<std::size_t>(4 * width);
        // A block that does not fit leaves the chunk's remainder unused. At width 20 a block takes
        // 80 words, so 102 blocks fit and 32 words stay over. Even width 64 needs only 256 words.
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
    // Added even at width 0, so that an entry's index stays the block's number.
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
        // All ones for a negative residual, otherwise 0: -3 doubled is -6, and flipping its bits
        // gives 5.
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
    // Each value depends on those before it, so one read may cost 256 steps; for reading in
    // sequence, `decodeBlock` does that work once per block.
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
    // Shifting a 64-bit value by 64 is undefined, hence the separate case for full width.
    const std::uint64_t mask = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
    std::uint64_t h2 = held.start[0], h1 = held.start[1], h0 = held.start[2];
    // The first three slots are empty but still take up room, so reading starts past them.
    std::size_t at = 3 * width;
    for (std::size_t i = 3; i < count; ++i, at += width) {
        std::uint64_t folded = 0;
        if (width > 0) {
            const std::size_t word = at >> 6, shift = at & 63;
            folded = words[word] >> shift;
            // The value runs into the next word only here, where `shift` is above 0, so the left
            // shift stays below 64.
            if (shift + width > 64)
                folded |= words[word + 1] << (64 - shift);
            folded &= mask;
        }
        // Undoes the folding: 5 is odd, so 2 with its bits flipped gives -3; 6 is even and gives
        // 3.
        const std::uint64_t residual = (folded >> 1) ^ (folded & 1 ? ~std::uint64_t{0} : 0);
        const std::uint64_t next = predicted(h0, h1, h2) + residual;
        h2 = h1;
        h1 = h0;
        h0 = next;
        out[i] = doubleOf(next);
    }
}

// Counts capacities rather than sizes, so room reserved but not yet filled is included.
std::size_t TailStore::bytes() const {
    std::size_t words = 0;
    for (const Words& chunk : chunks_)
        words += chunk.capacity();
    return blocks_.capacity() * sizeof(Block) + chunks_.capacity() * sizeof(Words) +
           words * sizeof(std::uint64_t) + pending_.capacity() * sizeof(std::uint64_t);
}

} // namespace engine
