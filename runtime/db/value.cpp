#include "runtime/db/value.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cmath>

namespace dulo::db {

namespace {

// A stored date or datetime taken apart. Dates are kept apart from QDateTime: a local
// QDateTime looks up the time zone when it is made, which would cost that per value read.
struct Stamp {
    QDate date;
    QTime time;  // invalid when the text has no time part
};

// Reads 'yyyy-MM-dd[ HH:mm[:ss[.fff…]]]' (also with 'T'); more than three fraction digits are
// cut to milliseconds. Returns an invalid date for anything else.
Stamp parseStamp(QStringView s) {
    auto digits = [&](qsizetype pos, qsizetype n, int* out) {
        if (pos + n > s.size()) {
            return false;
        }
        int v = 0;
        for (qsizetype i = pos; i < pos + n; ++i) {
            const char16_t c = s[i].unicode();
            if (c < '0' || c > '9') {
                return false;
            }
            v = v * 10 + (c - '0');
        }
        *out = v;
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    if (!digits(0, 4, &y) || s.size() < 10 || s[4] != u'-' || !digits(5, 2, &mo) || s[7] != u'-' ||
        !digits(8, 2, &d)) {
        return {};
    }
    const QDate date(y, mo, d);
    if (!date.isValid()) {
        return {};
    }
    if (s.size() == 10) {
        return {date, QTime()};
    }
    if ((s[10] != u' ' && s[10] != u'T') || !digits(11, 2, &h) || s.size() < 16 || s[13] != u':' ||
        !digits(14, 2, &mi)) {
        return {};
    }
    qsizetype pos = 16;
    if (pos < s.size()) {
        if (s[pos] != u':' || !digits(pos + 1, 2, &sec)) {
            return {};
        }
        pos += 3;
        if (pos < s.size()) {
            if (s[pos] != u'.' || pos + 1 == s.size()) {
                return {};
            }
            int scale = 100;
            for (qsizetype i = pos + 1; i < s.size(); ++i) {
                const char16_t c = s[i].unicode();
                if (c < '0' || c > '9') {
                    return {};
                }
                ms += (c - '0') * scale;
                scale /= 10;
            }
        }
    }
    const QTime time(h, mi, sec, ms);
    if (!time.isValid()) {
        return {};
    }
    return {date, time};
}

}  // namespace

qsizetype unstorableCharacter(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isNull()) {
            return i;
        }
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            return i;
        }
    }
    return -1;
}

QVariant toEngine(const QVariant& host) {
    if (!host.isValid()) {
        return {};
    }
    switch (host.typeId()) {
        case QMetaType::QDate: {
            const QDate d = host.toDate();
            return d.isValid() ? QVariant(d.toString(QLatin1StringView(kDateFormat))) : QVariant();
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = host.toDateTime();
            return dt.isValid() ? QVariant(dt.toString(QLatin1StringView(kDateTimeFormat)))
                                : QVariant();
        }
        case QMetaType::QString:
            // A null QString is no value; "" is a text.
            return host.toString().isNull() ? QVariant() : host;
        case QMetaType::QChar:
            return QVariant(QString(host.toChar()));
        case QMetaType::Bool:
            return QVariant(host.toBool() ? 1 : 0);
        default:
            return host;
    }
}

QVariant fromEngine(const QVariant& raw, ValueType type) {
    if (!raw.isValid() || raw.isNull()) {
        return {};
    }
    const int id = raw.typeId();
    const bool isText = id == QMetaType::QString;
    switch (type) {
        case ValueType::Char:
        case ValueType::LongText:
            if (isText) {
                return raw;  // as it is: a long list reads many texts
            }
            if (id == QMetaType::Double) {
                return QString::number(raw.toDouble(), 'g', 15);
            }
            return raw.toString();
        case ValueType::Long: {
            // All 64 bits: a stored whole number never wraps around.
            if (id == QMetaType::Double) {
                const double d = raw.toDouble();
                return std::fabs(d) < 9.2e18 ? QVariant(qlonglong(std::llround(d))) : QVariant();
            }
            bool ok = false;
            const qlonglong v =
                isText ? raw.toString().trimmed().toLongLong(&ok) : raw.toLongLong(&ok);
            return ok ? QVariant(v) : QVariant();
        }
        case ValueType::Number: {
            if (id == QMetaType::Double) {
                return raw;
            }
            bool ok = false;
            const double v = isText ? raw.toString().trimmed().toDouble(&ok) : raw.toDouble(&ok);
            return ok ? QVariant(v) : QVariant();
        }
        case ValueType::Date: {
            if (raw.typeId() == QMetaType::QDate || raw.typeId() == QMetaType::QDateTime) {
                return raw.toDate();
            }
            const Stamp stamp = parseStamp(raw.toString());
            return stamp.date.isValid() ? QVariant(stamp.date) : QVariant();
        }
        case ValueType::DateTime: {
            if (raw.typeId() == QMetaType::QDate || raw.typeId() == QMetaType::QDateTime) {
                return raw.toDateTime();
            }
            // A datetime stays in local time, as every datetime of the system is; only a
            // QDateTime of that kind can say so, and making one needs the zone's offset.
            const Stamp stamp = parseStamp(raw.toString());
            if (!stamp.date.isValid()) {
                return {};
            }
            const QDateTime dt(stamp.date, stamp.time.isValid() ? stamp.time : QTime(0, 0));
            return dt.isValid() ? QVariant(dt) : QVariant();
        }
    }
    return {};
}

}  // namespace dulo::db
