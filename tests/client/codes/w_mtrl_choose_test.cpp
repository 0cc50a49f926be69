// The goods picker: its tree of classes and goods, and the answers it hands back.

#include "client/codes/w_mtrl_choose.h"
#include "runtime/ui/message.h"
#include "runtime/ui/testing/driver.h"
#include "tests/client/codes/fixture.h"

namespace dulo::client::testing {
namespace {

class GoodsPicker : public CodesDatabase {
  protected:
    void SetUp() override {
        CodesDatabase::SetUp();
        // A sub-class before any class, a class with a sub-class, a class alone, a sub-class
        // whose group has no class row.
        exec(
            "INSERT INTO mtrl_class (mc_id, mc_name, mc_level, mc_order) VALUES "
            "(9, '散件', 3, 0), (1, '原料', 2, 1), (2, '钢材', 3, 1), (3, '成品', 2, 2), "
            "(4, '旧件', 3, 5)");
        exec(
            "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_fj1, mtrl_fj2, mtrl_mcid) VALUES "
            "('A00002', '圆钢', 'φ20', '甲', 2), ('A00001', '扁钢', NULL, NULL, 2), "
            "('B00001', '螺丝', 'M6', NULL, 1), ('C00001', '无类', NULL, NULL, NULL), "
            "('D00001', '失类', NULL, NULL, 77), ('E00001', '机器', '', NULL, 3)");
    }
};

TEST_F(GoodsPicker, GoodsHangUnderTheirClassesAfterTheSubClasses) {
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_choose>();
    ASSERT_NE(w, nullptr);
    // Goods without a class, or with a class that is gone, get no node; labels show the
    // model (mtrl_fj1) but never mtrl_fj2; goods of a node come by name; a sub-class without its
    // own class row hangs under the class read before it.
    EXPECT_EQ(treeOf(w->tv_1), QStringList({
                                   "全部货品 [0] 3 +",
                                   "  原料 [1] 1 +",
                                   "    钢材 [2] 2 +",
                                   "      A00001/扁钢 [A00001] 4",
                                   "      A00002/圆钢/φ20 [A00002] 4",
                                   "    B00001/螺丝/M6 [B00001] 4",
                                   "  成品 [3] 1 +",
                                   "    旧件 [4] 2",
                                   "    E00001/机器 [E00001] 4",
                                   "散件 [9] 2",
                               }));
}

TEST_F(GoodsPicker, DoubleClickingAGoodsNodeAnswersItsCode) {
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_choose>();
    const long goods = nodeOf(w->tv_1, "A00002/圆钢/φ20");
    ASSERT_GT(goods, 0);
    d.clickItem(w->tv_1, nodeOf(w->tv_1, "原料"));  // a class opens as it is selected
    d.clickItem(w->tv_1, nodeOf(w->tv_1, "钢材"));
    d.doubleClick(w->tv_1, goods);
    EXPECT_EQ(ui::findWindow<w_mtrl_choose>(), nullptr);
    EXPECT_EQ(ui::message().stringParm, "A00002");
}

// By keys alone: down the tree (a class opens as it is selected), Return on a class answers
// nothing, Return on the goods answers its code.
TEST_F(GoodsPicker, ReturnOnAGoodsNodeAnswersItsCode) {
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_choose>();
    const long goods = nodeOf(w->tv_1, "A00001/扁钢");
    ASSERT_GT(goods, 0);
    d.pressKey(w->tv_1, Qt::Key_Return);  // on the root
    for (int i = 0; i < 6 && w->tv_1.findItem(ui::TreeNavigation::Current) != goods; ++i) {
        d.pressKey(w->tv_1, Qt::Key_Down);
    }
    ASSERT_EQ(ui::findWindow<w_mtrl_choose>(), w);
    ASSERT_EQ(w->tv_1.findItem(ui::TreeNavigation::Current), goods);
    d.pressKey(w->tv_1, Qt::Key_Return);
    EXPECT_EQ(ui::findWindow<w_mtrl_choose>(), nullptr);
    EXPECT_EQ(ui::message().stringParm, "A00001");
}

TEST_F(GoodsPicker, OtherNodesAndTheCloseBoxAnswerNothing) {
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_choose>();
    // A class opens as it is selected; double-clicks on classes and on the root (each also
    // opening or closing its node) answer nothing. The root goes last: closed, it hides all.
    d.clickItem(w->tv_1, nodeOf(w->tv_1, "原料"));
    d.doubleClick(w->tv_1, nodeOf(w->tv_1, "钢材"));
    d.doubleClick(w->tv_1, nodeOf(w->tv_1, "原料"));
    d.doubleClick(w->tv_1, w->tv_1.findItem(ui::TreeNavigation::Root));
    ASSERT_EQ(ui::findWindow<w_mtrl_choose>(), w);
    ui::message().set(ui::Parm(QStringLiteral("A00001")));  // an earlier pick
    ui::close(w);
    EXPECT_TRUE(ui::message().stringParm.isEmpty());
}

TEST_F(GoodsPicker, AClassWithoutGroupNumberShowsAnExpandButton) {
    exec("DELETE FROM mtrl_class");
    exec("DELETE FROM mtrl_coding");
    exec(
        "INSERT INTO mtrl_class (mc_id, mc_name, mc_level, mc_order) VALUES "
        "(5, 'N', 2, NULL), (6, 'M', 2, 1)");
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_choose>();
    // The last class row never has the mark.
    EXPECT_EQ(treeOf(w->tv_1), QStringList({"全部货品 [0] 3 +", "  N [5] 1 +", "  M [6] 1"}));
}

TEST_F(GoodsPicker, WithoutClassesTheRootStandsAlone) {
    exec("DELETE FROM mtrl_class");
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_choose>();
    EXPECT_EQ(treeOf(w->tv_1), QStringList({"全部货品 [0] 3 +"}));
}

}  // namespace
}  // namespace dulo::client::testing
