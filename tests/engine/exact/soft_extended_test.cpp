// SoftExtended against the x87 itself: every operation on millions of operands drawn to reach the
// hard cases (cancellation, alignment far beyond 64 bits, exact ties, denormal results, the edge
// of overflow, tiny denormals, NaNs), compared bit for bit with what native long double gives.
// The seeds are fixed, so a failure reproduces; a failure prints its operands' bits.
//
// SOFT_EXTENDED_TEST_SCALE (a number, default 1) multiplies the counts.
#include "engine/exact/real.h"
#include "engine/exact/soft_extended.h"
#include "soft_extended_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>

// Draws each random case as raw Bits, builds a long double from them with native and a
// SoftExtended with soft, runs the same operation on both, and compares the results as bits again
// through bitsOf. A Mismatches object gathers the outcome and gives its verdict when it goes out
// of scope. The helpers for wide integers are checked against the compiler's 128-bit arithmetic
// instead, and the last tests use fixed expressions and compile-time assertions. The expected
// values depend on the x87 control word, which has a test of its own.
static_assert(LDBL_MANT_DIG == 64, "the reference is the x87 extended format");
#ifdef LOTTERY_SOFT_EXTENDED
// Confirms that the build switch reached engine/exact/real.h. The tests below name SoftExtended
// directly, so they check it under either setting.
static_assert(std::is_same_v<engine::Real, engine::SoftExtended>);
#else
static_assert(std::is_same_v<engine::Real, long double>);
#endif

namespace {

using engine::SoftExtended;
using namespace soft_extended_cases;

__extension__ typedef __float128 Float128;

struct X87Layout {
    std::uint64_t significand;
    std::uint16_t signExponent;
    unsigned char padding[6] = {}; // unsigned char: what a bit cast may leave indeterminate
};

long double native(Bits x) {
    // The layout starts with the significand while Bits starts with the sign and exponent, so the
    // two fields swap places here and again in bitsOf.
    return std::bit_cast<long double>(X87Layout{x.significand, x.signExponent});
}
Bits bitsOf(long double x) {
    const X87Layout layout = std::bit_cast<X87Layout>(x);
    return {layout.signExponent, layout.significand};
}
SoftExtended soft(Bits x) {
    return SoftExtended::fromBits(x.signExponent, x.significand);
}
Bits bitsOf(SoftExtended x) {
    return {x.signExponent(), x.significand()};
}
// Stricter than == on the numbers: +0 and -0 differ here, and a NaN equals only a NaN with the
// same sign and payload.
bool same(Bits a, Bits b) {
    return a.signExponent == b.signExponent && a.significand == b.significand;
}

// Sign and exponent, then significand: 1.0 shows as 3fff:8000000000000000.
std::string show(Bits x) {
    char text[64];
    std::snprintf(text, sizeof text, "%04x:%016llx", x.signExponent,
                  static_cast<unsigned long long>(x.significand));
    return text;
}
std::string show(Uint128 x) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%016llx%016llx", static_cast<unsigned long long>(x >> 64),
                  static_cast<unsigned long long>(x));
    return text;
}

// Turns a nominal count into the one to run. In a build without NDEBUG, 1 << 20 becomes 65536
// before the environment's scale applies.
std::uint64_t count(std::uint64_t base) {
#ifndef NDEBUG
    base /= 16; // unoptimised builds, under the sanitizers too
#endif
    if (const char* scale = std::getenv("SOFT_EXTENDED_TEST_SCALE"))
        base = static_cast<std::uint64_t>(static_cast<double>(base) * std::atof(scale));
    // The minimum applies after scaling, so a tiny scale, or one that atof reads as 0, still runs
    // 1000 cases.
    return std::max<std::uint64_t>(base, 1000);
}

// Counts the mismatches and reports the first few.
class Mismatches {
  public:
    explicit Mismatches(std::string what) : what_(std::move(what)) {}
    // The verdict falls at the end of the object's scope: one per kind where it is declared inside
    // the loop over kinds, one for the whole test elsewhere. EXPECT_EQ records a failure without
    // returning, so it can stand in a destructor.
    ~Mismatches() {
        EXPECT_EQ(count_, 0u) << what_ << ": " << count_ << " mismatches in " << checked_
                              << " cases";
    }
    // Takes a callable rather than a string so that the text is built only for a mismatch; over
    // millions of cases the formatting would cost more than the arithmetic. The callable runs
    // before check returns, so it may capture locals by reference.
    template <class Describe> void check(bool equal, Describe describe) {
        ++checked_;
        if (equal)
            return;
        // Only the first ten are described. The rest are still counted for the destructor's
        // message.
        if (++count_ <= 10)
            ADD_FAILURE() << what_ << ": " << describe();
    }
    std::uint64_t checked() const { return checked_; }

  private:
    std::string what_;
    std::uint64_t count_ = 0, checked_ = 0;
};

TEST(SoftExtendedTest, TheX87RoundsTo64Bits) {
    std::uint16_t control = 0;
    // Stores the x87 control word. Bits 8 and 9 hold the precision, where 3 means 64 bits, and
    // bits 10 and 11 the rounding, where 0 means to nearest. With another setting the native
    // results would be rounded differently, and the tests below would fail through no fault of
    // SoftExtended.
    __asm__ volatile("fnstcw %0" : "=m"(control));
    EXPECT_EQ((control >> 8) & 3, 3) << "precision control is not the 64-bit significand";
    EXPECT_EQ((control >> 10) & 3, 0) << "rounding is not to nearest";
}

// ---- The wide integer helpers (in the portable build, what WebAssembly runs) ----

TEST(SoftExtendedTest, WideMultiplyAndDivideAreExact) {
    namespace detail = engine::soft_extended_detail;
    Random random(16);
    Mismatches mismatches("wide multiply and divide");
    const std::uint64_t n = count(1 << 23);
    // Yields values with integerBit set, often at the ends of the range or with a half of all ones
    // or zeros, where arithmetic built from 32-bit halves has to carry or correct. As a divisor
    // such a value is already normalised.
    auto edgy = [&random]() -> std::uint64_t {
        switch (random.below(6)) {
        case 0:
            return ~std::uint64_t{0} - random.below(4);
        case 1:
            return integerBit + random.below(4);
        case 2:
            // The shift binds tighter than the |, so integerBit is set after it. With a shift of 2
            // the sure ones are bits 0 to 29.
            return integerBit |
                   (random.next() | 0xffffffffu) >> random.below(3); // low half all ones
        case 3:
            return integerBit | (random.next() & ~std::uint64_t{0xffffffffu}); // low half zero
        default:
            return random.next() | integerBit;
        }
    };
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t divisor = edgy();
        std::uint64_t high = edgy() >> random.below(2);
        // The quotient fits in 64 bits only if high is below the divisor. Lowering it to divisor -
        // 1 or divisor - 2, rather than drawing again, also aims at the largest quotients. The
        // divisor's top bit is set, so the subtraction can't wrap.
        if (high >= divisor)
            high = divisor - 1 - random.below(2);
        // Half the low words are random, a quarter are zero and a quarter all ones.
        const std::uint64_t low =
            random.coin() ? random.next() : (random.coin() ? 0 : ~std::uint64_t{0});
        const Uint128 dividend = Uint128{high} << 64 | low;
        std::uint64_t remainder = 0;
        const std::uint64_t quotient = detail::divide(high, low, divisor, remainder);
        mismatches.check(quotient == dividend / divisor && remainder == dividend % divisor, [&] {
            return show(dividend) + " / " + std::to_string(divisor) + ": " +
                   std::to_string(quotient) + " remainder " + std::to_string(remainder);
        });
        const std::uint64_t a = random.coin() ? edgy() : random.next(),
                            b = random.coin() ? edgy() : random.next();
        // Here the factors needn't have their top bit set, since half of them come straight from
        // the generator.
        const detail::Wide product = detail::multiply(a, b);
        mismatches.check((Uint128{product.high} << 64 | product.low) == Uint128{a} * b,
                         [&] { return std::to_string(a) + " * " + std::to_string(b); });
    }
}

// ---- The four operations ----

template <class Soft, class Native>
void checkOperation(Operation operation, const char* name, std::uint64_t seed, Soft softOperation,
                    Native nativeOperation) {
    for (int kind = 0; kind < pairKinds; ++kind) {
        // A generator per kind keeps the cases of one kind unchanged when another kind is added
        // after it or the count changes.
        Random random(seed * 100 + static_cast<std::uint64_t>(kind));
        Mismatches mismatches(std::string(name) + ", " + pairKindName(kind));
        const std::uint64_t n = count(1 << 20);
        for (std::uint64_t i = 0; i < n; ++i) {
            Bits a, b;
            // Drawn once and handed to both sides, so that a difference can come only from the
            // operation or from the conversion to and from bits.
            operands(random, operation, kind, a, b);
            const Bits expected = bitsOf(nativeOperation(native(a), native(b)));
            const Bits got = bitsOf(softOperation(soft(a), soft(b)));
            mismatches.check(same(expected, got), [&] {
                return show(a) + " " + name + " " + show(b) + ": x87 " + show(expected) +
                       ", SoftExtended " + show(got);
            });
        }
    }
}

// The Operation only steers which operands are drawn, while the two lambdas decide what is
// computed. The three have to be kept in step, or the hard cases drawn would be those of another
// operation.
TEST(SoftExtendedTest, AdditionMatchesTheX87) {
    checkOperation(
        Operation::add, "+", 1, [](SoftExtended a, SoftExtended b) { return a + b; },
        [](long double a, long double b) { return a + b; });
}
TEST(SoftExtendedTest, SubtractionMatchesTheX87) {
    checkOperation(
        Operation::subtract, "-", 2, [](SoftExtended a, SoftExtended b) { return a - b; },
        [](long double a, long double b) { return a - b; });
}
TEST(SoftExtendedTest, MultiplicationMatchesTheX87) {
    checkOperation(
        Operation::multiply, "*", 3, [](SoftExtended a, SoftExtended b) { return a * b; },
        [](long double a, long double b) { return a * b; });
}
TEST(SoftExtendedTest, DivisionMatchesTheX87) {
    checkOperation(
        Operation::divide, "/", 4, [](SoftExtended a, SoftExtended b) { return a / b; },
        [](long double a, long double b) { return a / b; });
}

TEST(SoftExtendedTest, CompoundAssignmentsAndNegationMatchTheX87) {
    Random random(5);
    Mismatches mismatches("compound assignments");
    const std::uint64_t n = count(1 << 20);
    for (std::uint64_t i = 0; i < n; ++i) {
        Bits a, b;
        const int kind = static_cast<int>(random.below(pairKinds));
        const int which = static_cast<int>(random.below(5));
        // The cast ties cases 0 to 3 to the numeric values of the enumerators. Negation, which is
        // 4, wraps to the value 0 and makes no use of b.
        operands(random, static_cast<Operation>(which % 4), kind, a, b);
        long double x = native(a);
        SoftExtended y = soft(a);
        switch (which) {
        case 0:
            x += native(b);
            y += soft(b);
            break;
        case 1:
            x -= native(b);
            y -= soft(b);
            break;
        case 2:
            x *= native(b);
            y *= soft(b);
            break;
        case 3:
            x /= native(b);
            y /= soft(b);
            break;
        default:
            x = -x;
            y = -y;
            break;
        }
        mismatches.check(same(bitsOf(x), bitsOf(y)), [&] {
            return "operation " + std::to_string(which) + " on " + show(a) + ", " + show(b) +
                   ": x87 " + show(bitsOf(x)) + ", SoftExtended " + show(bitsOf(y));
        });
    }
}

TEST(SoftExtendedTest, ComparisonsMatchTheX87) {
    Random random(6);
    Mismatches mismatches("comparisons");
    const std::uint64_t n = count(1 << 23);
    for (std::uint64_t i = 0; i < n; ++i) {
        Bits a, b;
        operands(random, Operation::subtract, static_cast<int>(random.below(pairKinds)), a, b);
        switch (random.below(4)) {
        case 0: // equal
            b = a;
            break;
        case 1: // the same magnitude, either sign
            // Flipping the sign covers pairs of zeros with opposite signs, which must compare
            // equal though their bits differ.
            b = {static_cast<std::uint16_t>(a.signExponent ^ (random.coin() ? 0x8000 : 0)),
                 a.significand};
            break;
        case 2: // neighbours
            // The int 1 or -1 converts to unsigned, so adding -1 subtracts one modulo 2^64.
            b = {a.signExponent, a.significand + (random.coin() ? 1 : -1)};
            // With a nonzero exponent field the top bit of the significand must be set, or the x87
            // rejects the operand as invalid. The step can lose it: 8000000000000000 less one is
            // 7fffffffffffffff, and ffffffffffffffff plus one wraps to 0. The pair then falls back
            // to equal operands.
            if (fieldOf(b) != 0 && !(b.significand >> 63))
                b = a;
            // The opposite slip: a zero field goes with a clear top bit, but 7fffffffffffffff plus
            // one sets it, and so does zero less one.
            if (fieldOf(b) == 0 && b.significand >> 63)
                b = a;
            break;
        default:
            break;
        }
        const long double x = native(a), y = native(b);
        const SoftExtended s = soft(a), t = soft(b);
        // Each comparison has its own bit, so the two numbers in a failure name the operator: 41
        // against 40 differ in bit 0, which is ==.
        const int expected =
            (x == y) | (x != y) << 1 | (x < y) << 2 | (x <= y) << 3 | (x > y) << 4 | (x >= y) << 5;
        const int got =
            (s == t) | (s != t) << 1 | (s < t) << 2 | (s <= t) << 3 | (s > t) << 4 | (s >= t) << 5;
        mismatches.check(expected == got, [&] {
            return show(a) + " against " + show(b) + ": x87 " + std::to_string(expected) +
                   ", SoftExtended " + std::to_string(got);
        });
    }
}

// ---- Functions ----

TEST(SoftExtendedTest, SqrtMatchesTheX87) {
    Mismatches mismatches("sqrt");
    for (int kind = 0; kind < singleKinds; ++kind) {
        Random random(700 + static_cast<std::uint64_t>(kind));
        const std::uint64_t n = count(1 << 20);
        for (std::uint64_t i = 0; i < n; ++i) {
            // One in eight keeps the sign it was drawn with, so that negative operands, whose root
            // is a NaN, are met as well.
            Bits a = single(random, kind);
            if (random.below(8) != 0) // mostly the positive ones
                a.signExponent &= 0x7fff;
            const Bits expected = bitsOf(std::sqrt(native(a)));
            // Unqualified, so that argument-dependent lookup finds the overload for SoftExtended;
            // the native side names std::sqrt.
            const Bits got = bitsOf(sqrt(soft(a)));
            mismatches.check(same(expected, got), [&] {
                return "sqrt " + show(a) + ": x87 " + show(expected) + ", SoftExtended " +
                       show(got);
            });
        }
    }
}

TEST(SoftExtendedTest, LdexpMatchesTheX87) {
    Random random(8);
    Mismatches mismatches("ldexp");
    const std::uint64_t n = count(1 << 23);
    for (std::uint64_t i = 0; i < n; ++i) {
        const Bits a = single(random, static_cast<int>(random.below(singleKinds)));
        int exponent;
        switch (random.below(4)) {
        case 0: // into the denormals
            exponent = random.between(-80, 2) - fieldOf(a);
            break;
        case 1: // to the edge of overflow
            // 0x7ffe is the largest finite exponent field. For 1.0, with field 16383, the shifts
            // run from 16381 to 16385: 16383 gives the last finite power of two and 16384 already
            // infinity.
            exponent = 0x7ffe + random.between(-2, 2) - fieldOf(a);
            break;
        case 2:
            exponent = random.between(-40000, 40000);
            break;
        default:
            exponent = random.between(-100, 100);
            break;
        }
        // The extreme ints check that the exponent is limited before it is added to the field, as
        // a plain int sum would overflow.
        if (random.below(64) == 0)
            exponent =
                random.coin() ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
        const Bits expected = bitsOf(std::ldexp(native(a), exponent));
        const Bits got = bitsOf(ldexp(soft(a), exponent));
        mismatches.check(same(expected, got), [&] {
            return "ldexp " + show(a) + ", " + std::to_string(exponent) + ": x87 " +
                   show(expected) + ", SoftExtended " + show(got);
        });
    }
}

TEST(SoftExtendedTest, FrexpMatchesTheX87) {
    Random random(9);
    Mismatches mismatches("frexp");
    const std::uint64_t n = count(1 << 23);
    for (std::uint64_t i = 0; i < n; ++i) {
        const Bits a = single(random, static_cast<int>(random.below(singleKinds)));
        int expectedExponent = 0, gotExponent = 0;
        const Bits expected = bitsOf(std::frexp(native(a), &expectedExponent));
        const Bits got = bitsOf(frexp(soft(a), &gotExponent));
        // The C standard leaves the stored exponent unspecified for a NaN, so there only the
        // returned bits are compared. An infinity has nothing below its integer bit, so it isn't
        // excused, and both exponents must agree.
        const bool nan = fieldOf(a) == 0x7fff && a.significand << 1 != 0;
        mismatches.check(same(expected, got) && (expectedExponent == gotExponent || nan), [&] {
            return "frexp " + show(a) + ": x87 " + show(expected) + " " +
                   std::to_string(expectedExponent) + ", SoftExtended " + show(got) + " " +
                   std::to_string(gotExponent);
        });
    }
}

TEST(SoftExtendedTest, FloorFabsAndNegationMatchTheX87) {
    Random random(10);
    Mismatches mismatches("floor, fabs, negation");
    const std::uint64_t n = count(1 << 23);
    for (std::uint64_t i = 0; i < n; ++i) {
        const Bits a = single(random, static_cast<int>(random.below(singleKinds)));
        const Bits expected[3] = {bitsOf(std::floor(native(a))), bitsOf(std::fabs(native(a))),
                                  bitsOf(-native(a))};
        const Bits got[3] = {bitsOf(floor(soft(a))), bitsOf(fabs(soft(a))), bitsOf(-soft(a))};
        // Three checks per case, so the number of cases in the destructor's message is three times
        // n.
        for (int which = 0; which < 3; ++which)
            mismatches.check(same(expected[which], got[which]), [&] {
                return std::string(which == 0   ? "floor "
                                   : which == 1 ? "fabs "
                                                : "negation ") +
                       show(a) + ": x87 " + show(expected[which]) + ", SoftExtended " +
                       show(got[which]);
            });
    }
}

// ---- Conversions ----

TEST(SoftExtendedTest, ConversionsFromIntegersMatchTheX87) {
    Random random(11);
    Mismatches mismatches("from integers");
    const std::uint64_t n = count(1 << 22);
    for (std::uint64_t i = 0; i < n; ++i) {
        // 64-bit integers of every length, those near 2^63 and 2^64 among them.
        std::uint64_t bits = random.next();
        bits >>= random.below(64);
        // A quarter of the draws is replaced: half of these lie just below 2^64, where the signed
        // reading is -1 to -1024, and half run from 2^63 - 512 to 2^63 + 511, where it jumps from
        // the largest int64 to the lowest.
        if (random.below(4) == 0)
            bits = random.coin() ? ~std::uint64_t{0} - random.below(1024)
                                 : (std::uint64_t{1} << 63) + random.below(1024) - 512;
        const auto u = bits;
        const auto s = static_cast<std::int64_t>(bits);
        // Keeps the low 32 bits, so the int comes out negative whenever bit 31 is set.
        const int small = static_cast<int>(static_cast<std::uint32_t>(bits));
        const Uint128 wide = wideInteger(random);
        const Int128 signedWide =
            random.coin() ? -static_cast<Int128>(wide) : static_cast<Int128>(wide);
        // The order of expected, got and names must match, since one index serves all three.
        const Bits expected[5] = {
            bitsOf(static_cast<long double>(u)), bitsOf(static_cast<long double>(s)),
            bitsOf(static_cast<long double>(small)), bitsOf(static_cast<long double>(wide)),
            bitsOf(static_cast<long double>(signedWide))};
        const Bits got[5] = {bitsOf(SoftExtended(u)), bitsOf(SoftExtended(s)),
                             bitsOf(SoftExtended(small)), bitsOf(SoftExtended(wide)),
                             bitsOf(SoftExtended(signedWide))};
        static const char* const names[5] = {"uint64 ", "int64 ", "int ", "uint128 ", "int128 "};
        for (int which = 0; which < 5; ++which)
            mismatches.check(same(expected[which], got[which]), [&] {
                // For int the message prints the whole 64-bit draw, not the low 32 bits that were
                // converted.
                return names[which] +
                       (which < 3 ? std::to_string(which == 0 ? u : static_cast<std::uint64_t>(s))
                                  : show(which == 3 ? wide : static_cast<Uint128>(signedWide))) +
                       ": x87 " + show(expected[which]) + ", SoftExtended " + show(got[which]);
            });
    }
    // The extremes.
    EXPECT_TRUE(same(bitsOf(SoftExtended(std::numeric_limits<std::int64_t>::min())),
                     bitsOf(static_cast<long double>(std::numeric_limits<std::int64_t>::min()))));
    // -2^127 has no positive counterpart in Int128, so its magnitude can be had only in unsigned
    // arithmetic.
    const Int128 lowest = static_cast<Int128>(Uint128{1} << 127);
    EXPECT_TRUE(same(bitsOf(SoftExtended(lowest)), bitsOf(static_cast<long double>(lowest))));
    // 128 one bits don't fit in 64, and rounding carries all the way up to 2^128, whose bits are
    // 407f:8000000000000000.
    EXPECT_TRUE(
        same(bitsOf(SoftExtended(~Uint128{0})), bitsOf(static_cast<long double>(~Uint128{0}))));
}

TEST(SoftExtendedTest, ConversionFromDoubleMatchesTheX87) {
    Random random(12);
    Mismatches mismatches("from double");
    const std::uint64_t n = count(1 << 23);
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint64_t bits = random.next();
        switch (random.below(4)) {
        case 0: // subnormal or zero
            bits &= ~(std::uint64_t{0x7ff} << 52);
            bits >>= random.below(2) ? random.below(53) : 0;
            break;
        case 1: // infinity or NaN
            bits |= std::uint64_t{0x7ff} << 52;
            // Half of these lose their fraction and become infinities; the others keep a random
            // one and are, but for a rare zero, NaNs.
            if (random.coin())
                bits &= ~((std::uint64_t{1} << 52) - 1);
            break;
        default:
            break;
        }
        const double value = std::bit_cast<double>(bits);
        // Widening is exact for numbers, and double's subnormals become normal: 2^-1074 gets the
        // exponent field 16383 - 1074 = 15309.
        const Bits expected = bitsOf(static_cast<long double>(value));
        const Bits got = bitsOf(SoftExtended(value));
        mismatches.check(same(expected, got), [&] {
            return "double " + std::to_string(bits) + ": x87 " + show(expected) +
                   ", SoftExtended " + show(got);
        });
    }
}

TEST(SoftExtendedTest, ConversionsToDoubleAndInt64MatchTheX87) {
    Mismatches toDouble("to double"), toInt64("to int64");
    for (int kind = 0; kind < singleKinds; ++kind) {
        Random random(1300 + static_cast<std::uint64_t>(kind));
        const std::uint64_t n = count(1 << 21);
        for (std::uint64_t i = 0; i < n; ++i) {
            Bits a = single(random, kind);
            // Double keeps 53 of the 64 bits and drops 11. The low bits are set to 0x3ff, 0x400 or
            // 0x401, just below, exactly at and just above half a unit, so that rounding down, to
            // even and up are all met.
            if (kind == 2 && random.coin()) // ties at double's 53rd bit
                a.significand =
                    (a.significand & ~std::uint64_t{0x7ff}) | (0x400 + random.below(3) - 1);
            const double expected = static_cast<double>(native(a));
            const double got = static_cast<double>(soft(a));
            // Compared as bits, because == would call two NaNs different and the two zeros equal.
            toDouble.check(
                std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(got), [&] {
                    return "double of " + show(a) + ": x87 " +
                           std::to_string(std::bit_cast<std::uint64_t>(expected)) +
                           ", SoftExtended " + std::to_string(std::bit_cast<std::uint64_t>(got));
                });
            const std::int64_t expectedInteger = static_cast<std::int64_t>(native(a));
            const std::int64_t gotInteger = static_cast<std::int64_t>(soft(a));
            toInt64.check(expectedInteger == gotInteger, [&] {
                return "int64 of " + show(a) + ": x87 " + std::to_string(expectedInteger) +
                       ", SoftExtended " + std::to_string(gotInteger);
            });
        }
    }
}

TEST(SoftExtendedTest, ConversionFromBinary128RoundsAsLibgcc) {
    // What WebAssembly's long double constructor does, checked against libgcc's __trunctfxf2.
    Random random(14);
    Mismatches mismatches("from binary128");
    const std::uint64_t n = count(1 << 22);
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint64_t high, low;
        binary128Bits(random, high, low);
        const Float128 value = std::bit_cast<Float128>(Uint128{high} << 64 | low);
        const Bits expected = bitsOf(static_cast<long double>(value));
        const Bits got = bitsOf(SoftExtended::fromBinary128Bits(high, low));
        mismatches.check(same(expected, got), [&] {
            return "binary128 " + show(Uint128{high} << 64 | low) + ": libgcc " + show(expected) +
                   ", SoftExtended " + show(got);
        });
        // And back, exactly, for what the x87 holds.
        const bool nan = (high >> 48 & 0x7fff) == 0x7fff && ((high << 16) | low) != 0;
        // Only the way back leaves NaNs out; the narrowing above has already compared their bits.
        if (!nan) {
            const Uint128 back =
                SoftExtended::toBinary128Bits(SoftExtended::fromBinary128Bits(high, low));
            // The expected value takes the same way, down to long double and up again. The drawn
            // bits themselves wouldn't do, since narrowing rounds away 49 of the 113.
            const Uint128 expectedBack =
                std::bit_cast<Uint128>(static_cast<Float128>(static_cast<long double>(value)));
            mismatches.check(back == expectedBack, [&] {
                return "binary128 of " + show(got) + ": libgcc " + show(expectedBack) +
                       ", SoftExtended " + show(back);
            });
        }
    }
}

TEST(SoftExtendedTest, LongDoubleConvertsBothWaysExactly) {
    Random random(15);
    Mismatches mismatches("long double both ways");
    const std::uint64_t n = count(1 << 22);
    for (std::uint64_t i = 0; i < n; ++i) {
        const Bits a = single(random, static_cast<int>(random.below(singleKinds)));
        const Bits there = bitsOf(SoftExtended(native(a)));
        const Bits back = bitsOf(static_cast<long double>(soft(a)));
        // Each direction is compared with a itself rather than one after the other, so two errors
        // that cancel out can't hide.
        mismatches.check(same(there, a) && same(back, a), [&] { return show(a); });
    }
}

// ---- Use as a number type ----

TEST(SoftExtendedTest, MixesWithIntegersAndDoublesAsLongDoubleDoes) {
    const SoftExtended steps = 7;
    const SoftExtended unitRoundoff = 0x1p-64L;
    EXPECT_TRUE(same(bitsOf(10 * steps * unitRoundoff), bitsOf(10 * 7.0L * 0x1p-64L)));
    // The 3 has to convert to SoftExtended before dividing. 7 / 3 isn't exact, so this compares
    // rounding as well as value.
    EXPECT_TRUE(same(bitsOf(1 - steps / 3), bitsOf(1 - 7.0L / 3)));
    // The expected side also uses the double 0.1, not 0.1L, because the double's own rounding
    // error must be carried over unchanged.
    EXPECT_TRUE(same(bitsOf(steps * 0.1), bitsOf(7.0L * 0.1)));
    EXPECT_TRUE(std::int64_t{8} > steps && steps >= 7 && steps < 7.5 && 7u == steps);
    // std::min deduces one type from both arguments, so the type is spelled out to let the int 1
    // convert.
    EXPECT_TRUE(same(bitsOf(std::min<SoftExtended>(steps, 1)), bitsOf(1.0L)));
    EXPECT_TRUE(same(bitsOf(std::max(steps, SoftExtended(0))), bitsOf(7.0L)));
    EXPECT_TRUE(same(bitsOf(std::clamp(steps, SoftExtended(-1), SoftExtended(2.5))), bitsOf(2.5L)));
    EXPECT_EQ(static_cast<double>(steps / 2), 3.5);
    // Conversion to an integer truncates towards zero: -3.5 gives -3, where floor would give -4.
    EXPECT_EQ(static_cast<std::int64_t>(-steps / 2), -3);
    int exponent = 0;
    // frexp returns a fraction from 0.5 up to but not including 1, and 7 is 0.875 * 2^3. The ldexp
    // below undoes the same power.
    EXPECT_TRUE(same(bitsOf(frexp(steps, &exponent)), bitsOf(0.875L)));
    EXPECT_EQ(exponent, 3);
    EXPECT_TRUE(same(bitsOf(ldexp(steps, -3)), bitsOf(0.875L)));
    EXPECT_TRUE(signbit(-steps) && !signbit(steps));
    // Read from left to right: 7 * 0 is 0, and 0 / 0 is the NaN, while 7 / 0 is an infinity.
    EXPECT_TRUE(isinf(steps / 0) && isnan(steps * 0 / 0) && isfinite(steps));
    // Unqualified sqrt of a double is still the double one.
    using std::sqrt;
    static_assert(std::is_same_v<decltype(sqrt(2.0)), double>);
    // With the using declaration in scope, argument-dependent lookup still adds the SoftExtended
    // overload, so generic code can call sqrt on either type.
    static_assert(std::is_same_v<decltype(sqrt(steps)), SoftExtended>);
}

// Constant expressions: the engine's constants may be constexpr.
constexpr SoftExtended third = SoftExtended(1) / 3;
// One third is 4/3 * 2^-2, hence the field 16383 - 2 = 0x3ffd. The significand's pattern goes on
// past bit 64 with more than half a unit, so the last digit rounds up from a to b.
static_assert(third.significand() == 0xaaaaaaaaaaaaaaabu && third.signExponent() == 0x3ffd);
constexpr SoftExtended tiny = 0x1p-16445L;
// The lowest bit of a denormal weighs 2^(-16382 - 63) = 2^-16445, so this is the smallest positive
// number, with the field 0.
static_assert(tiny.significand() == 1 && tiny.signExponent() == 0);
// Ten times the double 0.1 is exactly 1 + 2^-54. The 64-bit significand holds that, and only the
// conversion to double rounds it to 1.
static_assert(static_cast<double>(SoftExtended(0.1) * 10) == 1.0);
// Sixteen bytes is also the size of X87Layout, and so of the native long double it is cast to.
static_assert(std::is_trivially_copyable_v<SoftExtended> && sizeof(SoftExtended) == 16);

} // namespace
