// A fresh process that connects to dulo.db in <folder> as the program connects, reads the table
// `t` through once and prints the minor page faults of that read, then the bytes it read.
//
//   first_read <folder>

#include <QCoreApplication>

#include <sys/resource.h>

#include <cstdio>

#include "runtime/db/transaction.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        fprintf(stderr, "usage: first_read <folder>\n");
        return 2;
    }
    dulo::db::Transaction t;
    t.setDbParm(QStringLiteral("ConnectString='DSN=dulo;UID=dba;PWD=sql'"));
    t.setWorkingFolder(QString::fromLocal8Bit(argv[1]));
    t.setRequiredTables({QStringLiteral("t")});
    if (t.connect() != 0) {
        fprintf(stderr, "%s\n", qPrintable(t.sqlErrText()));
        return 1;
    }
    rusage before{};
    rusage after{};
    qint64 bytes = 0;
    getrusage(RUSAGE_SELF, &before);
    const int rc = t.selectInto(QStringLiteral("SELECT sum(length(b)) FROM t"), {}, {&bytes});
    getrusage(RUSAGE_SELF, &after);
    if (rc != 0) {
        fprintf(stderr, "%s\n", qPrintable(t.sqlErrText()));
        return 1;
    }
    printf("%ld %lld\n", after.ru_minflt - before.ru_minflt, bytes);
    return 0;
}
