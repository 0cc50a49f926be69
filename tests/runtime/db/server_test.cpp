// The network edition's engine: the same statements on a PostgreSQL server answer as on the
// embedded engine; its locks, deadlocks and lock waits come back as the embedded engine's
// outcomes; reads locked for update keep read-modify-write work exact between clients.

#include "server_fixture.h"
#include "tests/support/engine.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

using namespace dulo::db;
using namespace dulo::db::testing;

namespace {

using Server = ServerDatabase;

// Every row of a query as text, each value with the kind it came back as.
QStringList rowsOf(Transaction& t, const QString& sql, const Values& values = {}) {
    QStringList rows;
    const qint64 n = t.select(sql, values, [&](const Row& row) {
        QStringList cells;
        for (int i = 0; i < row.columnCount(); ++i) {
            const QVariant v = row.raw(i);
            cells << (v.isNull() ? QStringLiteral("null")
                                 : QString::fromLatin1(v.typeName()) + u':' + v.toString());
        }
        rows << cells.join(QStringLiteral(" | "));
        return true;
    });
    if (n < 0) {
        rows << QStringLiteral("error: ") + t.sqlErrText();
    }
    return rows;
}

// The same work on both engines gives the same rows: texts as written (trailing blanks, empty
// apart from null, Chinese), whole numbers, fractions, dates and datetimes as their texts, and
// texts in GBK byte order where a statement asks for it.
TEST_F(Server, StatementsAnswerAsOnTheEmbeddedEngine) {
    QTemporaryDir folder;
    QString error;
    ASSERT_TRUE(makeDatabase(folder.path(), &error)) << qPrintable(error);
    auto embedded = transactionFor(folder.path());
    ASSERT_EQ(embedded->connect(), 0);

    const struct {
        const char* sql;
        Values values;
    } work[] = {
        {"INSERT INTO person (id, name) VALUES (?, ?)", {1, QStringLiteral("张三 ")}},
        {"INSERT INTO person (id, name) VALUES (?, ?)", {2, QStringLiteral("")}},
        {"INSERT INTO person (id, name) VALUES (?, ?)", {3, QVariant()}},
        {"INSERT INTO person (id, name) VALUES (?, ?)", {4, QStringLiteral("啊")}},
        {"INSERT INTO person (id, name) VALUES (?, ?)", {5, QStringLiteral("阿")}},
        {"INSERT INTO person (id, name) VALUES (?, ?)", {6, QStringLiteral("B")}},
        {"INSERT INTO person (id, name) VALUES (?, ?)", {7, QStringLiteral("a'b")}},
        {"INSERT INTO person (id, name) VALUES (?, ?)", {8, QStringLiteral("中")}},
        {"INSERT INTO head (no, day, note, status) VALUES (?, ?, ?, ?)",
         {QStringLiteral("0100000001"), QDate(2024, 2, 29), QStringLiteral("x"), 1}},
        {"INSERT INTO head (no, day, status) VALUES (?, ?, ?)",
         {QStringLiteral("0100000002"), QDate(2024, 3, 1), 0}},
        {"INSERT INTO online (id, person, login) VALUES (?, ?, ?)",
         {1, 1, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58, 125))}},
        {"INSERT INTO stock (goods, store, qty) VALUES (?, ?, ?)",
         {QStringLiteral("M1"), QStringLiteral("001"), 2.5}},
        {"UPDATE stock SET qty = coalesce(qty, 0) + ? WHERE goods = ?",
         {-0.25, QStringLiteral("M1")}},
        {"INSERT INTO kind (id, name) SELECT '0' || '5', name || '副' FROM kind "
         "WHERE substr(id, 2, 1) = '1' AND ? IS NULL",
         {QVariant()}},
    };
    for (const auto& w : work) {
        const QString sql = QString::fromUtf8(w.sql);
        ASSERT_EQ(embedded->execute(sql, w.values), 0) << w.sql;
        ASSERT_EQ(sqlca->execute(sql, w.values), 0) << w.sql << qPrintable(sqlca->sqlErrText());
        EXPECT_EQ(sqlca->sqlNRows(), embedded->sqlNRows()) << w.sql;
    }
    const char* queries[] = {
        "SELECT id, name FROM person ORDER BY id",
        "SELECT name FROM person WHERE name IS NOT NULL ORDER BY name COLLATE gbk",
        "SELECT name FROM person WHERE name = ? OR name = '' ORDER BY id",
        "SELECT no, day, note, status FROM head WHERE day >= ? ORDER BY no",
        "SELECT substr(day, 1, 7), count(*), sum(status) FROM head GROUP BY substr(day, 1, 7) "
        "ORDER BY 1",
        "SELECT login, substr(login, 12, 8) FROM online",
        "SELECT qty, qty * 2 FROM stock",
        "SELECT id || name FROM kind ORDER BY id",
        "SELECT max(no), min(day), count(note) FROM head",
        // Plain order of Latin texts and where null goes; Chinese texts sort in GBK order
        // only where asked for (the embedded engine's plain order of them is its storage's).
        "SELECT name FROM person WHERE id IN (2, 3, 6, 7) ORDER BY name, id DESC",
        "SELECT coalesce(max(m), 0), sum(m) FROM (SELECT max(id) AS m FROM person UNION ALL "
        "SELECT max(id) FROM cls)",
        "SELECT DISTINCT name AS n FROM person WHERE id > ? ORDER BY n COLLATE gbk",
    };
    const Values arguments[] = {
        {}, {}, {QStringLiteral("张三 ")}, {QStringLiteral("2024-02-29")}, {}, {}, {}, {}, {}, {},
        {}, {1}};
    for (size_t i = 0; i < std::size(queries); ++i) {
        const QString sql = QString::fromUtf8(queries[i]);
        EXPECT_EQ(rowsOf(*sqlca, sql, arguments[i]), rowsOf(*embedded, sql, arguments[i]))
            << queries[i];
    }

    // Typed host variables read the same on both.
    QDate day;
    QDateTime login;
    double qty = 0;
    QString name;
    ASSERT_EQ(sqlca->selectInto(QStringLiteral("SELECT h.day, o.login, s.qty, p.name FROM head h, "
                                               "online o, stock s, person p WHERE h.no = ? AND "
                                               "p.id = 1"),
                                {QStringLiteral("0100000001")}, {&day, &login, &qty, &name}),
              0)
        << qPrintable(sqlca->sqlErrText());
    EXPECT_EQ(day, QDate(2024, 2, 29));
    EXPECT_EQ(login, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58, 125)));
    EXPECT_EQ(qty, 2.25);
    EXPECT_EQ(name, QStringLiteral("张三 "));
}

TEST_F(Server, TextsNoEngineKeepsAreRefused) {
    expectUnstorableTextsRefused(*sqlca);
}

TEST_F(Server, ValuesThatDoNotFitTheirPlacesAreRefused) {
    expectValuesFitTheirPlaces(*sqlca);
}

TEST_F(Server, NowIsTheServersClockAsAStoredDatetime) {
    exec(QStringLiteral("UPDATE clock SET work = now() WHERE id = 1"));
    QString stored;
    ASSERT_EQ(
        sqlca->selectInto(QStringLiteral("SELECT work FROM clock WHERE id = 1"), {}, {&stored}), 0);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
            .match(stored)
            .hasMatch())
        << qPrintable(stored);
    const QDateTime server = sqlca->serverNow();
    ASSERT_TRUE(server.isValid()) << qPrintable(sqlca->sqlErrText());
    // The test server runs on this machine and in its zone.
    EXPECT_LT(std::abs(server.secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_GE(server, QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

// The server keeps each statement compiled: run again it takes its new values, run while its
// rows are read it gets a second one, and it follows its table when the table changes.
TEST_F(Server, AKeptStatementAnswersAsANewOneWould) {
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(readWithinItself(*sqlca),
                  (QStringList{QStringLiteral("1:1,2,3"), QStringLiteral("2:2,3"),
                               QStringLiteral("3:3"), QStringLiteral("rows:3")}))
            << "pass " << pass;
    }
    const QString all = QStringLiteral("SELECT * FROM kind ORDER BY id");
    EXPECT_EQ(rowsOf(*sqlca, all).value(0), QStringLiteral("QString:01 | QString:入库单"));
    exec(QStringLiteral("ALTER TABLE kind ADD COLUMN note varchar(4)"));
    exec(QStringLiteral("UPDATE kind SET note = 'n' || id"));
    EXPECT_EQ(rowsOf(*sqlca, all).value(0),
              QStringLiteral("QString:01 | QString:入库单 | QString:n01"));
    // The same inside a transaction, which goes on.
    sqlca->setAutoCommit(false);
    exec(QStringLiteral("ALTER TABLE kind ADD COLUMN rank bigint"));
    EXPECT_EQ(rowsOf(*sqlca, all).value(0),
              QStringLiteral("QString:01 | QString:入库单 | QString:n01 | null"));
    ASSERT_EQ(sqlca->commit(), 0) << qPrintable(sqlca->sqlErrText());
    sqlca->setAutoCommit(true);
    // A host value only tested for null, of either kind.
    const QString unless = QStringLiteral("SELECT count(*) FROM kind WHERE ? IS NULL OR id = ?");
    EXPECT_EQ(count(unless, {QVariant(), QStringLiteral("01")}), 4);
    EXPECT_EQ(count(unless, {7, QStringLiteral("01")}), 1);
    EXPECT_EQ(count(unless, {QStringLiteral("x"), QStringLiteral("09")}), 0);
}

// Work that is given up as a whole on a failure (posting) runs on the server without a
// savepoint per statement. On both engines a failed statement of it leaves nothing kept and the
// commit after it fails; the transaction after it is an ordinary one again.
TEST_F(Server, AllOrNothingWorkKeepsNothingOnceAStatementFailed) {
    QTemporaryDir folder;
    QString error;
    ASSERT_TRUE(makeDatabase(folder.path(), &error)) << qPrintable(error);
    auto embedded = transactionFor(folder.path());
    ASSERT_EQ(embedded->connect(), 0);
    for (Transaction* t : {embedded.get(), sqlca.get()}) {
        const char* engine = t == sqlca.get() ? "server" : "embedded";
        t->setAutoCommit(false);
        for (int round = 1; round <= 2; ++round) {
            t->setAllOrNothing(true);
            exec(kInsertClass, {1, QStringLiteral("五金")}, t);
            EXPECT_EQ(t->execute(kInsertClass, {1, QStringLiteral("again")}), dialect::kConstraint)
                << engine;
            EXPECT_LT(t->commit(), 0) << engine << " round " << round;
            EXPECT_FALSE(t->inTransaction()) << engine;
            EXPECT_EQ(count(kClassCount, {}, t), 0) << engine << " round " << round;
        }
        t->setAllOrNothing(true);
        exec(kInsertClass, {1, QStringLiteral("五金")}, t);
        exec(kInsertClass, {2, QStringLiteral("电料")}, t);
        ASSERT_EQ(t->commit(), 0) << engine << qPrintable(t->sqlErrText());
        // Ordinary again: a failed statement undoes itself alone and the rest is committed.
        exec(kInsertClass, {3, QStringLiteral("化工")}, t);
        EXPECT_EQ(t->execute(kInsertClass, {3, QStringLiteral("again")}), dialect::kConstraint);
        ASSERT_EQ(t->commit(), 0) << engine << qPrintable(t->sqlErrText());
        t->setAutoCommit(true);
        EXPECT_EQ(count(kClassCount, {}, t), 3) << engine;
    }
}

TEST_F(Server, TransactionsAndSavepointsBehaveAsOnTheEmbeddedEngine) {
    auto other = connectNew();
    sqlca->setAutoCommit(false);
    exec(kInsertClass, {1, QStringLiteral("五金")});
    EXPECT_TRUE(sqlca->inTransaction());
    EXPECT_EQ(count(kClassCount, {}, other.get()), 0);
    // A failed statement undoes itself alone; the transaction goes on.
    EXPECT_EQ(sqlca->execute(kInsertClass, {1, QStringLiteral("again")}), dialect::kConstraint);
    exec(kInsertClass, {2, QStringLiteral("电料")});
    ASSERT_EQ(sqlca->commit(), 0);
    EXPECT_EQ(count(kClassCount, {}, other.get()), 2);
    exec(kInsertClass, {3, QStringLiteral("化工")});  // begins the next transaction
    ASSERT_EQ(sqlca->rollback(), 0);
    sqlca->setAutoCommit(true);
    EXPECT_FALSE(sqlca->inTransaction());
    EXPECT_EQ(count(kClassCount, {}, other.get()), 2);

    // A save that commits by its savepoint, a read, then a save whose first statement fails:
    // it goes back to its savepoint and the connection goes on.
    for (const int id : {20, 20}) {
        ASSERT_EQ(sqlca->savepoint(QStringLiteral("save")), 0);
        const int rc = sqlca->execute(kInsertClass, {id, QStringLiteral("保存")});
        ASSERT_EQ(sqlca->rollbackTo(QStringLiteral("save")), 0) << qPrintable(sqlca->sqlErrText());
        ASSERT_EQ(sqlca->release(QStringLiteral("save")), 0) << qPrintable(sqlca->sqlErrText());
        EXPECT_EQ(count(kClassCount), rc == 0 ? 2 : 3);
        if (rc == 0) {
            // The first time the insert stands; write it for good.
            ASSERT_EQ(sqlca->savepoint(QStringLiteral("save")), 0);
            exec(kInsertClass, {id, QStringLiteral("保存")});
            ASSERT_EQ(sqlca->release(QStringLiteral("save")), 0);
        } else {
            EXPECT_EQ(rc, dialect::kConstraint);
        }
    }
    exec(QStringLiteral("DELETE FROM cls WHERE id = 20"));

    // Each mode twice: a savepoint taken after one that went back must work as the first did.
    for (const bool autoCommit : {true, false, true, false}) {
        exec(QStringLiteral("DELETE FROM cls"));
        sqlca->commit();
        sqlca->setAutoCommit(autoCommit);
        ASSERT_EQ(sqlca->savepoint(QStringLiteral("update")), 0) << autoCommit;
        exec(kInsertClass, {10, QStringLiteral("undone")});
        EXPECT_EQ(sqlca->execute(kInsertClass, {10, QStringLiteral("twice")}),
                  dialect::kConstraint);
        ASSERT_EQ(sqlca->rollbackTo(QStringLiteral("update")), 0)
            << qPrintable(sqlca->sqlErrText());
        exec(kInsertClass, {11, QStringLiteral("kept")});
        ASSERT_EQ(sqlca->release(QStringLiteral("update")), 0);
        EXPECT_EQ(sqlca->inTransaction(), !autoCommit);
        ASSERT_EQ(sqlca->commit(), 0);
        sqlca->setAutoCommit(true);
        EXPECT_EQ(count(QStringLiteral("SELECT sum(id) FROM cls"), {}, other.get()), 11)
            << autoCommit;
    }

    // Work left open when the client disconnects goes back.
    sqlca->setAutoCommit(false);
    exec(kInsertClass, {12, QStringLiteral("lost")});
    ASSERT_EQ(sqlca->disconnect(), 0);
    sqlca->setAutoCommit(true);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cls WHERE id = 12"), {}, other.get()), 0);
}

// A lock held longer than the busy time fails the waiting statement as busy, with nothing
// written; within the busy time the statement waits and succeeds.
TEST_F(Server, ALockWaitIsBusyAfterTheBusyTime) {
    exec(QStringLiteral("INSERT INTO stock (goods, store, qty) VALUES ('M1', '001', 1)"));
    sqlca->setAutoCommit(false);
    exec(QStringLiteral("UPDATE stock SET qty = qty + 1 WHERE goods = 'M1'"));

    auto impatient = connectNew(100);
    EXPECT_EQ(impatient->execute(QStringLiteral("UPDATE stock SET qty = qty + 10 WHERE "
                                                "goods = 'M1'")),
              dialect::kBusy);
    EXPECT_FALSE(impatient->sqlErrText().isEmpty());
    // The same in a transaction of its own; the transaction can still be rolled back and the
    // connection goes on.
    impatient->setAutoCommit(false);
    EXPECT_EQ(impatient->execute(QStringLiteral("UPDATE stock SET qty = qty + 10 WHERE "
                                                "goods = 'M1'")),
              dialect::kBusy);
    EXPECT_EQ(impatient->rollback(), 0);
    impatient->setAutoCommit(true);

    std::promise<int> done;
    std::thread patient([&] {
        auto t = serverTransaction(server, database, 60000, requiredTables());
        if (t->connect() != 0) {
            done.set_value(t->sqlCode());
            return;
        }
        done.set_value(
            t->execute(QStringLiteral("UPDATE stock SET qty = qty + 100 WHERE "
                                      "goods = 'M1'")));
    });
    auto result = done.get_future();
    // It is still waiting while the lock is held.
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    ASSERT_EQ(sqlca->commit(), 0);
    sqlca->setAutoCommit(true);
    patient.join();
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(
        count(QStringLiteral("SELECT qty FROM stock WHERE goods = 'M1'"), {}, impatient.get()),
        102);
}

// Two transactions that wait for each other: the server makes one give way. That one fails as
// busy (never as success) and its work goes back when rolled back; the other one commits.
TEST_F(Server, ADeadlockFailsOneSideAsBusy) {
    exec(
        QStringLiteral("INSERT INTO stock (goods, store, qty) VALUES ('A', '001', 0), "
                       "('B', '001', 0)"));
    std::promise<void> firstLocked;
    std::promise<void> secondLocked;
    auto side = [&](const char* mine, const char* theirs, std::promise<void>& locked,
                    std::promise<void>& wait) {
        auto t = serverTransaction(server, database, 30000, requiredTables());
        if (t->connect() != 0) {
            locked.set_value();
            return t->sqlCode();
        }
        t->setAutoCommit(false);
        const QString update = QStringLiteral("UPDATE stock SET qty = qty + 1 WHERE goods = ?");
        int rc = t->execute(update, {QString::fromLatin1(mine)});
        locked.set_value();
        wait.get_future().wait();
        if (rc == 0) {
            rc = t->execute(update, {QString::fromLatin1(theirs)});
        }
        if (rc == 0) {
            rc = t->commit();
        } else {
            t->rollback();
        }
        t->setAutoCommit(true);
        return rc;
    };
    auto first =
        std::async(std::launch::async, [&] { return side("A", "B", firstLocked, secondLocked); });
    auto second =
        std::async(std::launch::async, [&] { return side("B", "A", secondLocked, firstLocked); });
    const int a = first.get();
    const int b = second.get();
    EXPECT_TRUE((a == 0 && b == dialect::kBusy) || (a == dialect::kBusy && b == 0))
        << a << " " << b;
    // The winner's two changes alone.
    EXPECT_EQ(count(QStringLiteral("SELECT sum(qty) FROM stock")), 2);
}

// Read, compute, write back: with the read locked for update no client's change is lost.
TEST_F(Server, ReadsLockedForUpdateKeepReadModifyWriteExact) {
    exec(QStringLiteral("INSERT INTO stock (goods, store, qty) VALUES ('M1', '001', 0)"));
    constexpr int kClients = 4;
    constexpr int kRounds = 25;
    std::atomic<int> failures = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            auto t = serverTransaction(server, database, 30000, requiredTables());
            if (t->connect() != 0) {
                failures += kRounds;
                return;
            }
            for (int i = 0; i < kRounds; ++i) {
                t->setAutoCommit(false);
                double qty = 0;
                bool ok = t->selectInto(QStringLiteral("SELECT qty FROM stock WHERE goods = "
                                                       "'M1' FOR UPDATE"),
                                        {}, {&qty}) == 0;
                QThread::yieldCurrentThread();
                ok = ok && t->execute(QStringLiteral("UPDATE stock SET qty = ? WHERE goods = "
                                                     "'M1'"),
                                      {qty + 1}) == 0;
                ok = ok && t->commit() == 0;
                if (!ok) {
                    t->rollback();
                    ++failures;
                }
                t->setAutoCommit(true);
            }
        });
    }
    for (auto& c : clients) {
        c.join();
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT qty FROM stock WHERE goods = 'M1'")),
              kClients * kRounds);
}

// What a client tells about its connection, as "lost: …" and "reconnect failed: …".
QStringList* recordConnectionEvents(Transaction& t) {
    auto* events = new QStringList;
    t.setConnectionHandler([events](Transaction::ConnectionEvent e, const QString& text) {
        *events << (e == Transaction::ConnectionEvent::Lost
                        ? QStringLiteral("lost: ")
                        : QStringLiteral("reconnect failed: ")) +
                       text;
    });
    return events;
}

constexpr int kShortBusyMs = 500;

// A server that stops answering costs a statement the busy time and a moment, not more; the
// connection is lost and the client told once. Outside a transaction the next statement
// connects again; inside one every statement fails until the transaction ends, and its work
// is gone.
TEST_F(Server, AServerThatStopsAnsweringCostsTheBusyTimeAndTheConnection) {
    exec(kInsertClass, {1, QStringLiteral("五金")});
    auto client = connectNew(kShortBusyMs);
    std::unique_ptr<QStringList> events(recordConnectionEvents(*client));
    const auto boundMs = [](const QElapsedTimer& timer) {
        const qint64 ms = timer.elapsed();
        EXPECT_GE(ms, kShortBusyMs);
        EXPECT_LT(ms, kShortBusyMs + 2500) << "a statement waits the busy time and a moment";
        return ms;
    };
    const QString lost = QStringLiteral("lost: 数据库服务器在 2 秒内没有应答，连接已断开");
    qint64 firstPid = 0;
    {
        dulo::testing::FrozenServer frozen(*client);
        ASSERT_TRUE(frozen.frozen());
        firstPid = frozen.pid();
        QElapsedTimer timer;
        timer.start();
        EXPECT_LT(count(kClassCount, {}, client.get()), 0);
        boundMs(timer);
        EXPECT_TRUE(client->connectionLost());
        EXPECT_EQ(*events, QStringList{lost});
    }
    // The next statement runs on a new connection, without a word.
    EXPECT_EQ(count(kClassCount, {}, client.get()), 1) << qPrintable(client->sqlErrText());
    EXPECT_FALSE(client->connectionLost());
    EXPECT_EQ(*events, QStringList{lost});
    qint64 pid = 0;
    ASSERT_EQ(client->selectInto(QStringLiteral("SELECT pg_backend_pid()"), {}, {&pid}), 0);
    EXPECT_NE(pid, firstPid);

    // Inside a transaction: its work went with the connection, so nothing runs until it ends.
    events->clear();
    client->setAutoCommit(false);
    exec(kInsertClass, {2, QStringLiteral("电料")}, client.get());
    {
        dulo::testing::FrozenServer frozen(*client);
        ASSERT_TRUE(frozen.frozen());
        QElapsedTimer timer;
        timer.start();
        EXPECT_LT(client->execute(kInsertClass, {3, QStringLiteral("化工")}), 0);
        boundMs(timer);
        EXPECT_EQ(*events, QStringList{lost});
        timer.restart();
        EXPECT_LT(client->execute(kInsertClass, {4, QStringLiteral("木材")}), 0);
        EXPECT_EQ(client->sqlErrText(), lost.mid(6));
        EXPECT_LT(client->commit(), 0);
        EXPECT_LT(timer.elapsed(), kShortBusyMs) << "a lost connection is not waited for again";
    }
    EXPECT_EQ(client->rollback(), 0);
    EXPECT_FALSE(client->inTransaction());
    exec(kInsertClass, {5, QStringLiteral("纸张")}, client.get());
    ASSERT_EQ(client->commit(), 0) << qPrintable(client->sqlErrText());
    client->setAutoCommit(true);
    EXPECT_EQ(*events, QStringList{lost});
    // The stopped server, running again, finds its client gone and undoes the transaction.
    QStringList ids;
    for (int tries = 0; tries < 100; ++tries) {
        ids.clear();
        sqlca->select(QStringLiteral("SELECT id FROM cls ORDER BY id"), {}, [&](const Row& row) {
            ids << row.raw(0).toString();
            return true;
        });
        if (ids == QStringList({"1", "5"})) {
            break;
        }
        QThread::msleep(20);  // the server process ends its session in its own time
    }
    EXPECT_EQ(ids, QStringList({"1", "5"}));
}

// A server that stops answering inside a savepoint taken under auto-commit (as a bill's number is
// taken): the savepoint's work ends with the connection. Going back to the savepoint and
// releasing it fail at once with the loss, nothing stays open, and the next statement connects
// again; a savepoint taken there commits on its release as before.
TEST_F(Server, ASavepointsWorkEndsWithALostConnectionAndTheNextStatementConnectsAgain) {
    exec(kInsertClass, {1, QStringLiteral("五金")});
    auto client = connectNew(kShortBusyMs);
    std::unique_ptr<QStringList> events(recordConnectionEvents(*client));
    const QString lost = QStringLiteral("数据库服务器在 2 秒内没有应答，连接已断开");
    const QString savepoint = QStringLiteral("take_bino");
    qint64 firstPid = 0;
    ASSERT_EQ(client->savepoint(savepoint), 0) << qPrintable(client->sqlErrText());
    exec(kInsertClass, {2, QStringLiteral("电料")}, client.get());
    {
        dulo::testing::FrozenServer frozen(*client);
        ASSERT_TRUE(frozen.frozen());
        firstPid = frozen.pid();
        EXPECT_LT(count(kClassCount, {}, client.get()), 0);
        EXPECT_EQ(*events, QStringList{QStringLiteral("lost: ") + lost});
        QElapsedTimer timer;
        timer.start();
        EXPECT_LT(client->rollbackTo(savepoint), 0);
        EXPECT_EQ(client->sqlErrText(), lost);
        EXPECT_LT(client->release(savepoint), 0);
        EXPECT_EQ(client->sqlErrText(), lost);
        EXPECT_LT(timer.elapsed(), kShortBusyMs) << "a lost connection is not waited for again";
        EXPECT_FALSE(client->inTransaction());
    }
    // The next statement runs on a new connection, without a word; the work went.
    EXPECT_EQ(count(kClassCount, {}, client.get()), 1) << qPrintable(client->sqlErrText());
    EXPECT_FALSE(client->connectionLost());
    qint64 pid = 0;
    ASSERT_EQ(client->selectInto(QStringLiteral("SELECT pg_backend_pid()"), {}, {&pid}), 0);
    EXPECT_NE(pid, firstPid);
    ASSERT_EQ(client->savepoint(savepoint), 0) << qPrintable(client->sqlErrText());
    exec(kInsertClass, {3, QStringLiteral("化工")}, client.get());
    ASSERT_EQ(client->release(savepoint), 0) << qPrintable(client->sqlErrText());
    EXPECT_FALSE(client->inTransaction());
    EXPECT_EQ(count(kClassCount, {}, sqlca.get()), 2);
    EXPECT_EQ(events->size(), 1);

    // Lost again, gone back to but never released: a savepoint of the name set on the next
    // connection is that connection's own, and its release commits.
    ASSERT_EQ(client->savepoint(savepoint), 0) << qPrintable(client->sqlErrText());
    {
        dulo::testing::FrozenServer frozen(*client);
        ASSERT_TRUE(frozen.frozen());
        EXPECT_LT(client->execute(kInsertClass, {4, QStringLiteral("木材")}), 0);
        EXPECT_LT(client->rollbackTo(savepoint), 0);
    }
    ASSERT_EQ(client->savepoint(savepoint), 0) << qPrintable(client->sqlErrText());
    exec(kInsertClass, {5, QStringLiteral("纸张")}, client.get());
    ASSERT_EQ(client->release(savepoint), 0) << qPrintable(client->sqlErrText());
    EXPECT_FALSE(client->inTransaction());
    EXPECT_EQ(count(kClassCount, {}, sqlca.get()), 3);
}

// A connection the server ended while it stood idle (a restart) is noticed before the next
// statement: outside a transaction the statement runs on a new connection; inside one it fails
// and the client is told. A new connection that cannot be made is told once; until the busy
// time has passed no other attempt is made.
TEST_F(Server, AConnectionTheServerEndedIsMadeAgainAtTheNextStatement) {
    auto client = connectNew(kShortBusyMs);
    std::unique_ptr<QStringList> events(recordConnectionEvents(*client));
    const auto endSession = [&] {
        ASSERT_TRUE(dulo::testing::endServerSession(*client, *sqlca))
            << qPrintable(sqlca->sqlErrText());
    };

    for (int round = 1; round <= 2; ++round) {
        endSession();
        exec(kInsertClass, {round, QStringLiteral("五金")}, client.get());
        EXPECT_TRUE(events->isEmpty()) << qPrintable(events->join(u'\n'));
    }

    client->setAutoCommit(false);
    exec(kInsertClass, {10, QStringLiteral("电料")}, client.get());
    endSession();
    EXPECT_LT(client->execute(kInsertClass, {11, QStringLiteral("化工")}), 0);
    EXPECT_EQ(
        *events,
        QStringList{QStringLiteral("lost: 与数据库服务器的连接已断开：服务器结束了这个连接")});
    EXPECT_EQ(client->rollback(), 0);
    client->setAutoCommit(true);
    EXPECT_EQ(count(kClassCount, {}, client.get()), 2);

    // The database refuses new connections: the attempt fails and says so, once.
    events->clear();
    auto admin = serverTransaction(server, QStringLiteral("postgres"));
    ASSERT_EQ(admin->connect(), 0) << qPrintable(admin->sqlErrText());
    exec(QStringLiteral("ALTER DATABASE ") + database + QStringLiteral(" ALLOW_CONNECTIONS false"),
         {}, admin.get());
    endSession();
    EXPECT_LT(count(kClassCount, {}, client.get()), 0);
    ASSERT_EQ(events->size(), 1);
    EXPECT_TRUE(
        events->first().startsWith(QStringLiteral("reconnect failed: 无法重新连接数据库服务器：")))
        << qPrintable(events->first());
    EXPECT_TRUE(client->isConnected());
    EXPECT_TRUE(client->connectionLost());
    EXPECT_LT(count(kClassCount, {}, client.get()), 0);
    EXPECT_EQ(client->sqlErrText(), events->first().mid(18));
    EXPECT_EQ(events->size(), 1) << "no second attempt within the busy time";

    // Once the busy time has passed, the next statement tries again.
    exec(QStringLiteral("ALTER DATABASE ") + database + QStringLiteral(" ALLOW_CONNECTIONS true"),
         {}, admin.get());
    client->setBusyTimeout(0);
    EXPECT_EQ(count(kClassCount, {}, client.get()), 2) << qPrintable(client->sqlErrText());
    EXPECT_FALSE(client->connectionLost());
    EXPECT_EQ(events->size(), 1);
    EXPECT_EQ(client->disconnect(), 0);
}

// However a transaction ends, the one after it is ordinary again: a failed statement undoes
// itself alone and the rest is committed. All-or-nothing work ends with its transaction also when
// the server ended the connection under it (the commit fails, the rollback succeeds), and all or
// nothing asked for on a connection ends when the client disconnects.
TEST_F(Server, EveryEndOfATransactionEndsItsAllOrNothingWork) {
    QTemporaryDir folder;
    QString error;
    ASSERT_TRUE(makeDatabase(folder.path(), &error)) << qPrintable(error);
    const auto endSessionOf = [&](Transaction& t) {
        // The server ends the session while the client stands idle; setting the busy time is
        // the client's next call, which finds the connection gone.
        ASSERT_TRUE(dulo::testing::endServerSession(t, *sqlca)) << qPrintable(sqlca->sqlErrText());
        t.setBusyTimeout(kShortBusyMs);
        EXPECT_TRUE(t.connectionLost());
    };
    struct Ending {
        const char* what;
        bool serverOnly;
        std::function<void(Transaction&)> end;
    };
    const Ending endings[] = {
        {"commit after the server ended the connection", true,
         [&](Transaction& t) {
             exec(kInsertClass, {1, QStringLiteral("五金")}, &t);
             endSessionOf(t);
             EXPECT_LT(t.commit(), 0);
         }},
        {"rollback after the server ended the connection", true,
         [&](Transaction& t) {
             exec(kInsertClass, {1, QStringLiteral("五金")}, &t);
             endSessionOf(t);
             EXPECT_EQ(t.rollback(), 0) << qPrintable(t.sqlErrText());
         }},
        {"disconnect inside the work", false,
         [&](Transaction& t) {
             exec(kInsertClass, {1, QStringLiteral("五金")}, &t);
             ASSERT_EQ(t.disconnect(), 0);
             ASSERT_EQ(t.connect(), 0) << qPrintable(t.sqlErrText());
         }},
        {"disconnect before the first statement", false,
         [&](Transaction& t) {
             ASSERT_EQ(t.disconnect(), 0);
             ASSERT_EQ(t.connect(), 0) << qPrintable(t.sqlErrText());
         }},
    };
    int id = 100;
    for (const Ending& ending : endings) {
        for (const bool onServer : {true, false}) {
            if (!onServer && ending.serverOnly) {
                continue;
            }
            const std::unique_ptr<Transaction> t =
                onServer ? connectNew(kShortBusyMs) : transactionFor(folder.path());
            if (!onServer) {
                ASSERT_EQ(t->connect(), 0);
            }
            const QString what =
                QString::fromLatin1(ending.what) +
                (onServer ? QStringLiteral(" (server)") : QStringLiteral(" (embedded)"));
            t->setAutoCommit(false);
            t->setAllOrNothing(true);
            ending.end(*t);
            EXPECT_FALSE(t->inTransaction()) << qPrintable(what);

            ++id;
            exec(kInsertClass, {id, QStringLiteral("电料")}, t.get());
            EXPECT_EQ(t->execute(kInsertClass, {id, QStringLiteral("again")}), dialect::kConstraint)
                << qPrintable(what);
            EXPECT_EQ(t->commit(), 0) << qPrintable(what) << ": " << qPrintable(t->sqlErrText());
            t->setAutoCommit(true);
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cls WHERE id = ?"), {id}, t.get()),
                      1)
                << qPrintable(what);
        }
    }
}

// A server that takes the connection but never answers it fails the connect within the busy
// time and a moment.
TEST_F(OnTestServer, AConnectToAServerThatDoesNotAnswerGivesUp) {
    // Listens, so the system takes the connection, and never says a word.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    Transaction t;
    t.setBusyTimeout(kShortBusyMs);
    t.setDbParm(serverConnectString(QStringLiteral("127.0.0.1"), ntohs(address.sin_port),
                                    QStringLiteral("dulo"), server.user, server.password));
    QElapsedTimer timer;
    timer.start();
    EXPECT_LT(t.connect(), 0);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(t.isConnected());
    EXPECT_TRUE(t.sqlErrText().contains(QStringLiteral("timeout"))) << qPrintable(t.sqlErrText());
    ::close(silent);
}

TEST_F(Server, ConnectionsThatFailSayWhyAndKeepThePasswordOut) {
    const struct {
        const char* what;
        QString dbParm;
        QStringList required;
    } cases[] = {
        {"a wrong password",
         serverConnectString(server.host, server.port, database, server.user,
                             QStringLiteral("Wrong;Pass}word")),
         {}},
        {"no such database",
         serverConnectString(server.host, server.port, database + QStringLiteral("_none"),
                             server.user, server.password),
         {}},
        {"a database without the program's tables", server.connectString(database),
         requiredTables() << QStringLiteral("bill_type")},
        {"no server named",
         QStringLiteral("ConnectString='DRIVER={PostgreSQL Unicode};PWD=x'"),
         {}},
    };
    for (const auto& c : cases) {
        Transaction t;
        t.setDbParm(c.dbParm);
        t.setRequiredTables(c.required);
        EXPECT_LT(t.connect(), 0) << c.what;
        EXPECT_FALSE(t.isConnected()) << c.what;
        EXPECT_FALSE(t.sqlErrText().isEmpty()) << c.what;
        EXPECT_FALSE(t.sqlErrText().contains(QStringLiteral("Pass}word"))) << c.what;
        EXPECT_LT(t.execute(QStringLiteral("SELECT 1")), 0) << c.what;
    }
    // The client that did connect is on the server's engine and copies no file.
    EXPECT_EQ(sqlca->engine(), EngineKind::Server);
    EXPECT_TRUE(sqlca->databaseFile().isEmpty());
    QTemporaryDir folder;
    EXPECT_LT(sqlca->backupTo(folder.filePath(QStringLiteral("copy.db"))), 0);
}

}  // namespace
