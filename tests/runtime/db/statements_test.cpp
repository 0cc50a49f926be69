#include "fixture.h"

#include <QRegularExpression>

using namespace dulo::db;
using namespace dulo::db::testing;

namespace {

using Statements = DeliveredDatabase;

TEST_F(Statements, DeletingAHeaderDeletesItsLinesOnly) {
    struct Case {
        const char* header;
        const char* lines;
        const char* key;
        const char* lineInsert;
    };
    const Case cases[] = {
        {"curr_bill", "curr_bill_detail", "bi_no",
         "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id) VALUES (?, ?, 'M1')"},
        {"bill", "bill_detail", "bi_no",
         "INSERT INTO bill_detail (bi_no, bd_item, mtrl_id) VALUES (?, ?, 'M1')"},
        {"product", "product_detail", "prd_id",
         "INSERT INTO product_detail (prd_id, mtrl_id) VALUES (?, 'M' || ?)"},
    };
    for (const Case& c : cases) {
        const QString header = QString::fromLatin1(c.header);
        const QString key = QString::fromLatin1(c.key);
        for (const char* id : {"0100000001", "0100000002"}) {
            exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(header, key),
                 {QString::fromLatin1(id)});
            for (int item = 1; item <= 2; ++item) {
                exec(QString::fromLatin1(c.lineInsert), {QString::fromLatin1(id), item});
            }
        }
        exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(header, key),
             {QStringLiteral("0100000001")});
        EXPECT_EQ(sqlca->sqlNRows(), 1) << c.header;
        const QString lines =
            QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(c.lines, key);
        EXPECT_EQ(count(lines, {QStringLiteral("0100000001")}), 0) << c.lines;
        EXPECT_EQ(count(lines, {QStringLiteral("0100000002")}), 2) << c.lines;
    }
    // No other reference is enforced: goods and stores go while rows still name them.
    exec(QStringLiteral("INSERT INTO mtrl_coding (mtrl_id) VALUES ('M1')"));
    exec(QStringLiteral("INSERT INTO mtrl_store (mtrl_id, sc_id) VALUES ('M1', '001')"));
    exec(QStringLiteral("DELETE FROM mtrl_coding"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM mtrl_store")), 1);
}

TEST_F(Statements, ADuplicateKeyFailsAndChangesNothing) {
    exec(QStringLiteral("INSERT INTO store_coding (sc_id, sc_name) VALUES (?, ?)"),
         {QStringLiteral("001"), QStringLiteral("一号库")});
    EXPECT_LT(
        sqlca->execute(QStringLiteral("INSERT INTO store_coding (sc_id, sc_name) VALUES (?, ?)"),
                       {QStringLiteral("001"), QStringLiteral("二号库")}),
        0);
    EXPECT_LT(sqlca->sqlCode(), 0);
    EXPECT_TRUE(sqlca->sqlErrText().contains(QStringLiteral("UNIQUE")))
        << qPrintable(sqlca->sqlErrText());
    QString name;
    ASSERT_EQ(
        sqlca->selectInto(QStringLiteral("SELECT sc_name FROM store_coding WHERE sc_id = '001'"),
                          {}, {&name}),
        0);
    EXPECT_EQ(name, QStringLiteral("一号库"));
    // A statement that breaks a key half-way changes no row at all.
    exec(QStringLiteral("INSERT INTO oprt_power (oprt_id, op_id, sc_id) VALUES (1, 5, '001')"));
    exec(QStringLiteral("INSERT INTO oprt_power (oprt_id, op_id, sc_id) VALUES (2, 5, '002')"));
    EXPECT_LT(sqlca->execute(QStringLiteral("UPDATE oprt_power SET oprt_id = 7")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT sum(oprt_id) FROM oprt_power")), 3);
}

TEST_F(Statements, SelectIntoNotFoundLeavesTargetsUnchanged) {
    QString name = QStringLiteral("before");
    int id = 42;
    EXPECT_EQ(
        sqlca->selectInto(QStringLiteral("SELECT op_name, op_id FROM operators WHERE op_name = ?"),
                          {QStringLiteral("nobody")}, {&name, &id}),
        100);
    EXPECT_EQ(sqlca->sqlCode(), 100);
    EXPECT_EQ(name, QStringLiteral("before"));
    EXPECT_EQ(id, 42);

    // Found: the targets get the row; a second row is an error that also leaves them alone.
    EXPECT_EQ(
        sqlca->selectInto(QStringLiteral("SELECT op_name, op_id FROM operators"), {}, {&name, &id}),
        0);
    EXPECT_EQ(name, QStringLiteral("超级用户"));
    EXPECT_EQ(id, 0);
    name = QStringLiteral("before");
    EXPECT_LT(sqlca->selectInto(QStringLiteral("SELECT bt_name FROM bill_type"), {}, {&name}), 0);
    EXPECT_EQ(name, QStringLiteral("before"));
    EXPECT_LT(sqlca->selectInto(QStringLiteral("SELECT nonsense FROM bill_type"), {}, {&name}), 0);
    EXPECT_FALSE(sqlca->sqlErrText().isEmpty());
}

TEST_F(Statements, HostValuesRoundTripWithNullApartFromEmpty) {
    const QDate date(2024, 2, 29);
    const QDateTime when(QDate(2024, 12, 31), QTime(23, 59, 58, 125));
    exec(QStringLiteral("INSERT INTO curr_bill (bi_no, bi_date, bi_rmk, bi_dept, bi_status) "
                        "VALUES (?, ?, ?, ?, ?)"),
         {QStringLiteral("0100000001"), date, QStringLiteral(""), QVariant(), 1});
    exec(QStringLiteral(
             "INSERT INTO curr_online_op (id, op_id, login_dt, curr_dt) VALUES (?, ?, ?, ?)"),
         {1, 0, when, QVariant()});
    exec(
        QStringLiteral("INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty) VALUES ('M1', '001', ?)"),
        {12.125});

    QVariant rmk, dept, billDate, login, current;
    QDate typedDate;
    QString typedDept = QStringLiteral("x");
    double qty = 0;
    ASSERT_EQ(
        sqlca->selectInto(
            QStringLiteral("SELECT bi_rmk, bi_dept, bi_date, bi_date, bi_dept FROM curr_bill"), {},
            {&rmk, &dept, &billDate, &typedDate, &typedDept}),
        0);
    EXPECT_EQ(rmk, QVariant(QStringLiteral("")));
    EXPECT_FALSE(dept.isValid());
    EXPECT_EQ(billDate, QVariant(date));
    EXPECT_EQ(typedDate, date);
    EXPECT_TRUE(typedDept.isNull());  // null lands as a null text, unlike ""
    ASSERT_EQ(sqlca->selectInto(QStringLiteral("SELECT login_dt, curr_dt FROM curr_online_op"), {},
                                {&login, &current}),
              0);
    EXPECT_EQ(login, QVariant(when));
    EXPECT_FALSE(current.isValid());
    ASSERT_EQ(sqlca->selectInto(QStringLiteral("SELECT ms_qntty FROM mtrl_store"), {}, {&qty}), 0);
    EXPECT_DOUBLE_EQ(qty, 12.125);

    // Dates sort as texts and their head is the year and month.
    QString month;
    ASSERT_EQ(sqlca->selectInto(
                  QStringLiteral("SELECT substr(bi_date, 1, 7) || '/' || date(?) FROM curr_bill"),
                  {when}, {&month}),
              0);
    EXPECT_EQ(month, QStringLiteral("2024-02/2024-12-31"));
    // A bound text is a value, never SQL.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM curr_bill WHERE bi_no = ?"),
                    {QStringLiteral("x' OR '1'='1")}),
              0);
}

TEST_F(Statements, SelectHandsOverEveryRowOrStopsWhenAsked) {
    QStringList names;
    const qint64 n = sqlca->select(
        QStringLiteral("SELECT bt_id, bt_name FROM bill_type WHERE bt_id >= ? ORDER BY bt_id"),
        {QStringLiteral("06")}, [&](const Row& row) {
            names << row.value(0, ValueType::Char).toString() +
                         row.value(1, ValueType::Char).toString();
            return true;
        });
    EXPECT_EQ(n, 3);
    EXPECT_EQ(names, (QStringList{QStringLiteral("06返还入库单"), QStringLiteral("07货品盘点单"),
                                  QStringLiteral("08库存调拨单")}));
    int seen = 0;
    EXPECT_EQ(sqlca->select(QStringLiteral("SELECT bt_id FROM bill_type"), {},
                            [&](const Row&) { return ++seen < 2; }),
              2);
    EXPECT_EQ(sqlca->select(QStringLiteral("SELECT bt_id FROM bill_type WHERE 0"), {},
                            [](const Row&) { return true; }),
              0);
    EXPECT_EQ(sqlca->sqlCode(), 0);
    EXPECT_EQ(sqlca->select(QStringLiteral("SELECT bt_id FROM no_table"), {},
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
        {"SELECT bt_id, bt_name AS title FROM bill_type WHERE bt_id <= '03'", {"bt_id", "title"}},
        {"SELECT bt_name FROM bill_type WHERE bt_id <= '02'", {"bt_name"}},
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
            EXPECT_EQ(row.columnName(row.columnCount()), QString()) << c.sql;
            return true;
        });
        EXPECT_GE(rows, 2) << c.sql;
    }
}

TEST_F(Statements, TextsSortAndCompareInGbkOrder) {
    const QStringList names = {QStringLiteral("中心库"), QStringLiteral("阿城库"),
                               QStringLiteral("Z库"), QStringLiteral("北库")};
    int id = 0;
    for (const QString& name : names) {
        exec(QStringLiteral("INSERT INTO store_coding (sc_id, sc_name) VALUES (?, ?)"),
             {QStringLiteral("%1").arg(++id, 3, 10, QLatin1Char('0')), name});
    }
    QStringList sorted;
    sqlca->select(QStringLiteral("SELECT sc_name FROM store_coding WHERE sc_name > ? COLLATE gbk "
                                 "ORDER BY sc_name COLLATE gbk"),
                  {QStringLiteral("Z库")}, [&](const Row& row) {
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
    EXPECT_LE(now, QDateTime::currentDateTime().addMSecs(1));
    exec(QStringLiteral("UPDATE system_status SET work_date = now() WHERE id = 1"));
    QVariant stored;
    ASSERT_EQ(sqlca->selectInto(QStringLiteral("SELECT work_date || '' FROM system_status"), {},
                                {&stored}),
              0);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
            .match(stored.toString())
            .hasMatch())
        << qPrintable(stored.toString());
}

}  // namespace
