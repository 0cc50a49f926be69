#pragma once

// Values as the evaluator carries them: a small tagged union, cheaper than QVariant in the
// inner loop of a filter. Dates are Julian days and datetimes milliseconds from the Julian
// epoch, both without a time zone, so that they compare as plain integers.

#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstdint>

namespace dulo::view::detail {

struct ValueRef;

struct Value {
    enum class Kind : std::uint8_t { Null, Bool, Long, Number, Text, Date, DateTime };

    Kind kind = Kind::Null;
    union {
        qint64 l = 0;  // Long, Date (Julian day), DateTime (ms), Bool (0/1)
        double d;      // Number
    };
    QString s;  // Text

    static Value null() { return {}; }
    static Value boolean(bool b) { return integral(Kind::Bool, b ? 1 : 0); }
    static Value integer(qint64 v) { return integral(Kind::Long, v); }
    static Value number(double v) {
        Value r;
        r.kind = Kind::Number;
        r.d = v;
        return r;
    }
    static Value text(QString v) {
        Value r;
        r.kind = Kind::Text;
        r.s = std::move(v);
        return r;
    }
    static Value date(qint64 julianDay) { return integral(Kind::Date, julianDay); }
    static Value dateTime(qint64 ms) { return integral(Kind::DateTime, ms); }

    static Value fromVariant(const QVariant& v);
    static Value fromRef(const ValueRef& v);
    [[nodiscard]] QVariant toVariant() const;

    [[nodiscard]] bool isNull() const { return kind == Kind::Null; }
    [[nodiscard]] bool isNumeric() const { return kind == Kind::Long || kind == Kind::Number; }
    [[nodiscard]] double toDouble() const { return kind == Kind::Number ? d : double(l); }
    // True for a true Bool or a non-zero number; false for everything else, null included.
    [[nodiscard]] bool truth() const;

    // A value of an integral kind (Bool, Long, Date, DateTime).
    static Value integral(Kind k, qint64 v) {
        Value r;
        r.kind = k;
        r.l = v;
        return r;
    }
};

// A value read where it stands: a Value whose text is borrowed from a cell, a constant or a
// scratch value instead of copied, so that reading a cell in a filter costs no copy. Valid as
// long as what it was read from.
struct ValueRef {
    Value::Kind kind = Value::Kind::Null;
    union {
        qint64 l = 0;
        double d;
    };
    QStringView s;  // Text

    static ValueRef of(const Value& v) {
        ValueRef r;
        r.kind = v.kind;
        if (v.kind == Value::Kind::Number) {
            r.d = v.d;
        } else {
            r.l = v.l;
        }
        r.s = v.s;
        return r;
    }
    // A filter reads one of these per cell: the common kinds are read here, in line, from the
    // variant's own storage; its converting getters would cost a call through its type each.
    static ValueRef of(const QVariant& v) {
        ValueRef r;
        const int type = v.typeId();
        if (type == QMetaType::QString) {
            r.kind = Value::Kind::Text;
            r.s = *static_cast<const QString*>(v.constData());
        } else if (type == QMetaType::Double) {
            r.kind = Value::Kind::Number;
            r.d = *static_cast<const double*>(v.constData());
        } else if (type == QMetaType::LongLong) {
            r.kind = Value::Kind::Long;
            r.l = *static_cast<const qlonglong*>(v.constData());
        } else {
            r = ofOther(v, type);
        }
        return r;
    }

    [[nodiscard]] bool isNull() const { return kind == Value::Kind::Null; }
    [[nodiscard]] bool isNumeric() const {
        return kind == Value::Kind::Long || kind == Value::Kind::Number;
    }
    [[nodiscard]] double toDouble() const { return kind == Value::Kind::Number ? d : double(l); }

  private:
    static ValueRef ofOther(const QVariant& v, int type);
};

inline constexpr qint64 kMsPerDay = 86'400'000;

qint64 toMs(const QDateTime& dt);
QDateTime fromMs(qint64 ms);

// Orders two values: numbers by value, texts in GBK byte order, dates and datetimes in time
// (a date counts as its midnight), false before true. *comparable is false for any other pair
// (null included) and the answer is then 0.
int compare(const ValueRef& a, const ValueRef& b, bool* comparable);

// GBK byte order of two texts, with a fast path for the common all-ASCII case.
int compareText(QStringView a, QStringView b);

}  // namespace dulo::view::detail
