/*
 * Rounds half away from zero on decimal digits rather than on the binary value: detail::toDecimal
 * gives the sign and the whole and fraction digits, which are joined into text and parsed back.
 */
#include "runtime/view/rounding.h"

#include <QString>
#include <cmath>

#include "runtime/view/format_decimal.h"

namespace dulo::view {

double roundHalfAway(double value, int decimals) {
    if (!std::isfinite(value)) {
        return value;
    }
    const detail::Decimal d = detail::toDecimal(value, decimals);
    QString text = d.whole.isEmpty() ? QStringLiteral("0") : d.whole;
    if (!d.fraction.isEmpty()) {
        text += QLatin1Char('.') + d.fraction;
    }
    const double magnitude = text.toDouble();
    return d.negative ? -magnitude : magnitude;
}

}  // namespace dulo::view
