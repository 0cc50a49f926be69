#include "runtime/db/server.h"

#include "runtime/db/transaction.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

namespace dulo::db::server {

namespace {

// The ODBC handle inside a driver's QVariant (statement or connection), or nullptr.
SQLHANDLE handleIn(const QVariant& v) {
    if (!v.isValid() ||
        (qstrcmp(v.typeName(), "SQLHANDLE") != 0 && qstrcmp(v.typeName(), "void*") != 0)) {
        return nullptr;
    }
    return *static_cast<const SQLHANDLE*>(v.constData());
}

QString stateOf(SQLSMALLINT type, SQLHANDLE handle) {
    if (handle == nullptr) {
        return {};
    }
    // The first record that names a state; the driver may put a general one after it.
    for (SQLSMALLINT record = 1; record < 10; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[8] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecA(type, handle, record, state, &native, message,
                                            SQLSMALLINT(sizeof message), &length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
            break;
        }
        const QString s = QString::fromLatin1(reinterpret_cast<const char*>(state), 5);
        if (!s.startsWith(QLatin1String("01")) && s != QLatin1String("00000")) {
            return s;
        }
    }
    return {};
}

}  // namespace

QString odbcConnectString(const QHash<QString, QString>& pairs, QString* error) {
    for (const char* key : {"DRIVER", "SERVER", "DATABASE"}) {
        if (pairs.value(QString::fromLatin1(key)).trimmed().isEmpty()) {
            *error = QStringLiteral("The connection names no %1").arg(QString::fromLatin1(key));
            return {};
        }
    }
    QString text;
    for (const char* key : {"DRIVER", "SERVER", "PORT", "DATABASE", "UID", "PWD"}) {
        const QString k = QString::fromLatin1(key);
        if (!pairs.contains(k)) {
            continue;
        }
        if (k == QLatin1String("PORT")) {
            // The driver takes no braces around a number; only digits pass.
            bool ok = false;
            const int port = pairs.value(k).trimmed().toInt(&ok);
            if (!ok || port <= 0 || port > 65535) {
                *error = QStringLiteral("The connection's port is no port number");
                return {};
            }
            text += QStringLiteral("PORT=%1;").arg(port);
            continue;
        }
        const QString value = pairs.value(k);
        if (k == QLatin1String("PWD") || k == QLatin1String("DRIVER")) {
            text += k + u'=' + quoteConnectValue(value) + u';';
            continue;
        }
        // The driver reads braces only around the password; a name that could end its pair
        // or open another is refused rather than passed on.
        static const QRegularExpression unsafe(QStringLiteral("[;{}=]|^\\s|\\s$"));
        if (value.contains(unsafe)) {
            *error = QStringLiteral("The connection's %1 holds a character it cannot carry").arg(k);
            return {};
        }
        text += k + u'=' + value + u';';
    }
    // Statements are compiled by the server once and kept; their host values go without a type
    // of their own, so that a value takes the type of the column it meets as on the embedded
    // engine (the dialect types the few that meet none). The driver's own undoing of a failed
    // statement is off: it loses its way beside the program's savepoints, and the transaction
    // object undoes the statement itself.
    return text + QStringLiteral("UseServerSidePrepare=1;Protocol=7.4-0;");
}

QString sqlStateOf(const QSqlQuery& query) {
    return query.result() ? stateOf(SQL_HANDLE_STMT, handleIn(query.result()->handle()))
                          : QString();
}

QString sqlStateOf(const QSqlDatabase& db) {
    return db.driver() ? stateOf(SQL_HANDLE_DBC, handleIn(db.driver()->handle())) : QString();
}

QStringList missingTables(const QSqlDatabase& db, const QStringList& required, QString* error) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                   "table_schema = current_schema()"))) {
        *error = query.lastError().text();
        return {};
    }
    QSet<QString> present;
    while (query.next()) {
        present.insert(query.value(0).toString().toLower());
    }
    QStringList missing;
    for (const QString& table : required) {
        if (!present.contains(table.toLower())) {
            missing.append(table);
        }
    }
    return missing;
}

}  // namespace dulo::db::server
