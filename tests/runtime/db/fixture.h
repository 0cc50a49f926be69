#pragma once

#include "client/schema/delivered.h"
#include "runtime/db/transaction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace dulo::db::testing {

inline QString connectString() {
    return QStringLiteral("ConnectString='DSN=dulo;UID=dba;PWD=sql'");
}

// A transaction configured for `folder` the way the client configures sqlca.
inline std::unique_ptr<Transaction> transactionFor(const QString& folder, int busyMs = 10000) {
    auto t = std::make_unique<Transaction>();
    t->setDbms(QStringLiteral("ODBC"));
    t->setUserId(QStringLiteral("dba"));
    t->setDbParm(connectString());
    t->setWorkingFolder(folder);
    t->setBusyTimeout(busyMs);
    return t;
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A working folder with the delivered database, and `sqlca` connected to it.
class DeliveredDatabase : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(schema::createDeliveredDatabase(dir.path(), QStringLiteral("ADMIN1"), &error))
            << qPrintable(error);
        sqlca = transactionFor(dir.path());
        ASSERT_EQ(sqlca->connect(), 0) << qPrintable(sqlca->sqlErrText());
    }

    QString dbPath() const { return dir.filePath(QStringLiteral("dulo.db")); }

    // One number from the database, or -1 when the statement fails.
    qint64 count(const QString& sql, const Values& values = {}, Transaction* t = nullptr) {
        qint64 n = -1;
        Transaction& tx = t ? *t : *sqlca;
        return tx.selectInto(sql, values, {&n}) == 0 ? n : -1;
    }

    void exec(const QString& sql, const Values& values = {}) {
        ASSERT_EQ(sqlca->execute(sql, values), 0)
            << qPrintable(sql) << ": " << qPrintable(sqlca->sqlErrText());
    }

    QTemporaryDir dir;
    std::unique_ptr<Transaction> sqlca;
};

}  // namespace dulo::db::testing
