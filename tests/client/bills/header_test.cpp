// Header editing: each choice saved at once, the transfer's issuing store, leaving the form.

#include <QApplication>
#include <string>

#include "tests/client/bills/bill_fixture.h"
#include "tests/support/entry.h"

namespace dulo::client::testing {
namespace {

using dulo::testing::entryAt;

const char* const kHeaderSaveFailed = "提示/在更新单据头信息时,产生错误";

class BillHeader : public BillDatabase {
  protected:
    // The header's editable columns, one "column=value" each.
    QStringList header(const QString& bino) {
        const QStringList row =
            select(QStringLiteral("SELECT bi_dept, sc_deptid, bi_handle, bi_master, sc_id, "
                                  "sc_handle, sc_master, bi_rmk FROM curr_bill WHERE bi_no = ?"),
                   {bino}, true);
        return row.isEmpty() ? QStringList() : row.first().split(QLatin1Char('|'));
    }
};

TEST_F(BillHeader, EachChoiceIsSavedAtOnce) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("02");
    const QString bino = w->curr_bino;
    d.chooseCell(w->dw_1, 1, "bi_dept", "供应部");
    EXPECT_EQ(header(bino).mid(0, 2), QStringList({"bi_dept=供应部", "sc_deptid="}));
    d.chooseCell(w->dw_1, 1, "bi_handle", "李芳");
    d.chooseCell(w->dw_1, 1, "bi_master", "王主管");
    d.chooseCell(w->dw_1, 1, "sc_id", "备件库");
    d.chooseCell(w->dw_1, 1, "sc_handle", "王主管");
    d.chooseCell(w->dw_1, 1, "sc_master", "王主管");
    d.typeCell(w->dw_1, 1, "bi_rmk", "月底盘存");
    EXPECT_EQ(header(bino), QStringList({"bi_dept=供应部", "sc_deptid=", "bi_handle=李芳",
                                         "bi_master=王主管", "sc_id=002", "sc_handle=王主管",
                                         "sc_master=王主管", "bi_rmk=月底盘存"}));
    EXPECT_EQ(d.shownCell(w->dw_1, 1, "sc_id").text, "备件库");
    // A second choice of the same field replaces the first.
    d.chooseCell(w->dw_1, 1, "sc_id", "总库");
    d.chooseCell(w->dw_1, 1, "bi_dept", "生产部");
    EXPECT_EQ(entryAt(header(bino), 4), "sc_id=001");
    EXPECT_EQ(entryAt(header(bino), 0), "bi_dept=生产部");
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(BillHeader, TheTransferKeepsTheIssuingStoresNameAndCode) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("08");
    const QString bino = w->curr_bino;
    d.chooseCell(w->dw_1, 1, "bi_dept", "备件库");
    EXPECT_EQ(header(bino).mid(0, 2), QStringList({"bi_dept=备件库", "sc_deptid=002"}));
    EXPECT_EQ(d.shownCell(w->dw_1, 1, "bi_dept").text, "备件库");
    d.chooseCell(w->dw_1, 1, "sc_id", "总库");
    d.chooseCell(w->dw_1, 1, "bi_dept", "总库");
    EXPECT_EQ(header(bino).mid(0, 2), QStringList({"bi_dept=总库", "sc_deptid=001"}));
    EXPECT_EQ(entryAt(header(bino), 4), "sc_id=001");
    // A store deleted meanwhile leaves no name, only its code.
    exec("DELETE FROM store_coding WHERE sc_id = '002'");
    d.chooseCell(w->dw_1, 1, "bi_dept", "备件库");
    EXPECT_EQ(header(bino).mid(0, 2), QStringList({"bi_dept=", "sc_deptid=002"}));
    EXPECT_TRUE(d.boxes().empty());
}

// The department is typed as well as chosen; the transfer's issuing store is only chosen.
TEST_F(BillHeader, TheDepartmentTakesTypedTextExceptInATransfer) {
    struct Case {
        const char* kind;
        const char* stored;  // bi_dept, sc_deptid after 物流部 typed
    } cases[] = {
        {"01", "bi_dept=物流部|sc_deptid="},
        {"08", "bi_dept=<null>|sc_deptid=<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>(QString::fromLatin1(c.kind));
        const QString bino = w->curr_bino;
        // The keys reach the header's first field, as a new bill is entered.
        d.focus(w->dw_1);
        ASSERT_EQ(w->dw_1.getColumnName(), "bi_dept");
        d.typeAtFocus(QStringLiteral("物流部"));
        d.pressKey(Qt::Key_Tab);
        EXPECT_EQ(w->dw_1.getColumnName(), "bi_handle");
        EXPECT_EQ(header(bino).mid(0, 2).join(QLatin1Char('|')), QString::fromUtf8(c.stored));
        EXPECT_TRUE(d.boxes().empty());
    }
    // A typed name of the list is that entry.
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    d.typeCell(w->dw_1, 1, "bi_dept", "供应部");
    EXPECT_EQ(header(w->curr_bino).mid(0, 2), QStringList({"bi_dept=供应部", "sc_deptid="}));
    EXPECT_EQ(d.shownCell(w->dw_1, 1, "bi_dept").text, "供应部");
}

// 单据日期 and 单据编号 take no input, yet a click makes them current: from there Tab goes to the
// field that the form shows after them and Shift+Tab to the one before, whatever the input order.
TEST_F(BillHeader, TabFromAFieldOutsideTheInputOrderGoesToItsNeighbourOnTheForm) {
    const struct Case {
        const char* from;
        Qt::KeyboardModifiers mods;
        const char* to;  // empty: the focus has left the header
    } cases[] = {
        {"bi_no", Qt::NoModifier, "sc_id"},
        {"bi_no", Qt::ShiftModifier, "bi_master"},
        {"bi_date", Qt::NoModifier, "bi_dept"},
        {"bi_date", Qt::ShiftModifier, ""},
    };
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("02");
    for (const Case& c : cases) {
        const std::string what = std::string(c.from) + (c.mods ? " Shift+Tab" : " Tab");
        d.clickCell(w->dw_1, 1, QString::fromLatin1(c.from));
        ASSERT_EQ(w->dw_1.getColumnName(), c.from) << what;
        d.pressKey(Qt::Key_Tab, c.mods);
        const QWidget* focus = QApplication::focusWidget();
        const bool inHeader = focus && (focus == &w->dw_1 || w->dw_1.isAncestorOf(focus));
        EXPECT_EQ(inHeader ? w->dw_1.getColumnName() : QString(), c.to) << what;
    }
    EXPECT_TRUE(d.boxes().empty());
}

// Blanks around a typed department are no part of it, and blanks alone are no department:
// posting asks for one. Keys alone, Shift+Tab back into the field each time.
TEST_F(BillHeader, BlanksTypedAsTheDepartmentAreNoDepartment) {
    exec("INSERT INTO operators (op_id, op_name) VALUES (7, '张三')");
    exec("INSERT INTO oprt_power (oprt_id, op_id, sc_id) VALUES (1, 7, '001')");
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    const QString bino = w->curr_bino;
    d.focus(w->dw_1);
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"   ", "bi_dept=<null>"},  // a field still empty
        {" 物流部  ", "bi_dept=物流部"},
        {" 供应部 ", "bi_dept=供应部"},  // an entry of the list
        {"   ", "bi_dept=<null>"},       // over a department
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        while (w->dw_1.getColumnName() != QLatin1String("bi_dept")) {
            ASSERT_EQ(w->dw_1.getColumnName(), "bi_handle");
            d.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        }
        d.typeAtFocus(QString::fromUtf8(c.typed));
        d.pressKey(Qt::Key_Tab);
        EXPECT_EQ(entryAt(header(bino), 0), QString::fromUtf8(c.stored));
    }
    EXPECT_TRUE(d.boxes().empty());
    d.chooseCell(w->dw_1, 1, "sc_id", "总库");
    d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
    d.answerBoxes({1});
    d.click(w->cb_save);
    EXPECT_EQ(boxTexts(d), QStringList({QStringLiteral("提示/请选择收发部门")}));
    EXPECT_EQ(value("SELECT count(*) FROM bill WHERE bi_no = ?", {bino}).toInt(), 0);
}

TEST_F(BillHeader, AStoreLookupErrorRefusesTheChoice) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("08");
    const QString bino = w->curr_bino;
    d.chooseCell(w->dw_1, 1, "bi_dept", "总库");
    exec("ALTER TABLE store_coding RENAME TO store_coding_away");
    d.answerBoxes({1});
    d.chooseCell(w->dw_1, 1, "bi_dept", "备件库");
    EXPECT_EQ(boxTexts(d), QStringList({"提示/可能由于仓库名称重名引发错误,输入无效"}));
    EXPECT_EQ(header(bino).mid(0, 2), QStringList({"bi_dept=总库", "sc_deptid=001"}));
    EXPECT_EQ(w->dw_1->getItemString(1, "sc_deptid"), "001");
    exec("ALTER TABLE store_coding_away RENAME TO store_coding");
}

TEST_F(BillHeader, LeavingTheFormSavesARemarkBeingTyped) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    const QString bino = w->curr_bino;
    d.clickCell(w->dw_1, 1, "bi_rmk");
    ASSERT_NE(w->dw_1.editor(), nullptr);
    d.typeKeys(*w->dw_1.editor(), QStringLiteral("急件"));
    EXPECT_EQ(entryAt(header(bino), -1), "bi_rmk=<null>");
    d.clickCell(w->dw_2, 1, "mtrl_id");
    EXPECT_EQ(entryAt(header(bino), -1), "bi_rmk=急件");
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(BillHeader, AFailedSaveIsReportedAtEachAttempt) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("02");
    const QString bino = w->curr_bino;
    exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON curr_bill "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    d.answerBoxes({1, 1});
    d.chooseCell(w->dw_1, 1, "bi_handle", "李芳");
    d.chooseCell(w->dw_1, 1, "bi_master", "王主管");
    EXPECT_EQ(boxTexts(d), QStringList({kHeaderSaveFailed, kHeaderSaveFailed}));
    EXPECT_EQ(w->dw_1->getItemString(1, "bi_handle"), "李芳");
    d.answerBoxes({1});
    d.clickCell(w->dw_2, 1, "mtrl_id");  // leaving the form tries again
    EXPECT_EQ(d.boxes().size(), 3u);
    exec("DROP TRIGGER refuse");
    d.chooseCell(w->dw_1, 1, "sc_id", "总库");
    EXPECT_EQ(header(bino).mid(2, 3),
              QStringList({"bi_handle=李芳", "bi_master=王主管", "sc_id=001"}));
    EXPECT_EQ(d.boxes().size(), 3u);
}

}  // namespace
}  // namespace dulo::client::testing
