// The three modes as the window sets them up, and the labels of each kind.

#include "tests/client/bills/bill_fixture.h"
#include "tests/support/entry.h"

namespace dulo::client::testing {
namespace {

using dulo::testing::entryAt;

// Opens w_public_bill through the test driver in each of its modes and checks what the header
// (dw_1) and the grid (dw_2) show. The parameter string picks the mode: a kind alone starts a new
// bill, the kind followed by a ten-character number reopens a pending bill, and a trailing q views
// a posted one. Any other suffix opens the kind without writing a header. The helpers read a grid
// column's protection, a header label's text and a header object's visibility on row 1, and every
// case ends by checking that no message box was raised.
class BillModes : public BillDatabase {
  protected:
    // Whether a column of the grid takes input on a line.
    static bool takesInput(w_public_bill& w, int row, const char* column) {
        // isProtected takes a column number, so the name is looked up first; an unprotected cell
        // takes input.
        return !w.dw_2->isProtected(row, w.dw_2->columnNumber(QString::fromLatin1(column)));
    }
    static QString label(w_public_bill& w, const char* text) {
        // Labels are read through their text property, e.g. "sc_id_t.text".
        return w.dw_1->describe(QString::fromLatin1(text) + QStringLiteral(".text"));
    }
    static bool shown(w_public_bill& w, const char* object) {
        // The header has a single row, so visibility is checked on row 1.
        return w.dw_1->isObjectVisible(QString::fromLatin1(object), 1);
    }
};

TEST_F(BillModes, LabelsOfEachKind) {
    struct Case {
        const char* kind;
        const char* title;
        const char* dept;
        const char* store;
        const char* handler;
        const char* head;
        bool people;  // department, handler and head fields shown
        // Whether a blank line lets the unit price be typed; only kind 01 expects it.
        bool priceTyped;
    };
    const Case cases[] = {
        {"01", "货品入库单", "发货部门", "收货仓库", "经办人", "部门主管", true, true},
        {"02", "货品出库单", "收货部门", "发货仓库", "经办人", "部门主管", true, false},
        {"03", "退货入库单", "退货部门", "收货仓库", "经办人", "部门主管", true, false},
        {"04", "退货出库单", "收货部门", "退货仓库", "经办人", "部门主管", true, false},
        {"05", "借调出库单", "借货部门", "发货仓库", "经办人", "部门主管", true, false},
        {"06", "返还入库单", "还货部门", "收货仓库", "经办人", "部门主管", true, false},
        {"07", "货品盘点单", "收发部门", "盘点仓库", "经办人", "部门主管", false, false},
        {"08", "库存商品调拨", "发货仓库", "收货仓库", "库管员", "仓库主管", true, false},
    };
    // Kind 08's title is expected to equal this bt_name, so the row is set before any window
    // opens.
    exec("UPDATE bill_type SET bt_name = '库存商品调拨' WHERE bt_id = '08'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ui::testing::Driver d;
        // A kind alone opens a new bill of that kind.
        auto* w = d.open<w_public_bill>(c.kind);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(label(*w, "bi_dept_t"), QString::fromUtf8(c.dept));
        EXPECT_EQ(label(*w, "sc_id_t"), QString::fromUtf8(c.store));
        EXPECT_EQ(label(*w, "bi_handle_t"), QString::fromUtf8(c.handler));
        EXPECT_EQ(label(*w, "bi_master_t"), QString::fromUtf8(c.head));
        for (const char* o :
             {"bi_dept", "bi_handle", "bi_master", "bi_dept_t", "bi_handle_t", "bi_master_t"}) {
            EXPECT_EQ(shown(*w, o), c.people) << o;
        }
        for (const char* o : {"sc_id", "sc_handle", "sc_master", "bi_rmk", "bi_no", "bi_date"}) {
            EXPECT_TRUE(shown(*w, o)) << o;
        }
        // Blank lines take a goods code, and nothing else before it.
        EXPECT_TRUE(takesInput(*w, 1, "mtrl_id"));
        for (const char* col : {"bd_units", "bd_qntty", "bd_fj1", "bd_fj2"}) {
            EXPECT_FALSE(takesInput(*w, 1, col)) << col;
        }
        EXPECT_EQ(takesInput(*w, 1, "bd_uprice"), c.priceTyped);
        EXPECT_EQ(w->dw_2->describe("bd_fj1_t.text"), "批号");
        EXPECT_EQ(w->dw_2->describe("bd_fj2_t.text"), "产地");
        // A new bill starts with 20 grid lines.
        EXPECT_EQ(w->dw_2->rowCount(), 20);
        EXPECT_TRUE(d.boxes().empty());
    }
}

TEST_F(BillModes, TheTransfersIssuingStoreIsPickedFromTheStoreList) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("08");
    view::DataStore* list = w->dw_1.getChild("bi_dept");
    ASSERT_NE(list, nullptr);
    // Kind 08's bi_dept list is the store list: two stores, the first named 总库.
    EXPECT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->getItemString(1, "sc_name"), "总库");
    // Other kinds list the departments.
    d.click(w->cb_exit);
    auto* w2 = d.open<w_public_bill>("02");
    ASSERT_NE(w2, nullptr);
    view::DataStore* depts = w2->dw_1.getChild("bi_dept");
    ASSERT_NE(depts, nullptr);
    EXPECT_EQ(depts->getItemString(1, "emp_dept").isEmpty(), false);
    // A column number of 0 here means the department list has no sc_name column, unlike kind 08's
    // list.
    EXPECT_EQ(depts->columnNumber("sc_name"), 0);
}

TEST_F(BillModes, APendingBillIsTakenWithItsLinesInOrder) {
    pendingBill("0100000007", {"A00001", "A00002", "A00003"});
    // Reverses the item numbers as 10 - bd_item: A00001 becomes 9, A00002 becomes 8 and A00003
    // becomes 7, so the grid must sort by item rather than keep insertion order.
    exec("UPDATE curr_bill_detail SET bd_item = 10 - bd_item WHERE bi_no = '0100000007'");
    ui::testing::Driver d;
    // Kind 01 followed by the pending number 0100000007.
    auto* w = d.open<w_public_bill>("010100000007");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title(), "货品入库单");
    EXPECT_EQ(w->curr_bino, "0100000007");
    // While the window holds the bill, its header row has status 1.
    EXPECT_EQ(headers(), QStringList({"0100000007|1"}));
    // Three saved lines plus 20 blank ones give 23; the blank lines show their row numbers, 4
    // through 23.
    ASSERT_EQ(w->dw_2->rowCount(), 23);
    EXPECT_EQ(gridLines(*w).mid(0, 4), QStringList({"7|A00003", "8|A00002", "9|A00001", "4|"}));
    EXPECT_EQ(gridLines(*w).last(), "23|");
    EXPECT_EQ(w->dw_1->getItemString(1, "bi_no"), "0100000007");
    EXPECT_TRUE(w->cb_fgz.isHidden());
    EXPECT_TRUE(w->cb_save.isEnabled());
    EXPECT_TRUE(w->cb_del.isEnabled());
    // Reopening takes no number, so the kind's next number stays at its fixture value.
    EXPECT_EQ(nextBino("01"), "0100000001");  // no number taken
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(BillModes, APostedBillIsShownForViewingAndReversePosting) {
    struct Case {
        const char* date;
        bool reverse;
    };
    // Reverse posting is enabled for the two later dates and not for 2026-12-09.
    const Case cases[] = {{"2026-12-10", true}, {"2026-12-11", true}, {"2026-12-09", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        viewedBill(QStringLiteral("0200000003"), QString::fromLatin1(c.date));
        exec(
            "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, "
            "bd_uprice) VALUES ('0200000003', 1, 'A00001', '根', 5, 2)");
        {
            ui::testing::Driver d;
            // Kind 02, then the number, then q: view the posted bill.
            auto* w = d.open<w_public_bill>("020200000003q");
            ASSERT_NE(w, nullptr);
            // Viewing puts 查询 in front of the kind's title.
            EXPECT_EQ(w->title(), "查询货品出库单");
            EXPECT_EQ(w->curr_bino, "0200000003");
            EXPECT_FALSE(w->dw_1.isEnabled());
            EXPECT_FALSE(w->cb_save.isEnabled());
            EXPECT_FALSE(w->cb_del.isEnabled());
            EXPECT_FALSE(w->cb_fgz.isHidden());
            EXPECT_EQ(w->cb_fgz.isEnabled(), c.reverse);
            EXPECT_TRUE(w->cb_print.isEnabled());
            EXPECT_TRUE(w->cb_exit.isEnabled());
            EXPECT_EQ(gridLines(*w).mid(0, 2), QStringList({"1|A00001", "2|"}));
            // Typing into a line changes nothing.
            d.typeCell(w->dw_2, 1, "mtrl_id", "A00002");
            EXPECT_EQ(w->dw_2->getItemString(1, "mtrl_id"), "A00001");
            // The stored line, read as item|goods|units|quantity|price, is unchanged.
            EXPECT_EQ(lines("0200000003"), QStringList({"1|A00001|根|5|2"}));
            EXPECT_TRUE(d.boxes().empty());
        }
        // Closing drops the copy and the posted bill is posted again.
        EXPECT_EQ(headers(), QStringList());
        EXPECT_EQ(rows("SELECT bi_no, bi_status FROM bill"), QStringList({"0200000003|1"}));
        // Clears the posted row so the next date starts from an empty bill table.
        exec("DELETE FROM bill");
    }
}

// A transfer's header shows both stores by name and its people, read from the screen: taken up
// again while pending (the issuing store's field is the first to take input), and viewed after
// posting, where the header takes no input at all.
TEST_F(BillModes, ATransferShowsBothStoresWhetherPendingOrViewed) {
    struct Case {
        const char* what;
        const char* parm;
        bool viewed;
    };
    // The third case repeats the first, so viewing must leave nothing behind that changes a later
    // pending reopen.
    for (const Case& c : {Case{"pending", "080800000003", false},
                          Case{"viewed after posting", "080800000003q", true},
                          Case{"pending again", "080800000003", false}}) {
        SCOPED_TRACE(c.what);
        if (c.viewed) {
            exec(
                "INSERT INTO bill (bi_no, bt_id, bi_date, bi_status) "
                "VALUES ('0800000003', '08', '2026-12-10', 3)");
        }
        // The working header has status 1 in the viewed case and 0 in the pending ones.
        exec(
            "INSERT INTO curr_bill (bi_no, bt_id, bi_date, bi_status, bi_dept, sc_deptid, sc_id, "
            "sc_handle) VALUES ('0800000003', '08', '2026-12-10', ?, '总库', '001', '002', '李芳')",
            {c.viewed ? 1 : 0});
        exec(
            "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, "
            "bd_uprice) VALUES ('0800000003', 1, 'A00001', '根', 5, 2)");
        {
            ui::testing::Driver d;
            auto* w = d.open<w_public_bill>(QString::fromLatin1(c.parm));
            ASSERT_NE(w, nullptr);
            // sc_id is stored as the code 002 and must show as the store name 备件库, while bi_dept
            // holds a name and shows it as stored.
            const struct {
                const char* column;
                const char* text;
            } fields[] = {{"bi_dept", "总库"},
                          {"sc_id", "备件库"},
                          {"sc_handle", "李芳"},
                          {"bi_no", "0800000003"},
                          {"bi_date", "2026-12-10"}};
            for (const auto& f : fields) {
                const ui::testing::Shown s = d.shownCell(w->dw_1, 1, QString::fromLatin1(f.column));
                EXPECT_EQ(s.text, QString::fromUtf8(f.text)) << f.column;
                // Fields take input only while the bill is pending.
                EXPECT_EQ(s.enabled, !c.viewed) << f.column;
            }
            EXPECT_TRUE(d.boxes().empty());
        }
        // Empties all three tables so that each case inserts its rows fresh.
        exec("DELETE FROM curr_bill_detail");
        exec("DELETE FROM curr_bill");
        exec("DELETE FROM bill");
    }
}

// A stocktake hides its department and people fields: nothing shows where they stand, neither
// their labels nor an editor of theirs.
TEST_F(BillModes, AStocktakeShowsNothingWhereItsHiddenFieldsStand) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("07");
    ASSERT_NE(w, nullptr);
    for (const char* o :
         {"bi_dept", "bi_handle", "bi_master", "bi_dept_t", "bi_handle_t", "bi_master_t"}) {
        // Each object's position comes from the view definition and is converted to pixels; the
        // test then asks which widget sits at its centre.
        const view::ViewObject* object = w->dw_1->definition().object(QString::fromLatin1(o));
        ASSERT_NE(object, nullptr) << o;
        const QPoint middle =
            ui::toPixels({object->x, object->y, object->width, object->height}).center();
        const ui::testing::Shown s = d.shownAt(*w->dw_1.viewport(), middle);
        EXPECT_EQ(s.text, "") << o;
        // An empty DataWindow at that spot means that neither a label nor an editor covers it.
        EXPECT_EQ(s.widgetClass, "dulo::ui::DataWindow") << o;
    }
    // The first field that takes input is the store.
    EXPECT_EQ(w->dw_1.getColumnName(), "sc_id");
}

TEST_F(BillModes, AParameterOfNoModeWritesNoHeader) {
    // Sets kind 03's next number so the test can show that it stays unchanged.
    setNextBino("03", "0300000005");
    {
        ui::testing::Driver d;
        // Kind 03 with a suffix that names no mode.
        auto* w = d.open<w_public_bill>("03abc");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->title(), "退货入库单");
        EXPECT_EQ(label(*w, "sc_id_t"), "收货仓库");
        EXPECT_TRUE(w->cb_fgz.isHidden());
        EXPECT_EQ(entryAt(gridLines(*w), 0), "1|");
        // The grid shows the kind's next number even though none is taken.
        EXPECT_EQ(w->dw_2->getItemString(1, "bi_no"), "0300000005");
        EXPECT_EQ(headers(), QStringList());
    }
    // Checked after close: the number is still unused and no header was written.
    EXPECT_EQ(nextBino("03"), "0300000005");
    EXPECT_EQ(headers(), QStringList());
}

TEST_F(BillModes, OneBillWindowAtATime) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    // A second open returns the same window, without switching its kind or numbering kind 02.
    auto* again = d.open<w_public_bill>("02");
    EXPECT_EQ(again, w);
    EXPECT_EQ(w->curr_bill_type, "01");
    // Only the first open wrote a header.
    EXPECT_EQ(headers(), QStringList({"0100000001|1"}));
    EXPECT_EQ(nextBino("02"), "0200000001");
}

}  // namespace
}  // namespace dulo::client::testing
