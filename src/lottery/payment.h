// How a winning ticket is really paid: the cash value of an advertised annuity, a pool shared
// among the draw's winners, tax withheld. The order is fixed, and each step rounds down to a whole
// number of the currency's minor units (the cent), so that every figure is reproducible: the
// advertised amount times the cash value, then divided by the winners, then less tax.
#pragma once

#include "lottery/fraction.h"

#include <cstdint>
#include <optional>

namespace lottery {

struct PaymentTerms {
    // What the cash option pays of an annuity's advertised amount; empty: the advertised amount.
    std::optional<Fraction> cashValue;
    Fraction tax;             // taken of every prize above taxFree, on the prize's whole amount
    std::int64_t taxFree = 0; // the largest prize that is paid whole, in minor units
    // Other tickets in each draw, each a random pick, among whose winners a pool is shared; empty:
    // a pool is paid whole to each winner.
    std::optional<std::int64_t> sold;
    std::int64_t draws = 1; // draws the run's tickets are bought for, each

    bool operator==(const PaymentTerms&) const = default;
};

// What one winning ticket is paid of an amount advertised as `advertised`, shared by `winners`
// winning tickets (1 when it is not shared), under the terms.
std::int64_t paidAmount(std::int64_t advertised, bool annuity, std::int64_t winners,
                        const PaymentTerms& terms);

} // namespace lottery
