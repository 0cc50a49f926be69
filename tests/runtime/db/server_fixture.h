#pragma once

// A PostgreSQL server for the engine tests, named by DULO_TEST_PGHOST, DULO_TEST_PGPORT,
// DULO_TEST_PGUSER and DULO_TEST_PGPASSWORD (the user may create databases). Without them the
// server tests are skipped. Each test gets a database of its own, dropped afterwards.

#include "fixture.h"
#include "runtime/db/dialect.h"

#include <QCoreApplication>
#include <QUuid>

#include <optional>

namespace dulo::db::testing {

struct TestServer {
    QString host;
    int port = 5432;
    QString user;
    QString password;

    [[nodiscard]] QString connectString(const QString& database) const {
        return serverConnectString(host, port, database, user, password);
    }
};

inline std::optional<TestServer> testServer() {
    const QString host = qEnvironmentVariable("DULO_TEST_PGHOST");
    if (host.isEmpty()) {
        return std::nullopt;
    }
    TestServer s;
    s.host = host;
    s.port = qEnvironmentVariableIntValue("DULO_TEST_PGPORT");
    if (s.port == 0) {
        s.port = 5432;
    }
    s.user = qEnvironmentVariable("DULO_TEST_PGUSER");
    s.password = qEnvironmentVariable("DULO_TEST_PGPASSWORD");
    return s;
}

// A transaction on the server's database `database`, configured as the client configures sqlca.
inline std::unique_ptr<Transaction> serverTransaction(const TestServer& server,
                                                      const QString& database, int busyMs = 10000,
                                                      const QStringList& required = {}) {
    auto t = std::make_unique<Transaction>();
    t->setDbms(QStringLiteral("ODBC"));
    t->setUserId(QStringLiteral("dba"));
    t->setDbParm(server.connectString(database));
    t->setBusyTimeout(busyMs);
    t->setRequiredTables(required);
    return t;
}

// A database name of a test's own on the test server; the database, when the test made it, is
// dropped with it (other clients' connections to it closed).
class ScratchDatabase {
  public:
    ScratchDatabase(const TestServer& server, const char* prefix)
        : server_(server),
          name_(QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(16)) {
    }
    ~ScratchDatabase() {
        auto admin = serverTransaction(server_, QStringLiteral("postgres"));
        const bool dropped =
            admin->connect() == 0 && admin->execute(QStringLiteral("DROP DATABASE IF EXISTS ") +
                                                    name_ + QStringLiteral(" WITH (FORCE)")) == 0;
        EXPECT_TRUE(dropped) << qPrintable(name_) << ": " << qPrintable(admin->sqlErrText());
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    [[nodiscard]] const QString& name() const { return name_; }

  private:
    TestServer server_;
    QString name_;
};

// A test that needs the test server; skipped without one.
class OnTestServer : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto s = testServer();
        if (!s) {
            GTEST_SKIP() << "no test server (DULO_TEST_PGHOST)";
        }
        server = *s;
    }

    TestServer server;
};

// A new database on the test server with the tests' small schema, and `sqlca` connected to it.
class ServerDatabase : public OnTestServer {
  protected:
    void SetUp() override {
        OnTestServer::SetUp();
        if (IsSkipped()) {
            return;
        }
        scratch = std::make_unique<ScratchDatabase>(server, "dulo_test_");
        database = scratch->name();
        auto admin = serverTransaction(server, QStringLiteral("postgres"));
        ASSERT_EQ(admin->connect(), 0) << qPrintable(admin->sqlErrText());
        ASSERT_EQ(admin->execute(QStringLiteral("CREATE DATABASE ") + database +
                                 QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8' "
                                                "LC_COLLATE 'C' LC_CTYPE 'C'")),
                  0)
            << qPrintable(admin->sqlErrText());
        auto maker = serverTransaction(server, database);
        ASSERT_EQ(maker->connect(), 0) << qPrintable(maker->sqlErrText());
        ASSERT_EQ(maker->execute(dialect::serverSchema(kSchema)), 0)
            << qPrintable(maker->sqlErrText());
        sqlca = connectNew();
        ASSERT_TRUE(sqlca->isConnected());
    }

    void TearDown() override {
        sqlca.reset();
        scratch.reset();
    }

    // Another client of the test database.
    std::unique_ptr<Transaction> connectNew(int busyMs = 10000) {
        auto t = serverTransaction(server, database, busyMs, requiredTables());
        EXPECT_EQ(t->connect(), 0) << qPrintable(t->sqlErrText());
        return t;
    }

    qint64 count(const QString& sql, const Values& values = {}, Transaction* t = nullptr) {
        qint64 n = -1;
        Transaction& tx = t ? *t : *sqlca;
        return tx.selectInto(sql, values, {&n}) == 0 ? n : -1;
    }

    void exec(const QString& sql, const Values& values = {}, Transaction* t = nullptr) {
        Transaction& tx = t ? *t : *sqlca;
        ASSERT_EQ(tx.execute(sql, values), 0)
            << qPrintable(sql) << ": " << qPrintable(tx.sqlErrText());
    }

    std::unique_ptr<ScratchDatabase> scratch;
    QString database;
    std::unique_ptr<Transaction> sqlca;
};

}  // namespace dulo::db::testing
