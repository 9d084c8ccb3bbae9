#include "fft_law.h"

#include "engine/exact/compensated_sum.h"

#include <kissfft/kissfft.hh>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <map>
#include <numbers>
#include <numeric>

namespace lawtest {

namespace {

// One ticket's prize: each amount that some ticket wins, in units, with its probability.
struct TicketLaw {
    std::int64_t unit = 1;
    std::vector<std::int64_t> amounts; // ascending
    std::vector<long double> probabilities;
};

TicketLaw ticketLaw(const TierTable& table) {
    std::map<std::int64_t, std::int64_t> ticketsByAmount;
    for (int tier = 0; tier < table.tierCount(); ++tier)
        if (const auto t = static_cast<std::size_t>(tier); table.winning[t] > 0)
            ticketsByAmount[table.prizes[t]] += table.winning[t];
    TicketLaw law;
    std::int64_t unit = 0;
    for (const auto& [amount, tickets] : ticketsByAmount)
        unit = std::gcd(unit, amount);
    law.unit = unit > 0 ? unit : 1;
    for (const auto& [amount, tickets] : ticketsByAmount) {
        law.amounts.push_back(amount / law.unit);
        law.probabilities.push_back(static_cast<long double>(tickets) /
                                    static_cast<long double>(table.allTickets));
    }
    return law;
}

// The smallest size of at least `width` that kissfft splits into radices 2, 3, 4 and 5 alone, and
// that 4 divides, so that a quarter of the roots of unity gives the others.
std::size_t fftSize(std::int64_t width) {
    std::size_t size = 4;
    while (static_cast<std::int64_t>(size) < width)
        size *= 2;
    for (const std::size_t odd : {3, 5}) {
        std::size_t power = 4;
        while (static_cast<std::int64_t>(power * odd) < width)
            power *= 2;
        size = std::min(size, power * odd);
    }
    return size;
}

// e^(2 pi i k / size) for every k, from a quarter of them; size is a multiple of 4.
template <class Float> std::vector<std::complex<Float>> rootsOfUnity(std::size_t size) {
    std::vector<std::complex<Float>> root(size);
    const std::size_t quarter = size / 4;
    for (std::size_t k = 0; k <= quarter; ++k) {
        const long double angle = 2 * std::numbers::pi_v<long double> *
                                  static_cast<long double>(k) / static_cast<long double>(size);
        const auto c = static_cast<Float>(std::cos(angle)), s = static_cast<Float>(std::sin(angle));
        root[k] = {c, s};
        root[2 * quarter - k] = {-c, s};
        root[(2 * quarter + k) % size] = {-c, -s};
        root[(size - k) % size] = {c, -s};
    }
    return root;
}

// Neumaier's compensated sum: a million small probabilities add up to what they are.
template <class Float> struct CompensatedSum {
    Float sum = 0, compensation = 0;
    void add(Float value) {
        const Float next = sum + value;
        compensation +=
            std::fabs(sum) >= std::fabs(value) ? (sum - next) + value : (value - next) + sum;
        sum = next;
    }
    Float value() const { return sum + compensation; }
};

} // namespace

long double FftLaw::atMost(std::int64_t money) const {
    const std::int64_t units = money / unit - (money % unit != 0 && money < 0 ? 1 : 0);
    if (units < lowest)
        return 0;
    return cumulative[static_cast<std::size_t>(std::min(units, highest()) - lowest)];
}

// Chernoff: for any theta > 0, P(R >= b) <= exp(n K(theta) - theta b) and P(R <= a) <=
// exp(n K(-theta) + theta a), with K one ticket's cumulant generating function. Every theta gives
// a valid window; a grid of them finds a narrow one.
Window windowOf(const TierTable& table, std::int64_t tickets) {
    const TicketLaw law = ticketLaw(table);
    const std::int64_t smallest = law.amounts.front(), largest = law.amounts.back();
    Window window{law.unit, tickets * smallest, tickets * largest, 0};
    if (smallest == largest)
        return window;
    const long double logTail = std::log(1e-18L), n = static_cast<long double>(tickets);
    const auto spread = static_cast<long double>(largest - smallest);
    long double high = static_cast<long double>(window.highest),
                low = static_cast<long double>(window.lowest);
    for (long double scaled = 1e-7L; scaled < 1e4L; scaled *= 1.05L) {
        const long double theta = scaled / spread;
        long double up = 0, down = 0; // E[e^(theta (X - largest))], E[e^(-theta (X - smallest))]
        for (std::size_t i = 0; i < law.amounts.size(); ++i) {
            up += law.probabilities[i] *
                  std::exp(theta * static_cast<long double>(law.amounts[i] - largest));
            down += law.probabilities[i] *
                    std::exp(-theta * static_cast<long double>(law.amounts[i] - smallest));
        }
        high = std::min(high, n * static_cast<long double>(largest) +
                                  (n * std::log(up) - logTail) / theta);
        low = std::max(low, n * static_cast<long double>(smallest) -
                                (n * std::log(down) - logTail) / theta);
    }
    // A value past the bound, and one more against its rounding.
    const auto highest = std::min(window.highest, static_cast<std::int64_t>(std::ceil(high)) + 1);
    const auto lowest = std::max(window.lowest, static_cast<std::int64_t>(std::floor(low)) - 1);
    window.outside =
        (highest < window.highest ? 1e-18L : 0) + (lowest > window.lowest ? 1e-18L : 0);
    window.highest = highest;
    window.lowest = lowest;
    return window;
}

std::int64_t ticketsThatFit(const TierTable& table, std::int64_t wanted, std::int64_t maxWindow) {
    if (windowOf(table, wanted).width() <= maxWindow)
        return wanted;
    std::int64_t fits = 0, fitsNot = wanted; // the window widens with the tickets
    while (fitsNot - fits > 1) {
        const std::int64_t middle = fits + (fitsNot - fits) / 2;
        (windowOf(table, middle).width() <= maxWindow ? fits : fitsNot) = middle;
    }
    return fits;
}

// With phi one ticket's characteristic function on the window's L frequencies, phi^n times the
// window's shift is the DFT of R's law folded modulo L, and the inverse FFT gives that law. What
// lies outside the window folds onto it: at most `outside` in all.
//
// Rounding, to first order, where eps is Float's unit roundoff:
// - phi_j sums T terms of p_t e^(-2 pi i j x_t / L), from a table of e^(2 pi i k / L) correct
//   to an ulp: within (T + 2) eps of the truth, so its n-th power, taken as |phi|^n e^(i n arg),
//   within n eps |phi_j|^n ((T + 2) / |phi_j| + 6) + 8 eps |phi_j|^n (log, exp, the angle times
//   n, its sine and cosine, the shift);
// - an error E_j of the coefficient j moves P(R <= x) by at most
//   E_j min(1, 1 / (L |sin(pi j / L)|)) <= E_j min(1, 1 / (2 j)) for j <= L / 2, the geometric
//   sum of the inverse transform's terms;
// - the inverse FFT of size L errs by at most about 5 log2(L) eps in the 2-norm, which moves
//   any cumulative value by at most 5 log2(L) eps ||phi^n||_2;
// - the cumulative sums are compensated: 4 eps.
// The estimate is four times the sum of these. The tests hold it, computed for double, against
// the difference of the double and long double laws, where double's errors are 2^11 times larger
// and can be seen (there the errors measured stay below 3% of the estimate). In long double it
// comes to 4e-17 to 9e-14 for the suite's random games, and 1.3e-13 for the widest window kept
// (5 of 41 at 6000 tickets, 2^21 values).
template <class Float>
std::optional<FftLaw> fftLaw(const TierTable& table, std::int64_t tickets, std::int64_t maxWindow,
                             std::int64_t margin) {
    using Complex = std::complex<Float>;
    Window window = windowOf(table, tickets);
    window.lowest -= margin;
    window.highest += margin;
    if (window.width() > maxWindow)
        return std::nullopt;
    const TicketLaw law = ticketLaw(table);
    const std::size_t size = fftSize(window.width());
    const auto fold = [size](std::int64_t value) {
        const auto l = static_cast<std::int64_t>(size);
        return static_cast<std::uint64_t>((value % l + l) % l);
    };

    const std::vector<Complex> root = rootsOfUnity<Float>(size);
    std::vector<Float> probabilities;
    std::vector<std::uint64_t> folded;
    for (std::size_t i = 0; i < law.amounts.size(); ++i) {
        probabilities.push_back(static_cast<Float>(law.probabilities[i]));
        folded.push_back(fold(law.amounts[i]));
    }
    const std::uint64_t shift = fold(window.lowest);
    const Float eps = std::numeric_limits<Float>::epsilon() / 2, n = static_cast<Float>(tickets);
    const auto terms = static_cast<Float>(probabilities.size());
    // Below this modulus, |phi|^n is below e^-120: nothing any value would feel.
    const Float negligible = std::exp(Float(-120) / n);

    // R's law is real, so the coefficient L - j is the conjugate of the coefficient j.
    std::vector<Complex> spectrum(size);
    Float coefficientError = 0, squareNorm = 0;
    for (std::size_t j = 0; j <= size / 2; ++j) {
        Float re = 0, im = 0;
        for (std::size_t t = 0; t < probabilities.size(); ++t) {
            const Complex& w = root[(j * folded[t]) % size];
            re += probabilities[t] * w.real();
            im -= probabilities[t] * w.imag();
        }
        const Float modulus = std::hypot(re, im);
        const Float copies = j == 0 || 2 * j == size ? 1 : 2;
        if (modulus < negligible) {
            coefficientError += copies * std::exp(Float(-120));
            continue;
        }
        const Float magnitude = std::exp(n * std::log(modulus)), angle = n * std::atan2(im, re);
        spectrum[j] =
            magnitude * Complex(std::cos(angle), std::sin(angle)) * root[(j * shift) % size];
        spectrum[(size - j) % size] = std::conj(spectrum[j]);
        // sin(pi j / L) >= 2 j / L for j <= L / 2.
        const Float error = eps * magnitude * (n * ((terms + 2) / modulus + 6) + 8);
        coefficientError +=
            copies * error * (j == 0 ? 1 : std::min(Float(1), 1 / (2 * static_cast<Float>(j))));
        squareNorm += copies * magnitude * magnitude;
    }

    std::vector<Complex> values(size);
    kissfft<Float>(size, true).transform(spectrum.data(), values.data());
    FftLaw result;
    result.unit = window.unit;
    result.lowest = window.lowest;
    result.cumulative.resize(size);
    CompensatedSum<Float> sum;
    for (std::size_t k = 0; k < size; ++k) {
        sum.add(values[k].real() / static_cast<Float>(size));
        result.cumulative[k] = static_cast<long double>(sum.value());
    }
    result.outside = window.outside;
    result.rounding =
        4 * static_cast<long double>(
                coefficientError +
                5 * std::log2(static_cast<Float>(size)) * eps * std::sqrt(squareNorm) + 4 * eps);
    return result;
}

template std::optional<FftLaw> fftLaw<double>(const TierTable&, std::int64_t, std::int64_t,
                                              std::int64_t);
template std::optional<FftLaw> fftLaw<long double>(const TierTable&, std::int64_t, std::int64_t,
                                                   std::int64_t);

} // namespace lawtest
