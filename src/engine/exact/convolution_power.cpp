#include "engine/exact/convolution_power.h"

#include "engine/exact/exact_integer.h"
#include "engine/exact/fft.h"
#include "engine/exact/law_window.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace engine {

namespace {

constexpr double roundedUp = 1 + 0x1p-30; // covers the roundings of a bound's own arithmetic

std::string tooWide() {
    return "spreads over more than " + std::to_string(largestTransform / 2) +
           " values, more than the exact method holds";
}

// What the transforms' roundings may cost a law in all, weighed by what the later squares make of
// them: the squares are in double where that keeps within it, in double-double elsewhere.
constexpr double transformShare = 1e-12;

// A law on the whole values lowest, lowest + 1, ..., with `distance` at least the sum over every
// whole x of |held(x) - true(x)|: what any probability read from it can be wrong by.
struct DenseLaw {
    std::int64_t lowest = 0;
    std::vector<DoubleDouble> values;
    double distance = 0;
};

// One ticket's law: nothing more than the base, or one of the amounts.
struct TicketLaw {
    std::vector<std::int64_t> amounts; // 0 first, then ascending
    std::vector<DoubleDouble> probability;
    double mass = 0;     // their sum, rounded up
    double distance = 0; // from the exact law
};

TicketLaw ticketLaw(const OtherTiers& tiers) {
    TicketShares shares = ticketShares(tiers);
    TicketLaw law;
    law.amounts = std::move(shares.amounts);
    law.probability = std::move(shares.probability);
    double mass = 0;
    for (const DoubleDouble& p : law.probability)
        mass += p.hi;
    law.mass = mass * roundedUp;
    law.distance = law.mass * 0x1p-104 * roundedUp;
    return law;
}

double massOf(const std::vector<DoubleDouble>& values, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += values[i].hi;
    return sum * roundedUp;
}

// Drops the values at each end that hold no more than `budget` together; what they held joins
// the distance.
void trim(DenseLaw& law, double budget) {
    std::vector<DoubleDouble>& values = law.values;
    double low = 0, high = 0;
    std::size_t first = 0, last = values.size() - 1;
    while (first < last && low + values[first].hi <= budget)
        low += values[first++].hi;
    while (last > first && high + values[last].hi <= budget)
        high += values[last--].hi;
    if (first == 0 && last + 1 == values.size())
        return;
    const double dropped = massOf(values, 0, first) + massOf(values, last + 1, values.size());
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(last) + 1, values.end());
    values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(first));
    law.lowest += static_cast<std::int64_t>(first);
    law.distance = (law.distance + dropped * (1 + 0x1p-50)) * roundedUp;
}

// g * g from g: its error is what g's own distance becomes, (g' - g) * g' + g * (g' - g), at most
// distance (||g'||_1 + 1), plus the transform's. The transform is in double where its error,
// weighed by what the later squares make of it (`weight`), stays within `allowed`.
DenseLaw squared(const DenseLaw& law, double weight, double allowed, const WorkControl& control) {
    if (fftSizeForSquare(law.values.size()) > largestTransform)
        throw OutOfReach(tooWide());
    const Norms norms = normsOf(law.values);
    const Precision precision =
        weight * squareErrorBound(norms.sum, norms.root, law.values.size(), Precision::Double) <=
                allowed
            ? Precision::Double
            : Precision::DoubleDouble;
    SquaredSequence square = squareByFft(law.values, precision, control);
    DenseLaw result;
    result.lowest = 2 * law.lowest;
    result.values = std::move(square.values);
    result.distance = (law.distance * (norms.sum + 1) + square.error) * roundedUp;
    return result;
}

// g * f from g, one ticket more, directly: each value a sum of k + 1 nonnegative products, within
// gamma(2k + 2) of its exact value. Its error: distance(g) ||f'||_1 + distance(f), plus that
// rounding over ||f'||_1 ||g'||_1.
DenseLaw withOneTicketMore(const DenseLaw& law, const TicketLaw& ticket,
                           const WorkControl& control) {
    const std::size_t size = law.values.size();
    DenseLaw result;
    result.lowest = law.lowest;
    result.values.assign(size + static_cast<std::size_t>(ticket.amounts.back()), DoubleDouble{});
    for (std::size_t k = 0; k < ticket.amounts.size(); ++k) {
        control.checkStop();
        const DoubleDouble p = ticket.probability[k];
        DoubleDouble* out = result.values.data() + ticket.amounts[k];
        const DoubleDouble* in = law.values.data();
        for (std::size_t i = 0; i < size; ++i)
            out[i] = out[i] + p * in[i];
    }
    const double mass = massOf(law.values, 0, size);
    const double terms = 2 * static_cast<double>(ticket.amounts.size());
    const double rounding = terms * doubleDoubleUnit / (1 - terms * doubleDoubleUnit);
    result.distance =
        (law.distance * ticket.mass + ticket.distance + rounding * ticket.mass * mass) * roundedUp;
    return result;
}

DenseLaw oneTicket(const TicketLaw& ticket) {
    DenseLaw law;
    law.values.assign(static_cast<std::size_t>(ticket.amounts.back()) + 1, DoubleDouble{});
    for (std::size_t k = 0; k < ticket.amounts.size(); ++k)
        law.values[static_cast<std::size_t>(ticket.amounts[k])] = ticket.probability[k];
    law.distance = ticket.distance;
    return law;
}

// Its tails, from its values rounded once more to doubles (within 2^-53 each, relative).
OtherTiersLaw tailsOf(DenseLaw&& law, double tolerance) {
    LawWindow window;
    window.lowest = law.lowest;
    window.probability.reserve(law.values.size());
    for (const DoubleDouble& value : law.values)
        window.probability.push_back(value.hi);
    window.error = (law.distance + massOf(law.values, 0, law.values.size()) * 0x1p-53) * roundedUp;
    law.values = {};
    return lawOf(window, tolerance);
}

} // namespace

std::vector<OtherTiersLaw> convolutionLaws(const OtherTiers& tiers, std::int64_t tickets,
                                           const std::vector<double>& tolerances,
                                           const WorkControl& control) {
    const TicketLaw ticket = ticketLaw(tiers);
    const auto counts = static_cast<std::int64_t>(tolerances.size());
    const std::int64_t fewest = tickets - (counts - 1);
    int bits = 0;
    while ((fewest >> bits) > 1)
        ++bits;
    // A law much wider than the largest transform is refused at once rather than after most of
    // its squares: fifteen standard deviations hold all but 1e-50 of a normal law's mass.
    double mean = 0, square = 0;
    for (std::size_t k = 0; k < ticket.amounts.size(); ++k) {
        const auto amount = static_cast<double>(ticket.amounts[k]);
        mean += ticket.probability[k].hi * amount;
        square += ticket.probability[k].hi * amount * amount;
    }
    const double spread =
        15 * std::sqrt(std::max(square - mean * mean, 0.0) * static_cast<double>(tickets));
    if (spread > static_cast<double>(largestTransform / 2))
        throw OutOfReach(tooWide());
    // What a trim drops from the law of m tickets weighs up to fewest / m times as much in the
    // law of the fewest tickets, each square doubling it; so each trim may drop m / fewest of an
    // even share of the smallest tolerance, and all of them together stay within it, as the
    // recurrence's window does.
    const auto trims = static_cast<double>(2 * bits + counts + 1);
    const double share = *std::min_element(tolerances.begin(), tolerances.end()) / (2 * trims);
    auto budget = [&](std::int64_t m) {
        return share * static_cast<double>(m) /
               static_cast<double>(std::max<std::int64_t>(fewest, 1));
    };
    const std::int64_t steps = 2 * bits + counts;
    std::int64_t done = 0;
    auto advance = [&] { control.report(++done, steps); };

    DenseLaw law;
    if (fewest == 0) {
        law.values = {DoubleDouble{1, 0}};
    } else {
        law = oneTicket(ticket);
        std::int64_t held = 1; // tickets
        for (int bit = bits - 1; bit >= 0; --bit) {
            held *= 2;
            law = squared(law, static_cast<double>(fewest) / static_cast<double>(held),
                          transformShare / bits, control);
            trim(law, budget(held));
            advance();
            if ((fewest >> bit) & 1) {
                law = withOneTicketMore(law, ticket, control);
                trim(law, budget(++held));
            }
            advance();
        }
    }
    // The laws from the fewest tickets up, each one ticket more than the last.
    std::vector<OtherTiersLaw> laws(tolerances.size());
    for (std::int64_t count = counts - 1; count >= 0; --count) {
        const auto index = static_cast<std::size_t>(count);
        if (count == 0) {
            laws[index] = tailsOf(std::move(law), tolerances[index]);
            setMoments(laws[index], tiers, tickets);
            break;
        }
        DenseLaw next = withOneTicketMore(law, ticket, control);
        trim(next, budget(fewest));
        laws[index] = tailsOf(std::move(law), tolerances[index]);
        setMoments(laws[index], tiers, tickets - count);
        law = std::move(next);
        advance();
    }
    return laws;
}

} // namespace engine
