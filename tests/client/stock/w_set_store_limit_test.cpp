// The stock limits, driven as the administrator sets them: one store at a time, each limit
// cell written at once as a number, refused writes reported with the stored value shown again.

#include "client/stock/w_set_store_limit.h"
#include "tests/client/stock/stock_fixture.h"
#include "tests/support/entry.h"

namespace dulo::client::testing {
namespace {

using dulo::testing::entryAt;

// Fixture for the limits screen. Only A00001 in store 001 gets limits (upper 100, lower 5); the
// other stock lines read back with both limits 0 in the tests below.
class StoreLimits : public StockDatabase {
  protected:
    void SetUp() override {
        StockDatabase::SetUp();
        addGoods();
        addStores();
        stock("A00001", "001", 10, 0, 100, 5);
        stock("A00002", "001", 3, 0);
        stock("A00003", "001", 1, 0);
        stock("A00001", "002", 4, 0);
        stock("A00002", "009", 1, 0);  // no such store: never listed
    }
    // The limits as stored, with the kind of value the limit is stored as.
    QStringList limits() {
        // Sorted by store code and then goods code, so entry 0 is A00001|001, 1 is A00002|001, 2
        // is A00003|001, 3 is A00001|002 and 4 is A00002|009. The last column shows how each upper
        // limit is stored, and the tests expect real.
        return rows(dulo::testing::forEngine(
                        "SELECT mtrl_id, sc_id, qntty_up, qntty_down, typeof(qntty_up) FROM "
                        "mtrl_store ORDER BY sc_id, mtrl_id")
                        .constFirst());
    }
    // Each grid row comes back as store name, goods, upper limit and lower limit joined by '|'.
    static QStringList shown(w_set_store_limit& w) {
        return lines(w.dw_1.store(), {"sc_name", "mtrl_id", "qntty_up", "qntty_down"});
    }
};

TEST_F(StoreLimits, ShowsOneStoreAtATimeWithBlankLines) {
    // Puts 22 goods, C00001 to C00022, into store 003. arg(i, 5, 10, '0') pads the number to five
    // digits, so 7 becomes "C00007".
    for (int i = 1; i <= 22; ++i) {
        const QString id = QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
        exec(QStringLiteral("INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_units) "
                            "VALUES (?, '铜件', '件')"),
             {id});
        exec(QStringLiteral(
                 "INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty) VALUES (?, '003', 1)"),
             {id});
    }
    ui::testing::Driver d;
    auto* w = d.open<w_set_store_limit>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title(), "库存限量设置");
    // 垫圈 < 螺丝 < 圆钢; the limits show in their formats.
    const QStringList first{"总库|A00003|0|0", "总库|A00002|0|0", "总库|A00001|100|5"};
    EXPECT_EQ(shown(*w).mid(0, 3), first);
    // At open, 总库 has three stock lines, and 3 + 20 blank lines gives 23.
    EXPECT_EQ(w->dw_1->rowCount(), 23) << "20 blank lines at open, whatever the count";
    // Row 4 is the first blank line, and its limit cell cannot be edited. Row 1 is a stock line
    // and stays editable.
    EXPECT_TRUE(w->dw_1->isProtected(4, w->dw_1->columnNumber("qntty_up")));
    EXPECT_FALSE(w->dw_1->isProtected(1, w->dw_1->columnNumber("qntty_up")));

    struct Step {
        int item;
        int lines;  // stock lines of the store
        int total;  // lines in view, blank lines included
    };
    // After a store is chosen, blank lines fill the view up to 20 rows rather than adding 20. A
    // store with 1 line shows 20 rows. Item 3, with 22 lines, gets no blank lines, and choosing it
    // a second time still shows 22.
    for (const Step& s : {Step{2, 1, 20}, Step{3, 22, 22}, Step{1, 3, 20}, Step{3, 22, 22}}) {
        SCOPED_TRACE(s.item);
        d.choose(w->ddlb_1, s.item);
        EXPECT_EQ(w->dw_1->rowCount(), s.total);
        int stockLines = 0;
        for (int r = 1; r <= w->dw_1->rowCount(); ++r) {
            // Only stock lines carry a store code, so a null sc_id marks a blank line.
            stockLines += w->dw_1->getItem(r, "sc_id").isNull() ? 0 : 1;
        }
        EXPECT_EQ(stockLines, s.lines);
    }
}

// Screen rows follow the name order 垫圈, 螺丝, 圆钢, so row 1 is A00003, row 2 is A00002 and row 3 is
// A00001.
TEST_F(StoreLimits, EachLimitIsWrittenAtOnceAsANumber) {
    ui::testing::Driver d;
    auto* w = d.open<w_set_store_limit>();
    d.typeCell(w->dw_1, 1, "qntty_up", "12345");
    d.typeCell(w->dw_1, 2, "qntty_down", "2.5");
    d.typeCell(w->dw_1, 3, "qntty_up", "0");
    d.typeCell(w->dw_1, 3, "qntty_down", "-1");
    // Each typed value is stored as real, even a whole number such as 12345. Lines that were not
    // typed stay at 0.
    EXPECT_EQ(limits(), QStringList({"A00001|001|0|-1|real", "A00002|001|0|2.5|real",
                                     "A00003|001|12345|0|real", "A00001|002|0|0|real",
                                     "A00002|009|0|0|real"}));
    // The display formats add a thousands separator, and the lower limit shows two decimals.
    EXPECT_EQ(d.shownCell(w->dw_1, 1, "qntty_up").text, "12,345");
    EXPECT_EQ(d.shownCell(w->dw_1, 2, "qntty_down").text, "2.50");
    EXPECT_EQ(d.shownCell(w->dw_1, 3, "qntty_up").text, "0");
    // The same cell twice is written twice.
    d.typeCell(w->dw_1, 1, "qntty_up", "7");
    EXPECT_EQ(entryAt(limits(), 2), "A00003|001|7|0|real");
    // A write that succeeds raises no message box.
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(StoreLimits, TextThatIsNoNumberIsRefusedByTheGridBeforeAnyWrite) {
    ui::testing::Driver d;
    auto* w = d.open<w_set_store_limit>();
    // Queues the answer 1 for the next message box the screen raises.
    d.answerBoxes({1});
    d.clickCell(w->dw_1, 3, "qntty_up");
    d.typeKeys(*w->dw_1.editor(), "12a");
    // The text stays in the open editor, and acceptText returns -1 because the grid's validation
    // refuses "12a".
    EXPECT_EQ(w->dw_1.acceptText(), -1);
    EXPECT_EQ(boxTexts(d),
              QStringList({"DataWindow Error/Item '12a' does not pass validation test."}));
    // The stored upper limit of A00001 is still 100, so nothing reached the database.
    EXPECT_EQ(entryAt(limits(), 0), "A00001|001|100|5|real");
    // The next limit typed goes through as usual.
    d.pressKey(*w->dw_1.editor(), Qt::Key_Escape);
    d.typeCell(w->dw_1, 2, "qntty_up", "4");
    EXPECT_EQ(entryAt(limits(), 1), "A00002|001|4|0|real");
}

TEST_F(StoreLimits, AWriteThatFindsNoRowIsReportedAndTheCellShowsTheStoredValue) {
    ui::testing::Driver d;
    auto* w = d.open<w_set_store_limit>();
    // The grid still lists A00002 in row 2, but the database row under it is gone.
    exec("DELETE FROM mtrl_store WHERE mtrl_id = 'A00002' AND sc_id = '001'");  // another client
    d.answerBoxes({1});
    d.typeCell(w->dw_1, 2, "qntty_up", "50");
    EXPECT_EQ(boxTexts(d), QStringList({"提示/此货品在此仓库已无库存记录,库存限量未保存"}));
    // The cell falls back to 0, the value the grid held before the refused write.
    EXPECT_EQ(d.shownCell(w->dw_1, 2, "qntty_up").text, "0");

    // A write the database refuses: the stored limit shows again.
    exec(
        "CREATE TRIGGER no_limits BEFORE UPDATE OF qntty_down ON mtrl_store "
        "BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // Drops the boxes recorded so far, so the next check sees only the new message.
    d.clearBoxes();
    d.answerBoxes({1});
    // Row 3 is A00001, whose lower limit is 5. The trigger aborts this update.
    d.typeCell(w->dw_1, 3, "qntty_down", "8");
    EXPECT_EQ(boxTexts(d), QStringList({"提示/库存限量保存失败"}));
    EXPECT_EQ(d.shownCell(w->dw_1, 3, "qntty_down").text, "5");
    EXPECT_EQ(entryAt(limits(), 0), "A00001|001|100|5|real");
    // The next write of another cell goes through.
    d.typeCell(w->dw_1, 3, "qntty_up", "90");
    EXPECT_EQ(entryAt(limits(), 0), "A00001|001|90|5|real");
}

TEST_F(StoreLimits, OnlyTheAdministratorOpensAndWrites) {
    application->gc_current_user = QStringLiteral("李四");
    ui::testing::Driver d;
    d.answerBoxes({1});
    // A user other than the administrator gets no window, only the message box.
    EXPECT_EQ(d.open<w_set_store_limit>(), nullptr);
    EXPECT_EQ(boxTexts(d), QStringList({"提示/只有超级用户才能设置库存限量"}));

    application->gc_current_user = QStringLiteral("超级用户");
    auto* w = d.open<w_set_store_limit>();
    ASSERT_NE(w, nullptr);
    // The user changes after the window is open, so this write shows whether the check runs on
    // each write and not only at open.
    application->gc_current_user = QStringLiteral("李四");
    d.clearBoxes();
    d.answerBoxes({1});
    d.typeCell(w->dw_1, 3, "qntty_up", "1");
    EXPECT_EQ(boxTexts(d), QStringList({"提示/只有超级用户才能设置库存限量"}));
    EXPECT_EQ(entryAt(limits(), 0), "A00001|001|100|5|real");
    // The refused cell shows the stored 100 again.
    EXPECT_EQ(d.shownCell(w->dw_1, 3, "qntty_up").text, "100");
}

}  // namespace
}  // namespace dulo::client::testing
