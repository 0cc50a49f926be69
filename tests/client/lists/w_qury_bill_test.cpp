// The posted-bill query: its three choice lists and their sequence, sorts, blank rows that never
// become current, and a posted bill copied back for viewing and returned (again and again, with
// another bill window open, and refused when the bill is no longer there to take).

#include "client/lists/w_qury_bill.h"
#include "tests/client/lists/lists_fixture.h"
#include "tests/support/entry.h"

namespace dulo::client::testing {
namespace {

using dulo::testing::entryAt;

class PostedQuery : public ListsDatabase {
  protected:
    void addBills() {
        posted({"0100000001", "2026-11-03", "生产部", "001", "十一月入库"});
        posted({"0100000002", "2026-12-02", "供应部", "002", "十二月入库"});
        posted({"0200000001", "2026-12-05", "生产部", "001", "十二月出库"});
        posted({"0800000001", "2026-11-20", "备件库", "003", "调拨"});  // the issuing store
        posted({"0100000003", "2026-12-07", "生产部", "002"});
        posted({"0300000001", "2026-12-06", "财务部", "001"}, 3);  // being viewed elsewhere
    }
    static QStringList items(const ui::DropDownListBox& list) {
        QStringList out;
        for (int i = 1; i <= list.totalItems(); ++i) {
            out << list.text(i);
        }
        return out;
    }
    static QStringList column(ui::DataWindow& dw, const char* name) {
        QStringList out;
        for (int row = 1; row <= dw->rowCount(); ++row) {
            if (!dw->getItem(row, "bi_no").isNull()) {
                out << dw->getItemString(row, name);
            }
        }
        return out;
    }
    // The whole bill as stored, header and lines, to compare a copy with its original.
    QStringList wholeBill(const char* header, const char* lines, const QString& bino) {
        QStringList out = select(
            QStringLiteral("SELECT bi_date, bi_dept, bi_handle, bi_master, bi_no, bi_operator, "
                           "bi_rmk, bt_id, sc_deptid, sc_handle, sc_id, sc_master FROM %1 "
                           "WHERE bi_no = ?")
                .arg(QString::fromLatin1(header)),
            {bino});
        out << select(QStringLiteral("SELECT bd_fj1, bd_fj2, bd_item, bd_qntty, bd_rmk, "
                                     "bd_units, bd_uprice, bi_no, mtrl_id FROM %1 WHERE bi_no = ? "
                                     "ORDER BY bd_item")
                          .arg(QString::fromLatin1(lines)),
                      {bino});
        return out;
    }
    // A trigger that refuses every new current line, in the engine's own trigger language.
    static void refuseLines(db::Transaction& t) {
        if (t.execute("CREATE TRIGGER no_lines BEFORE INSERT ON curr_bill_detail "
                      "BEGIN SELECT RAISE(ABORT, 'no lines'); END") == 0) {
            return;
        }
        ASSERT_EQ(t.execute("CREATE OR REPLACE FUNCTION no_lines() RETURNS trigger AS "
                            "$$ BEGIN RAISE EXCEPTION 'no lines'; END $$ LANGUAGE plpgsql"),
                  0);
        ASSERT_EQ(t.execute("CREATE TRIGGER no_lines BEFORE INSERT ON curr_bill_detail "
                            "FOR EACH ROW EXECUTE FUNCTION no_lines()"),
                  0);
    }
    static void allowLines(db::Transaction& t) {
        if (t.execute("DROP TRIGGER IF EXISTS no_lines") != 0) {
            t.execute("DROP TRIGGER IF EXISTS no_lines ON curr_bill_detail");
        }
    }
    int rowOf(w_qury_bill& w, const char* bino) {
        return numbers(w.dw_1).indexOf(QString::fromLatin1(bino)) + 1;
    }
};

TEST_F(PostedQuery, WithNoPostedBillTheListsHoldAllAndTheKinds) {
    ui::testing::Driver d;
    auto* w = d.open<w_qury_bill>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(numbers(w->dw_1), withBlanks({}));
    EXPECT_EQ(items(w->ddlb_1),
              QStringList({"全部单据", "货品入库单", "货品出库单", "退货入库单", "退货出库单",
                           "借调出库单", "返还入库单", "货品盘点单", "库存调拨单"}));
    EXPECT_EQ(items(w->ddlb_2), QStringList({"全部单据"}));
    EXPECT_EQ(items(w->ddlb_3), QStringList({"全部单据"}));
    d.doubleClickCell(w->dw_1, 1, "bi_no");
    EXPECT_TRUE(ui::isValid(w));
    EXPECT_EQ(ui::findWindow<w_public_bill>(), nullptr);
}

TEST_F(PostedQuery, OpensWithThePostedBillsLatestFirstAndTheMonthsAndDepartments) {
    addBills();
    ui::testing::Driver d;
    auto* w = d.open<w_qury_bill>();
    EXPECT_EQ(shown(w->dw_1, {"bi_date", "bi_no", "bi_dept", "sc_id", "bi_rmk", "bt_name"}),
              QStringList({"2026-12-07|0100000003|生产部|备件库||货品入库单",
                           "2026-12-05|0200000001|生产部|总库|十二月出库|货品出库单",
                           "2026-12-02|0100000002|供应部|备件库|十二月入库|货品入库单",
                           "2026-11-20|0800000001|备件库|成品库|调拨|库存调拨单",
                           "2026-11-03|0100000001|生产部|总库|十一月入库|货品入库单"}));
    EXPECT_EQ(w->dw_1->rowCount(), 20);
    // Months and departments of every posted bill, the one being viewed too.
    QStringList months = items(w->ddlb_2);
    months.sort();
    EXPECT_EQ(months, QStringList({"2026-11", "2026-12", "全部单据"}));
    EXPECT_EQ(entryAt(items(w->ddlb_2), 0), "全部单据");
    EXPECT_EQ(items(w->ddlb_3), QStringList({"全部单据", "备件库", "财务部", "供应部", "生产部"}));
}

// The choices in the order an operator makes them, each step's list checked whole.
TEST_F(PostedQuery, KindMonthAndDepartmentNarrowInTheirSequence) {
    addBills();
    ui::testing::Driver d;
    auto* w = d.open<w_qury_bill>();
    // A bill posted after the query opened comes in with the next kind choice, which reads anew.
    posted({"0100000004", "2026-12-09", "供应部", "001"});
    const struct {
        const char* step;
        ui::DropDownListBox w_qury_bill::*list;
        const char* item;
        QStringList bills;
        QStringList texts;  // what the three lists show afterwards
    } steps[] = {
        {"a month first",
         &w_qury_bill::ddlb_2,
         "2026-12",
         {"0100000003", "0200000001", "0100000002"},
         {"全部单据", "2026-12", "全部单据"}},
        {"a kind resets month and department",
         &w_qury_bill::ddlb_1,
         "货品入库单",
         {"0100000004", "0100000003", "0100000002", "0100000001"},
         {"货品入库单", "全部单据", "全部单据"}},
        {"then a month",
         &w_qury_bill::ddlb_2,
         "2026-12",
         {"0100000004", "0100000003", "0100000002"},
         {"货品入库单", "2026-12", "全部单据"}},
        {"then a department",
         &w_qury_bill::ddlb_3,
         "生产部",
         {"0100000003"},
         {"货品入库单", "2026-12", "生产部"}},
        {"every month again",
         &w_qury_bill::ddlb_2,
         "全部单据",
         {"0100000003", "0100000001"},
         {"货品入库单", "全部单据", "生产部"}},
        {"a month",
         &w_qury_bill::ddlb_2,
         "2026-12",
         {"0100000003"},
         {"货品入库单", "2026-12", "生产部"}},
        {"straight to another month",
         &w_qury_bill::ddlb_2,
         "2026-11",
         {"0100000001"},
         {"货品入库单", "2026-11", "生产部"}},
        {"every department",
         &w_qury_bill::ddlb_3,
         "全部单据",
         {"0100000001"},
         {"货品入库单", "2026-11", "全部单据"}},
        {"a transfer by its issuing store",
         &w_qury_bill::ddlb_1,
         "全部单据",
         {"0100000004", "0100000003", "0200000001", "0100000002", "0800000001", "0100000001"},
         {"全部单据", "全部单据", "全部单据"}},
        {"", &w_qury_bill::ddlb_3, "备件库", {"0800000001"}, {"全部单据", "全部单据", "备件库"}},
        {"all again",
         &w_qury_bill::ddlb_3,
         "全部单据",
         {"0100000004", "0100000003", "0200000001", "0100000002", "0800000001", "0100000001"},
         {"全部单据", "全部单据", "全部单据"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        d.choose(w->*s.list, QString::fromUtf8(s.item));
        EXPECT_EQ(numbers(w->dw_1), withBlanks(s.bills));
        EXPECT_EQ(QStringList({d.shownField(w->ddlb_1).text, d.shownField(w->ddlb_2).text,
                               d.shownField(w->ddlb_3).text}),
                  s.texts);
    }
}

// What the operator chose goes into the filter as a literal: a department holding quotes
// selects exactly its own bills.
TEST_F(PostedQuery, ADepartmentWithQuotesFiltersLiterally) {
    addBills();
    posted({"0200000002", "2026-12-03", "供应' or bi_dept<>'", "001"});
    posted({"0200000003", "2026-12-04", "\"五\"车间", "001"});
    posted({"0200000004", "2026-12-04", "~\"x", "001"});
    ui::testing::Driver d;
    auto* w = d.open<w_qury_bill>();
    for (const auto& [dept, bino] :
         {std::pair{"供应' or bi_dept<>'", "0200000002"}, std::pair{"\"五\"车间", "0200000003"},
          std::pair{"~\"x", "0200000004"}}) {
        SCOPED_TRACE(dept);
        d.choose(w->ddlb_3, QString::fromUtf8(dept));
        EXPECT_EQ(numbers(w->dw_1), withBlanks({QString::fromLatin1(bino)}));
    }
}

TEST_F(PostedQuery, AHeadingSortsOnItsKeyHighestFirstKeepingTheSelection) {
    addBills();
    ui::testing::Driver d;
    auto* w = d.open<w_qury_bill>();
    const struct {
        const char* heading;
        const char* key;
        QStringList keys;
    } cases[] = {
        // The kind by its code, the store by its code (not by the names shown).
        {"bt_name", "bt_id", {"08", "02", "01", "01", "01"}},
        {"sc_id", "sc_id", {"003", "002", "002", "001", "001"}},
        {"bi_no", "bi_no", {"0800000001", "0200000001", "0100000003", "0100000002", "0100000001"}},
        {"bi_dept", "bi_dept", {"生产部", "生产部", "生产部", "供应部", "备件库"}},
        {"bi_date",
         "bi_date",
         {"2026-12-07", "2026-12-05", "2026-12-02", "2026-11-20", "2026-11-03"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        d.doubleClickHeading(w->dw_1, QString::fromLatin1(c.heading));
        QStringList keys = column(w->dw_1, c.key);
        for (QString& k : keys) {
            k = k.left(10);
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(numbers(w->dw_1).mid(5), withBlanks({}, 15));
    }
    // With a department chosen the sort keeps to it.
    d.choose(w->ddlb_3, QStringLiteral("生产部"));
    d.doubleClickHeading(w->dw_1, QStringLiteral("bi_no"));
    EXPECT_EQ(numbers(w->dw_1), withBlanks({"0200000001", "0100000003", "0100000001"}));
}

TEST_F(PostedQuery, ABlankRowNeverBecomesCurrentAndOnlyTheCurrentBillIsHighlighted) {
    addBills();
    ui::testing::Driver d;
    auto* w = d.open<w_qury_bill>();
    w->show();
    d.clickCell(w->dw_1, 3, "bi_dept");
    EXPECT_EQ(w->dw_1.getRow(), 3);
    EXPECT_EQ(highlightedRows(w->dw_1), QList<int>({3}));
    for (int blank : {6, 12, 20}) {
        d.clickCell(w->dw_1, blank, "bi_dept");
        EXPECT_EQ(w->dw_1.getRow(), 3);
        // Row 3 may have scrolled out of sight; the blank row is never highlighted.
        const QList<int> seen = highlightedRows(w->dw_1);
        EXPECT_TRUE(seen == QList<int>({3}) || seen.isEmpty()) << seen.size();
        d.doubleClickCell(w->dw_1, blank, "bi_rmk");
        EXPECT_TRUE(ui::isValid(w));
    }
    d.clickCell(w->dw_1, 5, "bi_dept");
    EXPECT_EQ(highlightedRows(w->dw_1), QList<int>({5}));
    EXPECT_EQ(ui::findWindow<w_public_bill>(), nullptr);
    EXPECT_EQ(count("curr_bill"), 0);
}

// The copy carries the bill whole, the bill is marked 3 and no longer listed, and closing the
// bill window returns it; the second and third time alike.
TEST_F(PostedQuery, APostedBillIsViewedAndReturnedAgainAndAgain) {
    addBills();
    const QStringList original = wholeBill("bill", "bill_detail", "0200000001");
    ui::testing::Driver d;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        auto* w = d.open<w_qury_bill>();
        ASSERT_NE(w, nullptr);
        d.doubleClickCell(w->dw_1, rowOf(*w, "0200000001"), "bi_rmk");
        EXPECT_EQ(ui::findWindow<w_qury_bill>(), nullptr);
        auto* bill = ui::findWindow<w_public_bill>();
        ASSERT_NE(bill, nullptr);
        EXPECT_EQ(bill->lparm, "020200000001q");
        EXPECT_TRUE(bill->wf_view_mode());
        EXPECT_EQ(gridLines(*bill).mid(0, 2), QStringList({"1|A00001", "2|A00002"}));
        EXPECT_EQ(billStatus("bill", "0200000001"), QStringList({"3"}));
        EXPECT_EQ(billStatus("curr_bill", "0200000001"), QStringList({"1"}));
        EXPECT_EQ(wholeBill("curr_bill", "curr_bill_detail", "0200000001"), original);

        auto* again = d.open<w_qury_bill>();  // a bill in view is not listed
        EXPECT_EQ(rowOf(*again, "0200000001"), 0);
        ui::close(again);

        d.click(bill->cb_exit);
        EXPECT_EQ(billStatus("bill", "0200000001"), QStringList({"1"}));
        EXPECT_EQ(count("curr_bill"), 0);
        EXPECT_EQ(count("curr_bill_detail"), 0);
        EXPECT_EQ(wholeBill("bill", "bill_detail", "0200000001"), original);
    }
    EXPECT_TRUE(d.boxes().empty());
}

// By keys alone: the arrow keys to the bill's row, Return opens it for viewing.
TEST_F(PostedQuery, ReturnOnABillsRowOpensItAsADoubleClickDoes) {
    addBills();
    ui::testing::Driver d;
    auto* w = d.open<w_qury_bill>();
    const int row = rowOf(*w, "0200000001");
    ASSERT_GT(row, 1);
    d.focus(w->dw_1);
    for (int i = 0; i < 10 && w->dw_1.getRow() < row; ++i) {
        d.pressKey(Qt::Key_Down);
    }
    ASSERT_EQ(w->dw_1.getRow(), row);
    d.pressKey(Qt::Key_Return);
    auto* bill = ui::findWindow<w_public_bill>();
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->lparm, "020200000001q");
    EXPECT_EQ(ui::findWindow<w_qury_bill>(), nullptr);
    EXPECT_TRUE(d.boxes().empty());
}

// A bill window that is open hands its bill back before the viewed bill takes its place; a
// viewed bill is returned the same way when the next one is chosen.
TEST_F(PostedQuery, AnOpenBillWindowClosesBeforeTheViewedBillOpens) {
    addBills();
    ui::testing::Driver d;
    auto* first = d.open<w_public_bill>("02");
    ASSERT_NE(first, nullptr);
    const QString held = first->curr_bino;
    d.typeCell(first->dw_2, 1, "mtrl_id", "A00002");
    auto* w = d.open<w_qury_bill>();
    d.doubleClickCell(w->dw_1, rowOf(*w, "0100000002"), "bi_no");
    EXPECT_EQ(billStatus("curr_bill", held), QStringList({"0"}));
    EXPECT_EQ(billStatus("bill", "0100000002"), QStringList({"3"}));

    w = d.open<w_qury_bill>();
    d.doubleClickCell(w->dw_1, rowOf(*w, "0800000001"), "bi_no");
    EXPECT_EQ(billStatus("bill", "0100000002"), QStringList({"1"}));
    EXPECT_EQ(billStatus("curr_bill", "0100000002"), QStringList());
    EXPECT_EQ(billStatus("bill", "0800000001"), QStringList({"3"}));
    auto* bill = ui::findWindow<w_public_bill>();
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->lparm, "080800000001q");
    // The viewed transfer shows both of its stores.
    EXPECT_EQ(d.shownCell(bill->dw_1, 1, "bi_dept").text, "备件库");
    EXPECT_EQ(d.shownCell(bill->dw_1, 1, "sc_id").text, "成品库");
    EXPECT_TRUE(d.boxes().empty());
}

// The bill is no longer there to take when the operator chooses it: the copy is refused as a
// whole, nothing changes, the bill window in front stays open, and the next bill can be viewed.
TEST_F(PostedQuery, ACopyThatCannotBeMadeChangesNothingAndSaysSo) {
    const struct {
        const char* name;
        std::function<void(db::Transaction&)> meanwhile;
    } cases[] = {
        {"another client views it",
         [](db::Transaction& other) {
             ASSERT_EQ(other.execute("INSERT INTO curr_bill (bi_no, bt_id, bi_date, bi_status) "
                                     "SELECT bi_no, bt_id, bi_date, bi_status FROM bill "
                                     "WHERE bi_no = '0200000001'"),
                       0);
             ASSERT_EQ(other.execute("UPDATE bill SET bi_status = 3 WHERE bi_no = '0200000001'"),
                       0);
         }},
        {"another client reverse-posted it",
         [](db::Transaction& other) {
             ASSERT_EQ(other.execute("DELETE FROM bill WHERE bi_no = '0200000001'"), 0);
         }},
        // A copy left in the current bills: its lines would go in, the header cannot.
        {"a copy is still there",
         [](db::Transaction& other) {
             ASSERT_EQ(other.execute("INSERT INTO curr_bill (bi_no, bt_id, bi_status) "
                                     "VALUES ('0200000001', '02', 0)"),
                       0);
         }},
        // The header goes in, the lines cannot: the copy's header must not stay.
        {"a line cannot be copied", [](db::Transaction& other) { refuseLines(other); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM curr_bill");
        exec("DELETE FROM bill");
        allowLines(tx);
        addBills();
        setNextBino("01", "0100000010");
        ui::testing::Driver d;
        auto* first = d.open<w_public_bill>("01");
        ASSERT_NE(first, nullptr);
        auto* w = d.open<w_qury_bill>();
        auto other = secondClient();
        c.meanwhile(*other);
        const QStringList before = rows(
            "SELECT 'bill', bi_no, bi_status FROM bill UNION ALL SELECT 'curr', bi_no, bi_status "
            "FROM curr_bill UNION ALL SELECT 'line', bi_no, bd_item FROM curr_bill_detail "
            "ORDER BY 1, 2, 3");
        d.answerBoxes({1});
        d.doubleClickCell(w->dw_1, rowOf(*w, "0200000001"), "bi_no");
        EXPECT_EQ(boxTexts(d), QStringList({"提示/在提取单据数据时产生错误"}));
        EXPECT_EQ(rows("SELECT 'bill', bi_no, bi_status FROM bill UNION ALL SELECT 'curr', "
                       "bi_no, bi_status FROM curr_bill UNION ALL SELECT 'line', bi_no, bd_item "
                       "FROM curr_bill_detail ORDER BY 1, 2, 3"),
                  before);
        EXPECT_TRUE(ui::isValid(w));
        EXPECT_EQ(ui::findWindow<w_public_bill>(), first);
        EXPECT_TRUE(tx.autoCommit());

        // The next bill is taken as usual.
        allowLines(tx);
        d.clearBoxes();
        d.doubleClickCell(w->dw_1, rowOf(*w, "0100000002"), "bi_no");
        EXPECT_TRUE(d.boxes().empty());
        EXPECT_EQ(billStatus("bill", "0100000002"), QStringList({"3"}));
        auto* bill = ui::findWindow<w_public_bill>();
        ASSERT_NE(bill, nullptr);
        EXPECT_EQ(bill->lparm, "010100000002q");
        d.click(bill->cb_exit);
        EXPECT_EQ(billStatus("bill", "0100000002"), QStringList({"1"}));
    }
}

}  // namespace
}  // namespace dulo::client::testing
