#pragma once
// Opens a benchmark's database, dulo.db in its temporary folder, the way a client connects; and
// runs the statements that fill it straight through sqlite3.

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <QString>

#include "runtime/db/transaction.h"
#include "runtime/view/definition.h"

namespace dulo::bench {

// Connects `transaction` to dulo.db in `folder`; a benchmark without its database cannot run, so
// the program ends with the engine's text when it cannot.
inline void connectBenchDatabase(db::Transaction& transaction, const QString& folder) {
    transaction.setWorkingFolder(folder);
    transaction.setDbParm(QStringLiteral("ConnectString='DSN=dulo;UID=dba;PWD=sql'"));
    if (transaction.connect() != 0) {
        fprintf(stderr, "cannot open the bench database: %s\n",
                transaction.sqlErrText().toUtf8().constData());
        std::exit(1);
    }
}

// A benchmark whose statement fails measures nothing: the program ends with the engine's text.
inline void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

inline void exec(sqlite3* db, const char* sql) {
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

// The SQL of the program's view `view` prepared on `db`, its arguments bound by name as texts:
// the floor a window's retrieve is held against. The program ends when the view is unknown.
inline sqlite3_stmt* prepareView(sqlite3* db, const QString& view,
                                 const std::map<std::string, std::string>& args) {
    const auto def = view::ViewDefinition::byName(view);
    if (!def) {
        fprintf(stderr, "no view %s\n", view.toUtf8().constData());
        std::exit(1);
    }
    const QByteArray sql = def->sql.toUtf8();
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr), db, sql.constData());
    for (const auto& [name, value] : args) {
        const int at = sqlite3_bind_parameter_index(s, (":" + name).c_str());
        sqlite3_bind_text(s, at, value.c_str(), -1, SQLITE_TRANSIENT);
    }
    return s;
}

}  // namespace dulo::bench
