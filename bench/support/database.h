#pragma once
// Opens a benchmark's database, dulo.db in its temporary folder, the way a client connects.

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

}  // namespace dulo::bench
