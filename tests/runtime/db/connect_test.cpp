#include "fixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>

#include <optional>

#include <unistd.h>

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
    EXPECT_EQ(t->sqlErrText(),
              QStringLiteral("本客户端与数据库的连接在此之前已经断开,不必再断开。"));
    EXPECT_LT(t->execute(QStringLiteral("DELETE FROM cls")), 0);
    EXPECT_EQ(t->sqlErrText(),
              QStringLiteral("本客户端没有连接数据库,这一步没有完成。请重新启动程序。"));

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

// A working folder that the program's user cannot write: the database in it cannot be used (the
// engine writes beside it), and that is what is said, not a damaged file with a backup to
// restore. Nothing in the folder changes.
TEST(Connect, ADatabaseInAFolderThatCannotBeWrittenIsToldAsSuch) {
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(makeDatabase(dir.path(), &error)) << qPrintable(error);
    const QString path = QFileInfo(dir.filePath("dulo.db")).absoluteFilePath();
    const QByteArray bytes = fileBytes(path);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                      QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
    QString said;
    {
        // Root writes anywhere: the program runs as a user of no rights here.
        const bool root = ::geteuid() == 0;
        ASSERT_TRUE(!root || ::seteuid(65534) == 0);
        auto t = transactionFor(dir.path());
        EXPECT_LT(t->connect(), 0);
        EXPECT_FALSE(t->isConnected());
        said = t->sqlErrText();
        t.reset();
        ASSERT_TRUE(!root || ::seteuid(0) == 0);
    }
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(said.startsWith(QStringLiteral("工作文件夹 %1 是只读的,本程序不能在里面写入,"
                                               "所以无法使用其中的数据库文件 %2")
                                    .arg(QFileInfo(path).absolutePath(), path)))
        << qPrintable(said);
    EXPECT_FALSE(said.contains(QStringLiteral("备份"))) << qPrintable(said);
    EXPECT_FALSE(said.contains(QStringLiteral("损坏"))) << qPrintable(said);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"dulo.db"});
    EXPECT_EQ(fileBytes(path), bytes);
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

// The program's connection keeps 16 MB of pages in its cache. The first read that fills it, in a
// fresh process, finds their memory resident since the engine started, instead of taking a
// page fault for each page from the heap: the first posting after the login took three to five
// times the next one's time for those faults.
TEST(Connect, AFirstReadFillsTheCacheWithoutAFaultAPage) {
#ifdef DULO_SANITIZED
    GTEST_SKIP() << "the sanitizer build keeps the cache pages on the heap, where it checks them";
#endif
    constexpr int kRows = 3000;  // a row fills a page: 12 MB
    QTemporaryDir dir;
    QString error;
    ASSERT_EQ(createDatabaseFile(dir.filePath("dulo.db"),
                                 QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY, b blob);"
                                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                                "SELECT i + 1 FROM n WHERE i < %1) "
                                                "INSERT INTO t SELECT i, zeroblob(4000) FROM n")
                                     .arg(kRows),
                                 {}, &error),
              0)
        << qPrintable(error);
    QProcess reader;
    reader.start(QStringLiteral(FIRST_READ), {dir.path()});
    ASSERT_TRUE(reader.waitForFinished(60000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().constData();
    const QList<QByteArray> read = reader.readAllStandardOutput().trimmed().split(' ');
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[1].toLongLong(), qint64(kRows) * 4000);
    EXPECT_LT(read[0].toLong(), kRows / 10)
        << "minor page faults in a read of " << kRows << " pages";
}

}  // namespace
