#pragma once

// A cell of a result as the transaction object hands it over, read from either engine: null,
// text, qint64 or double, whatever the engine's driver gives. The engines' own: only their
// sources include it, so the public headers name no engine.

#include <QList>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

class QSqlRecord;

namespace dulo::db {

// A text cell of the embedded engine in the file's own encoding (`utf8`, otherwise UTF-16), so
// that the engine converts nothing into a buffer of its own on the way.
inline QString textAt(sqlite3_stmt* stmt, int column, bool utf8) {
    if (utf8) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
    }
    const void* text = sqlite3_column_text16(stmt, column);
    return QString(static_cast<const QChar*>(text), sqlite3_column_bytes16(stmt, column) / 2);
}

// A stored value of the embedded engine as it is: null, qint64, double or text.
inline QVariant engineValue(sqlite3_stmt* stmt, int column, bool utf8) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, column));
        case SQLITE_NULL:
            return {};
        default:
            return QVariant(textAt(stmt, column, utf8));
    }
}

// A value the server's driver hands over, in the forms the embedded engine gives: whole
// numbers as qint64, dates and datetimes as their stored texts.
// `exactNumber`: the column is the server's exact numeric type, which a sum of whole numbers
// has; a whole value there is a whole number, as the embedded engine's sum gives it.
[[nodiscard]] QVariant serverValue(const QVariant& v, bool exactNumber = false);

// Which result columns are of the server's exact numeric type (ODBC's SQL_NUMERIC, 2).
[[nodiscard]] QList<bool> exactNumberColumns(const QSqlRecord& record);

}  // namespace dulo::db
