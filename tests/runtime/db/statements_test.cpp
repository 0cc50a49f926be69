/*
 * Exercises the statement calls of the transaction object that the SmallDatabase fixture holds as
 * sqlca: execute, selectInto and select with bound host values, checked through their return
 * codes, sqlCode and sqlErrText. selectInto returns 0 when it finds its row, 100 when it finds
 * none and a negative code on failure. select returns how many rows it handed to its callback, or
 * -1. The tests after the anonymous namespace cover statements kept per text and connection: fresh
 * values on each run, no held read, a statement run again while its rows are read, changes of
 * table or connection, and a disconnect during a read.
 */
#include "fixture.h"

#include <QRegularExpression>

#include <functional>

using namespace dulo::db;
using namespace dulo::db::testing;

namespace {

using Statements = SmallDatabase;

// Two headers get two lines each, so the check can show that deleting one header reaches only that
// header's lines.
TEST_F(Statements, DeletingAHeaderDeletesItsLinesOnly) {
    for (const char* no : {"0100000001", "0100000002"}) {
        exec(QStringLiteral("INSERT INTO head (no) VALUES (?)"), {QString::fromLatin1(no)});
        for (int item = 1; item <= 2; ++item) {
            exec(QStringLiteral("INSERT INTO line (no, item, goods) VALUES (?, ?, 'M1')"),
                 {QString::fromLatin1(no), item});
        }
    }
    exec(QStringLiteral("DELETE FROM head WHERE no = ?"), {QStringLiteral("0100000001")});
    // sqlNRows counts only the one header row the DELETE matched, not the lines that went with it.
    EXPECT_EQ(sqlca->sqlNRows(), 1);
    const QString lines = QStringLiteral("SELECT count(*) FROM line WHERE no = ?");
    EXPECT_EQ(count(lines, {QStringLiteral("0100000001")}), 0);
    EXPECT_EQ(count(lines, {QStringLiteral("0100000002")}), 2);
    // A line needs its header: the reference is enforced on every connection.
    EXPECT_LT(
        sqlca->execute(QStringLiteral("INSERT INTO line (no, item) VALUES ('0100000009', 1)")), 0);
}

TEST_F(Statements, ADuplicateKeyFailsAndChangesNothing) {
    exec(QStringLiteral("INSERT INTO store (id, name) VALUES (?, ?)"),
         {QStringLiteral("001"), QStringLiteral("一号库")});
    EXPECT_LT(sqlca->execute(QStringLiteral("INSERT INTO store (id, name) VALUES (?, ?)"),
                             {QStringLiteral("001"), QStringLiteral("二号库")}),
              0);
    // Both the return value and sqlCode carry the failure, and the engine's text names the UNIQUE
    // constraint.
    EXPECT_LT(sqlca->sqlCode(), 0);
    EXPECT_TRUE(sqlca->sqlErrText().contains(QStringLiteral("UNIQUE")))
        << qPrintable(sqlca->sqlErrText());
    QString name;
    ASSERT_EQ(
        sqlca->selectInto(QStringLiteral("SELECT name FROM store WHERE id = '001'"), {}, {&name}),
        0);
    EXPECT_EQ(name, QStringLiteral("一号库"));
    // A statement that breaks a key half-way changes no row at all.
    exec(QStringLiteral("INSERT INTO power (pid, person, store) VALUES (1, 5, '001')"));
    exec(QStringLiteral("INSERT INTO power (pid, person, store) VALUES (2, 5, '002')"));
    // Setting pid to 7 on both rows clashes on the second row; the sum 1 + 2 = 3 shows that the
    // first row's change was undone too.
    EXPECT_LT(sqlca->execute(QStringLiteral("UPDATE power SET pid = 7")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT sum(pid) FROM power")), 3);
}

// Code 100 means not found and is not a failure, and the targets keep whatever they held before.
TEST_F(Statements, SelectIntoNotFoundLeavesTargetsUnchanged) {
    QString name = QStringLiteral("before");
    int id = 42;
    EXPECT_EQ(sqlca->selectInto(QStringLiteral("SELECT name, id FROM person WHERE name = ?"),
                                {QStringLiteral("nobody")}, {&name, &id}),
              100);
    EXPECT_EQ(sqlca->sqlCode(), 100);
    EXPECT_EQ(name, QStringLiteral("before"));
    EXPECT_EQ(id, 42);

    // Found: the targets get the row; a second row is an error that also leaves them alone.
    EXPECT_EQ(sqlca->selectInto(QStringLiteral("SELECT name, id FROM person"), {}, {&name, &id}),
              0);
    // The unfiltered select succeeds, so the person table holds exactly one row, read here as name
    // 管理员 and id 0.
    EXPECT_EQ(name, QStringLiteral("管理员"));
    EXPECT_EQ(id, 0);
    name = QStringLiteral("before");
    // kind has several rows, so a one-row select fails at the second row and name keeps "before".
    EXPECT_LT(sqlca->selectInto(QStringLiteral("SELECT name FROM kind"), {}, {&name}), 0);
    EXPECT_EQ(name, QStringLiteral("before"));
    // An unknown column fails before any row is read and still fills sqlErrText.
    EXPECT_LT(sqlca->selectInto(QStringLiteral("SELECT nonsense FROM kind"), {}, {&name}), 0);
    EXPECT_FALSE(sqlca->sqlErrText().isEmpty());
}

TEST_F(Statements, HostValuesRoundTripWithNullApartFromEmpty) {
    const QDate date(2024, 2, 29);
    const QDateTime when(QDate(2024, 12, 31), QTime(23, 59, 58, 125));
    exec(QStringLiteral("INSERT INTO head (no, day, note, dept, status) "
                        "VALUES (?, ?, ?, ?, ?)"),
         {QStringLiteral("0100000001"), date, QStringLiteral(""), QVariant(), 1});
    exec(QStringLiteral("INSERT INTO online (id, person, login, beat) VALUES (?, ?, ?, ?)"),
         {1, 0, when, QVariant()});
    exec(QStringLiteral("INSERT INTO stock (goods, store, qty) VALUES ('M1', '001', ?)"), {12.125});

    // The QVariant targets take the stored value as it comes, while typedDate, typedDept and qty
    // are converted to the type of their variable.
    QVariant rmk, dept, billDate, login, current;
    QDate typedDate;
    QString typedDept = QStringLiteral("x");
    double qty = 0;
    ASSERT_EQ(sqlca->selectInto(QStringLiteral("SELECT note, dept, day, day, dept FROM head"), {},
                                {&rmk, &dept, &billDate, &typedDate, &typedDept}),
              0);
    // The empty note comes back as an empty string and the null dept as an invalid QVariant, so ""
    // and null stay apart.
    EXPECT_EQ(rmk, QVariant(QStringLiteral("")));
    EXPECT_FALSE(dept.isValid());
    EXPECT_EQ(billDate, QVariant(date));
    EXPECT_EQ(typedDate, date);
    EXPECT_TRUE(typedDept.isNull());  // null lands as a null text, unlike ""
    ASSERT_EQ(
        sqlca->selectInto(QStringLiteral("SELECT login, beat FROM online"), {}, {&login, &current}),
        0);
    EXPECT_EQ(login, QVariant(when));
    EXPECT_FALSE(current.isValid());
    ASSERT_EQ(sqlca->selectInto(QStringLiteral("SELECT qty FROM stock"), {}, {&qty}), 0);
    EXPECT_DOUBLE_EQ(qty, 12.125);

    // Dates sort as texts and their head is the year and month.
    QString month;
    // day is stored as the text 2024-02-29, so characters 1 to 7 give 2024-02. The bound datetime
    // goes in as text that the engine's date() reads, which gives 2024-12-31.
    ASSERT_EQ(
        sqlca->selectInto(QStringLiteral("SELECT substr(day, 1, 7) || '/' || date(?) FROM head"),
                          {when}, {&month}),
        0);
    EXPECT_EQ(month, QStringLiteral("2024-02/2024-12-31"));
    // A bound text is a value, never SQL.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM head WHERE no = ?"),
                    {QStringLiteral("x' OR '1'='1")}),
              0);
}

TEST_F(Statements, TextsNoEngineKeepsAreRefused) {
    expectUnstorableTextsRefused(*sqlca);
}

TEST_F(Statements, SelectHandsOverEveryRowOrStopsWhenAsked) {
    QStringList names;
    const qint64 n =
        sqlca->select(QStringLiteral("SELECT id, name FROM kind WHERE id >= ? ORDER BY id"),
                      {QStringLiteral("02")}, [&](const Row& row) {
                          names << row.value(0, ValueType::Char).toString() +
                                       row.value(1, ValueType::Char).toString();
                          return true;
                      });
    // The ids compare as texts, so the ids from 02 up give 3 rows in id order.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(names, (QStringList{QStringLiteral("02出库单"), QStringLiteral("03调拨单"),
                                  QStringLiteral("04盘点单")}));
    int seen = 0;
    // The callback returns false once seen reaches 2, and the count includes that second row.
    EXPECT_EQ(sqlca->select(QStringLiteral("SELECT id FROM kind"), {},
                            [&](const Row&) { return ++seen < 2; }),
              2);
    // A select that matches no rows returns 0 and leaves sqlCode at 0, not at the not-found code
    // 100.
    EXPECT_EQ(sqlca->select(QStringLiteral("SELECT id FROM kind WHERE 0"), {},
                            [](const Row&) { return true; }),
              0);
    EXPECT_EQ(sqlca->sqlCode(), 0);
    // A table that does not exist gives -1 with a negative sqlCode, apart from an empty result.
    EXPECT_EQ(sqlca->select(QStringLiteral("SELECT id FROM no_table"), {},
                            [](const Row&) { return true; }),
              -1);
    EXPECT_LT(sqlca->sqlCode(), 0);
}

TEST_F(Statements, EachSelectDescribesItsOwnColumnsOnEveryRow) {
    // Two queries of different shapes one after the other: what a row says of its columns
    // belongs to its own query, on every row of it.
    struct Case {
        const char* sql;
        QStringList names;
    };
    const Case cases[] = {
        {"SELECT id, name AS title FROM kind WHERE id <= '03'", {"id", "title"}},
        {"SELECT name FROM kind WHERE id <= '02'", {"name"}},
    };
    for (const Case& c : cases) {
        int rows = 0;
        sqlca->select(QString::fromUtf8(c.sql), {}, [&](const Row& row) {
            ++rows;
            QStringList names;
            for (int i = 0; i < row.columnCount(); ++i) {
                names << row.columnName(i);
            }
            EXPECT_EQ(names, c.names) << c.sql << " row " << rows;
            // A column index one past the end yields a null QString.
            EXPECT_EQ(row.columnName(row.columnCount()), QString()) << c.sql;
            return true;
        });
        // Each query matches at least two rows, so the column names are also checked on a row
        // after the first.
        EXPECT_GE(rows, 2) << c.sql;
    }
}

// With the gbk collation the Latin-led Z库 sorts before every Chinese name. So name > 'Z库' keeps
// the other three, ordered 阿城库, 北库, 中心库.
TEST_F(Statements, TextsSortAndCompareInGbkOrder) {
    const QStringList names = {QStringLiteral("中心库"), QStringLiteral("阿城库"),
                               QStringLiteral("Z库"), QStringLiteral("北库")};
    int id = 0;
    for (const QString& name : names) {
        // Width 3 with '0' fill gives the keys 001 to 004.
        exec(QStringLiteral("INSERT INTO store (id, name) VALUES (?, ?)"),
             {QStringLiteral("%1").arg(++id, 3, 10, QLatin1Char('0')), name});
    }
    QStringList sorted;
    sqlca->select(
        QStringLiteral(
            "SELECT name FROM store WHERE name > ? COLLATE gbk ORDER BY name COLLATE gbk"),
        {QStringLiteral("Z库")}, [&](const Row& row) {
            // raw(0) takes the stored value without the type conversion that value(i, type)
            // applies.
            sorted << row.raw(0).toString();
            return true;
        });
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("阿城库"), QStringLiteral("北库"),
                                   QStringLiteral("中心库")}));
}

TEST_F(Statements, TheServerClockHasMilliseconds) {
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    const QDateTime now = sqlca->serverNow();
    EXPECT_TRUE(now.isValid());
    EXPECT_GE(now, before);
    // serverNow must lie within a millisecond of the client's clock on both sides.
    EXPECT_LE(now, QDateTime::currentDateTime().addMSecs(1));
    exec(QStringLiteral("UPDATE clock SET work = now() WHERE id = 1"));
    QVariant stored;
    // Appending '' forces the stored value to text, so its exact format can be matched: date,
    // space, time and three fraction digits.
    ASSERT_EQ(sqlca->selectInto(QStringLiteral("SELECT work || '' FROM clock"), {}, {&stored}), 0);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
            .match(stored.toString())
            .hasMatch())
        << qPrintable(stored.toString());
}

}  // namespace

// Statements are compiled once per text and connection and kept; these are the ways a kept
// statement could go wrong.
TEST_F(Statements, ARepeatedStatementTakesItsNewValuesEveryTime) {
    for (int id = 1; id <= 3; ++id) {
        exec(kInsertClass, {id, QStringLiteral("类%1").arg(id)});
    }
    const QString byId = QStringLiteral("SELECT name FROM cls WHERE id = ?");
    // Asking in the order 3, 1, 2 shows that each run of the kept statement binds its own value.
    for (int id : {3, 1, 2}) {
        QString name;
        ASSERT_EQ(sqlca->selectInto(byId, {id}, {&name}), 0);
        EXPECT_EQ(name, QStringLiteral("类%1").arg(id));
    }
    QString name = QStringLiteral("before");
    EXPECT_EQ(sqlca->selectInto(byId, {9}, {&name}), 100);
    EXPECT_EQ(name, QStringLiteral("before"));
    // A run with fewer values than the statement's placeholders fails; it never borrows the
    // values of the run before.
    EXPECT_LT(sqlca->execute(kInsertClass, {4}), 0);
    // Still 3 rows: the run with one value inserted nothing.
    EXPECT_EQ(count(kClassCount), 3);
    exec(kInsertClass, {4, QStringLiteral("类4")});
    EXPECT_EQ(count(kClassCount), 4);
}

TEST_F(Statements, ValuesThatDoNotFitTheirPlacesAreRefused) {
    expectValuesFitTheirPlaces(*sqlca);
}

TEST_F(Statements, AStatementLeftBeforeItsLastRowHoldsNothing) {
    for (int id = 1; id <= 3; ++id) {
        exec(kInsertClass, {id, QStringLiteral("类%1").arg(id)});
    }
    // A second transaction object on the same folder plays the other client.
    auto other = transactionFor(dir.path());
    ASSERT_EQ(other->connect(), 0) << qPrintable(other->sqlErrText());
    const QString all = QStringLiteral("SELECT id FROM cls ORDER BY id");
    // Each entry leaves the three-row select unfinished. The first stops after the first row
    // through its callback, and the second fails at the second row inside selectInto.
    const std::function<void()> leftOpen[] = {
        [&] { sqlca->select(all, {}, [](const Row&) { return false; }); },
        [&] {
            qint64 id = 0;
            EXPECT_LT(sqlca->selectInto(all, {}, {&id}), 0);  // more than one row
        },
    };
    int added = 3;
    for (const auto& leave : leftOpen) {
        leave();
        // The other client's write is seen at once: no snapshot of before it is kept.
        ASSERT_EQ(other->execute(kInsertClass, {++added, QStringLiteral("新")}), 0)
            << qPrintable(other->sqlErrText());
        EXPECT_EQ(count(kClassCount), added);
        // Nothing is left running on the table.
        exec(QStringLiteral("CREATE TABLE scratch (id integer)"));
        exec(QStringLiteral("DROP TABLE scratch"));
        // Back to the three starting rows, so the next entry counts from 3 again.
        exec(QStringLiteral("DELETE FROM cls WHERE id > 3"));
        added = 3;
    }
    exec(QStringLiteral("DROP TABLE cls"));
}

TEST_F(Statements, AStatementRunWhileItsRowsAreReadGetsASecondOne) {
    // The second pass runs on whatever the first kept and must give the same lines.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(readWithinItself(*sqlca),
                  (QStringList{QStringLiteral("1:1,2,3"), QStringLiteral("2:2,3"),
                               QStringLiteral("3:3"), QStringLiteral("rows:3")}))
            << "pass " << pass;
    }
}

TEST_F(Statements, AKeptStatementFollowsTheTableAndTheConnection) {
    const QString all = QStringLiteral("SELECT * FROM kind ORDER BY id");
    const auto shape = [&] {
        int columns = 0;
        qint64 rows = sqlca->select(all, {}, [&](const Row& r) {
            columns = r.columnCount();
            return true;
        });
        // shape reports rows x columns, for example 4x2 for the four rows and two columns of kind.
        return QStringLiteral("%1x%2").arg(rows).arg(columns);
    };
    EXPECT_EQ(shape(), QStringLiteral("4x2"));
    exec(QStringLiteral("ALTER TABLE kind ADD COLUMN note char(4)"));
    // The added column shows up in the kept SELECT *, which gives 3 columns.
    EXPECT_EQ(shape(), QStringLiteral("4x3"));

    // Another database of the same tables behind a new connection: the statement reads it.
    QTemporaryDir second;
    QString error;
    // makeDatabase builds a fresh database with the same tables in the other folder.
    ASSERT_TRUE(makeDatabase(second.path(), &error)) << qPrintable(error);
    ASSERT_EQ(sqlca->disconnect(), 0);
    sqlca->setWorkingFolder(second.path());
    ASSERT_EQ(sqlca->connect(), 0) << qPrintable(sqlca->sqlErrText());
    // The new database lacks the added column, so the shape is 4x2 again.
    EXPECT_EQ(shape(), QStringLiteral("4x2"));
    exec(QStringLiteral("DELETE FROM kind WHERE id > '01'"));
    // Only id 01 is not greater than '01', which leaves 1 row.
    EXPECT_EQ(shape(), QStringLiteral("1x2"));
}

TEST_F(Statements, RowsCutShortByTheConnectionGoingAreAFailureNotAnEnd) {
    const QString all = QStringLiteral("SELECT * FROM kind ORDER BY id");
    int seen = 0;
    const qint64 rows = sqlca->select(all, {}, [&](const Row&) {
        if (++seen == 1) {
            sqlca->disconnect();  // a handler that ends the session mid-read
        }
        return true;
    });
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(rows, -1) << "the rows not read were reported as none";
    EXPECT_LT(sqlca->sqlCode(), 0);

    // A handler that stops on its own is no failure, whatever it did.
    ASSERT_EQ(sqlca->connect(), 0) << qPrintable(sqlca->sqlErrText());
    // The handler stops by returning false, so the one row it saw counts as a success even though
    // it disconnected.
    EXPECT_EQ(sqlca->select(all, {},
                            [&](const Row&) {
                                sqlca->disconnect();
                                return false;
                            }),
              1);
    ASSERT_EQ(sqlca->connect(), 0) << qPrintable(sqlca->sqlErrText());
    // After reconnecting, the same kept text reads all 4 rows.
    EXPECT_EQ(sqlca->select(all, {}, [](const Row&) { return true; }), 4);
}
