/*
 * Gives googletest a PrintTo overload for each of these types, which it finds by
 * argument-dependent lookup: the Qt overloads sit in the global namespace, and those for the
 * engine's enumerations sit in each enumeration's own namespace. Each enumeration's switch is
 * built from DULO_PRINT_CASE, which prints the value's name and returns. Any value no case lists
 * falls through and prints as its number.
 */
#pragma once
// How failed assertions show Qt values and the engine's enumerations: as text and names, not as
// the bytes of the object. Every test program sees these (the test main's library puts this
// header in front of each test source).

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

#include "runtime/db/value.h"
#include "runtime/view/datastore.h"

// Quoted, so that an empty string shows as "" rather than as nothing.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    // A separator goes before every entry but the first, so two entries print as {"a", "b"}.
    for (qsizetype i = 0; i < l.size(); ++i) {
        *os << (i ? ", " : "") << '"' << l[i].toStdString() << '"';
    }
    *os << '}';
}

// HexArgb puts the alpha first: opaque red prints as #ffff0000.
inline void PrintTo(const QColor& c, std::ostream* os) {
    *os << (c.isValid() ? c.name(QColor::HexArgb).toStdString() : std::string("<invalid colour>"));
}

inline void PrintTo(const QDate& d, std::ostream* os) {
    *os << (d.isValid() ? d.toString(Qt::ISODate).toStdString() : std::string("<invalid date>"));
}

inline void PrintTo(const QDateTime& d, std::ostream* os) {
    *os << (d.isValid() ? d.toString(Qt::ISODateWithMs).toStdString()
                        : std::string("<invalid datetime>"));
}

inline void PrintTo(const QVariant& v, std::ostream* os) {
    // A QVariant with no type prints <invalid>, while a typed null still names its type, as in
    // <null QString>.
    if (!v.isValid()) {
        *os << "<invalid>";
    } else if (v.isNull()) {
        *os << "<null " << v.typeName() << '>';
    } else {
        *os << v.typeName() << '(' << v.toString().toStdString() << ')';
    }
}

#define DULO_PRINT_CASE(Enum, name) \
    case Enum::name:                \
        *os << #Enum "::" #name;    \
        return

namespace dulo::db {

// A value outside the listed cases prints as ValueType(n).
inline void PrintTo(ValueType t, std::ostream* os) {
    switch (t) {
        DULO_PRINT_CASE(ValueType, Char);
        DULO_PRINT_CASE(ValueType, Long);
        DULO_PRINT_CASE(ValueType, Number);
        DULO_PRINT_CASE(ValueType, Date);
        DULO_PRINT_CASE(ValueType, DateTime);
        DULO_PRINT_CASE(ValueType, LongText);
    }
    *os << "ValueType(" << static_cast<int>(t) << ')';
}

}  // namespace dulo::db

namespace dulo::view {

inline void PrintTo(ItemStatus s, std::ostream* os) {
    switch (s) {
        DULO_PRINT_CASE(ItemStatus, NotModified);
        DULO_PRINT_CASE(ItemStatus, DataModified);
        DULO_PRINT_CASE(ItemStatus, New);
        DULO_PRINT_CASE(ItemStatus, NewModified);
    }
    *os << "ItemStatus(" << static_cast<int>(s) << ')';
}

inline void PrintTo(Buffer b, std::ostream* os) {
    switch (b) {
        DULO_PRINT_CASE(Buffer, Primary);
        DULO_PRINT_CASE(Buffer, Filter);
        DULO_PRINT_CASE(Buffer, Delete);
    }
    *os << "Buffer(" << static_cast<int>(b) << ')';
}

}  // namespace dulo::view

#undef DULO_PRINT_CASE
