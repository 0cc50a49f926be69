// Backup and restore of the network edition's database with the server's own tools (see
// tests/runtime/db for the server the tests are given).

#include "client/menu/backup_restore.h"
#include "client/schema/delivered.h"
#include "tests/runtime/db/server_fixture.h"

#include <QDir>
#include <QFile>

namespace {

using dulo::db::Transaction;

class ServerBackup : public dulo::db::testing::OnTestServer {
  protected:
    void SetUp() override {
        OnTestServer::SetUp();
        // Without a test server the test is skipped. SetUp returns early and leaves every member
        // empty.
        if (IsSkipped()) {
            return;
        }
        // Two scratch databases are made: the first is backed up and restored, the second later
        // yields a foreign archive.
        scratch = std::make_unique<dulo::db::testing::ScratchDatabase>(server, "dulo_backup_");
        other = std::make_unique<dulo::db::testing::ScratchDatabase>(server, "dulo_other_");
        settings = {server.host, server.port, scratch->name(), server.user, server.password};
        QString error;
        // The schema is built in the first scratch database before the client connection is opened
        // on it.
        ASSERT_TRUE(dulo::schema::createServerDatabase(settings, QStringLiteral("K9PW"), &error))
            << qPrintable(error);
        sqlca = dulo::db::testing::serverTransaction(server, settings.database);
        ASSERT_EQ(sqlca->connect(), 0) << qPrintable(sqlca->sqlErrText());
        // The archive lives in the fixture's temporary folder, so each test starts without one.
        archive = folder.filePath(QStringLiteral("dulo.dump"));
    }

    // The client connection is dropped at TearDown, before the fixture's members are destroyed.
    void TearDown() override { sqlca.reset(); }

    void addStore(const char* id) {
        ASSERT_EQ(sqlca->execute(QStringLiteral("INSERT INTO store_coding (sc_id, sc_name) "
                                                "VALUES (?, '仓库')"),
                                 {QString::fromLatin1(id)}),
                  0);
    }
    // Ids come back sorted and joined by single spaces, such as "001 003". The callback returns
    // true to keep reading rows.
    QString stores() {
        QString ids;
        sqlca->select(QStringLiteral("SELECT sc_id FROM store_coding ORDER BY sc_id"), {},
                      [&](const dulo::db::Row& row) {
                          ids += row.raw(0).toString() + u' ';
                          return true;
                      });
        return ids.trimmed();
    }

    std::unique_ptr<dulo::db::testing::ScratchDatabase> scratch;
    std::unique_ptr<dulo::db::testing::ScratchDatabase> other;
    dulo::client::ServerSettings settings;
    std::unique_ptr<Transaction> sqlca;
    QTemporaryDir folder;
    QString archive;
};

TEST_F(ServerBackup, RestoreBringsTheBackedUpDataBackAgainAndAgain) {
    using dulo::client::dumpServerToBackup;
    using dulo::client::restoreServerFromBackup;
    addStore("001");
    // A successful dump returns 1 and leaves no ".part" file beside the archive.
    ASSERT_EQ(dumpServerToBackup(settings, server.password, archive), 1);
    EXPECT_FALSE(QFile::exists(archive + QStringLiteral(".part")));
    addStore("002");
    // Restoring drops store 002, which was added after the backup, and keeps 001.
    EXPECT_EQ(restoreServerFromBackup(settings, server.password, archive), 1);
    EXPECT_EQ(stores(), QStringLiteral("001"));
    // The client's own connection goes on working on the restored tables.
    addStore("003");
    EXPECT_EQ(stores(), QStringLiteral("001 003"));

    // A second backup replaces the first; restoring it twice gives the same data.
    ASSERT_EQ(dumpServerToBackup(settings, server.password, archive), 1);
    // Store 004 is added after the second backup, so restoring must remove it again.
    addStore("004");
    EXPECT_EQ(restoreServerFromBackup(settings, server.password, archive), 1);
    // A repeated restore of the same archive gives the same rows, "001 003".
    EXPECT_EQ(restoreServerFromBackup(settings, server.password, archive), 1);
    EXPECT_EQ(stores(), QStringLiteral("001 003"));
}

TEST_F(ServerBackup, FailuresLeaveTheDataAndTheLastArchiveAsTheyWere) {
    using dulo::client::dumpServerToBackup;
    using dulo::client::restoreServerFromBackup;
    addStore("001");
    ASSERT_EQ(dumpServerToBackup(settings, server.password, archive), 1);
    const QByteArray good = dulo::db::testing::fileBytes(archive);
    addStore("002");

    // No folder for the archive: nothing can be written, nothing is made.
    EXPECT_EQ(dumpServerToBackup(settings, server.password,
                                 folder.filePath(QStringLiteral("missing/dulo.dump"))),
              -2);
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("missing"))).exists());
    // A wrong password reads nothing and keeps the last good archive.
    EXPECT_EQ(dumpServerToBackup(settings, QStringLiteral("wrong"), archive), -1);
    EXPECT_EQ(dulo::db::testing::fileBytes(archive), good);

    // What is no archive of this system's database restores nothing.
    const QString text = folder.filePath(QStringLiteral("text.dump"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an archive");
    }
    // The foreign archive comes from a second database built the same way but without
    // product_detail, so it is not an archive of this system's database.
    dulo::client::ServerSettings foreignSettings = settings;
    foreignSettings.database = other->name();
    QString error;
    ASSERT_TRUE(
        dulo::schema::createServerDatabase(foreignSettings, QStringLiteral("K9PW"), &error));
    {
        auto t = dulo::db::testing::serverTransaction(server, other->name());
        ASSERT_EQ(t->connect(), 0);
        ASSERT_EQ(t->execute(QStringLiteral("DROP TABLE product_detail")), 0);
    }
    const QString foreign = folder.filePath(QStringLiteral("foreign.dump"));
    ASSERT_EQ(dumpServerToBackup(foreignSettings, server.password, foreign), 1);
    // A missing file, a plain text file and the foreign dump each restore nothing and give -1.
    for (const QString& bad : {folder.filePath(QStringLiteral("none.dump")), text, foreign}) {
        EXPECT_EQ(restoreServerFromBackup(settings, server.password, bad), -1) << qPrintable(bad);
    }
    // A wrong password on restore gives -2. Afterwards the data still holds both 001 and 002.
    EXPECT_EQ(restoreServerFromBackup(settings, QStringLiteral("wrong"), archive), -2);
    EXPECT_EQ(stores(), QStringLiteral("001 002"));
}

}  // namespace
