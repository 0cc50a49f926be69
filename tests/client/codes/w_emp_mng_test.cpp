// The employee codes window and the three employee lookups of the bill header.

#include <algorithm>

#include "client/codes/w_emp_mng.h"
#include "runtime/ui/testing/driver.h"
#include "runtime/view/datastore.h"
#include "tests/client/codes/fixture.h"
#include "tests/support/entry.h"
#include "tests/support/line_entry.h"

namespace dulo::client::testing {
namespace {

using dulo::testing::entryAt;

class EmployeeCodes : public CodesDatabase {
  protected:
    QStringList employees() {
        return rows(
            "SELECT emp_id, emp_name, emp_duty, emp_dept FROM employee_coding ORDER BY emp_id");
    }
    // The entries a lookup offers, sorted (the lookups ask for no order).
    QStringList lookup(const char* view, const char* column) {
        view::DataStore ds(QString::fromLatin1(view));
        ds.setTransObject(tx);
        EXPECT_GE(ds.retrieve(), 0);
        QStringList entries;
        for (int r = 1; r <= ds.rowCount(); ++r) {
            const QVariant v = ds.getItem(r, QString::fromLatin1(column));
            entries << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }
};

TEST_F(EmployeeCodes, ANewCodeIsStoredAloneAndTheGridStaysInCodeOrder) {
    exec("INSERT INTO employee_coding (emp_id, emp_name) VALUES ('005', '李四')");
    ui::testing::Driver d;
    auto* w = d.open<w_emp_mng>();
    ASSERT_EQ(w->dw_1->rowCount(), 21);
    d.typeCell(w->dw_1, 2, "emp_id", "001");
    EXPECT_EQ(employees(), QStringList({"001|<null>|<null>|<null>", "005|李四|<null>|<null>"}));
    EXPECT_EQ(w->dw_1->rowCount(), 22);
    EXPECT_EQ(w->dw_1->getItemString(1, "emp_id"), "001");
    EXPECT_EQ(w->dw_1->getItemString(2, "emp_id"), "005");
    // Its other cells now take input.
    d.typeCell(w->dw_1, 1, "emp_name", "王五");
    EXPECT_EQ(entryAt(employees(), 0), "001|王五|<null>|<null>");
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(EmployeeCodes, CodesThatAreNotThreeDigitsOrAlreadyStoredAreRefused) {
    exec("INSERT INTO employee_coding (emp_id, emp_name) VALUES ('001', '张三'), ('002', '李四')");
    struct Case {
        int row;
        const char* code;
        const char* box;
    } cases[] = {
        {3, "12", "员工编码必须为三位数"},        {3, "1234", "员工编码必须为三位数"},
        {3, "A01", "员工编码必须为三位数"},       {3, "001", "此用户编码已存在，输入无效"},
        {2, "001", "此用户编码已存在，输入无效"},
    };
    ui::testing::Driver d;
    auto* w = d.open<w_emp_mng>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        d.clearBoxes();
        d.answerBoxes({1});
        d.typeCell(w->dw_1, c.row, "emp_id", c.code);
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].title, "提示");
        EXPECT_EQ(d.boxes()[0].text, QString::fromUtf8(c.box));
    }
    EXPECT_TRUE(w->dw_1->getItem(3, "emp_id").isNull());
    // A free code typed over a stored one changes nothing either, and is told.
    d.clearBoxes();
    d.answerBoxes({1});
    d.typeCell(w->dw_1, 2, "emp_id", "009");
    EXPECT_EQ(d.boxes().at(0).text, "已保存的员工编码不能修改,输入无效");
    EXPECT_EQ(rows("SELECT emp_id FROM employee_coding ORDER BY emp_id"),
              QStringList({"001", "002"}));
    EXPECT_EQ(w->dw_1->getItemString(2, "emp_id"), "002");
}

TEST_F(EmployeeCodes, ClearingTheCodeDeletesTheEmployeeAndBillsKeepHisName) {
    exec("INSERT INTO employee_coding (emp_id, emp_name) VALUES ('001', '张三'), ('002', '李四')");
    exec("INSERT INTO bill (bi_no, bi_handle, bi_status) VALUES ('0100000001', '张三', 1)");
    ui::testing::Driver d;
    auto* w = d.open<w_emp_mng>();
    d.typeCell(w->dw_1, 1, "emp_id", "");
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_EQ(rows("SELECT emp_id FROM employee_coding"), QStringList({"002"}));
    EXPECT_EQ(rows("SELECT bi_handle FROM bill"), QStringList({"张三"}));
    EXPECT_EQ(w->dw_1->rowCount(), 21);
}

// By keys alone: a drop-down without a value opens on no entry, the first Down takes the first
// entry, and Return on no entry chooses nothing.
TEST_F(EmployeeCodes, ADropDownWithoutAValueTakesTheEntryItShows) {
    ui::testing::Driver d;
    auto* w = d.open<w_emp_mng>();
    d.focus(w->dw_1);
    ASSERT_EQ(w->dw_1.getColumnName(), "emp_id");
    d.typeAtFocus(QStringLiteral("001"));
    d.pressKey(Qt::Key_Tab);
    d.typeAtFocus(QStringLiteral("王五"));
    d.pressKey(Qt::Key_Tab);
    const auto choose = [&d](int downs) {
        d.pressKey(Qt::Key_Down, Qt::AltModifier);
        for (int i = 0; i < downs; ++i) {
            d.pressKey(Qt::Key_Down);
        }
        d.pressKey(Qt::Key_Return);
        d.pressKey(Qt::Key_Tab);
    };
    ASSERT_EQ(w->dw_1.getColumnName(), "emp_sex");
    choose(1);
    ASSERT_EQ(w->dw_1.getColumnName(), "emp_duty");
    choose(0);
    EXPECT_EQ(rows("SELECT emp_id, emp_name, emp_sex, emp_duty FROM employee_coding"),
              QStringList({"001|王五|男|<null>"}));
    EXPECT_EQ(d.shownCell(w->dw_1, 1, "emp_duty").text, "");
    d.pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(w->dw_1.getColumnName(), "emp_duty");
    choose(2);
    d.pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    d.pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(w->dw_1.getColumnName(), "emp_sex");
    choose(1);  // from 男 on to 女
    EXPECT_EQ(rows("SELECT emp_id, emp_name, emp_sex, emp_duty FROM employee_coding"),
              QStringList({"001|王五|女|主管"}));
    EXPECT_EQ(d.shownCell(w->dw_1, 1, "emp_sex").text, "女");
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(EmployeeCodes, TheLookupsFollowNamesDutiesAndDepartments) {
    exec(
        "INSERT INTO employee_coding (emp_id, emp_name, emp_duty, emp_dept) VALUES "
        "('001', '张三', '主管', '生产部'), ('002', '张三', '职员', '生产部'), "
        "('003', '李四', '职员', '供应部')");
    ui::testing::Driver d;
    auto* w = d.open<w_emp_mng>();
    d.chooseCell(w->dw_1, 2, "emp_duty", "主管");
    d.typeCell(w->dw_1, 4, "emp_id", "004");  // a code alone: empty entries
    EXPECT_TRUE(d.boxes().empty());

    EXPECT_EQ(lookup("dw_get_dept", "emp_dept"), QStringList({"<null>", "供应部", "生产部"}));
    EXPECT_EQ(lookup("dw_get_handle", "emp_name"), QStringList({"<null>", "张三", "李四"}));
    EXPECT_EQ(lookup("dw_get_master", "emp_name"), QStringList({"张三", "张三"}));
}

// Employees typed by keys alone, each as `code Tab name` and Tab past his last cell, every code
// sorting before the ones typed earlier: no code lands on a stored employee, no name renames one.
TEST_F(EmployeeCodes, EmployeesTypedInReverseOrderAreEachStoredWithTheirNames) {
    ui::testing::Driver d;
    auto* w = d.open<w_emp_mng>();
    // Past the name, the sex, the duty, the department, the phone and the remark.
    QStringList typed = typeCodesInReverseOrder(d, w->dw_1, "emp_id", "员工", 6);
    for (QString& line : typed) {
        line += QStringLiteral("|<null>|<null>");  // no duty, no department
    }
    EXPECT_EQ(employees(), typed);
    EXPECT_TRUE(d.boxes().empty());
}

// Every way of ending a line and of correcting a stored employee, by keys alone: Tab and Return
// never take the cursor onto another employee, so each holds the name typed for him.
TEST_F(EmployeeCodes, KeysNeverTakeTheCursorOntoAnotherEmployee) {
    using dulo::testing::Rhythm;
    dulo::testing::forEveryRhythmAndOrder([this](Rhythm rhythm, const std::vector<int>& order) {
        exec("DELETE FROM employee_coding");
        ui::testing::Driver d;
        auto* w = d.open<w_emp_mng>();
        d.idle();
        const auto typed = dulo::testing::typeLines(d, {&w->dw_1, "emp_id", "emp_name", 6}, rhythm,
                                                    dulo::testing::numberedCodes({}, 3), order);
        EXPECT_EQ(rows("SELECT emp_id, emp_name FROM employee_coding ORDER BY emp_id"),
                  dulo::testing::typedLines(typed));
        ui::close(w);
    });
}

}  // namespace
}  // namespace dulo::client::testing
