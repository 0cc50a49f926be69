// The pending bill list: the operator's pending bills with blank rows up to 20, sorted on a
// heading, and a bill reopened in the bill window (again and again).

#include "client/lists/w_curr_bill_list.h"
#include "tests/client/lists/lists_fixture.h"
#include "tests/support/entry.h"

namespace dulo::client::testing {
namespace {

using dulo::testing::entryAt;

class PendingList : public ListsDatabase {
  protected:
    // Three pending bills of 张三, and bills that are never listed.
    void addBills() {
        pending({"0100000002", "2026-12-01", "生产部", "002", "早的"});
        pending({"0200000001", "2026-12-08", "供应部", "001", "晚的"});
        pending({"0800000001", "2026-12-05", "备件库", "003", nullptr});
        pending({"0100000003", "2026-12-09", "生产部", "001"}, "张三", 1);  // in a bill window
        pending({"0100000004", "2026-12-09", "生产部", "001"}, "李四");     // someone else's
    }
};

TEST_F(PendingList, ShowsTheOperatorsPendingBillsAndBlankRowsUpToTwenty) {
    addBills();
    ui::testing::Driver d;
    auto* w = d.open<w_curr_bill_list>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->dw_1->rowCount(), 20);
    EXPECT_EQ(w->dw_1.gridColumns(), QStringList({"bi_date", "bi_no", "bi_dept", "sc_id", "bi_rmk",
                                                  "bt_name", "curr_bill_bi_operator"}));
    QStringList bills = shown(w->dw_1, {"bi_date", "bi_no", "bi_dept", "sc_id", "bi_rmk", "bt_name",
                                        "curr_bill_bi_operator"});
    bills.sort();
    EXPECT_EQ(bills, QStringList({"2026-12-01|0100000002|生产部|备件库|早的|货品入库单|张三",
                                  "2026-12-05|0800000001|备件库|成品库||库存调拨单|张三",
                                  "2026-12-08|0200000001|供应部|总库|晚的|货品出库单|张三"}));
    for (int row = 4; row <= 20; ++row) {
        EXPECT_TRUE(w->dw_1->getItem(row, "bi_no").isNull()) << row;
    }
}

TEST_F(PendingList, TwentyFiveBillsGetNoBlankRowAndNoBillsTwentyBlankRows) {
    {
        ui::testing::Driver d;
        auto* w = d.open<w_curr_bill_list>();
        EXPECT_EQ(numbers(w->dw_1), withBlanks({}));
        // A double-click on a blank row, below the rows or on nothing opens nothing.
        d.doubleClickCell(w->dw_1, 1, "bi_no");
        d.doubleClickCell(w->dw_1, 20, "bi_rmk");
        EXPECT_TRUE(ui::isValid(w));
        EXPECT_EQ(ui::findWindow<w_public_bill>(), nullptr);
    }
    for (int i = 1; i <= 25; ++i) {
        pending({qPrintable(QStringLiteral("01%1").arg(i, 8, 10, QLatin1Char('0'))), "2026-12-01",
                 "生产部", "001"});
    }
    ui::testing::Driver d;
    auto* w = d.open<w_curr_bill_list>();
    EXPECT_EQ(w->dw_1->rowCount(), 25);
    EXPECT_EQ(numbers(w->dw_1).count(QStringLiteral("-")), 0);
}

// Each heading sorts on its column, highest first, after reading anew; the blank rows follow
// the last bill.
TEST_F(PendingList, AHeadingDoubleClickReadsAnewAndSortsOnItsColumnDescending) {
    addBills();
    ui::testing::Driver d;
    auto* w = d.open<w_curr_bill_list>();
    // Read anew at the sort: a bill that became pending after the list opened is shown.
    pending({"0300000001", "2026-11-30", "财务部", nullptr, "新来的"});
    const struct {
        const char* heading;
        QStringList order;
    } cases[] = {
        {"bi_date", {"0200000001", "0800000001", "0100000002", "0300000001"}},
        {"bi_no", {"0800000001", "0300000001", "0200000001", "0100000002"}},
        {"bi_dept", {"0100000002", "0200000001", "0300000001", "0800000001"}},
        // By the store code, not by the name shown (备件库 is 002, 成品库 003, 总库 001); a
        // bill without a store goes last.
        {"sc_id", {"0800000001", "0100000002", "0200000001", "0300000001"}},
        // Texts in GBK order.
        {"bi_rmk", {"0100000002", "0300000001", "0200000001", "0800000001"}},
        {"bt_name", {"0300000001", "0800000001", "0100000002", "0200000001"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        d.doubleClickHeading(w->dw_1, QString::fromLatin1(c.heading));
        EXPECT_EQ(w->dw_1->sortText().trimmed(), QString::fromLatin1(c.heading) + " D");
        EXPECT_EQ(numbers(w->dw_1), withBlanks(c.order));
    }
}

TEST_F(PendingList, ExactlyTheCurrentRowIsHighlightedBlankRowsToo) {
    addBills();
    ui::testing::Driver d;
    auto* w = d.open<w_curr_bill_list>();
    w->show();
    for (int row : {2, 3, 7, 1}) {
        d.clickCell(w->dw_1, row, "bi_dept");
        EXPECT_EQ(highlightedRows(w->dw_1), QList<int>({row}));
    }
}

// The chosen bill opens for editing with kind + number, the list closes, and closing the bill
// window puts the bill back in the list; the second and third time alike.
TEST_F(PendingList, ABillReopensForEditingAgainAndAgain) {
    addBills();
    ui::testing::Driver d;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        auto* w = d.open<w_curr_bill_list>();
        ASSERT_NE(w, nullptr);
        const int row = numbers(w->dw_1).indexOf("0200000001") + 1;
        ASSERT_GT(row, 0);
        d.doubleClickCell(w->dw_1, row, "bi_rmk");
        EXPECT_EQ(ui::findWindow<w_curr_bill_list>(), nullptr);
        auto* bill = ui::findWindow<w_public_bill>();
        ASSERT_NE(bill, nullptr);
        EXPECT_EQ(bill->lparm, "020200000001");
        EXPECT_TRUE(bill->wf_edit_mode());
        EXPECT_EQ(billStatus("curr_bill", "0200000001"), QStringList({"1"}));
        d.click(bill->cb_exit);
        EXPECT_EQ(billStatus("curr_bill", "0200000001"), QStringList({"0"}));
    }
    EXPECT_TRUE(d.boxes().empty());
}

// By keys alone: the arrow keys to the bill's row, Return opens it for editing.
TEST_F(PendingList, ReturnOnABillsRowOpensItAsADoubleClickDoes) {
    addBills();
    ui::testing::Driver d;
    auto* w = d.open<w_curr_bill_list>();
    const int row = numbers(w->dw_1).indexOf("0200000001") + 1;
    ASSERT_GT(row, 1);
    d.focus(w->dw_1);
    for (int i = 0; i < 10 && w->dw_1.getRow() < row; ++i) {
        d.pressKey(Qt::Key_Down);
    }
    ASSERT_EQ(w->dw_1.getRow(), row);
    d.pressKey(Qt::Key_Return);
    auto* bill = ui::findWindow<w_public_bill>();
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->lparm, "020200000001");
    EXPECT_EQ(ui::findWindow<w_curr_bill_list>(), nullptr);
    EXPECT_TRUE(d.boxes().empty());
}

// With a bill window open, that window hands its bill back (pending again) before the chosen
// bill opens in its place.
TEST_F(PendingList, AnOpenBillWindowHandsItsBillBackFirst) {
    addBills();
    ui::testing::Driver d;
    auto* first = d.open<w_public_bill>("01");
    ASSERT_NE(first, nullptr);
    const QString held = first->curr_bino;
    d.typeCell(first->dw_2, 1, "mtrl_id", "A00001");
    auto* w = d.open<w_curr_bill_list>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(numbers(w->dw_1).count(held), 0);  // held by the bill window, not listed
    d.doubleClickCell(w->dw_1, numbers(w->dw_1).indexOf("0800000001") + 1, "bi_no");
    auto* bill = ui::findWindow<w_public_bill>();
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->lparm, "080800000001");
    EXPECT_EQ(billStatus("curr_bill", held), QStringList({"0"}));
    EXPECT_EQ(billStatus("curr_bill", "0800000001"), QStringList({"1"}));

    // The bill handed back is listed again, and can be chosen in turn.
    w = d.open<w_curr_bill_list>();
    ASSERT_NE(w, nullptr);
    d.doubleClickCell(w->dw_1, numbers(w->dw_1).indexOf(held) + 1, "bi_no");
    bill = ui::findWindow<w_public_bill>();
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->curr_bino, held);
    EXPECT_EQ(entryAt(gridLines(*bill), 0), "1|A00001");
    EXPECT_EQ(billStatus("curr_bill", "0800000001"), QStringList({"0"}));
    EXPECT_TRUE(d.boxes().empty());
}

// Two clients choose one pending bill: the one that comes second is told, and the bill stays
// with the first.
TEST_F(PendingList, ABillTakenByAnotherClientMeanwhileIsNotTakenTwice) {
    addBills();
    ui::testing::Driver d;
    auto* w = d.open<w_curr_bill_list>();
    auto other = secondClient();
    ASSERT_EQ(other->execute("UPDATE curr_bill SET bi_status = 1 WHERE bi_no = '0200000001'"), 0);
    d.answerBoxes({1});
    d.doubleClickCell(w->dw_1, numbers(w->dw_1).indexOf("0200000001") + 1, "bi_no");
    EXPECT_EQ(boxTexts(d), QStringList({"提示/此单据已被打开或已不存在,无法编辑"}));
    EXPECT_EQ(ui::findWindow<w_public_bill>(), nullptr);
    EXPECT_EQ(billStatus("curr_bill", "0200000001"), QStringList({"1"}));
}

}  // namespace
}  // namespace dulo::client::testing
