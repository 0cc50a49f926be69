/*
 * Checks that a code is exactly three ASCII digits: "007" passes, while "7a0" and "07" fail.
 */
#include "client/codes/three_digit_code.h"

namespace dulo::client {

bool isThreeDigitCode(const QString& text) {
    if (text.size() != 3) {
        return false;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

}  // namespace dulo::client
