#include "engine/exact/unit_roots.h"

namespace engine {

namespace {

// cos a and sin a for 0 <= a <= pi / 4, by their Taylor series in double-double. The terms fall
// below 2^-115 after the 30th (0.79^30 / 30! < 2^-118); each is the one before times a^2 / (n (n
// + 1)), within 2 n realUnit of its value, and they add up to less than e^a < 2.2, so the terms'
// errors sum to less than 5 realUnit. The additions, about 15 to each sum, round within
// 3u^2 (1 + 4u) of sums below 1.1: within 2^-100.3 in all, and the angle, 2 pi rounded to 106 bits
// times q / size, exact, moves them by less than 2^-104. Each part lies within 2^-99.9 of the
// exact one, and the root within 2^-99.4.
ComplexDD seriesRoot(std::uint64_t q, std::uint64_t size) {
    constexpr DoubleDouble twoPi{0x1.921fb54442d18p+2, 0x1.1a62633145c07p-52};
    const DoubleDouble angle = twoPi * (static_cast<double>(q) / static_cast<double>(size));
    const DoubleDouble square = angle * angle;
    DoubleDouble cosine{1, 0}, sine = angle, term{1, 0}, oddTerm = angle;
    for (int n = 1; n < 30; n += 2) {
        term = term * square / static_cast<double>(n * (n + 1));
        oddTerm = oddTerm * square / static_cast<double>((n + 1) * (n + 2));
        const bool negative = (n / 2) % 2 == 0;
        cosine = negative ? cosine - term : cosine + term;
        sine = negative ? sine - oddTerm : sine + oddTerm;
    }
    return {cosine, sine};
}

} // namespace

// The tables span the first octant, 0 .. size / 8: fine holds q < 2^fineBits, coarse the
// multiples of 2^fineBits. A root there is one complex product of an entry of each, both within
// 2^-99.4, which adds at most 2 sqrt(2) realUnit (unit_roots.h): within 2^-97.8 of the exact root,
// taken as UnitRoots::error.
UnitRoots::UnitRoots(std::uint64_t size) : size_(size), fineBits_(0) {
    const std::uint64_t octant = size / 8;
    while ((std::uint64_t{1} << (2 * fineBits_)) < octant + 1)
        ++fineBits_;
    const std::uint64_t fine = std::uint64_t{1} << fineBits_;
    fine_.reserve(fine);
    for (std::uint64_t q = 0; q < fine; ++q)
        fine_.push_back(seriesRoot(q, size));
    for (std::uint64_t q = 0; q <= octant; q += fine)
        coarse_.push_back(seriesRoot(q, size));
    for (const ComplexDD& root : fine_) {
        fineRounded_.push_back(root.re.hi);
        fineRounded_.push_back(root.im.hi);
    }
    for (const ComplexDD& root : coarse_) {
        coarseRounded_.push_back(root.re.hi);
        coarseRounded_.push_back(root.im.hi);
    }
}

// The root of q from the first octant's, by the symmetries of the circle: e^(i (pi + a)) =
// -e^(i a), e^(i (pi / 2 + a)) = i e^(i a), and e^(i (pi / 2 - a)) swaps the parts of e^(i a).
template <class Root, class Table>
Root UnitRoots::turned(std::uint64_t q, const Table& firstOctant) const {
    q &= size_ - 1;
    const std::uint64_t half = size_ / 2, quarter = size_ / 4, octant = size_ / 8;
    bool negate = false;
    if (q >= half) {
        q -= half;
        negate = true;
    }
    const auto quadrant = [&](std::uint64_t r) {
        if (r <= octant)
            return firstOctant(r);
        const Root swapped = firstOctant(quarter - r);
        return Root{swapped.im, swapped.re};
    };
    Root root;
    if (q >= quarter) {
        const Root first = quadrant(q - quarter);
        root = {-first.im, first.re};
    } else {
        root = quadrant(q);
    }
    return negate ? Root{-root.re, -root.im} : root;
}

ComplexDD UnitRoots::operator()(std::uint64_t q) const {
    return turned<ComplexDD>(q, [&](std::uint64_t r) {
        const std::uint64_t fine = r & ((std::uint64_t{1} << fineBits_) - 1);
        const std::uint64_t coarse = r >> fineBits_;
        if (coarse == 0)
            return fine_[fine];
        if (fine == 0)
            return coarse_[coarse];
        return coarse_[coarse] * fine_[fine];
    });
}

} // namespace engine
