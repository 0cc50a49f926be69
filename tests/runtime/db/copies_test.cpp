#include "fixture.h"

#include <QFileInfo>

using namespace dulo::db;
using namespace dulo::db::testing;

namespace {

class Copies : public DeliveredDatabase {
  protected:
    void addClass(Transaction& t, int id) {
        ASSERT_EQ(
            t.execute(QStringLiteral("INSERT INTO mtrl_class (mc_id, mc_name) VALUES (?, '类')"),
                      {id}),
            0)
            << qPrintable(t.sqlErrText());
    }
    // The class numbers in the database file `folder`/dulo.db, as "1,2".
    QString classesIn(const QString& folder) {
        auto t = transactionFor(folder);
        if (t->connect() != 0) {
            return QStringLiteral("<no connection: %1>").arg(t->sqlErrText());
        }
        QString ids;
        t->selectInto(QStringLiteral("SELECT coalesce(group_concat(mc_id), '') FROM "
                                     "(SELECT mc_id FROM mtrl_class ORDER BY mc_id)"),
                      {}, {&ids});
        return ids;
    }
    QString backupPath() const { return backupDir.filePath(QStringLiteral("dulo.db")); }
    QTemporaryDir backupDir;
};

TEST_F(Copies, ABackupHoldsWhatAnotherClientHasWritten) {
    addClass(*sqlca, 1);
    auto other = transactionFor(dir.path());
    ASSERT_EQ(other->connect(), 0);
    addClass(*other, 2);  // committed, still only in the other client's log

    ASSERT_EQ(sqlca->backupTo(backupPath()), 0) << qPrintable(sqlca->sqlErrText());
    EXPECT_TRUE(Transaction::checkDatabaseFile(backupPath(), nullptr));
    EXPECT_EQ(QDir(backupDir.path()).entryList(QDir::Files), QStringList{"dulo.db"});
    EXPECT_EQ(classesIn(backupDir.path()), QStringLiteral("1,2"));

    // The same from the file alone, replacing the older copy.
    addClass(*other, 3);
    QString error;
    EXPECT_EQ(Transaction::backupFile(dbPath(), backupPath(), &error), 1) << qPrintable(error);
    EXPECT_EQ(classesIn(backupDir.path()), QStringLiteral("1,2,3"));
}

TEST_F(Copies, BackupAnswersLikeAFileCopy) {
    QString error;
    EXPECT_EQ(Transaction::backupFile(dir.filePath("missing.db"), backupPath(), &error), -1);
    EXPECT_EQ(Transaction::backupFile(dbPath(), dir.filePath("backup/dulo.db"), &error), -2);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("backup")));
    EXPECT_LT(sqlca->backupTo(dir.filePath("backup/dulo.db")), 0);
}

TEST_F(Copies, RestoreBringsBackTheCopyWhileClientsStayConnected) {
    addClass(*sqlca, 1);
    ASSERT_EQ(sqlca->backupTo(backupPath()), 0);
    addClass(*sqlca, 2);
    auto other = transactionFor(dir.path());
    ASSERT_EQ(other->connect(), 0);

    QString error;
    ASSERT_EQ(Transaction::restoreFile(backupPath(), dbPath(), &error), 1) << qPrintable(error);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM mtrl_class"), {}, other.get()), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM mtrl_class")), 1);
    addClass(*sqlca, 5);  // and the restored database takes new work
    EXPECT_EQ(classesIn(dir.path()), QStringLiteral("1,5"));
}

TEST_F(Copies, RestoreRefusesAnUnsoundCopyAndKeepsTheDatabase) {
    addClass(*sqlca, 1);
    ASSERT_EQ(sqlca->backupTo(backupPath()), 0);
    addClass(*sqlca, 2);
    ASSERT_EQ(sqlca->disconnect(), 0);
    const QByteArray before = fileBytes(dbPath());

    // Damage: a page of the copy overwritten in the middle, the header left intact.
    QByteArray damaged = fileBytes(backupPath());
    ASSERT_GT(damaged.size(), 3 * 4096);
    damaged.replace(2 * 4096, 4096, QByteArray(4096, '\x5a'));
    struct Case {
        const char* what;
        QByteArray content;
    };
    const Case cases[] = {
        {"damaged page", damaged},
        {"cut short", fileBytes(backupPath()).left(4096 + 100)},
        {"text", "dulo backup\r\n"},
    };
    for (const Case& c : cases) {
        const QString bad = backupDir.filePath(QStringLiteral("bad.db"));
        QFile::remove(bad);
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        QString error;
        EXPECT_FALSE(Transaction::checkDatabaseFile(bad, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(Transaction::restoreFile(bad, dbPath(), &error), -1) << c.what;
        EXPECT_EQ(fileBytes(dbPath()), before) << c.what;
    }
    EXPECT_EQ(Transaction::restoreFile(backupDir.filePath("missing.db"), dbPath(), nullptr), -1);
    EXPECT_EQ(classesIn(dir.path()), QStringLiteral("1,2"));
}

}  // namespace
