// The money that tickets win in the tiers the law does not take apart (every tier but the rare
// large ones of top_tiers.h): one ticket's law of it, and the law of many tickets' sum as the
// methods that compute it hand it over.
#pragma once

#include "engine/exact/real.h"
#include "engine/exact/uninitialized.h"

#include "engine/game_model.h"
#include "engine/work_control.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

namespace engine {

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
    // Roundings per value of the recurrence, for its error bound: the ratio, two products, the
    // sum of the terms and the division.
    double roundings = 10;
};

OtherTiers otherTiers(const GameModel& game);
// Every tier but `top`, the tiers the law takes apart.
OtherTiers otherTiers(const GameModel& game, const std::vector<int>& top);

// The same of any unit (a ticket, a draw of a player's entry) from how many units win each amount
// of money, the units of a top prize left out: its amounts in units of their common divisor, above
// the smallest. Some unit must win something.
OtherTiers otherTiersOf(std::map<std::int64_t, std::int64_t> unitsByAmount);

// The exact moments of n tickets' money above their base, in units, into the law: n m and
// n s + n (n - 1) m^2 for one ticket's mean m and mean square s, from exact sums of ticket counts.
struct OtherTiersLaw;
void setMoments(OtherTiersLaw& law, const OtherTiers& tiers, std::int64_t tickets);

// part / whole to double-double precision: the double nearest the quotient, then what is left of
// it, computed exactly in integers and divided once more. Within 2^-104 of the quotient, relative
// to it.
DoubleDouble shareOf(std::int64_t part, std::int64_t whole);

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

// The law of the money won by n tickets that are known to win no top prize, above what every such
// ticket wins (nothing, for a game where some ticket wins nothing), in units of OtherTiers::unit:
// held as tail probabilities over the values where all but a tolerance of it lies.
struct OtherTiersLaw {
    std::int64_t lowest = 0; // the values below hold less than the tolerance together
    std::int64_t median = 0; // the tails are held from the small end: P(X <= x) below it, ...
    TailStore lowerTails;    // at x = lowest, lowest + 1, ..., median - 1
    TailStore upperTails;    // ... and P(X > x) at x = highest(), highest() - 1, ..., median
    Real mass = 0, sum = 0, squareSum = 0; // the law's mass, 1, and its moments, exactly
    double errorBound = 0; // on every probability this law gives, truncation included

    std::int64_t highest() const {
        return lowest + static_cast<std::int64_t>(lowerTails.size() + upperTails.size()) - 1;
    }
    double atMost(std::int64_t x) const; // P(X <= x)
    double above(std::int64_t x) const;  // P(X > x)
};

// Sums terms with a compensation: each addition's exact error (twoSum) is summed apart and added
// at the end, Algorithm Sum2 of Ogita, Rump and Oishi (SIAM J. Sci. Comput. 26(6), 2005; Higham,
// Accuracy and Stability of Numerical Algorithms, 2nd ed., Section 4.3): the sum s of n terms p_i
// comes out within u |s| + gamma(n - 1)^2 sum |p_i| of the exact one (their Proposition 4.5), so
// millions of small probabilities add up without losing what each rounding drops.
struct CompensatedSum {
    double sum = 0, compensation = 0;
    void add(double value) {
        const DoubleDouble next = twoSum(sum, value);
        sum = next.hi;
        compensation += next.lo;
    }
    double value() const { return sum + compensation; }
};

} // namespace engine
