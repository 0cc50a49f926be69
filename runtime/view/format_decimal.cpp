#include "runtime/view/format_decimal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace dulo::view::detail {

namespace {

constexpr int kSignificantDigits = 15;

// Adds one unit at the last digit of `digits` (ASCII '0'..'9'); answers true on a carry out.
bool increment(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    return true;
}

}  // namespace

Decimal toDecimal(double value, int decimals) {
    Decimal out;
    if (!std::isfinite(value) || value == 0.0) {
        out.fraction = QString(std::max(decimals, 0), QLatin1Char('0'));
        return out;
    }
    // The decimal value as shown, to 15 significant digits: "d.ddddddddddddddde±x". Digits past
    // the 15th are the binary's noise (3 * 0.155 is 0.46499999999999997) and must not decide a
    // rounding.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::scientific, kSignificantDigits - 1);
    const std::string sci(buf, res.ptr);
    const auto e = sci.find('e');
    std::string mantissa;
    for (std::size_t i = 0; i < e; ++i) {
        if (sci[i] != '.') {
            mantissa += sci[i];
        }
    }
    const int exponent = std::atoi(sci.c_str() + e + 1);

    // All digits with the point after `point` of them (point may be <= 0 or past the end).
    int point = exponent + 1;
    std::string digits = mantissa;
    if (point <= 0) {
        digits = std::string(std::size_t(-point) + 1, '0') + digits;
        point = 1;
    }
    if (int(digits.size()) < point) {
        digits.append(std::size_t(point) - digits.size(), '0');
    }

    // Keep `point + decimals` digits, rounding on the first one dropped.
    int keep = point + decimals;
    if (keep < 0) {
        keep = 0;
    }
    if (keep < int(digits.size())) {
        const bool up = digits[std::size_t(keep)] >= '5';
        digits.resize(std::size_t(keep));
        if (up && increment(digits)) {
            digits.insert(digits.begin(), '1');
            ++point;
            ++keep;
        }
    }
    if (int(digits.size()) < keep) {
        digits.append(std::size_t(keep) - digits.size(), '0');
    }
    // A negative `decimals` zeroes the places it rounded away.
    if (decimals < 0 && int(digits.size()) < point) {
        digits.append(std::size_t(point) - digits.size(), '0');
    }

    std::string whole = digits.substr(0, std::size_t(std::min<int>(point, int(digits.size()))));
    const std::string fraction =
        decimals > 0 ? digits.substr(std::size_t(std::min<int>(point, int(digits.size())))) : "";
    const auto firstNonZero = whole.find_first_not_of('0');
    whole = firstNonZero == std::string::npos ? std::string() : whole.substr(firstNonZero);

    out.whole = QString::fromLatin1(whole);
    out.fraction = QString::fromLatin1(fraction);
    out.negative =
        value < 0 && (!whole.empty() || fraction.find_first_not_of('0') != std::string::npos);
    return out;
}

}  // namespace dulo::view::detail
