// A bill's life through its two places: the archive at posting and the copy back for viewing
// carry every column of the header and the lines, there and back, again and again; the
// system's reset ends every bill and restarts the numbering, or tells that it could not.

#include <QStringList>

#include "client/billtables/bill_life.h"
#include "posting_fixture.h"
#include "runtime/db/work.h"

namespace dulo::client::testing {
namespace {

class BillLife : public PostingDatabase {
  protected:
    // Every row of the bill in `table` as "column=value" texts, whatever the columns are, in
    // the order of the columns' names: a column that one place has and the other drops shows.
    QStringList rows(const char* table, const QString& bino) {
        QStringList out;
        const qint64 read = tx.select(
            QStringLiteral("SELECT * FROM %1 WHERE bi_no = ?").arg(QString::fromLatin1(table)),
            {bino}, [&](const db::Row& r) {
                QStringList row;
                for (int i = 0; i < r.columnCount(); ++i) {
                    row << r.columnName(i) + QLatin1Char('=') +
                               (r.isNull(i) ? QStringLiteral("<null>") : r.raw(i).toString());
                }
                row.sort();
                out << row.join(QLatin1Char('|'));
                return true;
            });
        EXPECT_GE(read, 0) << qPrintable(tx.sqlErrText());
        out.sort();
        return out;
    }
    QStringList current(const QString& bino) {
        return rows("curr_bill", bino) + rows("curr_bill_detail", bino);
    }
    QStringList posted(const QString& bino) {
        return rows("bill", bino) + rows("bill_detail", bino);
    }
    QVariant postedState(const QString& bino) {
        return value("SELECT bi_status FROM bill WHERE bi_no = ?", {bino});
    }
};

TEST_F(BillLife, ArchiveAndCopyBackCarryEveryColumnThereAndBack) {
    const QString no = QStringLiteral("0800000001");
    stock("A00001", "S01", 10);
    stock("A00001", "S02", 10);
    stock("A00002", "S02", 10);
    // A transfer with a value in every column of its header and its lines.
    exec(
        "INSERT INTO curr_bill (bi_no, bt_id, bi_date, sc_id, sc_deptid, bi_dept, bi_handle, "
        "sc_handle, bi_master, sc_master, bi_operator, bi_rmk, bi_status) VALUES ('0800000001', "
        "'08', '2026-12-14', 'S01', 'S02', '二号库', '王库管', '李库管', '赵主管', '钱主管', "
        "'张三', '月末调拨', 1)");
    exec(
        "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, bd_uprice, "
        "bd_fj1, bd_fj2, bd_rmk) VALUES ('0800000001', 1, 'A00001', '个', 3, 1.5, '红', 'M6', "
        "'急'), ('0800000001', 2, 'A00002', '箱', 0.5, 24, '蓝', 'M8', '轻放')");
    const QStringList open = current(no);
    ASSERT_EQ(open.size(), 3);
    for (const QString& row : open) {
        EXPECT_FALSE(row.contains(QStringLiteral("<null>")))
            << "every column holds a value, so that a copy that drops one shows: "
            << qPrintable(row);
    }

    ASSERT_TRUE(postBill(tx, read(no)).ok);
    EXPECT_EQ(posted(no), open) << "the posted bill is the open one, column for column";
    EXPECT_TRUE(current(no).isEmpty());

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(dulo::client::copyBack(tx, no));
        EXPECT_EQ(current(no), open) << "the copy is the posted bill, column for column";
        EXPECT_EQ(postedState(no).toInt(), int(BillState::Viewed));
        // Viewed once at a time: a second copy is refused and changes nothing.
        EXPECT_FALSE(dulo::client::copyBack(tx, no));
        EXPECT_EQ(current(no), open);
        EXPECT_EQ(postedState(no).toInt(), int(BillState::Viewed));

        // The viewing window closes.
        ASSERT_EQ(endViewing(tx, no), 0);
        ASSERT_EQ(dropBill(tx, kCurrentBill, no), 0);
        EXPECT_EQ(posted(no), open);
        EXPECT_TRUE(current(no).isEmpty());
    }
}

// An empty new bill gives its number back only while the header under the number is still the
// one its window holds: after the numbering started again, another client's new bill under the
// same number stays, and so does the kind's next number. A bill its window voided itself gives
// the number back.
TEST_F(BillLife, ANumberIsGivenBackOnlyForTheWindowsOwnBill) {
    const QString no = QStringLiteral("0100000001");
    const QString next = QStringLiteral("0100000002");
    const BillHeader held{no,
                          {{"bi_no", no},
                           {"bt_id", "01"},
                           {"bi_date", QDate(2026, 12, 10)},
                           {"bi_operator", QStringLiteral("张三")},
                           {"bi_status", 1}}};
    struct Case {
        const char* what;
        const char* operatorUnderTheNumber;  // the header under the number, none when null
        bool voided;
        bool givenBack;
    };
    const Case cases[] = {
        {"the window's own bill", "张三", false, true},
        {"another client's bill under the number", "李四", false, false},
        {"voided by the window", nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM curr_bill");
        exec("UPDATE bill_type SET bt_next_bino = ? WHERE bt_id = '01'", {next});
        if (c.operatorUnderTheNumber != nullptr) {
            exec(
                "INSERT INTO curr_bill (bi_no, bt_id, bi_date, bi_operator, bi_status) VALUES "
                "(?, '01', '2026-12-10', ?, 1)",
                {no, QString::fromUtf8(c.operatorUnderTheNumber)});
        }
        const QStringList before = current(no);
        EXPECT_EQ(giveBackNumber(tx, QStringLiteral("01"), next, held, c.voided), c.givenBack);
        EXPECT_FALSE(tx.inTransaction());
        EXPECT_EQ(value("SELECT bt_next_bino FROM bill_type WHERE bt_id = '01'").toString(),
                  c.givenBack ? no : next);
        // The window's own bill goes with its number; another client's stays as it was, and a
        // voided bill's give-back drops nothing.
        const bool ownGoes = c.givenBack && !c.voided;
        EXPECT_EQ(current(no), ownGoes ? QStringList() : before);
    }
}

class BillReset : public BillLife {
  protected:
    void SetUp() override {
        BillLife::SetUp();
        // A pending bill, a posted one and its viewed copy, each with a line; every kind
        // numbered well past its start.
        bill(QStringLiteral("0100000005"), {{"A00001", "个", 2, 1}});
        bill(QStringLiteral("0200000003"), {{"A00002", "个", 1, 4}});
        exec("INSERT INTO bill SELECT * FROM curr_bill WHERE bi_no = '0200000003'");
        exec("INSERT INTO bill_detail SELECT * FROM curr_bill_detail WHERE bi_no = '0200000003'");
        exec("UPDATE bill SET bi_status = 3");
        exec("UPDATE bill_type SET bt_next_bino = bt_id || '00000042'");
    }
    // How many rows each bill table holds, then each kind as "id|name|next number".
    QStringList books() {
        QStringList out;
        for (const char* table : {"curr_bill", "curr_bill_detail", "bill", "bill_detail"}) {
            qint64 rows = -1;
            EXPECT_EQ(tx.selectInto(
                          QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(table)),
                          {}, {&rows}),
                      0);
            out << QStringLiteral("%1=%2").arg(QString::fromLatin1(table)).arg(rows);
        }
        EXPECT_GE(tx.select(QStringLiteral("SELECT bt_id, bt_name, bt_next_bino FROM bill_type "
                                           "ORDER BY bt_id"),
                            {},
                            [&](const db::Row& r) {
                                out << QStringList{r.raw(0).toString(), r.raw(1).toString(),
                                                   r.raw(2).toString()}
                                           .join(QLatin1Char('|'));
                                return true;
                            }),
                  0);
        return out;
    }
    void scene(const char* sql) {
        for (const QString& statement : dulo::testing::forEngine(QString::fromUtf8(sql))) {
            ASSERT_EQ(tx.execute(statement), 0) << qPrintable(tx.sqlErrText());
        }
    }
};

TEST_F(BillReset, EveryBillGoesAndEveryKindStartsAgainAtOne) {
    const QStringList before = books();
    ASSERT_EQ(before.mid(0, 4),
              QStringList({"curr_bill=2", "curr_bill_detail=2", "bill=1", "bill_detail=1"}));
    ASSERT_EQ(before.size(), 4 + 8);
    ASSERT_EQ(clearBills(tx), 0) << qPrintable(tx.sqlErrText());
    QStringList after{"curr_bill=0", "curr_bill_detail=0", "bill=0", "bill_detail=0"};
    for (const QString& kind : before.mid(4)) {
        // Each kind keeps its name and starts again at its first number.
        after << QString(kind).replace(QStringLiteral("00000042"), QStringLiteral("00000001"));
    }
    EXPECT_EQ(books(), after);
    EXPECT_EQ(value("SELECT count(*) FROM mtrl_coding").toInt(), 4) << "the goods stay";
}

TEST_F(BillReset, AnyStatementTheDatabaseRefusesIsToldAndTheCallerKeepsNothing) {
    const QStringList before = books();
    const char* refusals[] = {
        "CREATE TRIGGER refuse BEFORE DELETE ON curr_bill BEGIN SELECT RAISE(ABORT, 'x'); END",
        "CREATE TRIGGER refuse BEFORE DELETE ON bill BEGIN SELECT RAISE(ABORT, 'x'); END",
        "CREATE TRIGGER refuse BEFORE UPDATE ON bill_type BEGIN SELECT RAISE(ABORT, 'x'); END",
    };
    for (const char* refusal : refusals) {
        SCOPED_TRACE(refusal);
        scene(refusal);
        {
            db::Work work(tx);
            EXPECT_LT(clearBills(tx), 0);
        }
        scene("DROP TRIGGER refuse");
        EXPECT_EQ(books(), before);
    }
}

}  // namespace
}  // namespace dulo::client::testing
