/*
 * Converts between QVariant and the evaluator's Value and ValueRef, and maps datetimes to a
 * millisecond count from the Julian epoch and back. It also orders two values for comparisons and
 * sorts. ValueRef::of reads the common variant types inline and passes the rest to ofOther, where
 * any type not handled stays null. compare decides how each pair of kinds meets and hands text
 * pairs to compareText, which falls back to the GBK ordering of the text library for non-ASCII
 * text.
 */
#include "runtime/view/expr_value.h"

#include "runtime/text/gbk.h"

#include <QDateTime>

#include <limits>

namespace dulo::view::detail {

// Computes day × kMsPerDay plus milliseconds since midnight. On overflow it clamps to the qint64
// minimum or maximum, by the sign of the Julian day.
qint64 toMs(const QDateTime& dt) {
    qint64 ms = 0;
    // A date near the end of the calendar has no millisecond count: it stays at the end.
    if (__builtin_mul_overflow(dt.date().toJulianDay(), kMsPerDay, &ms) ||
        __builtin_add_overflow(ms, qint64(dt.time().msecsSinceStartOfDay()), &ms)) {
        return dt.date().toJulianDay() < 0 ? std::numeric_limits<qint64>::min()
                                           : std::numeric_limits<qint64>::max();
    }
    return ms;
}

// Floor division, so a negative count lands on the day before: ms = -1 gives day -1 and rest 86
// 399 999, the last millisecond of that day.
QDateTime fromMs(qint64 ms) {
    qint64 day = ms / kMsPerDay;
    qint64 rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

// Any type not listed, and any invalid date or datetime, leaves the result Null.
ValueRef ValueRef::ofOther(const QVariant& v, int type) {
    using K = Value::Kind;
    ValueRef r;
    const void* p = v.constData();
    switch (type) {
        case QMetaType::Int:
            r.kind = K::Long;
            r.l = *static_cast<const int*>(p);
            break;
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
            r.kind = K::Long;
            r.l = v.toLongLong();
            break;
        case QMetaType::ULongLong:
        case QMetaType::ULong: {
            const qulonglong u = v.toULongLong();
            // Values above the qint64 maximum become a double Number rather than wrapping
            // negative.
            if (u > qulonglong(std::numeric_limits<qint64>::max())) {
                r.kind = K::Number;
                r.d = double(u);
            } else {
                r.kind = K::Long;
                r.l = qint64(u);
            }
            break;
        }
        case QMetaType::Float:
            r.kind = K::Number;
            r.d = v.toDouble();
            break;
        case QMetaType::Bool:
            r.kind = K::Bool;
            r.l = v.toBool() ? 1 : 0;
            break;
        case QMetaType::QDate: {
            const QDate& d = *static_cast<const QDate*>(p);
            if (d.isValid()) {
                r.kind = K::Date;
                r.l = d.toJulianDay();
            }
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime& dt = *static_cast<const QDateTime*>(p);
            if (dt.isValid()) {
                r.kind = K::DateTime;
                r.l = toMs(dt);
            }
            break;
        }
        default:
            break;
    }
    return r;
}

// Strings go straight to text() so the Value owns its text. Every other type passes through
// ValueRef::of, whose text view would not outlive the variant.
Value Value::fromVariant(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) {
        return text(*static_cast<const QString*>(v.constData()));  // shared, not copied
    }
    return fromRef(ValueRef::of(v));
}

Value Value::fromRef(const ValueRef& r) {
    switch (r.kind) {
        case Kind::Null:
            return null();
        case Kind::Text:
            return text(r.s.toString());
        case Kind::Number:
            return number(r.d);
        default:
            return integral(r.kind, r.l);
    }
}

// A Long that fits in an int goes back as an int variant; larger ones stay 64-bit.
QVariant Value::toVariant() const {
    switch (kind) {
        case Kind::Null:
            return {};
        case Kind::Bool:
            return QVariant(l != 0);
        case Kind::Long:
            if (l >= std::numeric_limits<int>::min() && l <= std::numeric_limits<int>::max()) {
                return QVariant(int(l));
            }
            return QVariant(l);
        case Kind::Number:
            return QVariant(d);
        case Kind::Text:
            return QVariant(s);
        case Kind::Date:
            return QVariant(QDate::fromJulianDay(l));
        case Kind::DateTime:
            return QVariant(fromMs(l));
    }
    return {};
}

bool Value::truth() const {
    switch (kind) {
        case Kind::Bool:
        case Kind::Long:
            return l != 0;
        case Kind::Number:
            return d != 0.0;
        default:
            return false;
    }
}

namespace {

bool isAscii(QStringView s) {
    for (const QChar c : s) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

template <typename T>
int order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// Answers only -1, 0 or 1. Equal texts return 0 before any ordering work.
int compareText(QStringView a, QStringView b) {
    if (a == b) {
        return 0;
    }
    if (isAscii(a) && isAscii(b)) {
        // ASCII is one byte per character in GBK: UTF-16 order is the byte order.
        return a.compare(b) < 0 ? -1 : 1;
    }
    int c = text::compareGbk(a, b);
    if (c == 0) {
        // Different texts that GBK cannot tell apart (characters it lacks) still differ.
        c = a.compare(b);
    }
    return c < 0 ? -1 : 1;
}

// Two Longs compare as integers, which keeps large values exact. A Long against a Number compares
// as doubles.
int compare(const ValueRef& a, const ValueRef& b, bool* comparable) {
    using K = Value::Kind;
    *comparable = true;
    if (a.isNumeric() && b.isNumeric()) {
        if (a.kind == K::Long && b.kind == K::Long) {
            return order(a.l, b.l);
        }
        return order(a.toDouble(), b.toDouble());
    }
    if (a.kind == K::Text && b.kind == K::Text) {
        return compareText(a.s, b.s);
    }
    const auto isTime = [](K k) { return k == K::Date || k == K::DateTime; };
    if (isTime(a.kind) && isTime(b.kind)) {
        if (a.kind == b.kind) {
            return order(a.l, b.l);
        }
        // A date against a datetime: day by day, then the time of day (a date is its
        // midnight). No date is turned into milliseconds, which a far date has no room for.
        const auto dayAndTime = [](const ValueRef& v) -> std::pair<qint64, qint64> {
            if (v.kind == K::Date) {
                return {v.l, 0};
            }
            // The same floor split as fromMs: a negative millisecond count belongs to the day
            // before, with a positive time of day.
            const qint64 rest = v.l % kMsPerDay;
            return rest < 0 ? std::pair{v.l / kMsPerDay - 1, rest + kMsPerDay}
                            : std::pair{v.l / kMsPerDay, rest};
        };
        const auto [dayA, timeA] = dayAndTime(a);
        const auto [dayB, timeB] = dayAndTime(b);
        return dayA != dayB ? order(dayA, dayB) : order(timeA, timeB);
    }
    // Bools compare as 0 and 1, so false orders before true.
    if (a.kind == K::Bool && b.kind == K::Bool) {
        return order(a.l, b.l);
    }
    *comparable = false;
    return 0;
}

}  // namespace dulo::view::detail
