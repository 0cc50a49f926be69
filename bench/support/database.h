#pragma once
// Opens a benchmark's database, dulo.db in its temporary folder, the way a client connects; and
// runs the statements that fill it straight through sqlite3.

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

#include <QString>

#include "runtime/db/transaction.h"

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

}  // namespace dulo::bench
