// Tail probabilities held compactly: the form in which the laws of many tickets keep their values.
#pragma once

#include "engine/exact/uninitialized.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// A sequence of tail probabilities, appended in order and read back anywhere, with the very same
// bits, in about a third of the memory of their doubles (the laws of a million tickets hold 36
// million of them: 286 MB as doubles, 79 MB here). A tail's bits, read as an integer, vary smoothly
// from one value to the next: in each block of `block` values the first three are held whole, and
// each further one as what is left of it after the cubic through the three before it (their third
// difference), in as few bits as the block's largest needs (a block's slots take that many bits
// each, its first three too, empty). The arithmetic is modulo 2^64 both
// ways, so any doubles come back exactly, whatever their order. Reading a value decodes its block
// up to it.
class TailStore {
  public:
    static constexpr std::size_t block = 256;

    // Room for this many values in all, so that the blocks' list grows only once.
    void reserve(std::size_t values) { blocks_.reserve(values / block + 1); }
    void append(const double* tails, std::size_t count);
    void append(double tail) { append(&tail, 1); }
    // Ends the appending and gives back what the growing took beyond the values.
    void finish();
    std::size_t size() const { return size_; }
    double operator[](std::size_t index) const;
    // The values of block b (from index b * block, up to block of them) into out, each once.
    void decodeBlock(std::size_t b, double* out) const;
    std::size_t bytes() const; // the memory held

  private:
    struct Block {
        std::uint64_t start[3] = {}; // the first values' bits
        std::uint32_t word = 0;      // where its residuals begin: chunk * chunkWords + offset
        std::uint8_t width = 0;      // bits per residual
    };
    // The residuals' words, in chunks that are never moved once written (a block's words lie in
    // one chunk): growing copies nothing.
    static constexpr std::size_t chunkWords = std::size_t{1} << 13;
    void seal(); // packs the last block's residuals
    // A whole block at once, when the values held fill whole blocks: the same bits as one by one.
    void appendBlock(const double* tails);
    void pack(const std::uint64_t* folded, std::uint64_t any);
    void decodeBlock(std::size_t b, double* out, std::size_t count) const; // its first count

    std::vector<Block> blocks_;
    using Words = std::vector<std::uint64_t, UninitializedAllocator<std::uint64_t>>;
    std::vector<Words> chunks_;
    std::size_t lastChunkUsed_ = chunkWords; // words of the last chunk taken
    // While appending: the last block, its residuals and the bits they take, the last 3 values.
    Block sealing_;
    std::vector<std::uint64_t> pending_;
    std::uint64_t any_ = 0, last_[3] = {};
    std::size_t size_ = 0;
};

} // namespace engine
