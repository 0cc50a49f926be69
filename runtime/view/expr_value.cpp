#include "runtime/view/expr_value.h"

#include "runtime/text/gbk.h"

#include <QDateTime>

#include <limits>

namespace dulo::view::detail {

qint64 toMs(const QDateTime& dt) {
    return dt.date().toJulianDay() * kMsPerDay + dt.time().msecsSinceStartOfDay();
}

QDateTime fromMs(qint64 ms) {
    qint64 day = ms / kMsPerDay;
    qint64 rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

Value Value::fromVariant(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::QString:
            return text(v.toString());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
            return integer(v.toLongLong());
        case QMetaType::ULongLong:
        case QMetaType::ULong: {
            const qulonglong u = v.toULongLong();
            if (u > qulonglong(std::numeric_limits<qint64>::max())) {
                return number(double(u));
            }
            return integer(qint64(u));
        }
        case QMetaType::Double:
        case QMetaType::Float:
            return number(v.toDouble());
        case QMetaType::Bool:
            return boolean(v.toBool());
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            return d.isValid() ? date(d.toJulianDay()) : null();
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            return dt.isValid() ? dateTime(toMs(dt)) : null();
        }
        default:
            return null();
    }
}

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

bool isAscii(const QString& s) {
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

int compareText(const QString& a, const QString& b) {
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

int compare(const Value& a, const Value& b, bool* comparable) {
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
        const qint64 x = a.kind == K::Date ? a.l * kMsPerDay : a.l;
        const qint64 y = b.kind == K::Date ? b.l * kMsPerDay : b.l;
        return order(x, y);
    }
    if (a.kind == K::Bool && b.kind == K::Bool) {
        return order(a.l, b.l);
    }
    *comparable = false;
    return 0;
}

}  // namespace dulo::view::detail
