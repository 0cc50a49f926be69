#pragma once

// Whether a value held in a QVariant is a number, for the engine's conversions, comparisons and
// formats alike. A bool counts as one (1 or 0), as it does in conditions.

#include <QVariant>

namespace dulo::view::detail {

[[nodiscard]] inline bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Bool:
            return true;
        default:
            return false;
    }
}

// A number without a fraction part by its type (not a double or float).
[[nodiscard]] inline bool isWholeNumber(const QVariant& v) {
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

}  // namespace dulo::view::detail
