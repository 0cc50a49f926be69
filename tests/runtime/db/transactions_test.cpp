#include "fixture.h"

#include "runtime/db/work.h"

#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <thread>

using namespace dulo::db;
using namespace dulo::db::testing;

namespace {

using Transactions = SmallDatabase;

TEST_F(Transactions, ManualModeRollsBackOrCommitsAsAWhole) {
    sqlca->setAutoCommit(false);
    exec(kInsertClass, {1, QStringLiteral("五金")});
    exec(kInsertClass, {2, QStringLiteral("电料")});
    EXPECT_TRUE(sqlca->inTransaction());
    EXPECT_EQ(sqlca->rollback(), 0);
    EXPECT_EQ(count(kClassCount), 0);

    exec(kInsertClass, {1, QStringLiteral("五金")});  // begins the next transaction
    EXPECT_EQ(sqlca->commit(), 0);
    exec(kInsertClass, {2, QStringLiteral("电料")});  // and another
    EXPECT_EQ(sqlca->rollback(), 0);
    EXPECT_EQ(count(kClassCount), 1);

    // Back to auto-commit: the open work is committed and each statement commits by itself.
    exec(kInsertClass, {3, QStringLiteral("化工")});
    sqlca->setAutoCommit(true);
    EXPECT_FALSE(sqlca->inTransaction());
    exec(kInsertClass, {4, QStringLiteral("木材")});
    EXPECT_EQ(sqlca->rollback(), 0);
    EXPECT_EQ(count(kClassCount), 3);
}

// The guard of one piece of work: kept by a commit, gone when the guard ends otherwise, with
// auto-commit on again and the failed statement's error still there to tell.
TEST_F(Transactions, WorkIsKeptOnlyByItsCommit) {
    {
        Work work(*sqlca);
        exec(kInsertClass, {1, QStringLiteral("五金")});
        EXPECT_TRUE(work.commit());
    }
    {
        Work work(*sqlca);
        exec(kInsertClass, {2, QStringLiteral("电料")});
    }  // not committed
    {
        Work work(*sqlca);
        exec(kInsertClass, {3, QStringLiteral("化工")});
        EXPECT_LT(sqlca->execute(kInsertClass, {1, QStringLiteral("重复")}), 0);
        work.rollback();
        EXPECT_LT(sqlca->sqlCode(), 0);
        EXPECT_FALSE(sqlca->sqlErrText().isEmpty());
    }
    EXPECT_TRUE(sqlca->autoCommit());
    EXPECT_FALSE(sqlca->inTransaction());
    EXPECT_EQ(count(kClassCount), 1);
    // Auto-commit is on again: a statement after the guards commits by itself.
    exec(kInsertClass, {4, QStringLiteral("木材")});
    EXPECT_EQ(sqlca->rollback(), 0);
    EXPECT_EQ(count(kClassCount), 2);
}
TEST_F(Transactions, DisconnectDropsUncommittedWork) {
    sqlca->setAutoCommit(false);
    exec(kInsertClass, {1, QStringLiteral("五金")});
    EXPECT_EQ(sqlca->disconnect(), 0);
    sqlca->setAutoCommit(true);
    ASSERT_EQ(sqlca->connect(), 0);
    EXPECT_EQ(count(kClassCount), 0);
}

// All-or-nothing work ends with the connection, whether a statement of it ran or not: once
// connected again a failed statement undoes itself alone and the rest is committed.
TEST_F(Transactions, DisconnectEndsAllOrNothingWork) {
    for (const bool begun : {false, true}) {
        sqlca->setAutoCommit(false);
        sqlca->setAllOrNothing(true);
        if (begun) {
            exec(kInsertClass, {9, QStringLiteral("丢弃")});
        }
        ASSERT_EQ(sqlca->disconnect(), 0);
        ASSERT_EQ(sqlca->connect(), 0) << qPrintable(sqlca->sqlErrText());
        const int id = begun ? 2 : 1;
        exec(kInsertClass, {id, QStringLiteral("五金")});
        EXPECT_EQ(sqlca->execute(kInsertClass, {id, QStringLiteral("again")}), dialect::kConstraint)
            << begun;
        EXPECT_EQ(sqlca->commit(), 0) << begun << ": " << qPrintable(sqlca->sqlErrText());
        sqlca->setAutoCommit(true);
    }
    EXPECT_EQ(count(kClassCount), 2);
}

TEST_F(Transactions, SecondClientSeesOnlyCommittedRows) {
    auto other = transactionFor(dir.path());
    ASSERT_EQ(other->connect(), 0);
    sqlca->setAutoCommit(false);
    exec(kInsertClass, {1, QStringLiteral("五金")});
    EXPECT_EQ(count(kClassCount, {}, other.get()), 0);
    ASSERT_EQ(sqlca->commit(), 0);
    EXPECT_EQ(count(kClassCount, {}, other.get()), 1);
}

TEST_F(Transactions, AWriterWaitsForTheOtherClientsLock) {
    sqlca->setAutoCommit(false);
    exec(kInsertClass, {1, QStringLiteral("五金")});  // holds the write lock

    // With a short timeout the other client gives up with an error and writes nothing.
    auto impatient = transactionFor(dir.path(), 50);
    ASSERT_EQ(impatient->connect(), 0);
    EXPECT_LT(impatient->execute(kInsertClass, {2, QStringLiteral("电料")}), 0);
    // It says why in the operator's words, the engine's own text after them; once, also when
    // a piece of work that it ended keeps the error across its rollback.
    for (const bool inWork : {false, true}) {
        SCOPED_TRACE(inWork ? "in a piece of work" : "a single statement");
        if (inWork) {
            Work work(*impatient);
            EXPECT_LT(impatient->execute(kInsertClass, {2, QStringLiteral("电料")}), 0);
        } else {
            EXPECT_LT(impatient->execute(kInsertClass, {2, QStringLiteral("电料")}), 0);
        }
        EXPECT_EQ(impatient->sqlCode(), dialect::kBusy);
        const QString said = impatient->sqlErrText();
        EXPECT_TRUE(said.startsWith(QStringLiteral("数据库正忙:另一个客户端正在处理数据")))
            << said.toStdString();
        EXPECT_EQ(said.count(QStringLiteral("数据库正忙")), 1) << said.toStdString();
        EXPECT_TRUE(said.endsWith(QStringLiteral("\n数据库的原话:database is locked")))
            << said.toStdString();
    }
    impatient.reset();

    // With the usual timeout it waits until the lock is given up, then succeeds. The writer
    // says when its wait has begun; only then is the lock given up.
    std::promise<void> waiting;
    std::atomic<bool> committed = false;
    int result = 1;
    int waits = 0;
    bool finishedAfterCommit = false;
    std::thread writer([&] {
        auto t = transactionFor(dir.path(), 60000);
        t->setLockWaitHandler([&] {
            if (++waits == 1) {
                waiting.set_value();
            }
        });
        if (t->connect() != 0) {
            waiting.set_value();
            return;
        }
        result = t->execute(kInsertClass, {2, QStringLiteral("电料")});
        finishedAfterCommit = committed.load();
        // The next statement finds no lock and does not wait.
        if (result == 0) {
            result = t->execute(kInsertClass, {3, QStringLiteral("化工")});
        }
    });
    waiting.get_future().wait();
    committed = true;
    ASSERT_EQ(sqlca->commit(), 0);
    writer.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(finishedAfterCommit);
    EXPECT_EQ(count(kClassCount), 3);
}

// A table this connection is still reading cannot be dropped by the same connection: no other
// client is involved, and the operator is not told to wait for one.
TEST_F(Transactions, AConflictInsideTheOwnConnectionIsNotToldAsAnotherClient) {
    exec(kInsertClass, {1, QStringLiteral("五金")});
    exec(kInsertClass, {2, QStringLiteral("电料")});
    int code = 0;
    QString said;
    sqlca->select(QStringLiteral("SELECT id FROM cls"), {}, [&](const Row&) {
        code = sqlca->execute(QStringLiteral("DROP TABLE cls"));
        said = sqlca->sqlErrText();
        return false;
    });
    EXPECT_LT(code, 0);
    EXPECT_NE(code, dialect::kBusy);
    EXPECT_TRUE(
        said.startsWith(QStringLiteral("这一步没有完成:本客户端自己还在读取要修改的数据表")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("另一个客户端正在处理数据"))) << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral("\n数据库的原话:database table is locked")))
        << said.toStdString();
    EXPECT_EQ(count(kClassCount), 2);
}

// A failed statement is told in the operator's words, what to do included; the engine's own words
// stand under their label on the line after, never as the sentence.
TEST_F(Transactions, AFailedStatementSaysWhyInWordsAndKeepsTheEnginesWordsUnderTheirLabel) {
    exec(kInsertClass, {1, QStringLiteral("五金")});
    exec(QStringLiteral("CREATE TABLE big (t text)"));
    const QString full = QStringLiteral("磁盘已满,写不下 %1。请在这个磁盘上腾出空间").arg(dbPath());
    struct Case {
        const char* what;
        QString sql;
        Values values;
        QString sentence;
        const char* engineWords;
    };
    const Case cases[] = {
        // The engine refuses to grow the file past its limit as a full disk refuses it.
        {"a full disk",
         QStringLiteral("INSERT INTO big (t) VALUES (?)"),
         {QString(200000, u'x')},
         full,
         "database or disk is full"},
        {"any other refusal",
         kInsertClass,
         {1, QStringLiteral("电料")},
         QStringLiteral("数据库没有完成这一步。请把这段文字告诉管理员。"),
         "UNIQUE constraint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("PRAGMA max_page_count = %1")
                 .arg(count(QStringLiteral("PRAGMA page_count")) + 1));
        for (const bool inWork : {false, true}) {
            std::optional<Work> work;
            if (inWork) {
                work.emplace(*sqlca);
            }
            EXPECT_LT(sqlca->execute(c.sql, c.values), 0);
            const QString said = sqlca->sqlErrText();
            EXPECT_TRUE(said.startsWith(c.sentence)) << said.toStdString();
            EXPECT_TRUE(said.section(u'\n', 1).startsWith(QStringLiteral("数据库的原话:") +
                                                          QLatin1String(c.engineWords)))
                << said.toStdString();
        }
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM big")), 0);
}

TEST_F(Transactions, SavepointsUndoPartOfTheWork) {
    struct Case {
        const char* what;
        bool autoCommit;
    };
    for (const Case c : {Case{"under auto-commit", true}, Case{"inside a transaction", false}}) {
        exec(QStringLiteral("DELETE FROM cls"));
        sqlca->commit();
        sqlca->setAutoCommit(c.autoCommit);
        exec(kInsertClass, {1, QStringLiteral("before")});

        ASSERT_EQ(sqlca->savepoint(QStringLiteral("update")), 0) << c.what;
        exec(kInsertClass, {2, QStringLiteral("undone")});
        EXPECT_LT(sqlca->execute(kInsertClass, {1, QStringLiteral("duplicate")}), 0) << c.what;
        ASSERT_EQ(sqlca->rollbackTo(QStringLiteral("update")), 0) << c.what;
        ASSERT_EQ(sqlca->release(QStringLiteral("update")), 0) << c.what;

        ASSERT_EQ(sqlca->savepoint(QStringLiteral("update")), 0) << c.what;
        exec(kInsertClass, {3, QStringLiteral("kept")});
        ASSERT_EQ(sqlca->release(QStringLiteral("update")), 0) << c.what;

        EXPECT_EQ(sqlca->inTransaction(), !c.autoCommit) << c.what;
        sqlca->commit();
        sqlca->setAutoCommit(true);
        auto other = transactionFor(dir.path());
        ASSERT_EQ(other->connect(), 0);
        EXPECT_EQ(count(QStringLiteral(
                            "SELECT group_concat(id, '') FROM (SELECT id FROM cls ORDER BY id)"),
                        {}, other.get()),
                  13)
            << c.what;
    }
}

TEST_F(Transactions, AReleasedSavepointUnderAutoCommitIsCommitted) {
    ASSERT_EQ(sqlca->savepoint(QStringLiteral("s")), 0);
    exec(kInsertClass, {1, QStringLiteral("五金")});
    ASSERT_EQ(sqlca->release(QStringLiteral("s")), 0);
    EXPECT_FALSE(sqlca->inTransaction());
    EXPECT_EQ(sqlca->rollback(), 0);  // nothing left to undo
    EXPECT_EQ(count(kClassCount), 1);
}

TEST_F(Transactions, AFailedCommitOnTheWayBackToAutoCommitLeavesNothingOpen) {
    struct Case {
        const char* what;
        std::function<void()> begin;
        std::function<int()> end;
    };
    const Case cases[] = {
        {"savepoint released", [&] { ASSERT_EQ(sqlca->savepoint(QStringLiteral("s")), 0); },
         [&] { return sqlca->release(QStringLiteral("s")); }},
        {"auto-commit switched on", [&] { sqlca->setAutoCommit(false); },
         [&] {
             sqlca->setAutoCommit(true);
             return sqlca->sqlCode();
         }},
    };
    auto other = transactionFor(dir.path());
    ASSERT_EQ(other->connect(), 0);
    int id = 0;
    for (const Case& c : cases) {
        c.begin();
        exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));  // the check waits for COMMIT
        exec(QStringLiteral("INSERT INTO line (no, item) VALUES ('0100000009', 1)"));
        EXPECT_LT(c.end(), 0) << c.what;
        EXPECT_FALSE(sqlca->sqlErrText().isEmpty()) << c.what;
        EXPECT_FALSE(sqlca->inTransaction()) << c.what;
        exec(kInsertClass, {++id, QStringLiteral("五金")});  // commits by itself again
        EXPECT_EQ(count(kClassCount, {}, other.get()), id) << c.what;
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM line"), {}, other.get()), 0) << c.what;
    }
}

}  // namespace
