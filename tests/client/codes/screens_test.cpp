// What the four windows show when they open. With DULO_SCREENSHOTS set to a folder, each is
// also written there as a PNG to be looked at.

#include <QDir>

#include "client/codes/w_emp_mng.h"
#include "client/codes/w_mtrl_choose.h"
#include "client/codes/w_mtrl_mng.h"
#include "client/codes/w_stcode_mng.h"
#include "runtime/ui/testing/driver.h"
#include "tests/client/codes/fixture.h"

namespace dulo::client::testing {
namespace {

// Classes on two levels: 原材料 at level 2 holds 钢材 and 五金件 at level 3, and 成品 stands beside it.
// There are goods with and without an extra unit, plus one goods without a class. There are also
// two stores and two employees, so every window opens on filled grids and trees.
class Screens : public CodesDatabase {
  protected:
    void SetUp() override {
        CodesDatabase::SetUp();
        exec(
            "INSERT INTO mtrl_class (mc_id, mc_name, mc_level, mc_order) VALUES "
            "(1, '原材料', 2, 1), (2, '钢材', 3, 1), (3, '五金件', 3, 1), (4, '成品', 2, 2)");
        exec(
            "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_fj1, mtrl_units, mtrl_mcid, "
            "mtrl_unitsf, mtrl_convdig) VALUES "
            "('A00001', '圆钢', 'φ20', '吨', 2, '捆', 12), ('A00002', '螺丝', 'M6×20', '个', 3, "
            "'盒', 100), "
            "('P00001', '机床', 'C6140', '台', 4, NULL, NULL), ('Z00001', '杂件', NULL, '件', "
            "NULL, NULL, NULL)");
        exec(
            "INSERT INTO store_coding (sc_id, sc_name, sc_addr, sc_tele) VALUES "
            "('001', '总库', '一号厂房', '8765001'), ('002', '备件库', '二号厂房', '8765002')");
        exec(
            "INSERT INTO employee_coding (emp_id, emp_name, emp_sex, emp_duty, emp_dept) VALUES "
            "('001', '张三', '男', '主管', '生产部'), ('002', '李芳', '女', '职员', '供应部')");
    }

    // The picture is written only when DULO_SCREENSHOTS names a folder, so without it the tests
    // check the windows and write nothing. A grab that fails is a non-fatal expectation, and the
    // test goes on.
    void shoot(ui::testing::Driver& d, QWidget& w, const char* name) {
        const QString folder = qEnvironmentVariable("DULO_SCREENSHOTS");
        if (!folder.isEmpty()) {
            EXPECT_TRUE(d.grab(w, QDir(folder).filePath(QString::fromLatin1(name) + ".png")));
        }
    }
};

TEST_F(Screens, GoodsWindow) {
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    EXPECT_EQ(w->title(), "货品编码信息管理");
    EXPECT_EQ(w->dw_2.gridColumns(), QStringList({"mtrl_id", "mtrl_name", "mtrl_fj1", "mtrl_units",
                                                  "mtrl_mcid", "mtrl_unitsf", "mtrl_convdig"}));
    // Only A00001 carries class 2. The cell shows that class's name, 钢材, and not the number stored
    // in mtrl_mcid.
    EXPECT_EQ(d.shownCell(w->dw_2, 1, "mtrl_mcid").text, "钢材");
    // The 原材料 node is opened before the shot, so the picture shows its sub-classes as well.
    w->tv_1.expandItem(nodeOf(w->tv_1, "原材料"));
    shoot(d, *w, "w_mtrl_mng");
}

TEST_F(Screens, GoodsPicker) {
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_choose>();
    EXPECT_EQ(w->title(), "货品选择");
    // The class is clicked before its sub-class because selecting a class is what opens it.
    d.clickItem(w->tv_1, nodeOf(w->tv_1, "原材料"));
    d.clickItem(w->tv_1, nodeOf(w->tv_1, "钢材"));
    shoot(d, *w, "w_mtrl_choose");
}

TEST_F(Screens, StoreCodes) {
    ui::testing::Driver d;
    auto* w = d.open<w_stcode_mng>();
    EXPECT_EQ(w->title(), "仓库信息维护");
    // The grid's columns must come in exactly this order, each window's own list.
    EXPECT_EQ(w->dw_1.gridColumns(),
              QStringList({"sc_id", "sc_name", "sc_addr", "sc_tele", "sc_rmk"}));
    shoot(d, *w, "w_stcode_mng");
}

TEST_F(Screens, EmployeeCodes) {
    ui::testing::Driver d;
    auto* w = d.open<w_emp_mng>();
    EXPECT_EQ(w->title(), "员工编码管理");
    EXPECT_EQ(w->dw_1.gridColumns(), QStringList({"emp_id", "emp_name", "emp_sex", "emp_duty",
                                                  "emp_dept", "emp_tele", "emp_rmk"}));
    shoot(d, *w, "w_emp_mng");
}

}  // namespace
}  // namespace dulo::client::testing
