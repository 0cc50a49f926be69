#pragma once

// What is particular to the server edition (PostgreSQL through ODBC), kept out of the public
// headers.

#include <QHash>
#include <QString>
#include <QStringList>

class QSqlDatabase;
class QSqlQuery;

namespace dulo::db::server {

// The ODBC connect string for the server that a connect string's pairs name (DRIVER, SERVER,
// PORT, DATABASE, UID, PWD; nothing else passes), every value in braces, with the options the
// program relies on. Empty, with `error` set, when a pair it needs is missing.
[[nodiscard]] QString odbcConnectString(const QHash<QString, QString>& pairs, QString* error);

// The SQLSTATE of the last error on a statement, or on the connection (commit, rollback); empty
// when the driver tells none.
[[nodiscard]] QString sqlStateOf(const QSqlQuery& query);
[[nodiscard]] QString sqlStateOf(const QSqlDatabase& db);

// The tables of `required` that the connected database lacks; `error` is set (and the list
// empty) when the database cannot be read at all.
[[nodiscard]] QStringList missingTables(const QSqlDatabase& db, const QStringList& required,
                                        QString* error);

}  // namespace dulo::db::server
