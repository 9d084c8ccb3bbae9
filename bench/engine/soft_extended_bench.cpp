// The exact law's hot loop, timed with long double and with SoftExtended: for each whole value x,
// the sum of five terms (weight - x) * ratio[k] * value[x - amount[k]], a division by x, a
// multiplication by a scale factor and a compensated (Neumaier) sum of the results. The same loop
// shape and prize amounts as PowerRecurrence in src/engine/return_law.cpp, on values that stay in
// range.
//
// Usage: soft_extended_bench [values [runs]]   (default 10000000 values, 7 runs)
// Prints, for each type, the median and the fastest run in ns per value and per operation, by the
// wall clock and by the processor time used (steadier on a busy machine), and a digest of the
// results: every type must give the same digest.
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

namespace {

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
    Real sum = 0, compensation = 0;
    void add(Real value) {
        using std::fabs;
        const Real next = sum + value;
        compensation += fabs(sum) >= fabs(value) ? (sum - next) + value : (value - next) + sum;
        sum = next;
    }
    Real value() const { return sum + compensation; }
};

template <class Real> struct Bits {
    static std::uint64_t of(Real x) {
        return std::uint64_t{x.signExponent()} << 48 ^ x.significand();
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
        const Real share = Real(static_cast<std::int64_t>(2 * k + 1)) / Real(25);
        ratio[k] = share * Real(first) / Real(weightBase[k] - first);
    }
    std::vector<Real> value(ringSize);
    for (std::int64_t i = 0; i < ringSize; ++i)
        value[static_cast<std::size_t>(i)] = Real(1) + Real(i % 97) / Real(1000);
    using std::ldexp;
    const Real factor = ldexp(Real(1), -30);

    CompensatedSum<Real> cumulative;
    const double processorStart = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t x = first; x < first + count; ++x) {
        Real sum = 0;
        for (int k = 0; k < terms; ++k)
            sum += static_cast<Real>(weightBase[k] - x) * ratio[k] *
                   value[static_cast<std::size_t>((x - amount[k]) & ringMask)];
        const Real at = sum / static_cast<Real>(x);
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
}
