// Operands for checking SoftExtended against the x87: a fixed-seed generator and the kinds of
// operands that reach the hard cases. Shared by the native GoogleTest and by the digest program
// that runs the same sequence in WebAssembly.
#pragma once

#include <cstdint>

namespace soft_extended_cases {

__extension__ typedef unsigned __int128 Uint128;
__extension__ typedef __int128 Int128;

constexpr std::uint64_t integerBit = std::uint64_t{1} << 63;
constexpr int bias = 16383;

// xoshiro256** seeded through splitmix64: the same sequence on every platform.
class Random {
  public:
    explicit Random(std::uint64_t seed) {
        for (std::uint64_t& word : state_) {
            seed += 0x9e3779b97f4a7c15u;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
            word = z ^ (z >> 31);
        }
    }
    std::uint64_t next() {
        const std::uint64_t result = rotate(state_[1] * 5, 7) * 9;
        const std::uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = rotate(state_[3], 45);
        return result;
    }
    // Uniform enough in [0, n) for the small n used here.
    std::uint64_t below(std::uint64_t n) {
        return static_cast<std::uint64_t>((Uint128{next()} * n) >> 64);
    }
    // Uniform in [low, high].
    int between(int low, int high) {
        return low + static_cast<int>(below(static_cast<std::uint64_t>(high - low) + 1));
    }
    bool coin() { return next() >> 63; }

  private:
    static std::uint64_t rotate(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t state_[4];
};

// An x87 value's bits.
struct Bits {
    std::uint16_t signExponent;
    std::uint64_t significand;
};

// Significands shaped to make carries, ties and long cancellations: uniform bits, runs of ones or
// zeros, few bits set, trailing zeros.
inline std::uint64_t significandBits(Random& random) {
    switch (random.below(8)) {
    case 0:
    case 1:
    case 2:
        return random.next();
    case 3: // all ones but a few low bits
        return ~std::uint64_t{0} - random.below(16);
    case 4: // the integer bit and a few low bits
        return integerBit | random.below(16);
    case 5: { // few bits set anywhere
        const std::uint64_t one = std::uint64_t{1} << random.below(64);
        return integerBit | one | std::uint64_t{1} << random.below(64);
    }
    case 6: { // random with trailing zeros
        const int zeros = static_cast<int>(random.below(64));
        return random.next() >> zeros << zeros;
    }
    default: { // a run of ones
        const int length = static_cast<int>(random.below(64)) + 1;
        const int at = static_cast<int>(random.below(static_cast<std::uint64_t>(65 - length)));
        const std::uint64_t run =
            length == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << length) - 1);
        return run << at ^ (random.coin() ? random.next() & 0xff : 0);
    }
    }
}

inline std::uint16_t signOf(Random& random) {
    return random.coin() ? 0x8000 : 0;
}

// A finite value with the given exponent field: normal above 0, denormal or zero at 0.
inline Bits withField(Random& random, int field, std::uint16_t sign) {
    std::uint64_t significand = significandBits(random);
    if (field <= 0) {
        field = 0;
        significand = (significand & ~integerBit) >> random.below(64);
    } else {
        if (field > 0x7ffe)
            field = 0x7ffe;
        significand |= integerBit;
    }
    return {static_cast<std::uint16_t>(sign | field), significand};
}

// The same with a random sign. (Arguments are evaluated in an unspecified order, and the compilers
// differ: no argument list or operator here draws twice.)
inline Bits withField(Random& random, int field) {
    const std::uint16_t sign = signOf(random);
    return withField(random, field, sign);
}

inline Bits randomFinite(Random& random) {
    return withField(random, static_cast<int>(random.below(0x7fff)));
}

inline Bits special(Random& random) {
    const std::uint16_t sign = signOf(random);
    switch (random.below(5)) {
    case 0: // zero
        return {sign, 0};
    case 1: // infinity
        return {static_cast<std::uint16_t>(sign | 0x7fff), integerBit};
    case 2: // quiet NaN
        return {static_cast<std::uint16_t>(sign | 0x7fff),
                integerBit | integerBit >> 1 | (random.next() >> 2)};
    case 3: { // signalling NaN
        const std::uint64_t payload = random.next() >> 2;
        return {static_cast<std::uint16_t>(sign | 0x7fff), integerBit | (payload ? payload : 1)};
    }
    default: // the smallest denormal, the largest finite
        return random.coin() ? Bits{sign, 1}
                             : Bits{static_cast<std::uint16_t>(sign | 0x7ffe), ~std::uint64_t{0}};
    }
}

inline int fieldOf(Bits x) {
    return x.signExponent & 0x7fff;
}

enum class Operation { add, subtract, multiply, divide };

constexpr int pairKinds = 11;
inline const char* pairKindName(int kind) {
    static const char* const names[pairKinds] = {"random bits",
                                                 "close exponents",
                                                 "medium exponent gaps",
                                                 "far exponent gaps",
                                                 "rounding ties",
                                                 "short significands",
                                                 "denormal results",
                                                 "overflow edges",
                                                 "denormal operands",
                                                 "zeros, infinities and NaNs",
                                                 "integers"};
    return names[kind];
}

// Two operands of a kind, for an operation; `kind` in [0, pairKinds).
inline void operands(Random& random, Operation operation, int kind, Bits& a, Bits& b) {
    switch (kind) {
    case 0: // random bits over the whole range
        a = randomFinite(random);
        b = randomFinite(random);
        return;
    case 1: { // close exponents: cancellation, carries
        a = withField(random, random.between(1, 0x7ffe));
        b = withField(random, fieldOf(a) + random.between(-2, 2));
        if (random.below(4) == 0) // nearly equal magnitudes
            b = {b.signExponent, a.significand ^ (std::uint64_t{1} << random.below(8))};
        return;
    }
    case 2: // exponent gaps across the significand
        a = withField(random, random.between(200, 0x7ffe - 200));
        b = withField(random, fieldOf(a) + random.between(-70, 70));
        return;
    case 3: { // gaps far beyond 64 bits: only sticky bits left
        a = withField(random, random.between(300, 0x7ffe - 300));
        const int gap = random.between(60, 260);
        b = withField(random, fieldOf(a) + (random.coin() ? gap : -gap));
        return;
    }
    case 4: { // exact ties and their neighbours
        if (operation == Operation::add || operation == Operation::subtract) {
            // b near half a unit in a's last place: a few bits at and around it.
            a = withField(random, random.between(100, 0x7ffe - 100));
            const int field = fieldOf(a) - 64 + random.between(-2, 2);
            std::uint64_t significand = integerBit >> random.below(3);
            significand |= random.coin() ? integerBit : 0;
            if (random.coin())
                significand |= random.below(4);
            b = {static_cast<std::uint16_t>(signOf(random) | field), significand | integerBit};
        } else {
            // Odd integers whose product (or a quotient of a product) has 65 or 66 bits.
            const int lengthA = random.between(2, 64);
            const int lengthB = random.between(65 - lengthA < 1 ? 1 : 65 - lengthA,
                                               66 - lengthA < 64 ? 66 - lengthA : 64);
            const std::uint64_t x =
                (random.next() >> (64 - lengthA)) | 1 | (std::uint64_t{1} << (lengthA - 1));
            const std::uint64_t y =
                (random.next() >> (64 - lengthB)) | 1 | (std::uint64_t{1} << (lengthB - 1));
            const int fieldA = random.between(12000, 20000), fieldB = random.between(12000, 20000);
            a = {static_cast<std::uint16_t>(signOf(random) | fieldA), x << (64 - lengthA)};
            b = {static_cast<std::uint16_t>(signOf(random) | fieldB), y << (64 - lengthB)};
            if (operation == Operation::divide) {
                // (x*y rounded) / y: quotients within an ulp or two of a short odd integer.
                const Uint128 product = Uint128{x} * y;
                const int length =
                    128 - (product >> 64
                               ? __builtin_clzll(static_cast<std::uint64_t>(product >> 64))
                               : 64 + __builtin_clzll(static_cast<std::uint64_t>(product)));
                const std::uint64_t top = static_cast<std::uint64_t>(
                    length > 64 ? product >> (length - 64) : product << (64 - length));
                a.significand = top + random.below(3) - 1;
                if (!(a.significand >> 63))
                    a.significand = top;
            }
        }
        return;
    }
    case 5: { // short significands: exact results and exact ties
        const int lengthA = random.between(1, 40), lengthB = random.between(1, 40);
        const int fieldA = random.between(16000, 16800), fieldB = random.between(16000, 16800);
        a = {static_cast<std::uint16_t>(signOf(random) | fieldA),
             (random.next() | integerBit) >> (64 - lengthA) << (64 - lengthA)};
        b = {static_cast<std::uint16_t>(signOf(random) | fieldB),
             (random.next() | integerBit) >> (64 - lengthB) << (64 - lengthB)};
        return;
    }
    case 6: {                                      // results in and around the denormal range
        const int target = random.between(-70, 4); // the result's exponent field, about
        if (operation == Operation::multiply) {
            const int fieldA = random.between(target + 1 > 1 ? target + 1 : 1, 0x7ffe);
            a = withField(random, fieldA);
            b = withField(random, target - fieldA + bias);
            if (fieldOf(b) == 0)
                b = withField(random, 1);
        } else if (operation == Operation::divide) {
            const int fieldB = random.between(bias, 0x7ffe);
            a = withField(random, target + fieldB - bias);
            b = withField(random, fieldB);
            if (fieldOf(a) == 0)
                a = withField(random, 1);
            if (random.coin()) { // short significands: ties on the denormal grid
                a.significand = ((a.significand | integerBit) >> random.below(60) | integerBit) &
                                ~std::uint64_t{0} << random.below(4);
                a.significand |= integerBit;
                b.significand = integerBit | integerBit >> random.below(3);
            }
        } else {
            a = withField(random, random.between(0, 70));
            b = withField(random, fieldOf(a) + random.between(-3, 3));
        }
        return;
    }
    case 7: { // results at the edge of overflow
        if (operation == Operation::multiply) {
            const int fieldA = random.between(bias, 0x7ffe);
            a = withField(random, fieldA);
            b = withField(random, 0x7ffe + bias - fieldA + random.between(-2, 1));
            a.significand |= random.coin() ? ~std::uint64_t{0} << random.below(8) : 0;
        } else if (operation == Operation::divide) {
            const int fieldB = random.between(1, bias);
            a = withField(random, 0x7ffe - bias + fieldB + random.between(-1, 1));
            b = withField(random, fieldB);
            a.significand |= random.coin() ? ~std::uint64_t{0} << random.below(8) : 0;
        } else {
            const std::uint16_t sign = signOf(random);
            a = withField(random, 0x7ffe - random.below(2), sign);
            const int field = 0x7ffe - static_cast<int>(random.below(70));
            b = withField(random, field, random.below(4) ? sign : sign ^ 0x8000);
            a.significand |= ~std::uint64_t{0} << random.below(8);
        }
        return;
    }
    case 8: // denormal operands, tiny ones included
        a = withField(random, 0);
        b = random.coin() ? withField(random, 0) : withField(random, random.between(1, 0x7ffe));
        if (random.coin()) {
            const Bits swap = a;
            a = b;
            b = swap;
        }
        return;
    case 9: // zeros, infinities, NaNs and extremes against anything
        a = special(random);
        b = random.coin() ? special(random) : randomFinite(random);
        if (random.coin()) {
            const Bits swap = a;
            a = b;
            b = swap;
        }
        return;
    default: { // integers, as the exact law's weights are
        auto integer = [&random]() -> Bits {
            const int length = random.between(1, 64);
            const std::uint64_t magnitude =
                (random.next() >> (64 - length)) | (std::uint64_t{1} << (length - 1));
            const int shift = __builtin_clzll(magnitude);
            return {static_cast<std::uint16_t>(signOf(random) | (bias + 63 - shift)),
                    magnitude << shift};
        };
        a = integer();
        b = random.coin() ? integer() : randomFinite(random);
        return;
    }
    }
}

// Values for the unary operations and the conversions out.
constexpr int singleKinds = 6;
inline Bits single(Random& random, int kind) {
    switch (kind) {
    case 0:
        return randomFinite(random);
    case 1: // near 1, where sqrt, floor and the integer conversion do most
        return withField(random, bias + random.between(-70, 70));
    case 2: // the edges of double's range, its subnormals and beyond
        return withField(random, bias + (random.coin() ? random.between(1015, 1030)
                                                       : -random.between(1015, 1080)));
    case 3: // integers and halves of up to 66 bits
        return withField(random, bias + random.between(-2, 66));
    case 4:
        return withField(random, 0);
    default:
        return special(random);
    }
}

// 128-bit integers of every length, with patterns that make ties when rounded to 64 bits.
inline Uint128 wideInteger(Random& random) {
    const int length = random.between(1, 128);
    const std::uint64_t high = random.next(), low = random.next();
    Uint128 value = (Uint128{high} << 64 | low) >> (128 - length);
    value |= Uint128{1} << (length - 1);
    if (length > 65 && random.coin()) {
        // Clear or set the bits below the 65th: a tie or its neighbours.
        const int below = length - 65;
        const Uint128 mask = (Uint128{1} << below) - 1;
        value = random.coin() ? value & ~mask : value | mask;
        if (random.coin())
            value += random.below(3) - 1;
    }
    return value;
}

// binary128 bits (high, low) that land in every part of the x87 range and beyond, with ties at the
// 64th bit.
inline void binary128Bits(Random& random, std::uint64_t& high, std::uint64_t& low) {
    const std::uint64_t sign = random.coin() ? std::uint64_t{1} << 63 : 0;
    int field;
    switch (random.below(5)) {
    case 0:
        field = static_cast<int>(random.below(0x8000));
        break;
    case 1: // the x87's denormals and below
        field = random.between(0, 100);
        break;
    case 2: // the top of the range
        field = 0x7ffe - static_cast<int>(random.below(3));
        break;
    default:
        field = random.between(1, 0x7ffe);
        break;
    }
    high = sign | static_cast<std::uint64_t>(field) << 48 | (random.next() >> 16);
    low = random.next();
    switch (random.below(4)) {
    case 0: { // exactly the x87's bits
        low &= ~((std::uint64_t{1} << 49) - 1);
        break;
    }
    case 1: // a tie
        low = (low & ~((std::uint64_t{1} << 49) - 1)) | std::uint64_t{1} << 48;
        break;
    case 2: // a tie's neighbours
        low = (low & ~((std::uint64_t{1} << 49) - 1)) |
              ((std::uint64_t{1} << 48) + random.below(3) - 1);
        break;
    default:
        break;
    }
}

} // namespace soft_extended_cases
