/*
 * Computes one winner's payout by integer steps, counting zero or negative winners as one.
 */
#include "lottery/payment.h"

namespace lottery {

std::int64_t paidAmount(std::int64_t advertised, bool annuity, std::int64_t winners,
                        const PaymentTerms& terms) {
    std::int64_t amount = annuity && terms.cashValue ? terms.cashValue->of(advertised) : advertised;
    amount /= winners > 0 ? winners : 1;
    // Tests the share, not the pool: 1000 between two with taxFree 500 pays 500 untaxed.
    if (amount > terms.taxFree)
        amount = Fraction{Fraction::whole - terms.tax.millionths}.of(amount);
    return amount;
}

} // namespace lottery
