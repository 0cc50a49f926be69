#pragma once

#include "runtime/db/databasefiles.h"
#include "runtime/db/dialect.h"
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

// A small database of the tests' own: classes, kinds, stores and persons; a header with lines
// that go with it; stock by goods and store; online records; a clock row.
inline const QString kSchema = QStringLiteral(R"(
CREATE TABLE cls (id integer NOT NULL PRIMARY KEY, name char(12));
CREATE TABLE kind (id char(2) NOT NULL PRIMARY KEY, name char(10));
CREATE TABLE store (id char(3) NOT NULL PRIMARY KEY, name char(10));
CREATE TABLE person (id integer NOT NULL PRIMARY KEY, name char(10));
CREATE TABLE power (pid integer NOT NULL UNIQUE, person integer NOT NULL, store char(3) NOT NULL,
                    PRIMARY KEY (person, store));
CREATE TABLE head (no char(10) NOT NULL PRIMARY KEY, day date, note char(30), dept char(30),
                   status integer);
CREATE TABLE line (no char(10) NOT NULL REFERENCES head (no) ON DELETE CASCADE,
                   item integer NOT NULL, goods char(6), PRIMARY KEY (no, item));
CREATE TABLE stock (goods char(6) NOT NULL, store char(3) NOT NULL, qty double,
                    PRIMARY KEY (goods, store));
CREATE TABLE online (id integer NOT NULL, person integer NOT NULL, login datetime, beat datetime,
                     PRIMARY KEY (person, id));
CREATE TABLE clock (id integer NOT NULL PRIMARY KEY, work datetime);
INSERT INTO kind VALUES ('01', '入库单'), ('02', '出库单'), ('03', '调拨单'), ('04', '盘点单');
INSERT INTO person VALUES (0, '管理员');
INSERT INTO clock (id) VALUES (1);
)");

// The statements the transaction tests share.
inline const QString kInsertClass = QStringLiteral("INSERT INTO cls (id, name) VALUES (?, ?)");
inline const QString kClassCount = QStringLiteral("SELECT count(*) FROM cls");

// The tables a connection requires, as the program names its own.
inline QStringList requiredTables() {
    return {"cls", "kind", "store", "person", "power", "head", "line", "stock", "online", "clock"};
}

// Makes `folder`/dulo.db with the tests' tables.
inline bool makeDatabase(const QString& folder, QString* error) {
    return createDatabaseFile(QDir(folder).filePath(QStringLiteral("dulo.db")), kSchema, {},
                              error) == 0;
}

// A transaction configured for `folder` the way the client configures sqlca.
inline std::unique_ptr<Transaction> transactionFor(const QString& folder, int busyMs = 10000) {
    auto t = std::make_unique<Transaction>();
    t->setDbms(QStringLiteral("ODBC"));
    t->setUserId(QStringLiteral("dba"));
    t->setDbParm(connectString());
    t->setWorkingFolder(folder);
    t->setBusyTimeout(busyMs);
    t->setRequiredTables(requiredTables());
    return t;
}

// Texts that no engine keeps as written (the server cut `x`, NUL, `y` to `x` and reported it
// stored) are refused before the statement runs, wherever they are bound, with the character
// named; nothing is written and the connection goes on. A whole character outside the basic
// plane is kept. `t` is connected to the tests' database, on either engine.
inline void expectUnstorableTextsRefused(Transaction& t) {
    const QString nul = QString(QChar(0));
    const struct {
        QString text;
        const char* named;
    } refused[] = {
        {QStringLiteral("x") + nul + QStringLiteral("y"), "U+0000（第 2 个值的第 2 个字符）"},
        {nul, "U+0000（第 2 个值的第 1 个字符）"},
        {QStringLiteral("甲") + QChar(0xD83D), "U+D83D（第 2 个值的第 2 个字符）"},
        {QString(QChar(0xDE00)) + QStringLiteral("乙"), "U+DE00（第 2 个值的第 1 个字符）"},
    };
    const QString insert = QStringLiteral("INSERT INTO person (id, name) VALUES (?, ?)");
    const QString find = QStringLiteral("SELECT count(*) FROM person WHERE id = ? OR name = ?");
    for (const auto& c : refused) {
        EXPECT_LT(t.execute(insert, {7, c.text}), 0);
        EXPECT_TRUE(t.sqlErrText().contains(QString::fromUtf8(c.named)))
            << qPrintable(t.sqlErrText());
        qint64 n = -1;
        EXPECT_LT(t.selectInto(find, {7, c.text}, {&n}), 0);
        EXPECT_EQ(n, -1);
        EXPECT_LT(t.select(find, {7, c.text}, [](const Row&) { return true; }), 0);
    }
    qint64 written = -1;
    ASSERT_EQ(
        t.selectInto(QStringLiteral("SELECT count(*) FROM person WHERE id = 7"), {}, {&written}), 0)
        << qPrintable(t.sqlErrText());
    EXPECT_EQ(written, 0);
    const QString pair = QStringLiteral("甲😀");
    ASSERT_EQ(t.execute(insert, {7, pair}), 0) << qPrintable(t.sqlErrText());
    QString back;
    ASSERT_EQ(t.selectInto(QStringLiteral("SELECT name FROM person WHERE id = 7"), {}, {&back}), 0);
    EXPECT_EQ(back, pair);
}

// A statement run with fewer or more host values than its `?` fails and changes nothing, rather
// than borrow values of the run before or drop the rest; inside a transaction the work goes on,
// and a later failed statement still goes back alone. `t` is connected to the tests' database.
inline void expectValuesFitTheirPlaces(Transaction& t) {
    const QString count = QStringLiteral("SELECT count(*) FROM cls WHERE id > 100");
    const auto classes = [&] {
        qint64 n = -1;
        EXPECT_EQ(t.selectInto(count, {}, {&n}), 0) << qPrintable(t.sqlErrText());
        return n;
    };
    ASSERT_EQ(t.execute(kInsertClass, {101, QStringLiteral("类101")}), 0);
    const struct {
        QString sql;
        Values values;
    } misfits[] = {
        {kInsertClass, {102}},
        {kInsertClass, {102, QStringLiteral("类102"), 103}},
        {QStringLiteral("DELETE FROM cls WHERE id = ?"), {101, 102}},
        {QStringLiteral("DELETE FROM cls WHERE id > 100"), {101}},
        {QStringLiteral("DELETE FROM cls WHERE id = :id OR id = :id + 1"), {101, 102}},
    };
    for (bool inTransaction : {false, true}) {
        t.setAutoCommit(!inTransaction);
        for (const auto& m : misfits) {
            EXPECT_LT(t.execute(m.sql, m.values), 0) << qPrintable(m.sql);
            EXPECT_FALSE(t.sqlErrText().isEmpty());
        }
        EXPECT_EQ(t.execute(kInsertClass, {inTransaction ? 103 : 102, QStringLiteral("又一类")}), 0)
            << qPrintable(t.sqlErrText());
        EXPECT_LT(t.execute(kInsertClass, {101, QStringLiteral("重复")}), 0);
        EXPECT_EQ(classes(), inTransaction ? 3 : 2);
        if (inTransaction) {
            EXPECT_EQ(t.commit(), 0) << qPrintable(t.sqlErrText());
        }
    }
    t.setAutoCommit(true);
    EXPECT_EQ(classes(), 3);
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Classes 1 to 3, then each class with the classes from it on, read by the same statement while
// the outer rows are read: {"1:1,2,3", "2:2,3", "3:3"} when each read gets its own statement.
// The outer read's count follows the last entry ("rows:3").
inline QStringList readWithinItself(Transaction& t) {
    for (int id = 1; id <= 3; ++id) {
        if (t.execute(kInsertClass, {id, QStringLiteral("类%1").arg(id)}) != 0 &&
            t.sqlCode() != dialect::kConstraint) {
            return {t.sqlErrText()};
        }
    }
    const QString from = QStringLiteral("SELECT id FROM cls WHERE id >= ? ORDER BY id");
    QStringList seen;
    const qint64 rows = t.select(from, {1}, [&](const Row& outer) {
        const qint64 id = outer.raw(0).toLongLong();
        QStringList inner;
        t.select(from, {id}, [&](const Row& r) {
            inner << r.raw(0).toString();
            return true;
        });
        seen << QString::number(id) + u':' + inner.join(u',');
        return true;
    });
    return seen << QStringLiteral("rows:%1").arg(rows);
}

// A working folder with the tests' database, and `sqlca` connected to it.
class SmallDatabase : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(makeDatabase(dir.path(), &error)) << qPrintable(error);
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
