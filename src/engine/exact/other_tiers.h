// The money that tickets win in the tiers the law does not take apart (every tier but the rare
// large ones of top_tiers.h): one ticket's law of it, and the law of many tickets' sum as the
// methods that compute it hand it over.
#pragma once

#include "engine/exact/real.h"

#include "engine/game_model.h"
#include "engine/work_control.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace engine {

inline constexpr Real unitRoundoff = 0x1p-64L; // of a Real operation

// One ticket's prize among the other tiers: an amount in units of the amounts' greatest common
// divisor, the tickets that win it, and their number as a ratio to the number that win nothing.
struct OtherPrize {
    std::int64_t amount;
    Real ratio;
    std::int64_t tickets = 0;
};

struct OtherTiers {
    std::int64_t unit = 1;          // money per unit of amount
    std::int64_t base = 0;          // units every ticket wins, when none wins nothing
    std::vector<OtherPrize> prizes; // by ascending amount, above base
    Real nothing = 1;               // P(a ticket wins no more than base | no top prize)
    Real mean = 0;                  // of one ticket's prize above base, in units
    std::int64_t losing = 0;        // tickets that win no more than base
    std::int64_t left = 0;          // tickets that win no top prize
    // Roundings per value of the recurrence and of its undoing, for the error bounds: the ratio,
    // two products, the sum of the terms and the division; a product and a product and a
    // difference per term.
    Real roundings = 10, undoRoundings = 11;
};

OtherTiers otherTiers(const GameModel& game);
// Every tier but `top`, the tiers the law takes apart.
OtherTiers otherTiers(const GameModel& game, const std::vector<int>& top);

// A sequence of tail probabilities, appended in order and read back anywhere, with the very same
// bits, in about a third of the memory of their doubles (the laws of a million tickets hold 36
// million of them: 286 MB as doubles, 79 MB here). A tail's bits, read as an integer, vary smoothly
// from one value to the next: in each block of `block` values the first three are held whole, and
// each further one as what is left of it after the cubic through the three before it (their third
// difference), in as few bits as the block's largest needs. The arithmetic is modulo 2^64 both
// ways, so any doubles come back exactly, whatever their order. Reading a value decodes its block
// up to it.
class TailStore {
  public:
    static constexpr std::size_t block = 256;

    void append(const double* tails, std::size_t count);
    void append(double tail) { append(&tail, 1); }
    // Ends the appending and gives back what the growing took beyond the values.
    void finish();
    std::size_t size() const { return size_; }
    double operator[](std::size_t index) const;
    std::size_t bytes() const; // the memory held

  private:
    struct Block {
        std::uint64_t start[3] = {}; // the first values' bits
        std::uint32_t word = 0;      // where its residuals begin in bits_
        std::uint8_t width = 0;      // bits per residual
    };
    void seal(); // packs the last block's residuals

    std::vector<Block> blocks_;
    std::vector<std::uint64_t> bits_;
    // While appending: the last block, its residuals and the bits they take, the last 3 values.
    Block sealing_;
    std::vector<std::uint64_t> pending_;
    std::uint64_t any_ = 0, last_[3] = {};
    std::size_t size_ = 0;
};

// The law of the money won by n tickets that are known to win no top prize, above what every such
// ticket wins (nothing, for a game where some ticket wins nothing), in units of OtherTiers::unit:
// held as tail probabilities over the values where all but a tolerance of it lies.
struct OtherTiersLaw {
    std::int64_t lowest = 0; // the values below hold less than the tolerance together
    std::int64_t median = 0; // the tails are held from the small end: P(X <= x) below it, ...
    TailStore lowerTails;    // at x = lowest, lowest + 1, ..., median - 1
    TailStore upperTails;    // ... and P(X > x) at x = highest(), highest() - 1, ..., median
    Real mass = 0, sum = 0, squareSum = 0; // of the probabilities held, and their moments
    double errorBound = 0; // on every probability this law gives, truncation included

    std::int64_t highest() const {
        return lowest + static_cast<std::int64_t>(lowerTails.size() + upperTails.size()) - 1;
    }
    double atMost(std::int64_t x) const; // P(X <= x)
    double above(std::int64_t x) const;  // P(X > x)
};

// Reals, appended in blocks of a fixed size so that growing never copies nor holds twice what it
// holds, then gathered into one run for fast reading; an x87 long double in the 10 bytes its value
// takes rather than the 16 it is given (a million tickets' window is 2.6 million of them).
class RealBlocks {
  public:
    static constexpr std::size_t valueBytes =
        std::is_same_v<Real, long double> && std::numeric_limits<long double>::digits == 64 &&
                std::numeric_limits<long double>::radix == 2 && sizeof(long double) >= 10
            ? 10
            : sizeof(Real);
    static constexpr std::size_t blockShift = 16, blockValues = std::size_t{1} << blockShift;

    std::size_t size() const { return size_; }
    Real operator[](std::size_t index) const { return read(at(index)); }
    void set(std::size_t index, Real value) { std::memcpy(at(index), &value, valueBytes); }
    void push_back(Real value) {
        if (size_ == blocks_.size() * blockValues)
            blocks_.push_back(uninitialised(blockValues));
        set(size_++, value);
    }
    // The values once gathered, read and written in place without going through the blocks.
    class Run {
      public:
        explicit Run(unsigned char* data) : data_(data) {}
        Real operator[](std::size_t index) const { return read(data_ + index * valueBytes); }
        void set(std::size_t index, Real value) {
            std::memcpy(data_ + index * valueBytes, &value, valueBytes);
        }

      private:
        unsigned char* data_;
    };
    Run run() const { return Run(gathered_.get()); }

    // Ends the appending: the blocks become one run, each freed once copied.
    void gather() {
        if (gathered_)
            return;
        auto whole = uninitialised(size_);
        for (std::size_t block = 0; block < blocks_.size(); ++block) {
            const std::size_t from = block * blockValues;
            std::memcpy(whole.get() + from * valueBytes, blocks_[block].get(),
                        std::min(blockValues, size_ - from) * valueBytes);
            blocks_[block].reset();
        }
        blocks_.clear();
        blocks_.shrink_to_fit();
        gathered_ = std::move(whole);
    }

  private:
    // Room for `values` values, and for what a wider read of the last could touch.
    static std::unique_ptr<unsigned char[]> uninitialised(std::size_t values) {
        return std::unique_ptr<unsigned char[]>(
            new unsigned char[values * valueBytes + sizeof(Real) - valueBytes]);
    }
    template <typename Value = Real> static Value read(const unsigned char* at) {
        if constexpr (valueBytes == sizeof(Value)) {
            Value value{};
            std::memcpy(&value, at, valueBytes);
            return value;
        } else {
            using UnalignedReal [[gnu::aligned(1), gnu::may_alias]] = Value;
            // Read in place: a copy to a Real and a load from it would wait on the two stores
            // the copy takes (one extended load is the x87's own instruction, which reads the 10
            // bytes only; a run ends with the bytes a wider read could touch).
            return *reinterpret_cast<const UnalignedReal*>(at);
        }
    }
    unsigned char* at(std::size_t index) const {
        if (gathered_)
            return gathered_.get() + index * valueBytes;
        return blocks_[index >> blockShift].get() + (index & (blockValues - 1)) * valueBytes;
    }
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    std::unique_ptr<unsigned char[]> gathered_;
    std::size_t size_ = 0;
};

// The probabilities of n tickets' money on a window of whole values, with bounds on what lies
// outside it and on how far the values held are from the truth, summed over the window.
struct PowerWindow {
    std::int64_t lowest = 0;
    RealBlocks probability; // of lowest, lowest + 1, ...
    Real below = 0;         // at least the true probability below lowest
    Real above = 0;         // ... and above the last value held
    Real error = 0;         // at least the sum of |held - true| over the window
};

// The tails of a window, cut to where the law holds more than the tolerance.
// Gathers the window's values first, if they are still in blocks.
OtherTiersLaw lawOf(PowerWindow& window, Real tolerance);

// Sums positive and negative terms with a compensation (Neumaier), so that millions of small
// probabilities add up without losing what each rounding drops.
struct CompensatedSum {
    Real sum = 0, compensation = 0;
    void add(Real value) {
        using std::fabs;
        const Real next = sum + value;
        compensation += fabs(sum) >= fabs(value) ? (sum - next) + value : (value - next) + sum;
        sum = next;
    }
    Real value() const { return sum + compensation; }
};

} // namespace engine
