#include "fixture.h"

#include <QFileInfo>
#include <QSqlDatabase>

#include <optional>

using namespace dulo::db;
using namespace dulo::db::testing;

namespace {

TEST(Connect, OpensTheDatabaseAndCanReconnect) {
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(makeDatabase(dir.path(), &error)) << qPrintable(error);
    auto t = transactionFor(dir.path());
    ASSERT_EQ(t->connect(), 0) << qPrintable(t->sqlErrText());
    EXPECT_TRUE(t->isConnected());
    EXPECT_EQ(t->databaseFile(), QFileInfo(dir.filePath("dulo.db")).absoluteFilePath());
    EXPECT_LT(t->connect(), 0);  // already connected
    EXPECT_EQ(t->disconnect(), 0);
    EXPECT_FALSE(t->isConnected());
    EXPECT_LT(t->disconnect(), 0);
    EXPECT_LT(t->execute(QStringLiteral("DELETE FROM cls")), 0);
    EXPECT_EQ(t->sqlErrText(), QStringLiteral("Transaction not connected"));

    ASSERT_EQ(t->connect(), 0);
    QString mode;
    ASSERT_EQ(t->selectInto(QStringLiteral("PRAGMA journal_mode"), {}, {&mode}), 0);
    EXPECT_EQ(mode, QStringLiteral("wal"));
    int foreignKeys = 0;
    ASSERT_EQ(t->selectInto(QStringLiteral("PRAGMA foreign_keys"), {}, {&foreignKeys}), 0);
    EXPECT_EQ(foreignKeys, 1);
    t.reset();
    // Nothing is left registered once a transaction has gone.
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty())
        << qPrintable(QSqlDatabase::connectionNames().join(','));
}

TEST(Connect, FailsWithoutCreatingOrChangingAFile) {
    QTemporaryDir other;
    // A real SQLite database, but of some other program.
    ASSERT_EQ(createDatabaseFile(other.filePath("dulo.db"), QStringLiteral("CREATE TABLE t (a);"),
                                 {}, nullptr),
              0);
    struct Case {
        const char* what;
        std::optional<QByteArray> content;  // none: no file at all
    };
    const Case cases[] = {
        {"missing file", std::nullopt},
        {"text file", QByteArray("this is not a database\r\n")},
        {"empty file", QByteArray()},
        {"database without the tables", fileBytes(other.filePath("dulo.db"))},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("dulo.db");
        if (c.content) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.content);
        }
        auto t = transactionFor(dir.path());
        EXPECT_LT(t->connect(), 0) << c.what;
        EXPECT_LT(t->sqlCode(), 0) << c.what;
        EXPECT_FALSE(t->sqlErrText().isEmpty()) << c.what;
        EXPECT_FALSE(t->isConnected()) << c.what;
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(files, c.content ? QStringList{"dulo.db"} : QStringList{}) << c.what;
        if (c.content) {
            EXPECT_EQ(fileBytes(path), *c.content) << c.what;
        }
    }
}

TEST(Connect, RefusesABadConnectString) {
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(makeDatabase(dir.path(), &error)) << qPrintable(error);
    const QString parms[] = {
        QStringLiteral(""),
        QStringLiteral("ConnectString='UID=dba;PWD=sql'"),
        QStringLiteral("ConnectString='DSN=other;UID=dba;PWD=sql'"),
        QStringLiteral("ConnectString='DSN=../dulo;UID=dba'"),
        QStringLiteral("ConnectString='DSN=dulo;UID=guest;PWD=sql'"),
    };
    for (const QString& parm : parms) {
        auto t = transactionFor(dir.path());
        t->setDbParm(parm);
        EXPECT_LT(t->connect(), 0) << qPrintable(parm);
        EXPECT_FALSE(t->isConnected()) << qPrintable(parm);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("other.db")));
}

}  // namespace
