// Amounts in the JSON: in the currency's units, a whole number when the amount is one, else its
// decimal (2.84), so that a reader never has to know the minor unit.
#pragma once

#include "lottery/money.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace render {

inline nlohmann::ordered_json moneyJson(const lottery::Currency& currency, std::int64_t minor) {
    const std::int64_t unit = lottery::minorPerUnit(currency.decimals);
    if (minor % unit == 0)
        return minor / unit;
    // One division, correctly rounded: the double nearest the decimal, which prints as it.
    return static_cast<double>(minor) / static_cast<double>(unit);
}

// An average amount, in the currency's units.
inline nlohmann::ordered_json moneyJson(const lottery::Currency& currency, double minor) {
    return minor / static_cast<double>(lottery::minorPerUnit(currency.decimals));
}

} // namespace render
