/*
 * Converts values bound for the server into the types the server receives, and forwards Row's
 * column access to its statement. serverValue turns small integers and bools into qint64, floats
 * into double, and dates through toEngine. Nulls of these types become an invalid QVariant.
 * exactNumberColumns builds the per-column flags that tell serverValue when a whole double should
 * become an integer.
 */
#include "runtime/db/cells.h"
#include "runtime/db/connection.h"

#include <QSqlField>
#include <QSqlRecord>

#include <cmath>

namespace dulo::db {

QVariant serverValue(const QVariant& v, bool exactNumber) {
    if (exactNumber && v.typeId() == QMetaType::Double && !v.isNull()) {
        const double d = v.toDouble();
        // A whole double below 2^53 in magnitude converts to qint64 exactly: 42.0 becomes 42.
        // Values such as 2.5 or 1e17 stay doubles and go on to the switch.
        if (std::trunc(d) == d && std::abs(d) < 9007199254740992.0) {
            return QVariant(qint64(d));
        }
    }
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::ULongLong:
            // A null of any of these types loses its type and becomes an invalid QVariant.
            return v.isNull() ? QVariant() : QVariant(v.toLongLong());
        case QMetaType::Bool:
            return v.isNull() ? QVariant() : QVariant(qint64(v.toBool() ? 1 : 0));
        case QMetaType::Float:
            return v.isNull() ? QVariant() : QVariant(v.toDouble());
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            return toEngine(v);
        default:
            return v.isNull() ? QVariant() : v;
    }
}

QList<bool> exactNumberColumns(const QSqlRecord& record) {
    QList<bool> exact;
    for (int i = 0; i < record.count(); ++i) {
        // There is one flag per field, in record order, so index i matches the column i passed
        // with serverValue's exactNumber.
        exact.append(record.field(i).typeID() == 2);
    }
    return exact;
}

// Each engine reads its own rows (connection_embedded.cpp, connection_server.cpp).

int Row::columnCount() const {
    // Each accessor forwards to statement_ with the same column index.
    return statement_->columnCount();
}

QString Row::columnName(int column) const {
    return statement_->columnName(column);
}

QVariant Row::raw(int column) const {
    return statement_->raw(column);
}

QVariant Row::value(int column, ValueType type) const {
    return statement_->value(column, type);
}

bool Row::isNull(int column) const {
    return statement_->isNull(column);
}

}  // namespace dulo::db
