// Store rights: an operator is chosen, a double-click grants or withdraws a store and is
// written at once; a failed write shows the rights as stored.

#include <QApplication>

#include "client/admin/w_set_right.h"
#include "tests/client/admin/admin_fixture.h"
#include "tests/support/entry.h"

namespace dulo::client::testing {
namespace {

using dulo::testing::entryAt;

// Two operators, the administrator as operator 0, and three stores. In list order the stores are
// 总库, 备件库 and 空库, with ids 001, 002 and 003. stored() reads the rights as oprt_id|op_id|sc_id.
class StoreRights : public AdminDatabase {
  protected:
    void SetUp() override {
        AdminDatabase::SetUp();
        addOperator(1, "张三", "ZS1");
        addOperator(2, "李四", "LS1");
        addStores();
    }
    QStringList stored() {
        return rows("SELECT oprt_id, op_id, sc_id FROM oprt_power ORDER BY oprt_id");
    }
    // List box items are 1-based, so the loop runs from 1 up to totalItems inclusive.
    static QStringList items(const ui::ListBox& lb) {
        QStringList out;
        for (int i = 1; i <= lb.totalItems(); ++i) {
            out << lb.text(i);
        }
        return out;
    }
};

// Until an operator is chosen, both lists are disabled and the right-hand list is empty. Choosing
// fills the right-hand list from that operator's stored rights.
TEST_F(StoreRights, ListsEveryOperatorAndStoreAndWaitsForAChoice) {
    addRight(7, 2, "002");
    ui::testing::Driver d;
    auto* w = d.open<w_set_right>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title(), "仓库权限设置");
    QStringList names;
    for (int i = 1; i <= w->ddlb_1.totalItems(); ++i) {
        names << w->ddlb_1.text(i);
    }
    // Every operator, the administrator too, in the order the database gives them.
    EXPECT_EQ(names, rows("SELECT op_name FROM operators"));
    EXPECT_EQ(names.size(), 3);
    EXPECT_EQ(items(w->lb_1), QStringList({"总库", "备件库", "空库"}));
    EXPECT_TRUE(items(w->lb_2).isEmpty());
    EXPECT_FALSE(w->lb_1.isEnabled());
    EXPECT_FALSE(w->lb_2.isEnabled());

    d.choose(w->ddlb_1, QStringLiteral("李四"));
    EXPECT_TRUE(w->lb_1.isEnabled());
    // select_opid holds the chosen operator's id. Later writes use it.
    EXPECT_EQ(w->select_opid, 2);
    EXPECT_EQ(items(w->lb_2), QStringList({"备件库"}));
    shoot(d, *w, "w_set_right");
    d.choose(w->ddlb_1, QStringLiteral("张三"));
    // Switching to another operator replaces the right-hand list with his rights, which here are
    // none.
    EXPECT_TRUE(items(w->lb_2).isEmpty());
    EXPECT_EQ(items(w->lb_1).size(), 3);
}

// New rights are numbered one above the highest stored oprt_id. With 7 stored, the grants get 8
// and 9. After 8 is withdrawn, the highest is 9, so the next grant gets 10 and number 8 is not
// reused.
TEST_F(StoreRights, DoubleClicksGrantAndWithdrawAtOnce) {
    addRight(7, 2, "002");
    ui::testing::Driver d;
    auto* w = d.open<w_set_right>();
    d.choose(w->ddlb_1, QStringLiteral("张三"));
    d.doubleClick(w->lb_1, 1);
    d.doubleClick(w->lb_1, 3);
    d.doubleClick(w->lb_1, 1);  // already granted: nothing
    EXPECT_EQ(items(w->lb_2), QStringList({"总库", "空库"}));
    EXPECT_EQ(stored(), QStringList({"7|2|002", "8|1|001", "9|1|003"}));
    d.doubleClick(w->lb_2, 1);  // withdraws 总库, granted just now
    EXPECT_EQ(items(w->lb_2), QStringList({"空库"}));
    EXPECT_EQ(stored(), QStringList({"7|2|002", "9|1|003"}));
    d.doubleClick(w->lb_1, 2);
    EXPECT_EQ(stored(), QStringList({"7|2|002", "9|1|003", "10|1|002"}));
    EXPECT_EQ(items(w->lb_1).size(), 3) << "the left-hand list always shows every store";

    // Another operator's rights are his own; the administrator is granted like anyone.
    d.choose(w->ddlb_1, QStringLiteral("超级用户"));
    d.doubleClick(w->lb_1, 1);
    // entryAt with -1 takes the last row. The administrator's right is stored under op_id 0 and
    // numbered 11.
    EXPECT_EQ(entryAt(stored(), -1), "11|0|001");
    d.choose(w->ddlb_1, QStringLiteral("张三"));
    EXPECT_EQ(items(w->lb_2), QStringList({"备件库", "空库"}));
    EXPECT_TRUE(d.boxes().empty());
}

// By keys alone, as an administrator without a mouse gives himself rights: the operator chosen
// with the arrow keys, Tab into each list, Return moves the current store across.
TEST_F(StoreRights, ReturnGrantsAndWithdrawsAsADoubleClickDoes) {
    ui::testing::Driver d;
    auto* w = d.open<w_set_right>();
    // Each loop is capped at five presses, so a wrong tab or item order fails the assertion
    // instead of looping forever.
    for (int i = 0; i < 5 && QApplication::focusWidget() != &w->ddlb_1; ++i) {
        d.pressKey(Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), &w->ddlb_1);
    for (int i = 0; i < 5 && w->ddlb_1.text() != QStringLiteral("超级用户"); ++i) {
        d.pressKey(Qt::Key_Down);
    }
    ASSERT_EQ(w->ddlb_1.text(), QStringLiteral("超级用户"));
    d.pressKey(Qt::Key_Tab);
    d.pressKey(Qt::Key_Tab);  // 退出 comes first
    ASSERT_EQ(QApplication::focusWidget(), &w->lb_1);
    // Home then Down makes the second store current. Return grants it, and End with keypad Enter
    // grants the last one.
    d.pressKey(Qt::Key_Home);
    d.pressKey(Qt::Key_Down);
    d.pressKey(Qt::Key_Return);  // 备件库
    d.pressKey(Qt::Key_End);
    d.pressKey(Qt::Key_Enter, Qt::KeypadModifier);  // 空库
    EXPECT_EQ(items(w->lb_2), QStringList({"备件库", "空库"}));
    // With the table empty at the start, the two grants are numbered 1 and 2.
    EXPECT_EQ(stored(), QStringList({"1|0|002", "2|0|003"}));
    d.pressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &w->lb_2);
    d.pressKey(Qt::Key_Home);
    d.pressKey(Qt::Key_Return);  // 备件库 withdrawn
    EXPECT_EQ(items(w->lb_2), QStringList({"空库"}));
    EXPECT_EQ(stored(), QStringList({"2|0|003"}));
    EXPECT_TRUE(d.boxes().empty());
}

// With no rights stored, the first number is 1, not one above some other count.
TEST_F(StoreRights, AnEmptyTableNumbersFromOne) {
    ui::testing::Driver d;
    auto* w = d.open<w_set_right>();
    d.choose(w->ddlb_1, QStringLiteral("李四"));
    d.doubleClick(w->lb_1, 2);
    EXPECT_EQ(stored(), QStringList({"1|2|002"}));
}

// The insert trigger makes every grant fail. The window then shows only what is stored, so the
// right-hand list keeps just 总库.
TEST_F(StoreRights, AFailedWriteShowsTheRightsAsStored) {
    addRight(1, 1, "001");
    ui::testing::Driver d;
    auto* w = d.open<w_set_right>();
    d.choose(w->ddlb_1, QStringLiteral("张三"));
    exec(
        "CREATE TRIGGER no_rights BEFORE INSERT ON oprt_power "
        "BEGIN SELECT RAISE(ABORT, 'locked'); END");
    d.answerBoxes({1, 1});  // the engine's database box, then the window's
    d.doubleClick(w->lb_1, 2);
    ASSERT_FALSE(d.boxes().empty());
    EXPECT_EQ(boxTexts(d).last(), "提示/在刷新数据表时产生错误");
    EXPECT_EQ(items(w->lb_2), QStringList({"总库"})) << "no right shown that is not stored";
    d.clearBoxes();

    // A withdrawal that fails shows the right again; the failed grant is not tried again.
    exec("DROP TRIGGER no_rights");
    exec(
        "CREATE TRIGGER keep_rights BEFORE DELETE ON oprt_power "
        "BEGIN SELECT RAISE(ABORT, 'locked'); END");
    d.answerBoxes({1, 1});
    // With the delete trigger, withdrawing 总库 fails, and row 1 stays stored and shown.
    d.doubleClick(w->lb_2, 1);
    EXPECT_EQ(boxTexts(d).last(), "提示/在刷新数据表时产生错误");
    EXPECT_EQ(items(w->lb_2), QStringList({"总库"}));
    EXPECT_EQ(stored(), QStringList({"1|1|001"}));
    d.clearBoxes();

    exec("DROP TRIGGER keep_rights");
    // With the triggers dropped, the grant of 空库 is numbered 2, one above the stored 1. The failed
    // grant of 备件库 never reappears.
    d.doubleClick(w->lb_1, 3);
    d.doubleClick(w->lb_2, 1);
    EXPECT_EQ(stored(), QStringList({"2|1|003"}));
    EXPECT_EQ(items(w->lb_2), QStringList({"空库"}));
}

// The administrator check runs both when the window opens and again on each write. A user change
// made after opening is therefore refused at the double-click, and nothing is written.
TEST_F(StoreRights, OnlyTheAdministratorOpensAndWrites) {
    application->gc_current_user = QStringLiteral("李四");
    ui::testing::Driver d;
    d.answerBoxes({1});
    EXPECT_EQ(d.open<w_set_right>(), nullptr);
    EXPECT_EQ(boxTexts(d), QStringList({"提示/只有超级用户才能设置仓库权限"}));
    d.clearBoxes();

    application->gc_current_user = QStringLiteral("超级用户");
    auto* w = d.open<w_set_right>();
    d.choose(w->ddlb_1, QStringLiteral("李四"));
    application->gc_current_user = QStringLiteral("李四");
    d.answerBoxes({1});
    d.doubleClick(w->lb_1, 1);
    EXPECT_EQ(boxTexts(d), QStringList({"提示/只有超级用户才能设置仓库权限"}));
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(items(w->lb_2).isEmpty());
}

}  // namespace
}  // namespace dulo::client::testing
