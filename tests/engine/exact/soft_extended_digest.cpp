// A fixed pseudo-random sequence of operations on the hard cases of the x87 extended format, and a
// digest of every result's bits, group by group. Built three ways, it must print the same lines:
//   - natively with DIGEST_WITH_LONG_DOUBLE: the x87 itself (the reference);
//   - natively without it: SoftExtended;
//   - with em++: SoftExtended in WebAssembly, where long double is binary128 (the conversions from
//     and to long double go through binary128 there).
// Usage: soft_extended_digest [scale], scale multiplying the counts (default 1).
#include "soft_extended_cases.h"

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifdef DIGEST_WITH_LONG_DOUBLE
#include <cmath>
// Draws operands from fixed seeds, applies an operation to them through the type Number, and folds
// the bits of the results into one Digest per group, which print writes out and chains into total.
// The preprocessor chooses Number, and each choice comes with the same helpers (make, bitsOf,
// fromBinary128, toBinary128), so main is written once. The order of draws and of print calls is
// part of the output: an extra draw shifts all that follows from the same Random, and a moved
// group changes the last line.
static_assert(LDBL_MANT_DIG == 64, "the reference is the x87 extended format");
#else
#include "engine/exact/soft_extended.h"
#endif

namespace {

using namespace soft_extended_cases;

#ifdef DIGEST_WITH_LONG_DOUBLE
using Number = long double;
const char* const numberName = "x87 long double";
// The x87 format in memory: significand in the low eight bytes, sign and exponent in the next two.
// The padding makes 16 bytes, since a bit cast needs equal sizes.
struct X87Layout {
    std::uint64_t significand;
    std::uint16_t signExponent;
    unsigned char padding[6] = {}; // unsigned char: what a bit cast may leave indeterminate
};
Number make(Bits x) {
    return __builtin_bit_cast(long double, X87Layout{x.significand, x.signExponent});
}
Bits bitsOf(Number x) {
    const X87Layout layout = __builtin_bit_cast(X87Layout, x);
    return {layout.signExponent, layout.significand};
}
__extension__ typedef __float128 Float128;
Number fromBinary128(std::uint64_t high, std::uint64_t low) {
    // This cast rounds: binary128 has 113 significand bits and the x87 format 64.
    return static_cast<long double>(__builtin_bit_cast(Float128, Uint128{high} << 64 | low));
}
Uint128 toBinary128(Number x) {
    return __builtin_bit_cast(Uint128, static_cast<Float128>(x));
}
using std::floor;
using std::frexp;
using std::ldexp;
using std::sqrt;
#else
using Number = engine::SoftExtended;
#if LDBL_MANT_DIG == 113
const char* const numberName = "SoftExtended (long double is binary128)";
// Through the long double conversions, as the engine's constants go.
Number fromBinary128(std::uint64_t high, std::uint64_t low) {
    return Number(__builtin_bit_cast(long double, Uint128{high} << 64 | low));
}
Uint128 toBinary128(Number x) {
    return __builtin_bit_cast(Uint128, static_cast<long double>(x));
}
#else
const char* const numberName = "SoftExtended";
Number fromBinary128(std::uint64_t high, std::uint64_t low) {
    return Number::fromBinary128Bits(high, low);
}
Uint128 toBinary128(Number x) {
    return Number::toBinary128Bits(x);
}
#endif
Number make(Bits x) {
    return Number::fromBits(x.signExponent, x.significand);
}
Bits bitsOf(Number x) {
    return {x.signExponent(), x.significand()};
}
#endif

// FNV-1a over 64-bit words.
class Digest {
  public:
    // Takes the low byte first by shifting, so the digest doesn't depend on the byte order of the
    // machine. The count is of words, not bytes.
    void add(std::uint64_t word) {
        for (int byte = 0; byte < 8; ++byte) {
            value_ ^= (word >> (8 * byte)) & 0xff;
            value_ *= 0x100000001b3u;
        }
        ++count_;
    }
    void add(Bits x) {
        add(std::uint64_t{x.signExponent} << 48 ^ x.significand ^ std::uint64_t{x.signExponent});
    }
    // One number makes two words, so an arithmetic group prints twice as many words as it has
    // results.
    void add(Number x) {
        const Bits bits = bitsOf(x);
        add(std::uint64_t{bits.signExponent});
        add(bits.significand);
    }
    std::uint64_t value() const { return value_; }
    std::uint64_t count() const { return count_; }

  private:
    std::uint64_t value_ = 0xcbf29ce484222325u;
    std::uint64_t count_ = 0;
};

std::uint64_t total = 0xcbf29ce484222325u;
void print(const char* group, const Digest& digest) {
    std::printf("%-14s %016llx  (%llu words)\n", group,
                static_cast<unsigned long long>(digest.value()),
                static_cast<unsigned long long>(digest.count()));
    // The multiplication makes total depend on the order of the groups as well as on their values.
    total = (total ^ digest.value()) * 0x100000001b3u;
}

// Each kind of pair gets its own generator, seeded from both numbers: seed 3 and kind 2 give 302.
// The test's checkOperation uses the same seeds and formula, so both programs start on the same
// pairs.
template <class Apply>
void binary(const char* group, Operation operation, std::uint64_t seed, std::uint64_t n,
            Apply apply) {
    Digest digest;
    for (int kind = 0; kind < pairKinds; ++kind) {
        Random random(seed * 100 + static_cast<std::uint64_t>(kind));
        for (std::uint64_t i = 0; i < n; ++i) {
            Bits a, b;
            operands(random, operation, kind, a, b);
            digest.add(apply(make(a), make(b)));
        }
    }
    print(group, digest);
}

} // namespace

int main(int argc, char** argv) {
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    // A scale of 0.5 gives 32768. An argument that atof can't read counts as 0, which leaves every
    // group empty.
    const std::uint64_t n = static_cast<std::uint64_t>(scale * (1 << 16));
    std::printf("%s\n", numberName);

    binary("add", Operation::add, 1, n, [](Number a, Number b) { return a + b; });
    binary("subtract", Operation::subtract, 2, n, [](Number a, Number b) { return a - b; });
    binary("multiply", Operation::multiply, 3, n, [](Number a, Number b) { return a * b; });
    binary("divide", Operation::divide, 4, n, [](Number a, Number b) { return a / b; });
    {
        Digest digest;
        Random random(6);
        for (std::uint64_t i = 0; i < 4 * n; ++i) {
            Bits a, b;
            operands(random, Operation::subtract, static_cast<int>(random.below(pairKinds)), a, b);
            // Independent draws are rarely equal, so half the pairs are replaced, by a itself or
            // by a with its sign flipped. A zero still compares equal to its negation.
            if (random.coin())
                b = random.coin()
                        ? a
                        : Bits{static_cast<std::uint16_t>(a.signExponent ^ 0x8000), a.significand};
            const Number x = make(a), y = make(b);
            // One bit per comparison: equal operands give 1 + 8 + 32 = 41, a smaller x gives 2 + 4
            // + 8 = 14, a larger one 2 + 16 + 32 = 50, and a NaN sets only the != bit, 2.
            digest.add(static_cast<std::uint64_t>((x == y) | (x != y) << 1 | (x < y) << 2 |
                                                  (x <= y) << 3 | (x > y) << 4 | (x >= y) << 5));
        }
        print("compare", digest);
    }
    {
        Digest roots, scaled, split, floors;
        Random random(7);
        for (std::uint64_t i = 0; i < 4 * n; ++i) {
            Bits a = single(random, static_cast<int>(random.below(singleKinds)));
            const Number x = make(a);
            floors.add(floor(x));
            int exponent = 0;
            split.add(frexp(x, &exponent));
            split.add(static_cast<std::uint64_t>(exponent));
            // Half the shifts aim the exponent field of the result at -80 to 2, among the
            // denormals and below them. For 1.0, whose field is 16383, that means shifts from
            // -16463 to -16381.
            const int by =
                random.coin() ? random.between(-80, 2) - fieldOf(a) : random.between(-40000, 40000);
            scaled.add(ldexp(x, by));
            // Done last, because the square root of a negative number is just a NaN; x was made
            // earlier and keeps its sign for the other three groups.
            a.signExponent &= 0x7fff;
            roots.add(sqrt(make(a)));
        }
        print("sqrt", roots);
        print("ldexp", scaled);
        print("frexp", split);
        print("floor", floors);
    }
    {
        Digest integers, wide, doubles, outDouble, outInteger, binary128;
        Random random(11);
        for (std::uint64_t i = 0; i < 4 * n; ++i) {
            std::uint64_t bits = random.next();
            // A shift of 0 to 63 gives integers of every length, where unshifted draws would
            // nearly all be long.
            bits >>= random.below(64);
            if (random.below(4) == 0)
                bits = ~std::uint64_t{0} - random.below(1024);
            integers.add(Number(bits));
            integers.add(Number(static_cast<std::int64_t>(bits)));
            integers.add(Number(static_cast<int>(static_cast<std::uint32_t>(bits))));
            const Uint128 value = wideInteger(random);
            wide.add(Number(value));
            wide.add(Number(-static_cast<Int128>(value)));

            std::uint64_t doubleBits = random.next();
            if (random.coin())
                doubleBits >>= random.below(64);
            // An exponent field of all ones makes an infinity or a NaN. The shift above, when it
            // is 12 or more, clears sign and exponent and so gives a subnormal or zero.
            doubleBits |= random.below(8) == 0 ? std::uint64_t{0x7ff} << 52 : 0;
            doubles.add(Number(__builtin_bit_cast(double, doubleBits)));

            const Bits a = single(random, static_cast<int>(random.below(singleKinds)));
            outDouble.add(__builtin_bit_cast(std::uint64_t, static_cast<double>(make(a))));
            outInteger.add(static_cast<std::uint64_t>(static_cast<std::int64_t>(make(a))));

            std::uint64_t high, low;
            binary128Bits(random, high, low);
            // Shifting high left by 16 drops sign and exponent, so what is left is the fraction; a
            // nonzero one marks a NaN.
            const bool nan = (high >> 48 & 0x7fff) == 0x7fff && ((high << 16) | low) != 0;
            if (!nan) {
                binary128.add(fromBinary128(high, low));
                const Uint128 back = toBinary128(make(a));
                // The shift drops the explicit integer bit, which an infinity has set too.
                const bool aNan = fieldOf(a) == 0x7fff && a.significand << 1 != 0;
                binary128.add(aNan ? 0 : static_cast<std::uint64_t>(back >> 64));
                binary128.add(aNan ? 0 : static_cast<std::uint64_t>(back));
            }
        }
        print("from integers", integers);
        print("from int128", wide);
        print("from double", doubles);
        print("to double", outDouble);
        print("to int64", outInteger);
        print("binary128", binary128);
    }
    std::printf("%-14s %016llx\n", "all", static_cast<unsigned long long>(total));
}
