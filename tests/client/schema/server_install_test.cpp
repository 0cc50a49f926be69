// The network edition's database, made on a PostgreSQL server (see tests/runtime/db for the
// server the tests are given): the same tables, columns, keys, cascades and delivered rows as
// the embedded database file.

#include "client/password/password.h"
#include "client/schema/delivered.h"
#include "client/schema/install.h"
#include "tests/runtime/db/server_fixture.h"

#include <QSet>

using dulo::db::Row;
using dulo::db::Transaction;
using dulo::db::testing::TestServer;

namespace {

// Every row of a query, its values joined, in the order asked for.
QStringList rowsOf(Transaction& t, const QString& sql) {
    // Each row's cells are read as text and joined with '|', so a row (01, x, 0100000001) gives
    // '01|x|0100000001'. The callback returns true to read on, and the list stays empty if no row
    // reaches it.
    QStringList rows;
    t.select(sql, {}, [&](const Row& row) {
        QStringList cells;
        for (int i = 0; i < row.columnCount(); ++i) {
            cells << row.raw(i).toString();
        }
        rows << cells.join(u'|');
        return true;
    });
    return rows;
}

// Fixture on the test server. SetUp copies the server's host, port, user and password into the
// settings given to installServerDatabase, and names a fresh scratch database.
class ServerInstall : public dulo::db::testing::OnTestServer {
  protected:
    void SetUp() override {
        OnTestServer::SetUp();
        // When the base fixture has skipped the test, nothing is set up and scratch stays null.
        if (IsSkipped()) {
            return;
        }
        settings.host = server.host;
        settings.port = server.port;
        settings.user = server.user;
        settings.password = server.password;
        scratch = std::make_unique<dulo::db::testing::ScratchDatabase>(server, "dulo_install_");
        settings.database = scratch->name();
    }

    // Opens the scratch database and passes it the list of required tables; a failed connect is
    // recorded as a test failure.
    std::unique_ptr<Transaction> connectServer() {
        auto t = dulo::db::testing::serverTransaction(server, settings.database, 10000,
                                                      dulo::schema::requiredTables());
        EXPECT_EQ(t->connect(), 0) << qPrintable(t->sqlErrText());
        return t;
    }

    std::unique_ptr<dulo::db::testing::ScratchDatabase> scratch;
    dulo::client::ServerSettings settings;
};

// Installs on the server, makes an embedded database with the same password, then compares the two
// table by table and row by row.
TEST_F(ServerInstall, MakesTheTablesAndRowsOfTheEmbeddedDatabase) {
    QString error;
    ASSERT_TRUE(dulo::schema::installServerDatabase(settings, QStringLiteral("K9PW"), &error))
        << qPrintable(error);
    auto pg = connectServer();

    QTemporaryDir folder;
    ASSERT_TRUE(
        dulo::schema::createDeliveredDatabase(folder.path(), QStringLiteral("K9PW"), &error))
        << qPrintable(error);
    Transaction file;
    file.setDbParm(QStringLiteral("ConnectString='DSN=dulo;UID=dba;PWD='"));
    file.setWorkingFolder(folder.path());
    ASSERT_EQ(file.connect(), 0);

    for (const QString& table : dulo::schema::requiredTables()) {
        QStringList embedded;
        file.select(QStringLiteral("SELECT name, pk FROM pragma_table_info(?) ORDER BY name"),
                    {table}, [&](const Row& row) {
                        embedded << row.raw(0).toString() + (row.raw(1).toInt() ? "*" : "");
                        return true;
                    });
        QStringList served;
        // The subquery counts primary-key constraints that use the column; any count above zero
        // marks it as a key column.
        pg->select(QStringLiteral("SELECT c.column_name, (SELECT count(*) FROM "
                                  "information_schema.key_column_usage k JOIN "
                                  "information_schema.table_constraints tc ON "
                                  "tc.constraint_name = k.constraint_name WHERE "
                                  "tc.constraint_type = 'PRIMARY KEY' AND k.table_name = "
                                  "c.table_name AND k.column_name = c.column_name) FROM "
                                  "information_schema.columns c WHERE c.table_name = ? AND "
                                  "c.table_schema = current_schema() ORDER BY 1"),
                   {table}, [&](const Row& row) {
                       served << row.raw(0).toString() + (row.raw(1).toLongLong() ? "*" : "");
                       return true;
                   });
        // An empty embedded list would let a missing table compare equal to an empty server list,
        // so it is checked first.
        EXPECT_FALSE(embedded.isEmpty()) << qPrintable(table);
        EXPECT_EQ(served, embedded) << qPrintable(table);
    }

    // The delivered rows, but for the moment the installation ran and the password's salt.
    for (const char* sql : {"SELECT bt_id, bt_name, bt_next_bino FROM bill_type ORDER BY bt_id",
                            "SELECT id, mtrl_fj2, bd_fj1, bd_fj2, mtrl_mng_style, bill_mng_style "
                            "FROM system_status",
                            "SELECT op_id, op_name FROM operators"}) {
        // These queries leave out op_pswd and work_date, which differ between the two
        // installations; both are checked on their own below.
        EXPECT_EQ(rowsOf(*pg, QString::fromUtf8(sql)), rowsOf(file, QString::fromUtf8(sql))) << sql;
    }
    QString pswd;
    QDateTime workDate;
    ASSERT_EQ(pg->selectInto(QStringLiteral("SELECT op_pswd FROM operators"), {}, {&pswd}), 0);
    // The server's hash is verified against the password rather than compared with the file's
    // hash.
    EXPECT_TRUE(gf_password_check(QStringLiteral("K9PW"), pswd));
    ASSERT_EQ(
        pg->selectInto(QStringLiteral("SELECT work_date FROM system_status"), {}, {&workDate}), 0);
    EXPECT_TRUE(workDate.isValid());

    // The cascades, and a line without its header refused.
    for (const char* sql :
         {"INSERT INTO curr_bill (bi_no, bt_id, bi_status) VALUES ('0100000001', '01', 1)",
          "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id) VALUES ('0100000001', 1, "
          "'A00001')",
          "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id) VALUES ('0100000001', 2, "
          "'A00002')",
          "DELETE FROM curr_bill WHERE bi_no = '0100000001'"}) {
        ASSERT_EQ(pg->execute(QString::fromUtf8(sql)), 0) << sql << qPrintable(pg->sqlErrText());
    }
    // Deleting the header must have taken both of its lines with it, so the count is 0.
    EXPECT_EQ(rowsOf(*pg, QStringLiteral("SELECT count(*) FROM curr_bill_detail")),
              QStringList{QStringLiteral("0")});
    // A bill_detail line whose bi_no has no bill header must be refused, so that reference is
    // enforced on the server.
    EXPECT_LT(pg->execute(QStringLiteral("INSERT INTO bill_detail (bi_no, bd_item) VALUES "
                                         "('0100000009', 1)")),
              0);

    // A second installation changes nothing, whatever it is given.
    pg->disconnect();
    // pg is disconnected before the second installation and reconnected after. The second
    // installation must fail, report why, and leave the first password in place.
    EXPECT_FALSE(dulo::schema::installServerDatabase(settings, QStringLiteral("OTHER"), &error));
    EXPECT_FALSE(error.isEmpty());
    pg = connectServer();
    ASSERT_EQ(pg->selectInto(QStringLiteral("SELECT op_pswd FROM operators"), {}, {&pswd}), 0);
    EXPECT_TRUE(gf_password_check(QStringLiteral("K9PW"), pswd));
}

// A refused password must leave no database on the server, which is checked through the postgres
// maintenance database.
TEST_F(ServerInstall, RefusesWhatWouldNotBehaveAsTheEmbeddedDatabase) {
    QString error;
    // A password that cannot be typed at the login makes nothing, not even the database.
    EXPECT_FALSE(dulo::schema::installServerDatabase(settings, QStringLiteral("abc1"), &error));
    auto admin = dulo::db::testing::serverTransaction(server, QStringLiteral("postgres"));
    ASSERT_EQ(admin->connect(), 0);
    qint64 databases = -1;
    ASSERT_EQ(
        admin->selectInto(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"),
                          {settings.database}, {&databases}),
        0);
    EXPECT_EQ(databases, 0);

    // A database made beforehand whose texts sort by a language's rules is refused: plain
    // ORDER BY would not sort as the embedded engine does.
    ASSERT_EQ(admin->execute(QStringLiteral("CREATE DATABASE ") + settings.database +
                             QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE "
                                            "'C.UTF-8' LC_CTYPE 'C.UTF-8'")),
              0)
        << qPrintable(admin->sqlErrText());
    // The database made beforehand with C.UTF-8 collation must be refused with a message that
    // names LC_COLLATE and does not contain the server password.
    EXPECT_FALSE(dulo::schema::installServerDatabase(settings, QStringLiteral("K9PW"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("LC_COLLATE"))) << qPrintable(error);
    EXPECT_FALSE(
        error.contains(settings.password.isEmpty() ? QStringLiteral("\x01") : settings.password));
    auto pg = dulo::db::testing::serverTransaction(server, settings.database);
    ASSERT_EQ(pg->connect(), 0);
    // The refused installation must not have created any table in the database made beforehand.
    EXPECT_EQ(rowsOf(*pg, QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE "
                                         "table_schema = current_schema()")),
              QStringList{QStringLiteral("0")});
}

}  // namespace
