#include "runtime/db/cells.h"
#include "runtime/db/transaction.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace dulo::db {

QVariant serverValue(const QVariant& v, bool exactNumber) {
    if (exactNumber && v.typeId() == QMetaType::Double && !v.isNull()) {
        const double d = v.toDouble();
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
        exact.append(record.field(i).typeID() == 2);
    }
    return exact;
}

const QStringList& Row::names() const {
    if (!named_) {
        // The embedded engine's row; the server's statement gives its names with the row.
        named_ = true;
        for (int i = 0; i < sqlite3_column_count(stmt_); ++i) {
            // As the names were always given: without the quotes of a quoted name.
            names_.append(
                QString(static_cast<const QChar*>(sqlite3_column_name16(stmt_, i))).remove(u'"'));
        }
    }
    return names_;
}

bool Row::exactNumber(int column) const {
    names();
    return exact_.value(column, false);
}

int Row::columnCount() const {
    return stmt_ != nullptr ? sqlite3_column_count(stmt_) : int(names().size());
}

QString Row::columnName(int column) const {
    return names().value(column);
}

QVariant Row::raw(int column) const {
    if (stmt_ != nullptr) {
        return column >= 0 && column < sqlite3_column_count(stmt_)
                   ? engineValue(stmt_, column, utf8_)
                   : QVariant();
    }
    return serverValue(query_->value(column), exactNumber(column));
}

QVariant Row::value(int column, ValueType type) const {
    if (stmt_ != nullptr) {
        if (column < 0 || column >= sqlite3_column_count(stmt_)) {
            return {};
        }
        // The usual cases straight from the engine's cell; the rest through the one conversion.
        const int stored = sqlite3_column_type(stmt_, column);
        if (stored == SQLITE_NULL) {
            return {};
        }
        if (stored == SQLITE_TEXT && (type == ValueType::Char || type == ValueType::LongText)) {
            return QVariant(textAt(stmt_, column, utf8_));
        }
        if (stored == SQLITE_INTEGER && type == ValueType::Long) {
            return QVariant(qlonglong(sqlite3_column_int64(stmt_, column)));
        }
        if (stored == SQLITE_FLOAT && type == ValueType::Number) {
            return QVariant(sqlite3_column_double(stmt_, column));
        }
        return fromEngine(engineValue(stmt_, column, utf8_), type);
    }
    return fromEngine(serverValue(query_->value(column), exactNumber(column)), type);
}

bool Row::isNull(int column) const {
    if (stmt_ != nullptr) {
        return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
    }
    return query_->isNull(column);
}

Row::Cell Row::cell(int column) const {
    // One look-up of the cell, then its value read where it lies (the column_* calls would
    // each look it up again).
    sqlite3_value* v = sqlite3_column_value(stmt_, column);
    Cell c;
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            c.stored = Stored::Integer;
            c.integer = sqlite3_value_int64(v);
            break;
        case SQLITE_FLOAT:
            c.stored = Stored::Float;
            c.real = sqlite3_value_double(v);
            break;
        case SQLITE_TEXT:
            c.stored = Stored::Text;
            if (utf8_) {
                c.text = sqlite3_value_text(v);
                c.bytes = c.text ? sqlite3_value_bytes(v) : 0;
            } else {
                c.text = sqlite3_value_text16(v);
                c.bytes = c.text ? sqlite3_value_bytes16(v) : 0;
            }
            break;
        case SQLITE_BLOB:
            c.stored = Stored::Blob;
            break;
        default:
            break;
    }
    return c;
}

}  // namespace dulo::db
