#include "fixture.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "tests/support/files.h"

using namespace dulo::db;
using namespace dulo::db::testing;

namespace {

class Copies : public SmallDatabase {
  protected:
    void addClass(Transaction& t, int id) {
        ASSERT_EQ(t.execute(QStringLiteral("INSERT INTO cls (id, name) VALUES (?, '类')"), {id}), 0)
            << qPrintable(t.sqlErrText());
    }
    // The class numbers in the database file `folder`/dulo.db, as "1,2".
    QString classesIn(const QString& folder) {
        auto t = transactionFor(folder);
        if (t->connect() != 0) {
            return QStringLiteral("<no connection: %1>").arg(t->sqlErrText());
        }
        QString ids;
        t->selectInto(QStringLiteral("SELECT coalesce(group_concat(id), '') FROM "
                                     "(SELECT id FROM cls ORDER BY id)"),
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
    EXPECT_TRUE(checkDatabaseFile(backupPath(), nullptr, requiredTables()));
    EXPECT_EQ(QDir(backupDir.path()).entryList(QDir::Files), QStringList{"dulo.db"});
    EXPECT_EQ(classesIn(backupDir.path()), QStringLiteral("1,2"));

    // The same from the file alone, replacing the older copy.
    addClass(*other, 3);
    QString error;
    EXPECT_EQ(backupFile(dbPath(), backupPath(), &error), 1) << qPrintable(error);
    EXPECT_EQ(classesIn(backupDir.path()), QStringLiteral("1,2,3"));
}

// A backup killed midway leaves its unfinished copy beside the target; the next backup of that
// target clears it. A copy that another client is still writing, and files of other names, stay.
TEST_F(Copies, ABackupClearsWhatAKilledOneLeftAndIsTheOwnersAlone) {
    const auto put = [&](const char* name) {
        QFile f(backupDir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a copy");
    };
    for (const char* name :
         {"dulo.db.part-0badc0de", "dulo.db.part-0badc0de-journal", "dulo.db.part-1234abcd",
          "dulo.db.part-1234abcd-wal", "dulo.db.part-1234abcd-shm", "dulo.db.part-notes",
          "other.db.part-0123abcd", "busy.part-00000000",
          // what a failed backup left without its copy
          "dulo.db.part-0ddba11a-wal", "dulo.db.part-0ddba11a-shm"}) {
        put(name);
    }
    put("dulo.db.part-feedbeef");  // another client's backup, still writing
    put("dulo.db.part-feedbeef-wal");
    const int busy = ::open(
        QFile::encodeName(backupDir.filePath("dulo.db.part-feedbeef")).constData(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX | LOCK_NB), 0);

    QString error;
    ASSERT_EQ(backupFile(dbPath(), backupPath(), &error), 1) << qPrintable(error);
    const QStringList kept = {"busy.part-00000000",    "dulo.db",
                              "dulo.db.part-feedbeef", "dulo.db.part-feedbeef-wal",
                              "dulo.db.part-notes",    "other.db.part-0123abcd"};
    EXPECT_EQ(QDir(backupDir.path()).entryList(QDir::Files, QDir::Name), kept);
    EXPECT_EQ(dulo::testing::fileMode(backupPath()), 0600);

    ::close(busy);  // that backup was killed too
    ASSERT_EQ(sqlca->backupTo(backupPath()), 0) << qPrintable(sqlca->sqlErrText());
    EXPECT_EQ(QDir(backupDir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"busy.part-00000000", "dulo.db", "dulo.db.part-notes",
                           "other.db.part-0123abcd"}));
    EXPECT_EQ(dulo::testing::fileMode(backupPath()), 0600);
    EXPECT_TRUE(checkDatabaseFile(backupPath(), nullptr, requiredTables()));
}

// A backup onto a disk that fills up. Where the write just fails, the copy answers that its
// target cannot be written; where the process is stopped for it (the signal of a file grown
// beyond its limit), the next backup clears what it left: the unfinished copy with the engine's
// log and index that it had opened. The last backup stays as it was in either case.
TEST_F(Copies, ABackupOntoAFullDiskLeavesTheLastBackupAlone) {
    QTemporaryDir source;
    const QString small = source.filePath(QStringLiteral("dulo.db"));
    QString error;
    ASSERT_EQ(createDatabaseFile(small, QStringLiteral("CREATE TABLE t (x integer)"), {}, &error),
              0)
        << qPrintable(error);
    // A client works on the database: its log and their index stand, the copy only reads them.
    Transaction client;
    client.setDbParm(connectString());
    client.setWorkingFolder(source.path());
    ASSERT_EQ(client.connect(), 0) << qPrintable(client.sqlErrText());
    ASSERT_EQ(client.execute(QStringLiteral("INSERT INTO t (x) VALUES (1)")), 0);
    ASSERT_EQ(backupFile(small, backupPath(), &error), 1) << qPrintable(error);
    const QByteArray last = fileBytes(backupPath());
    ASSERT_LE(last.size(), 8192);
    const struct {
        qint64 fullAt;  // the copy fits below 8 KB, the engine's index of its log needs 32 KB
        bool stopped;
    } cases[] = {{4096, false}, {16384, false}, {4096, true}, {16384, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fullAt << (c.stopped ? " stopped" : " failed"));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!c.stopped) {
                std::signal(SIGXFSZ, SIG_IGN);
            }
            const rlimit limit{rlim_t(c.fullAt), rlim_t(c.fullAt)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            bool noRoom = false;
            ::_exit(backupFile(small, backupPath(), nullptr, &noRoom) == -2 && noRoom ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.stopped) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
            EXPECT_EQ(fileBytes(backupPath()), last);
            ASSERT_EQ(backupFile(small, backupPath(), &error), 1) << qPrintable(error);
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "answers -2, the disk without room";
        }
        EXPECT_EQ(QDir(backupDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{"dulo.db"});
        EXPECT_EQ(fileBytes(backupPath()), last);
    }
}

// A new database that the disk has no room for (the engine's own page limit stands for the
// full disk) is told apart from other failures, and nothing of it stays.
TEST_F(Copies, ANewDatabaseWithoutRoomIsToldApart) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dulo.db"));
    QString tables = QStringLiteral("PRAGMA max_page_count = 3;");
    for (int i = 0; i < 8; ++i) {
        tables += QStringLiteral("CREATE TABLE t%1 (x integer);").arg(i);
    }
    const struct {
        const char* what;
        QString script;
        int answer;
    } cases[] = {
        {"no room", tables, -2},
        {"a statement the engine refuses", QStringLiteral("CREATE TABLE (x)"), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_EQ(createDatabaseFile(path, c.script, {}, &error), c.answer);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

TEST_F(Copies, BackupAnswersLikeAFileCopy) {
    QString error;
    EXPECT_EQ(backupFile(dir.filePath("missing.db"), backupPath(), &error), -1);
    EXPECT_EQ(backupFile(dbPath(), dir.filePath("backup/dulo.db"), &error), -2);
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
    ASSERT_EQ(restoreFile(backupPath(), dbPath(), &error, requiredTables()), 1)
        << qPrintable(error);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cls"), {}, other.get()), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cls")), 1);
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
        EXPECT_FALSE(checkDatabaseFile(bad, &error, requiredTables())) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(restoreFile(bad, dbPath(), &error, requiredTables()), -1) << c.what;
        EXPECT_EQ(fileBytes(dbPath()), before) << c.what;
    }
    EXPECT_EQ(restoreFile(backupDir.filePath("missing.db"), dbPath(), nullptr, requiredTables()),
              -1);
    EXPECT_EQ(classesIn(dir.path()), QStringLiteral("1,2"));
}

}  // namespace
