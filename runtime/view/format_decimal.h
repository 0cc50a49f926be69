#pragma once

// Decimal digits of a double, rounded half away from zero on its decimal value to 15 significant
// digits, so that 2.675 (stored as 2.67499999…) rounds to 2.68 as a person reading "2.675"
// expects. The one rounding of the system (roundHalfAway) and every number format go through
// here.

#include <QString>

namespace dulo::view::detail {

struct Decimal {
    bool negative = false;  // only when some digit is not zero
    QString whole;          // digits before the point, no leading zeros ("" for zero)
    QString fraction;       // exactly `decimals` digits (none when decimals <= 0)
};

// `decimals` may be negative: -2 rounds to hundreds. Non-finite values give zero.
[[nodiscard]] Decimal toDecimal(double value, int decimals);

}  // namespace dulo::view::detail
