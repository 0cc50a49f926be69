// The goods codes window: the class tree with its pop-up menu, the goods grid with its saved
// layout, and the code buttons.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <functional>

#include "client/codes/code_files.h"
#include "client/codes/w_mtrl_mng.h"
#include "client/printing/w_dw_print_preview.h"
#include "runtime/ui/testing/driver.h"
#include "tests/client/codes/fixture.h"
#include "tests/support/entry.h"
#include "tests/support/filelimit.h"
#include "tests/support/line_entry.h"
#include "tests/support/screenshots.h"

namespace dulo::client::testing {
namespace {

using dulo::testing::entryAt;

class GoodsWindow : public CodesDatabase {
  protected:
    void SetUp() override {
        CodesDatabase::SetUp();
        application->gc_current_user = QStringLiteral("超级用户");
    }

    void addClasses() {
        exec(
            "INSERT INTO mtrl_class (mc_id, mc_name, mc_level, mc_order) VALUES "
            "(1, 'A', 2, 1), (2, 'a1', 3, 1), (3, 'B', 2, 2)");
    }
    void addGoods() {
        exec(
            "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_mcid, mtrl_units, mtrl_unitsf, "
            "mtrl_convdig) VALUES ('A00001', '圆钢', 1, '吨', '捆', 12), "
            "('A00002', '扁钢', 2, '吨', NULL, NULL), ('C00001', '杂件', NULL, '个', NULL, NULL)");
    }

    // Goods codes of the grid in order, blank rows as "-".
    static QStringList gridCodes(w_mtrl_mng& w) {
        QStringList codes;
        for (int r = 1; r <= w.dw_2->rowCount(); ++r) {
            const QString c = w.dw_2->getItemString(r, "mtrl_id");
            codes << (c.isNull() ? QStringLiteral("-") : c);
        }
        return codes;
    }
    static QStringList goodsThen50Blanks(QStringList goods) {
        for (int i = 0; i < 50; ++i) {
            goods << QStringLiteral("-");
        }
        return goods;
    }

    void select(ui::testing::Driver& d, w_mtrl_mng& w, const QString& label) {
        // The classes above it are opened first, each with the right arrow key.
        std::vector<long> above;
        for (long up = w.tv_1.findItem(ui::TreeNavigation::Parent, nodeOf(w.tv_1, label)); up > 0;
             up = w.tv_1.findItem(ui::TreeNavigation::Parent, up)) {
            above.insert(above.begin(), up);
        }
        for (long up : above) {
            if (!w.tv_1.itemOf(up)->isExpanded()) {
                d.clickItem(w.tv_1, up);
                d.pressKey(w.tv_1, Qt::Key_Right);
            }
        }
        d.clickItem(w.tv_1, nodeOf(w.tv_1, label));
        ASSERT_EQ(w.tv_1.findItem(ui::TreeNavigation::Current), nodeOf(w.tv_1, label))
            << qPrintable(label);
    }
    void command(ui::testing::Driver& d, w_mtrl_mng& w, ui::MenuItem m_popup_menu::*item) {
        d.rightClick(w.tv_1, w.tv_1.findItem(ui::TreeNavigation::Current));
        ASSERT_NE(w.popupMenu(), nullptr);
        EXPECT_TRUE(d.click(w.popupMenu()->*item));
    }
    // Keys alone: `menuKey` in the tree opens the pop-up menu under the selected node; Down
    // walks to `item`, Return runs it.
    void commandByKeys(ui::testing::Driver& d, w_mtrl_mng& w, int menuKey,
                       Qt::KeyboardModifiers mods, ui::MenuItem m_popup_menu::*item) {
        d.pressKey(w.tv_1, menuKey, mods);
        ASSERT_NE(w.popupMenu(), nullptr);
        QMenu* menu = w.popupMenu()->popup();
        ASSERT_TRUE(menu->isVisible());
        ASSERT_EQ(QApplication::activePopupWidget(), menu);
        QTreeWidgetItem* node = w.tv_1.itemOf(w.tv_1.findItem(ui::TreeNavigation::Current));
        const QRect at =
            w.tv_1.visualItemRect(node).translated(w.tv_1.viewport()->mapToGlobal(QPoint(0, 0)));
        EXPECT_NEAR(menu->geometry().top(), at.bottom(), 3) << "the menu stands under the node";
        EXPECT_NEAR(menu->geometry().left(), at.left(), 3);
        QAction* wanted = (w.popupMenu()->*item).action();
        for (int i = 0; i < 6 && menu->activeAction() != wanted; ++i) {
            d.pressKey(Qt::Key_Down);
        }
        ASSERT_EQ(menu->activeAction(), wanted);
        d.pressKey(Qt::Key_Return);
        EXPECT_FALSE(menu->isVisible());
    }
    void rename(ui::testing::Driver& d, w_mtrl_mng& w, const QString& text) {
        ASSERT_TRUE(w.tv_1.isEditingLabel());
        d.typeKeys(*w.tv_1.labelEditor(), text);
        d.pressEnter(*w.tv_1.labelEditor());
    }
    QStringList classRows() {
        return rows("SELECT mc_id, mc_name, mc_level, mc_order FROM mtrl_class ORDER BY mc_id");
    }
};

// --- the class tree --------------------------------------------------------------------------

TEST_F(GoodsWindow, TheTreeKeepsSubClassesUnderTheClassReadBeforeThem) {
    addClasses();
    exec("INSERT INTO mtrl_class (mc_id, mc_name, mc_level, mc_order) VALUES (4, 'x0', 3, 0)");
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    EXPECT_EQ(treeOf(w->tv_1), QStringList({"全部货品 [0] 3 +", "  A [1] 1 +", "    a1 [2] 2",
                                            "  B [3] 1", "x0 [4] 2"}));
}

TEST_F(GoodsWindow, AClassWithoutGroupNumberJoinsNoGroup) {
    exec(
        "INSERT INTO mtrl_class (mc_id, mc_name, mc_level, mc_order) VALUES "
        "(5, 'N', 2, NULL), (6, 'M', 2, 1)");
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    EXPECT_EQ(treeOf(w->tv_1), QStringList({"全部货品 [0] 3 +", "  N [5] 1", "  M [6] 1"}));
}

TEST_F(GoodsWindow, SelectingANodeShowsItsOwnGoodsAnd50BlankRows) {
    addClasses();
    addGoods();
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    EXPECT_EQ(gridCodes(*w), goodsThen50Blanks({"A00001", "A00002", "C00001"}));
    select(d, *w, "A");
    EXPECT_EQ(gridCodes(*w), goodsThen50Blanks({"A00001"}));
    // The unclassified box replaces the tree's filter; the tree's next choice replaces it again.
    d.click(w->cbx_1);
    EXPECT_EQ(gridCodes(*w), goodsThen50Blanks({"C00001"}));
    select(d, *w, "a1");
    EXPECT_EQ(gridCodes(*w), goodsThen50Blanks({"A00002"}));
    EXPECT_TRUE(w->cbx_1.checked());
    d.click(w->cbx_1);
    EXPECT_EQ(gridCodes(*w), goodsThen50Blanks({"A00001", "A00002", "C00001"}));
}

// The grid scrolled down to its blank rows, then read anew, filtered or sorted by the window's
// own controls: the goods show from the first row.
TEST_F(GoodsWindow, AfterEachNewChoiceTheGridShowsItsFirstRows) {
    addClasses();
    addGoods();
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    const struct Case {
        const char* what;
        std::function<void()> choose;
        const char* first;
    } cases[] = {
        {"a class clicked in the tree", [&] { select(d, *w, "A"); }, "A00001"},
        {"只显示未分类货品", [&] { d.click(w->cbx_1); }, "C00001"},
        {"按品名和规格型号排序", [&] { d.click(w->cbx_2); }, "C00001"},
    };
    for (const Case& c : cases) {
        d.clickCell(w->dw_2, 40, "mtrl_id");  // scrolled to with the scroll bar
        ASSERT_TRUE(d.shownCell(w->dw_2, 1, "mtrl_id").text.isEmpty()) << c.what;
        c.choose();
        EXPECT_EQ(d.shownCell(w->dw_2, 1, "mtrl_id").text, c.first) << c.what;
    }
}

TEST_F(GoodsWindow, NewClassesTakeTheNextNumbersByTheSelectedNode) {
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    EXPECT_EQ(treeOf(w->tv_1), QStringList({"全部货品 [0] 3 +"}));
    command(d, *w, &m_popup_menu::m_新增分类);  // root selected: a class
    EXPECT_EQ(classRows(), QStringList({"1|1分类|2|1"}));
    command(d, *w, &m_popup_menu::m_新增分类);  // the new class is selected: a sub-class
    EXPECT_EQ(classRows(), QStringList({"1|1分类|2|1", "2|2分类|3|1"}));
    command(d, *w, &m_popup_menu::m_新增分类);  // a sub-class selected: nothing
    select(d, *w, "全部货品");
    command(d, *w, &m_popup_menu::m_新增分类);
    EXPECT_EQ(classRows(), QStringList({"1|1分类|2|1", "2|2分类|3|1", "3|3分类|2|2"}));
    // A new sub-class takes its class's has-children mark.
    EXPECT_EQ(treeOf(w->tv_1), QStringList({"全部货品 [0] 3 +", "  1分类 [1] 1 +",
                                            "    2分类 [2] 2 +", "  3分类 [3] 1 +"}));
    EXPECT_TRUE(d.boxes().empty());
    // Leaving the tree brings the saved classes into the grid's class choices (none at opening).
    d.leave(w->tv_1);
    EXPECT_EQ(w->dw_2.getChild("mtrl_mcid")->rowCount(), 3);
}

TEST_F(GoodsWindow, DeletingRefusesTheRootAndClassesWithSubClasses) {
    addClasses();
    addGoods();
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    d.answerBoxes({1, 1});
    command(d, *w, &m_popup_menu::m_删除分类);
    select(d, *w, "A");
    command(d, *w, &m_popup_menu::m_删除分类);
    ASSERT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(d.boxes()[0].title + "/" + d.boxes()[0].text, "警告/不能删除分类树的根节点");
    EXPECT_EQ(d.boxes()[1].title + "/" + d.boxes()[1].text, "警告/此分类下含有子项,不能删除");

    // The command acts on the selected node, not on the one right-clicked.
    select(d, *w, "a1");
    d.rightClick(w->tv_1, nodeOf(w->tv_1, "B"));
    EXPECT_TRUE(d.click(w->popupMenu()->m_删除分类));
    select(d, *w, "A");
    command(d, *w, &m_popup_menu::m_删除分类);
    EXPECT_EQ(classRows(), QStringList({"3|B|2|2"}));
    EXPECT_EQ(treeOf(w->tv_1), QStringList({"全部货品 [0] 3 +", "  B [3] 1"}));
    // Its goods keep the number and show under the root only.
    EXPECT_EQ(rows("SELECT mtrl_mcid FROM mtrl_coding WHERE mtrl_id = 'A00001'"),
              QStringList({"1"}));
}

TEST_F(GoodsWindow, RenamingCutsTo12BytesAndRefusesBlankNames) {
    addClasses();
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    d.answerBoxes({1});
    command(d, *w, &m_popup_menu::m_修改分类);
    EXPECT_EQ(entryAt(d.boxes(), -1).text, "不能修改分类树的根节点");

    select(d, *w, "a1");
    command(d, *w, &m_popup_menu::m_修改分类);
    d.answerBoxes({1});
    rename(d, *w, "   ");
    const ui::testing::ShownBox blank = entryAt(d.boxes(), -1);
    EXPECT_EQ(blank.title + "/" + blank.text, "警告/分类名称不能为空值");
    EXPECT_FALSE(w->tv_1.editLabels());

    command(d, *w, &m_popup_menu::m_修改分类);
    rename(d, *w, "热轧圆钢棒材料");  // 14 bytes: the last character does not fit
    EXPECT_EQ(entryAt(classRows(), 1), "2|热轧圆钢棒材|3|1");
    EXPECT_EQ(entryAt(treeOf(w->tv_1), 2), "    热轧圆钢棒材 [2] 2");
    EXPECT_EQ(d.boxes().size(), 2u);
}

// Kept by keys alone: Shift+F10 or the menu key opens the same menu under the selected node,
// and its commands run from the keys as from the mouse.
TEST_F(GoodsWindow, TheTreeIsKeptByKeysAlone) {
    addClasses();
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    d.focus(w->tv_1);
    d.pressKey(w->tv_1, Qt::Key_Down);  // from the root to class A
    commandByKeys(d, *w, Qt::Key_F10, Qt::ShiftModifier, &m_popup_menu::m_新增分类);
    EXPECT_EQ(classRows(), QStringList({"1|A|2|1", "2|a1|3|1", "3|B|2|2", "4|4分类|3|1"}));

    commandByKeys(d, *w, Qt::Key_Menu, Qt::NoModifier, &m_popup_menu::m_修改分类);
    rename(d, *w, "螺纹钢");
    EXPECT_EQ(entryAt(classRows(), -1), "4|螺纹钢|3|1");
    EXPECT_EQ(w->tv_1.findItem(ui::TreeNavigation::Current), nodeOf(w->tv_1, "螺纹钢"));

    commandByKeys(d, *w, Qt::Key_F10, Qt::ShiftModifier, &m_popup_menu::m_删除分类);
    EXPECT_EQ(classRows(), QStringList({"1|A|2|1", "2|a1|3|1", "3|B|2|2"}));
    EXPECT_EQ(nodeOf(w->tv_1, "螺纹钢"), -1);
    EXPECT_TRUE(d.boxes().empty());
}

// --- the goods grid --------------------------------------------------------------------------

TEST_F(GoodsWindow, TypedCodesBecomeGoodsInCapitals) {
    addGoods();
    exec("INSERT INTO mtrl_coding (mtrl_id, mtrl_name) VALUES ('z00009', '旧码')");
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    EXPECT_EQ(d.shownCell(w->dw_2, 4, "mtrl_id").text, "Z00009");  // shown in capitals as stored
    d.typeCell(w->dw_2, 4 + 1, "mtrl_id", "b00001");
    EXPECT_EQ(
        rows("SELECT mtrl_name, mtrl_units, mtrl_mcid FROM mtrl_coding WHERE mtrl_id = 'B00001'"),
        QStringList({"新货品|<null>|<null>"}));
    // Stays where it was typed; one blank row fewer.
    const QStringList after =
        goodsThen50Blanks({"A00001", "A00002", "C00001", "z00009", "B00001"}).mid(0, 54);
    EXPECT_EQ(gridCodes(*w), after);

    d.answerBoxes({1});
    d.typeCell(w->dw_2, 6, "mtrl_id", "a00001");
    const ui::testing::ShownBox taken = entryAt(d.boxes(), -1);
    EXPECT_EQ(taken.title + "/" + taken.text, "警告/此货品编码已存在,新增无效");
    EXPECT_EQ(gridCodes(*w), after);
    EXPECT_EQ(rows("SELECT mtrl_name FROM mtrl_coding WHERE mtrl_id = 'A00001'"),
              QStringList({"圆钢"}));
}

// A new goods code that a busy database kept from being saved stays in its row with the cause
// under the sentence, and goes in with the next change; a name's save is told by its cause too.
TEST_F(GoodsWindow, ASaveThatTheBusyDatabaseKeptIsToldByItsCauseAndKeepsTheTypedCode) {
    addGoods();
    const int busy = tx.busyTimeout();
    tx.setBusyTimeout(200);
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    {
        const auto other = holdingWrites(QStringLiteral("mtrl_coding"));
        d.answerBoxes({1});
        d.typeCell(w->dw_2, 4, "mtrl_id", "b00001");
        expectToldBusyAndKept(d);
        EXPECT_EQ(d.shownCell(w->dw_2, 4, "mtrl_id").text, "B00001");
        d.clearBoxes();
        d.answerBoxes({1});
        d.typeCell(w->dw_2, 1, "mtrl_name", "热轧圆钢");
        ASSERT_EQ(d.boxes().size(), 1u);
        const QStringList told = d.boxes().at(0).text.split(QLatin1Char('\n'));
        EXPECT_EQ(told.first(), "在更新数据表时,产生错误");
        EXPECT_TRUE(told.value(1).startsWith(QStringLiteral("数据库正忙")))
            << qPrintable(told.join('/'));
        EXPECT_EQ(rows("SELECT mtrl_id, mtrl_name FROM mtrl_coding ORDER BY 1"),
                  QStringList({"A00001|圆钢", "A00002|扁钢", "C00001|杂件"}));
        other->rollback();
    }
    d.clearBoxes();
    d.typeCell(w->dw_2, 4, "mtrl_name", "螺栓");
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_EQ(rows("SELECT mtrl_id, mtrl_name FROM mtrl_coding ORDER BY 1"),
              QStringList({"A00001|热轧圆钢", "A00002|扁钢", "B00001|螺栓", "C00001|杂件"}));
    tx.setBusyTimeout(busy);
}

// An operator's session: ten new goods typed one after another into the blank rows, with edits
// of old and new goods between them and a code that is taken. Every code after the first must
// still be added, and the refused one must leave no pending change behind.
TEST_F(GoodsWindow, TenGoodsAddedInOneOpeningWithEditsAndARefusedCodeBetween) {
    addGoods();
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    d.answerBoxes({1});
    QStringList codes = {"A00001", "A00002", "C00001"};
    QStringList stored = {"A00001|圆钢|千克", "A00002|扁钢|吨", "C00001|杂件|个"};
    int row = 4;
    for (int i = 1; i <= 10; ++i) {
        const QString code = QStringLiteral("N%1").arg(i, 5, 10, QLatin1Char('0'));
        d.typeCell(w->dw_2, row, "mtrl_id", code.toLower());
        d.typeCell(w->dw_2, row, "mtrl_name", QStringLiteral("货品%1").arg(i));
        codes << code;
        stored << code + QStringLiteral("|货品%1|<null>").arg(i);
        ++row;
        if (i == 3) {
            d.typeCell(w->dw_2, 1, "mtrl_units", "千克");  // goods read at the opening
        }
        if (i == 6) {
            d.typeCell(w->dw_2, row, "mtrl_id", "c00001");  // taken: the row goes
            EXPECT_EQ(w->dw_2->deletedCount(), 0);
        }
    }
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].title + "/" + d.boxes()[0].text, "警告/此货品编码已存在,新增无效");
    stored.sort();
    EXPECT_EQ(rows("SELECT mtrl_id, mtrl_name, mtrl_units FROM mtrl_coding ORDER BY mtrl_id"),
              stored);
    // Ten blank rows took codes; the refused one was replaced at the end.
    EXPECT_EQ(gridCodes(*w), goodsThen50Blanks(codes).mid(0, 53));
    EXPECT_EQ(w->dw_2->modifiedCount(), 0);
}

TEST_F(GoodsWindow, NamesAndFactorsThatAreClearedGetTheirDefaults) {
    addGoods();
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    d.typeCell(w->dw_2, 1, "mtrl_name", "  ");
    d.typeCell(w->dw_2, 1, "mtrl_convdig", "");
    EXPECT_EQ(rows("SELECT mtrl_name, mtrl_convdig FROM mtrl_coding WHERE mtrl_id = 'A00001'"),
              QStringList({"新货品|0"}));
    d.answerBoxes({1});
    d.typeCell(w->dw_2, 1, "mtrl_name", "热轧圆钢棒材料");  // 14 bytes for a 12-byte column
    EXPECT_EQ(entryAt(d.boxes(), -1).text, "在更新数据表时,产生错误");
    EXPECT_EQ(rows("SELECT mtrl_name FROM mtrl_coding WHERE mtrl_id = 'A00001'"),
              QStringList({"新货品"}));
    // A later edit saves cleanly: nothing refused stays pending.
    d.typeCell(w->dw_2, 1, "mtrl_name", "圆钢");
    EXPECT_EQ(d.boxes().size(), 1u);
}

TEST_F(GoodsWindow, GoodsThatAnythingRefersToCannotBeDeleted) {
    addGoods();
    exec("INSERT INTO curr_bill (bi_no, bi_status) VALUES ('0100000001', 0)");
    exec("INSERT INTO bill (bi_no, bi_status) VALUES ('0100000001', 1)");
    exec("INSERT INTO product (prd_id, prd_qntty) VALUES ('P00001', 1)");
    const char* referring[] = {
        "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id) VALUES ('0100000001', 1, 'A00002')",
        "INSERT INTO bill_detail (bi_no, bd_item, mtrl_id) VALUES ('0100000001', 1, 'A00002')",
        "INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty) VALUES ('A00002', '001', 0)",
        "INSERT INTO product (prd_id, prd_qntty) VALUES ('A00002', 1)",
        "INSERT INTO product_detail (prd_id, mtrl_id) VALUES ('P00001', 'A00002')",
    };
    for (const char* insert : referring) {
        withRow(insert, [&] {
            ui::testing::Driver d;
            auto* w = d.open<w_mtrl_mng>();
            d.answerBoxes({1});
            d.typeCell(w->dw_2, 2, "mtrl_id", "");
            ASSERT_EQ(d.boxes().size(), 1u);
            EXPECT_EQ(d.boxes()[0].title + "/" + d.boxes()[0].text,
                      "提示/此货品信息已经被相关表引用,删除失败");
            EXPECT_EQ(w->dw_2->getItemString(2, "mtrl_id"), "A00002");
        });
    }
    EXPECT_EQ(count("mtrl_coding"), 3);

    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    d.typeCell(w->dw_2, 2, "mtrl_id", "");
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_EQ(rows("SELECT mtrl_id FROM mtrl_coding ORDER BY mtrl_id"),
              QStringList({"A00001", "C00001"}));
    EXPECT_EQ(gridCodes(*w), goodsThen50Blanks({"A00001", "C00001", "-"}));
}

TEST_F(GoodsWindow, ACountThatCannotBeTakenRefusesWhatItGuards) {
    addGoods();
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    exec("ALTER TABLE bill_detail RENAME TO bill_detail_away");
    d.answerBoxes({1, 1, 1});
    d.typeCell(w->dw_2, 2, "mtrl_id", "");
    d.typeCell(w->dw_2, 2, "mtrl_id", "X00002");
    d.typeCell(w->dw_2, 1, "mtrl_unitsf", "箱");
    ASSERT_EQ(d.boxes().size(), 3u);
    EXPECT_EQ(d.boxes()[0].text, "无法查询此货品信息的引用情况,删除失败");
    EXPECT_EQ(d.boxes()[2].text, "无法查询此货品编码附加计量单位的引用情况,不能修改");
    // Other cells still save.
    d.typeCell(w->dw_2, 2, "mtrl_name", "方钢");
    EXPECT_EQ(
        rows("SELECT mtrl_id, mtrl_name, mtrl_unitsf FROM mtrl_coding WHERE mtrl_id LIKE 'A%' "
             "ORDER BY mtrl_id"),
        QStringList({"A00001|圆钢|捆", "A00002|方钢|<null>"}));
    exec("ALTER TABLE bill_detail_away RENAME TO bill_detail");
}

TEST_F(GoodsWindow, AnExtraUnitUsedOnABillLineIsFrozen) {
    addClasses();
    addGoods();
    exec("INSERT INTO bill (bi_no, bi_status) VALUES ('0100000001', 1)");
    exec(
        "INSERT INTO bill_detail (bi_no, bd_item, mtrl_id, bd_units) VALUES "
        "('0100000001', 1, 'A00001', '捆'), ('0100000001', 2, 'A00002', '吨')");
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    d.answerBoxes({1, 1});
    d.typeCell(w->dw_2, 1, "mtrl_unitsf", "箱");
    d.typeCell(w->dw_2, 1, "mtrl_convdig", "20");
    ASSERT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(d.boxes()[1].text, "此货品编码附加计量单位已经被相关表引用,不能修改或删除");
    // The base unit and the class are never frozen; goods whose lines use the base unit only
    // take an extra unit.
    d.typeCell(w->dw_2, 1, "mtrl_units", "千克");
    d.chooseCell(w->dw_2, 1, "mtrl_mcid", "B");
    d.typeCell(w->dw_2, 2, "mtrl_unitsf", "箱");
    d.typeCell(w->dw_2, 2, "mtrl_convdig", "20");
    EXPECT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(
        rows("SELECT mtrl_id, mtrl_units, mtrl_mcid, mtrl_unitsf, mtrl_convdig FROM mtrl_coding "
             "WHERE mtrl_id LIKE 'A%' ORDER BY mtrl_id"),
        QStringList({"A00001|千克|3|捆|12", "A00002|吨|2|箱|20"}));
}

TEST_F(GoodsWindow, ACodeInUseIsNotChangedAndAFreeCodeIs) {
    addGoods();
    exec("INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty) VALUES ('A00001', '001', 1)");
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    d.answerBoxes({1, 1});
    d.typeCell(w->dw_2, 1, "mtrl_id", "X00001");  // stock refers to A00001
    d.typeCell(w->dw_2, 2, "mtrl_id", "c00001");  // taken by other goods
    d.typeCell(w->dw_2, 2, "mtrl_id", "x00002");
    ASSERT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(d.boxes()[0].title, "提示");
    EXPECT_EQ(d.boxes()[0].text, "此货品信息已经被相关表引用,更改无效");
    EXPECT_EQ(d.boxes()[1].title, "警告");
    EXPECT_EQ(d.boxes()[1].text, "此货品编码已存在,更改无效");
    EXPECT_EQ(rows("SELECT mtrl_id FROM mtrl_coding ORDER BY mtrl_id"),
              QStringList({"A00001", "C00001", "X00002"}));
    EXPECT_EQ(gridCodes(*w).mid(0, 3), QStringList({"A00001", "X00002", "C00001"}));
}

TEST_F(GoodsWindow, TheLayoutIsSavedAtCloseAndGarbageGivesTheDesignedOne) {
    addGoods();
    // Where the headings stand on screen, left to right, as "left+width".
    const auto headings = [](w_mtrl_mng& w) {
        QStringList out;
        for (const char* c : {"mtrl_id", "mtrl_name", "mtrl_fj1", "mtrl_units", "mtrl_mcid",
                              "mtrl_unitsf", "mtrl_convdig"}) {
            const QRect r = w.dw_2.cellRect(0, QString::fromUtf8(c));
            out << QStringLiteral("%1+%2").arg(r.left()).arg(r.width());
        }
        return out;
    };
    QStringList designed;
    QString designedText;
    {
        ui::testing::Driver d;
        auto* w = d.open<w_mtrl_mng>();
        designed = headings(*w);
        designedText = w->dw_2->describe("DataWindow.Syntax");
        EXPECT_EQ(w->dw_2->modify("mtrl_name.width=900"), "");
        d.click(w->cb_exit);
        EXPECT_EQ(ui::findWindow<w_mtrl_mng>(), nullptr);
    }
    EXPECT_FALSE(value("SELECT mtrl_mng_style FROM system_status WHERE id = 1").isNull());
    // Every later opening lays the grid out alike, with the designed 4 units between columns.
    for (int opening = 2; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        ui::testing::Driver d;
        auto* w = d.open<w_mtrl_mng>();
        EXPECT_EQ(w->dw_2->describe("mtrl_name.width"), "900");
        EXPECT_EQ(w->dw_2->describe("mtrl_name.x mtrl_fj1.x mtrl_fj1_t.x mtrl_convdig.x"),
                  "269\n1173\n1173\n2542");
        EXPECT_EQ(w->dw_2->rowCount(), 53);
        d.click(w->cb_exit);
    }
    // A wider name over the 规格型号 column beside it, and 规格型号 moved right of the columns
    // after it: a grid never saves such positions.
    QString overlapping = designedText;
    overlapping.replace("\"width\":453", "\"width\":900");
    QString backwards = designedText;
    backwards.replace("\"x\":726", "\"x\":5000");
    for (const QString& garbage :
         {QStringLiteral("garbage"),
          QStringLiteral("{\"layout\": 1, \"view\": \"dw_mtrl_grid_edit\", "
                         "\"columns\": [{\"name\": \"mtrl_name\", \"width\": -5, "
                         "\"visible\": true}]}"),
          overlapping, backwards}) {
        SCOPED_TRACE(garbage.toStdString());
        ASSERT_NE(garbage, designedText);
        exec("UPDATE system_status SET mtrl_mng_style = ? WHERE id = 1", {garbage});
        ui::testing::Driver d;
        auto* w = d.open<w_mtrl_mng>();
        EXPECT_EQ(w->dw_2->describe("mtrl_name.width"), "453");
        EXPECT_EQ(headings(*w), designed);
        EXPECT_EQ(w->dw_2->rowCount(), 53);
    }
}

TEST_F(GoodsWindow, TheSortBoxOrdersByNameAndAPrintLeavesTheOrderOfTheCodes) {
    addGoods();
    exec("UPDATE mtrl_coding SET mtrl_fj1 = 'φ30' WHERE mtrl_id = 'A00002'");
    exec("INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_fj1) VALUES ('B00001', '扁钢', 'φ10')");
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    d.click(w->cbx_2);
    // 扁钢 φ10, 扁钢 φ30, 圆钢, 杂件 in GBK order.
    EXPECT_EQ(gridCodes(*w), goodsThen50Blanks({"B00001", "A00002", "A00001", "C00001"}));

    d.onResponse<w_dw_print_preview>([](w_dw_print_preview& preview) { ui::close(&preview); });
    d.click(w->cb_2);
    EXPECT_EQ(gridCodes(*w), goodsThen50Blanks({"B00001", "A00002", "A00001", "C00001"}));
    // The print dropped the sort criteria: the next load lists by code though the box is checked.
    d.click(w->cbx_1);
    d.click(w->cbx_1);
    EXPECT_TRUE(w->cbx_2.checked());
    EXPECT_EQ(gridCodes(*w), goodsThen50Blanks({"A00001", "A00002", "B00001", "C00001"}));
}

TEST_F(GoodsWindow, ThePrintShowsTheClassNamesAsTheGridDoes) {
    addClasses();
    addGoods();
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    // A class chosen in the tree and the grid sorted by name before the print: 扁钢 (a1) first.
    select(d, *w, "A");
    d.click(w->cbx_2);
    d.click(w->cbx_1);
    d.click(w->cbx_1);
    const auto classes = [](const view::DataStore& s) {
        QStringList names;
        for (int r = 1; r <= 3; ++r) {
            names << s.displayText(r, QStringLiteral("mtrl_mcid"));
        }
        return names;
    };
    ASSERT_EQ(classes(w->dw_2.store()), QStringList({"a1", "A", ""}));
    d.onResponse<w_dw_print_preview>([&](w_dw_print_preview& preview) {
        d.idle();
        // The printed copy looks its drop-down values up as the grid does, not by number.
        EXPECT_EQ(classes(*preview.copy()), QStringList({"a1", "A", ""}));
        EXPECT_TRUE(
            d.grab(preview, dulo::testing::screenshotPath(QStringLiteral("w_mtrl_mng_print"))));
        ui::close(&preview);
    });
    d.click(w->cb_2);
    // A second print is the same.
    d.onResponse<w_dw_print_preview>([&](w_dw_print_preview& preview) {
        EXPECT_EQ(classes(*preview.copy()), QStringList({"a1", "A", ""}));
        ui::close(&preview);
    });
    d.click(w->cb_2);
}

// --- the code buttons ------------------------------------------------------------------------

TEST_F(GoodsWindow, TheImportAsksFirstAndIsForTheAdministratorOnly) {
    addClasses();
    addGoods();
    ASSERT_TRUE(exportCodes(tx, dir.path()).ok);
    exec("INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty) VALUES ('A00001', '001', 1)");
    {
        ui::testing::Driver d;
        auto* w = d.open<w_mtrl_mng>();
        d.answerBoxes({2});
        d.click(w->cb_codein);
        EXPECT_EQ(ui::findWindow<w_mtrl_mng>(), w);
        EXPECT_EQ(
            entryAt(d.boxes(), 0).text,
            "此功能可以从当前应用程序所在目录下的rst_mtrlclass.txt,rst_mtrlid.txt文件中导入编码,"
            "但是会引起系统初始化,您要继续吗?");
        EXPECT_EQ(entryAt(d.boxes(), 0).buttons, ui::Buttons::YesNo);

        application->gc_current_user = QStringLiteral("张三");
        d.answerBoxes({1, 1});
        d.click(w->cb_codein);
        EXPECT_EQ(entryAt(d.boxes(), 2).text, "只有超级用户才能进行系统初始化设置");
        EXPECT_EQ(ui::findWindow<w_mtrl_mng>(), nullptr);
        EXPECT_EQ(count("mtrl_store"), 1);
    }
    application->gc_current_user = QStringLiteral("超级用户");
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    d.answerBoxes({1, 1});
    d.click(w->cb_codein);
    const ui::testing::ShownBox done = entryAt(d.boxes(), 1);
    EXPECT_EQ(done.title + "/" + done.text, "提示/编码信息已经被成功导入");
    EXPECT_EQ(ui::findWindow<w_mtrl_mng>(), nullptr);
    EXPECT_EQ(count("mtrl_store"), 0);
    EXPECT_EQ(count("mtrl_coding"), 3);
}

// 编码导出 on a disk that fills up: the class file would fit, the goods file does not. Both
// earlier files stay byte for byte (the pair is put in place together), and the box says the
// disk is full under its sentence; with room again the export writes both.
TEST_F(GoodsWindow, TheExportOnAFullDiskLeavesTheEarlierFilesAndSaysTheDiskIsFull) {
    addClasses();
    addGoods();
    ASSERT_TRUE(exportCodes(tx, dir.path()).ok);
    const QByteArray classesBefore = fileBytes(kClassFile);
    const QByteArray goodsBefore = fileBytes(kGoodsFile);
    for (int i = 0; i < 200; ++i) {
        exec(QStringLiteral("INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_mcid, mtrl_units) "
                            "VALUES ('B%1', '螺栓%1', 1, '个')")
                 .arg(i, 5, 10, QLatin1Char('0')));
    }
    exec("UPDATE mtrl_class SET mc_name = '新名' WHERE mc_id = 3");
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    d.answerBoxes({1});
    {
        const dulo::testing::FullDisk full(1024);
        d.click(w->cb_codeout);
    }
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].title, "警告");
    EXPECT_EQ(d.boxes()[0].text,
              QStringLiteral("在导出编码信息时产生错误,导出失败\n磁盘已满,写不下 %1。请在这个"
                             "磁盘上腾出空间(删除或移走不用的文件)后再做一次。")
                  .arg(path(kGoodsFile)));
    EXPECT_TRUE(fileBytes(kClassFile) == classesBefore);
    EXPECT_TRUE(fileBytes(kGoodsFile) == goodsBefore);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files);

    d.clearBoxes();
    d.answerBoxes({1});
    d.click(w->cb_codeout);
    EXPECT_EQ(d.boxes().at(0).title, "提示");
    EXPECT_TRUE(fileBytes(kClassFile).contains(text::toGbk(u"新名")));
    EXPECT_EQ(fileBytes(kGoodsFile).count("\r\n"), 203);
}

// A code file saved as UTF-8 is refused before anything is deleted, whether or not the bytes
// of its names happen to be valid GBK (then they would load as other characters); the same
// names saved as GBK load as typed.
TEST_F(GoodsWindow, AUtf8CodeFileIsRefusedBeforeAnythingIsDeleted) {
    addClasses();
    addGoods();
    exec("INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty) VALUES ('A00001', '001', 5)");
    const QStringList names = {"钢板", "圆钢", "螺丝", "垫圈", "轴承", "齿轮", "法兰", "阀门",
                               "铜管", "角钢", "弹簧", "螺母", "油漆", "电机", "焊条", "胶带"};
    int validGbk = 0;
    for (const QString& name : names) {
        validGbk += text::fromGbk(name.toUtf8()).contains(QChar::ReplacementCharacter) ? 0 : 1;
    }
    EXPECT_GE(validGbk, 3) << "names whose UTF-8 bytes read as other GBK characters";
    const QStringList before = rows("SELECT mtrl_id, mtrl_name FROM mtrl_coding ORDER BY 1") +
                               rows("SELECT mtrl_id, ms_qntty FROM mtrl_store");
    const QString refused = QStringLiteral(
        "文件rst_mtrlid.txt是以UTF-8编码保存的,本系统的编码文件必须是GBK编码,按GBK读入会变成"
        "别的文字。请用文本编辑器打开这个文件,选择“另存为”,编码选GBK(简体中文),保存后"
        "再导入。导入已取消,数据没有任何改动");
    writeGbk(kClassFile, "1\t原料\t2\t1\r\n");
    QByteArray gbk;
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const QString line = QStringLiteral("C%1\t\t%2\t\t个\t\t\t\t1\r\n")
                                 .arg(i, 5, 10, QLatin1Char('0'))
                                 .arg(names[i]);
        gbk += text::toGbk(line);
        QFile utf8(path(kGoodsFile));
        ASSERT_TRUE(utf8.open(QIODevice::WriteOnly));
        utf8.write(line.toUtf8());
        utf8.close();
        ui::testing::Driver d;
        auto* w = d.open<w_mtrl_mng>();
        d.answerBoxes({1, 1});
        d.click(w->cb_codein);
        ASSERT_EQ(d.boxes().size(), 2u);
        EXPECT_EQ(d.boxes()[1].title + "/" + d.boxes()[1].text, "警告/" + refused);
        EXPECT_EQ(rows("SELECT mtrl_id, mtrl_name FROM mtrl_coding ORDER BY 1") +
                      rows("SELECT mtrl_id, ms_qntty FROM mtrl_store"),
                  before);
    }
    QFile file(path(kGoodsFile));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gbk);
    file.close();
    ui::testing::Driver d;
    auto* w = d.open<w_mtrl_mng>();
    d.answerBoxes({1, 1});
    d.click(w->cb_codein);
    EXPECT_EQ(d.boxes().at(1).text, "编码信息已经被成功导入");
    EXPECT_EQ(rows("SELECT mtrl_name FROM mtrl_coding ORDER BY mtrl_id"), names);
}

// Every way of ending a line and of correcting a stored goods, by keys alone: Tab and Return
// never take the cursor onto another goods, so each holds the name typed for it.
TEST_F(GoodsWindow, KeysNeverTakeTheCursorOntoAnotherGoods) {
    using dulo::testing::Rhythm;
    dulo::testing::forEveryRhythmAndOrder([this](Rhythm rhythm, const std::vector<int>& order) {
        exec("DELETE FROM mtrl_coding");
        ui::testing::Driver d;
        auto* w = d.open<w_mtrl_mng>();
        d.idle();
        d.pressKey(Qt::Key_Tab);  // from the class tree into the goods grid
        // Past the name: the model, the unit, the class, the extra unit and its factor.
        const auto typed =
            dulo::testing::typeLines(d, {&w->dw_2, "mtrl_id", "mtrl_name", 6}, rhythm,
                                     dulo::testing::numberedCodes("M", 5), order);
        EXPECT_EQ(rows("SELECT mtrl_id, mtrl_name FROM mtrl_coding ORDER BY mtrl_id"),
                  dulo::testing::typedLines(typed));
        ui::close(w);
    });
}

}  // namespace
}  // namespace dulo::client::testing
