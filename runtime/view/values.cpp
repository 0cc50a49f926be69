// Values of a view: how a value becomes one of a column's type, and when two are the same.

#include <QDateTime>
#include <charconv>
#include <cmath>

#include "runtime/db/value.h"
#include "runtime/view/datastore_p.h"
#include "runtime/view/number_type.h"

namespace dulo::view {

// --- values -------------------------------------------------------------------------------

RowData::RowData(const RowData& other)
    : values(other.values),
      change(other.change ? std::make_unique<RowChange>(*other.change) : nullptr),
      seq(other.seq),
      isNew(other.isNew),
      modified(other.modified) {}

// Self-assignment is skipped; otherwise the row takes a copy built by the copy constructor, which
// duplicates the change record instead of sharing it.
RowData& RowData::operator=(const RowData& other) {
    if (this != &other) {
        *this = RowData(other);
    }
    return *this;
}

const QBitArray& RowData::dirtyBits() const {
    // Rows with no change record share this empty array, so the returned reference stays valid.
    static const QBitArray none;
    return change ? change->dirty : none;
}

// The change record is made only when first needed, so unchanged rows carry none.
RowChange& RowData::changes() {
    if (!change) {
        change = std::make_unique<RowChange>();
    }
    return *change;
}

void RowData::set(int column, const QVariant& value) {
    RowChange& c = changes();
    // Before its first change, a fetched row keeps its values as fetched; a new row keeps none,
    // since it has no stored key to be found by.
    if (!isNew && c.fetched.isEmpty()) {
        c.fetched = values;
    }
    // The dirty array grows to the column count so that setBit stays in range.
    if (c.dirty.size() < values.size()) {
        c.dirty.resize(values.size());
    }
    values.set(column, value);
    c.dirty.setBit(column);
    modified = true;
}

void RowData::settle() {
    // Dropping the change record forgets the dirty bits and the fetched copy, so the current
    // values become the baseline.
    change.reset();
    // A row inserted and never given a value was not written: it is still a new row, so the
    // value it gets later is inserted, not updated by a key it never had.
    isNew = isNew && !modified;
    modified = false;
}

QString shortestNumber(double v) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

QString typeName(const Column& column) {
    switch (column.type) {
        case ColumnType::Char:
            // For example, width 20 gives char(20).
            return QStringLiteral("char(%1)").arg(column.width);
        case ColumnType::LongText:
            return QStringLiteral("longtext");
        case ColumnType::Long:
            return QStringLiteral("long");
        case ColumnType::Number:
            return QStringLiteral("number");
        case ColumnType::Date:
            return QStringLiteral("date");
        case ColumnType::DateTime:
            return QStringLiteral("datetime");
    }
    return {};
}

// Numbers pass as they are; a string is trimmed and parsed, and refused if it is no number or
// parses to infinity or NaN.
std::optional<double> toNumber(const QVariant& v) {
    if (detail::isNumber(v)) {
        return v.toDouble();
    }
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) {
            return d;
        }
    }
    return std::nullopt;
}

QDateTime toDateTime(const QVariant& v) {
    if (v.typeId() == QMetaType::QDateTime) {
        return v.toDateTime();
    }
    if (v.typeId() == QMetaType::QDate) {
        return v.toDate().startOfDay();
    }
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // Formats are tried in turn and the first valid parse wins; each must match the whole
        // trimmed text. Any other type gives an invalid QDateTime.
        for (const char* f :
             {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
              "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd", "yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd"}) {
            const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
            if (dt.isValid()) {
                return dt;
            }
        }
    }
    return {};
}

bool coerce(const QVariant& value, ColumnType type, QVariant* out) {
    // Null or invalid input is always accepted and stored as null, whatever the type. On a false
    // return, *out is left unchanged.
    if (!value.isValid() || value.isNull()) {
        *out = QVariant();
        return true;
    }
    switch (type) {
        case ColumnType::Char:
        case ColumnType::LongText:
            if (value.typeId() == QMetaType::QDate) {
                *out = value.toDate().toString(QLatin1String(db::kDateFormat));
            } else if (value.typeId() == QMetaType::QDateTime) {
                *out = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            } else if (value.typeId() == QMetaType::Double) {
                *out = shortestNumber(value.toDouble());
            } else if (value.canConvert<QString>()) {
                *out = value.toString();
            } else {
                return false;
            }
            return true;
        case ColumnType::Long: {
            // Whole numbers stay exact: a double holds only 53 bits, so only a value with a
            // fraction goes through one.
            if (detail::isWholeNumber(value) && value.typeId() != QMetaType::ULongLong &&
                value.typeId() != QMetaType::ULong) {
                *out = value.toLongLong();
                return true;
            }
            if (value.typeId() == QMetaType::QString) {
                // The reader stops at a NUL: "1", NUL, "2" is no number, not 1.
                const QString text = value.toString();
                bool ok = false;
                // A text holding a character that unstorableCharacter finds skips the exact parse
                // and falls through to toNumber.
                const qint64 whole =
                    db::unstorableCharacter(text) < 0 ? text.trimmed().toLongLong(&ok) : 0;
                if (ok) {
                    *out = whole;
                    return true;
                }
            }
            const auto n = toNumber(value);
            // 9e18 stays below the qint64 limit of about 9.22e18, so llround cannot overflow.
            // llround rounds halves away from zero: "12.5" gives 13 and -2.5 gives -3.
            if (!n || std::fabs(*n) > 9.0e18) {
                return false;
            }
            *out = static_cast<qint64>(std::llround(*n));
            return true;
        }
        case ColumnType::Number: {
            const auto n = toNumber(value);
            if (!n) {
                return false;
            }
            *out = *n;
            return true;
        }
        case ColumnType::Date: {
            const QDateTime dt = toDateTime(value);
            if (!dt.isValid()) {
                return false;
            }
            *out = dt.date();
            return true;
        }
        case ColumnType::DateTime: {
            const QDateTime dt = toDateTime(value);
            if (!dt.isValid()) {
                return false;
            }
            *out = dt;
            return true;
        }
    }
    return false;
}

bool sameValue(const QVariant& a, const QVariant& b) {
    // Null equals only null. Two whole numbers compare as 64-bit integers, so 2^53 and 2^53+1
    // differ even though they are equal as doubles. A whole number and a fraction compare as
    // doubles, so 1 and 1.0 are the same.
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn) {
        return an && bn;
    }
    if (detail::isWholeNumber(a) && detail::isWholeNumber(b)) {
        return a.toLongLong() == b.toLongLong();
    }
    if (detail::isNumber(a) && detail::isNumber(b)) {
        return a.toDouble() == b.toDouble();
    }
    return a == b;
}

bool sameValue(const Cells& a, const Cells& b, int column) {
    using K = Cells::Kind;
    const K kind = a.kind(column);
    // Cells of the same kind compare their stored form directly, Long and Date both through the l
    // field. Differing kinds fall back to the QVariant comparison, so Long 1 and Number 1.0 are
    // still the same.
    if (kind == b.kind(column)) {
        switch (kind) {
            case K::Null:
                return true;
            case K::Long:
            case K::Date:
                return a.ref(column).l == b.ref(column).l;
            case K::Number:
                return a.ref(column).d == b.ref(column).d;
            case K::Text:
                return a.text(column) == b.text(column);
            default:
                break;
        }
    }
    return sameValue(a.value(column), b.value(column));
}

bool sameValue(const QVariant& a, const Cells& b, int column) {
    // Two texts are compared without first making a QVariant of the cell.
    if (b.kind(column) == Cells::Kind::Text && a.typeId() == QMetaType::QString) {
        return *static_cast<const QString*>(a.constData()) == b.text(column);
    }
    return sameValue(a, b.value(column));
}

}  // namespace dulo::view
