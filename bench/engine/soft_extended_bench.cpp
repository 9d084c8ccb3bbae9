// The exact law's hot loop, timed with long double, with SoftExtended and with double-double (the
// number type that the page could take instead, at the cost of the x87's bits): for each whole
// value x, the sum of five terms (weight - x) * ratio[k] * value[x - amount[k]], a division by x, a
// multiplication by a scale factor and a compensated (Neumaier) sum of the results. The same loop
// shape and prize amounts as PowerRecurrence in src/engine/return_law.cpp, on values that stay in
// range.
//
// Usage: soft_extended_bench [values [runs]]   (default 10000000 values, 7 runs)
// Prints, for each type, the median and the fastest run in ns per value and per operation, by the
// wall clock and by the processor time used (steadier on a busy machine), and a digest of the
// results: long double and SoftExtended must give the same digest (double-double has its own).
#include "engine/exact/double_double.h"
#include "engine/exact/soft_extended.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

// Double-double, beside them: what the loop would cost in another number type, of about 106 bits,
// whose operations are a few hardware double operations each, natively as in WebAssembly. Its
// results are not the x87's bits, so its digest differs.
namespace engine {
// Found by argument-dependent lookup, as SoftExtended's are.
DoubleDouble operator*(DoubleDouble x, double y) {
    return x * DoubleDouble{y, 0};
}
bool operator>=(DoubleDouble x, DoubleDouble y) {
    return x.hi > y.hi || (x.hi == y.hi && x.lo >= y.lo);
}
DoubleDouble fabs(DoubleDouble x) {
    return x.hi < 0 || (x.hi == 0 && x.lo < 0) ? -x : x;
}
} // namespace engine

namespace {

using engine::DoubleDouble;

// The processor time the process has used, which a machine busy with other work inflates less
// than the wall clock: node's process.cpuUsage() in WebAssembly.
double processorSeconds() {
#ifdef __EMSCRIPTEN__
    // clang-format off
    return EM_ASM_DOUBLE({
        if (typeof process !== 'undefined' && process.cpuUsage) {
            const usage = process.cpuUsage();
            return (usage.user + usage.system) / 1e6;
        }
        return performance.now() / 1e3;
    });
    // clang-format on
#else
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

constexpr int terms = 5;
// Operations per value: five conversions, ten multiplications and five additions for the sum;
// a conversion, a division and a multiplication; the compensated sum's three additions, two
// fabs, a comparison and its last addition or subtraction.
constexpr int operationsPerValue = 5 * 4 + 3 + 7;

template <class Real> struct CompensatedSum {
    Real sum{}, compensation{};
    void add(Real value) {
        using std::fabs;
        const Real next = sum + value;
        compensation =
            compensation + (fabs(sum) >= fabs(value) ? (sum - next) + value : (value - next) + sum);
        sum = next;
    }
    Real value() const { return sum + compensation; }
};

template <class Real> struct Bits {
    static std::uint64_t of(Real x) {
        return std::uint64_t{x.signExponent()} << 48 ^ x.significand();
    }
};
template <> struct Bits<DoubleDouble> {
    static std::uint64_t of(DoubleDouble x) {
        return __builtin_bit_cast(std::uint64_t, x.hi) ^
               __builtin_bit_cast(std::uint64_t, x.lo) * 0x9e3779b97f4a7c15u;
    }
};
template <> struct Bits<long double> {
    static std::uint64_t of(long double x) {
        struct Layout {
            std::uint64_t significand;
            std::uint16_t signExponent;
        };
        const Layout layout = __builtin_bit_cast(Layout, x);
        return std::uint64_t{layout.signExponent} << 48 ^ layout.significand;
    }
};

struct Outcome {
    double seconds, processor;
    std::uint64_t digest;
};

// The few spellings in which the types differ: a whole number, a quotient of whole numbers, a
// division by a whole number, a power of two.
template <class Real> Real whole(std::int64_t n) {
    return static_cast<Real>(n);
}
template <> DoubleDouble whole<DoubleDouble>(std::int64_t n) {
    return {static_cast<double>(n), 0}; // every n here is below 2^53
}
template <class Real> Real quotient(Real a, std::int64_t b) {
    return a / whole<Real>(b);
}
template <> DoubleDouble quotient<DoubleDouble>(DoubleDouble a, std::int64_t b) {
    return a / static_cast<double>(b);
}
template <class Real> Real powerOfTwo(int exponent) {
    using std::ldexp;
    return ldexp(Real(1), exponent);
}
template <> DoubleDouble powerOfTwo<DoubleDouble>(int exponent) {
    return {std::ldexp(1.0, exponent), 0};
}

template <class Real> Outcome run(std::int64_t count) {
    constexpr std::int64_t ringSize = std::int64_t{1} << 16, ringMask = ringSize - 1;
    // The prize amounts below the second tier's (src/prize_table.h): within a block of 400 values
    // no value depends on another, as in the exact law.
    const std::int64_t amount[terms] = {400, 1000, 1286, 9781, 32705};
    // x runs from 2^40: the weights (weight - x) * ratio[k] add up to about x, so the values
    // neither grow nor vanish, and their significands fill all 64 bits.
    const std::int64_t first = std::int64_t{1} << 40;
    std::int64_t weightBase[terms];
    Real ratio[terms];
    for (int k = 0; k < terms; ++k) {
        weightBase[k] = 3 * first + 1234567 * (k + 1);
        // ratio[k] = share[k] * first / (weightBase[k] - first), the shares adding up to 1.
        const Real share = quotient(whole<Real>(2 * k + 1), 25);
        ratio[k] = quotient(share * whole<Real>(first), weightBase[k] - first);
    }
    std::vector<Real> value(ringSize);
    for (std::int64_t i = 0; i < ringSize; ++i)
        value[static_cast<std::size_t>(i)] = whole<Real>(1) + quotient(whole<Real>(i % 97), 1000);
    const Real factor = powerOfTwo<Real>(-30);

    CompensatedSum<Real> cumulative;
    const double processorStart = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t x = first; x < first + count; ++x) {
        Real sum{};
        for (int k = 0; k < terms; ++k)
            sum = sum + whole<Real>(weightBase[k] - x) * ratio[k] *
                            value[static_cast<std::size_t>((x - amount[k]) & ringMask)];
        const Real at = quotient(sum, x);
        value[static_cast<std::size_t>(x & ringMask)] = at;
        cumulative.add(at * factor);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double processor = processorSeconds() - processorStart;

    std::uint64_t digest = Bits<Real>::of(cumulative.value());
    for (std::int64_t i = 0; i < ringSize; i += 4099)
        digest = (digest ^ Bits<Real>::of(value[static_cast<std::size_t>(i)])) * 0x100000001b3u;
    return {seconds, processor, digest};
}

template <class Real> void measure(const char* name, std::int64_t count, int runs) {
    std::vector<double> seconds, processor;
    std::uint64_t digest = 0;
    for (int i = 0; i < runs; ++i) {
        const Outcome outcome = run<Real>(count);
        seconds.push_back(outcome.seconds);
        processor.push_back(outcome.processor);
        if (i > 0 && outcome.digest != digest)
            std::printf("%s: the digest changed between runs\n", name);
        digest = outcome.digest;
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(processor.begin(), processor.end());
    const double perValue = seconds[seconds.size() / 2] * 1e9 / static_cast<double>(count);
    const double processorPerValue =
        processor[processor.size() / 2] * 1e9 / static_cast<double>(count);
    std::printf("%-24s wall: median %7.1f ns/value (%5.2f ns/operation), fastest %7.1f;"
                " processor: median %7.1f ns/value (%5.2f ns/operation); digest %016llx\n",
                name, perValue, perValue / operationsPerValue,
                seconds.front() * 1e9 / static_cast<double>(count), processorPerValue,
                processorPerValue / operationsPerValue, static_cast<unsigned long long>(digest));
}

} // namespace

int main(int argc, char** argv) {
    const std::int64_t count = argc > 1 ? std::atoll(argv[1]) : 10000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    std::printf("%lld values, %d runs, %d operations per value\n", static_cast<long long>(count),
                runs, operationsPerValue);
#if LDBL_MANT_DIG == 64
    measure<long double>("long double (x87)", count, runs);
#elif LDBL_MANT_DIG == 113
    measure<long double>("long double (binary128)", count, runs);
#endif
    measure<engine::SoftExtended>("SoftExtended", count, runs);
    measure<DoubleDouble>("double-double", count, runs);
}
