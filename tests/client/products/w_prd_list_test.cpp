// The product list as an operator keeps it: products typed into blank rows one after another,
// the refusals and their boxes, clearing a code, the double-click that opens a composition,
// and the 20 blank rows that end the grid after every change.

#include "client/products/w_prd_list.h"

#include <QApplication>

#include "client/products/w_prd_detail.h"
#include "tests/client/products/products_fixture.h"
#include "tests/support/line_entry.h"

namespace dulo::client::testing {
namespace {

const QString kCode = QStringLiteral("prd_id");
const QString kNotFound =
    QStringLiteral("提示/输入的产品编码无效,在商品编码库中找不到此编码,或未设置计量单位");
const QString kNoUnit = QStringLiteral("提示/输入的产品编码无效,在商品编码库中未设置计量单位");
const QString kExists = QStringLiteral("提示/此产品编码已存在,更新失败!");
const QString kHasLines = QStringLiteral("提示/此产品存在明细项,删除无效");

class ProductList : public ProductsDatabase {
  protected:
    static QStringList shown(w_prd_list& w) {
        return filled(w.dw_1.store(), kCode, {"prd_id", "mtrl_name", "mtrl_fj1", "mtrl_units"});
    }
    static int firstBlank(w_prd_list& w) { return rowWith(w.dw_1.store(), kCode, QString()); }
    static int rowOf(w_prd_list& w, const char* code) {
        return rowWith(w.dw_1.store(), kCode, QString::fromLatin1(code));
    }
};

TEST_F(ProductList, OpensAsAPopupWithTheProductsAndTwentyBlankRows) {
    ui::testing::Driver d;
    auto* w = d.open<w_prd_list>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind(), ui::WindowKind::Popup);
    EXPECT_EQ(w->title(), QStringLiteral("产品定额管理"));
    EXPECT_EQ(w->dw_1->rowCount(), 20);
    EXPECT_EQ(blankRows(w->dw_1.store(), kCode), 20);
    EXPECT_EQ(w->dw_1.gridColumns(),
              QStringList({"prd_id", "mtrl_name", "mtrl_fj1", "mtrl_units"}));
    ui::close(w);

    addProduct("P00002");
    addProduct("P00001");
    addProduct("Q00009");  // no goods record: never listed
    w = d.open<w_prd_list>();
    QStringList got = shown(*w);
    got.sort();
    EXPECT_EQ(got, QStringList({"P00001|机床|C6140|台", "P00002|车床|CA6150|台"}));
    EXPECT_EQ(w->dw_1->rowCount(), 22);
}

TEST_F(ProductList, CodesTypedOneAfterAnotherAreSavedOrRefusedWithTheirBox) {
    addProduct("P00001");
    struct Case {
        const char* typed;
        QStringList boxes;
        QStringList products;
    };
    const std::vector<Case> cases{
        {"P00002", {}, {"P00001", "P00002"}},
        {"A00001", {}, {"A00001", "P00001", "P00002"}},  // a material may be a product too
        {"ZZZZZZ", {kNotFound}, {"A00001", "P00001", "P00002"}},
        {"A00004", {kNoUnit}, {"A00001", "P00001", "P00002"}},  // unit null
        {"A00005", {kNoUnit}, {"A00001", "P00001", "P00002"}},  // unit empty
        {"P00001", {kExists}, {"A00001", "P00001", "P00002"}},  // the key refuses the second
        {"P00003", {}, {"A00001", "P00001", "P00002", "P00003"}},
        // The cell takes no seventh character: what reaches the list is "P00004", no goods.
        {"P000049", {kNotFound}, {"A00001", "P00001", "P00002", "P00003"}},
    };
    ui::testing::Driver d;
    auto* w = d.open<w_prd_list>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        d.clearBoxes();
        answerOk(d, c.boxes.size());
        const int row = firstBlank(*w);
        d.typeCell(w->dw_1, row, kCode, QString::fromLatin1(c.typed));
        EXPECT_EQ(boxTexts(d), c.boxes);
        EXPECT_EQ(products(), c.products);
        EXPECT_EQ(shown(*w).size(), c.products.size()) << "listed once each";
        EXPECT_EQ(blankRows(w->dw_1.store(), kCode), 20);
        EXPECT_EQ(w->dw_1->rowCount(), c.products.size() + 20);
    }
    EXPECT_TRUE(shown(*w).contains(QStringLiteral("P00003|钻床|Z3040|台")));
    EXPECT_TRUE(shown(*w).contains(QStringLiteral("A00001|圆钢|φ20|根")));
}

TEST_F(ProductList, AClearedCodeDeletesOnlyAProductWithoutComposition) {
    addProduct("P00001");
    addProduct("P00002");
    addProduct("P00003");
    addLine("P00001", "A00001", 2);
    ui::testing::Driver d;
    auto* w = d.open<w_prd_list>();

    d.answerBoxes({1});
    d.typeCell(w->dw_1, rowOf(*w, "P00001"), kCode, QString());
    EXPECT_EQ(boxTexts(d), QStringList({kHasLines}));
    EXPECT_EQ(products(), QStringList({"P00001", "P00002", "P00003"}));
    EXPECT_NE(rowOf(*w, "P00001"), 0) << "the row shows its code again";
    EXPECT_EQ(composition("P00001"), QStringList({"A00001|2"}));

    d.clearBoxes();
    for (const char* code : {"P00002", "P00003"}) {
        d.typeCell(w->dw_1, rowOf(*w, code), kCode, QString());
    }
    EXPECT_EQ(boxTexts(d), QStringList()) << "deleted without a question";
    EXPECT_EQ(products(), QStringList({"P00001"}));
    EXPECT_EQ(w->dw_1->rowCount(), 21);
}

TEST_F(ProductList, AGoodsCodeTypedOverAProductRenamesNothing) {
    addProduct("P00001");
    addLine("P00001", "A00001", 2);
    ui::testing::Driver d;
    auto* w = d.open<w_prd_list>();
    // Refused with a word, so that the operator knows the code was not taken.
    d.answerBoxes({1});
    d.typeCell(w->dw_1, rowOf(*w, "P00001"), kCode, QStringLiteral("P00002"));
    EXPECT_EQ(boxTexts(d), QStringList({"提示/已保存的产品编码不能修改,输入无效"}));
    d.clearBoxes();
    EXPECT_EQ(products(), QStringList({"P00001"}));
    EXPECT_EQ(shown(*w), QStringList({"P00001|机床|C6140|台"}));
    EXPECT_EQ(composition("P00001"), QStringList({"A00001|2"}));
    d.answerBoxes({1});
    d.typeCell(w->dw_1, rowOf(*w, "P00001"), kCode, QStringLiteral("ZZZZZZ"));
    EXPECT_EQ(boxTexts(d), QStringList({kNotFound}));
}

TEST_F(ProductList, AFailedSaveLeavesTheListAsSavedWithTwentyBlankRows) {
    addProduct("P00001");
    ui::testing::Driver d;
    auto* w = d.open<w_prd_list>();
    // Another client saves the same product between the checks and the save.
    addKeyRefusal("other_client", "BEFORE INSERT", "product", "NEW.prd_id = 'P00002'");
    d.answerBoxes({1});
    d.typeCell(w->dw_1, firstBlank(*w), kCode, QStringLiteral("P00002"));
    dropTrigger("other_client", "product");
    EXPECT_EQ(boxTexts(d), QStringList({kExists}));
    EXPECT_EQ(shown(*w), QStringList({"P00001|机床|C6140|台"}));
    EXPECT_EQ(w->dw_1->rowCount(), 21);
    // The next entry saves as usual.
    d.clearBoxes();
    d.typeCell(w->dw_1, firstBlank(*w), kCode, QStringLiteral("P00002"));
    EXPECT_EQ(boxTexts(d), QStringList());
    EXPECT_EQ(products(), QStringList({"P00001", "P00002"}));
}

TEST_F(ProductList, ADoubleClickOnACodeOpensItsComposition) {
    addProduct("P00001");
    addProduct("P00002");
    ui::testing::Driver d;
    auto* w = d.open<w_prd_list>();
    QStringList opened;
    for (const char* code : {"P00002", "P00001"}) {
        d.onResponse<w_prd_detail>([&](w_prd_detail& detail) {
            opened << detail.lprdid + QLatin1Char('/') + detail.title();
            ui::close(&detail);
        });
        d.doubleClickCell(w->dw_1, rowOf(*w, code), kCode);
    }
    EXPECT_EQ(opened, QStringList({"P00002/车床--产品材料定额表", "P00001/机床--产品材料定额表"}));
    // Nothing opens from a blank row or from another cell.
    d.doubleClickCell(w->dw_1, firstBlank(*w), kCode);
    for (const char* column : {"mtrl_name", "mtrl_fj1", "mtrl_units"}) {
        d.doubleClickCell(w->dw_1, rowOf(*w, "P00001"), QString::fromLatin1(column));
    }
    EXPECT_EQ(d.responsesSeen().size(), 2u);
}

// Tab walks the one cell that takes input down the rows, and past the last row on to 帮助 and
// 退出; round the window it comes back into the grid.
// Products typed by keys alone, each as `code Tab`, where each may be read back before the ones
// typed earlier: Tab past the line that moved goes on to the first blank row, never onto a stored
// product, which keeps its code and would swallow the next one typed.
TEST_F(ProductList, ProductsTypedInReverseOrderAreEachStored) {
    ui::testing::Driver d;
    auto* w = d.open<w_prd_list>();
    d.idle();
    ASSERT_TRUE(w->dw_1.isAncestorOf(QApplication::focusWidget()));
    const QStringList typed{"P00003", "P00002", "P00001", "A00006", "A00003"};
    for (const QString& code : typed) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_TRUE(d.shownCell(w->dw_1, w->dw_1.getRow(), kCode).text.isEmpty());
        d.typeAtFocus(code);
        d.pressKey(Qt::Key_Tab);
    }
    EXPECT_EQ(products(), QStringList({"A00003", "A00006", "P00001", "P00002", "P00003"}));
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(ProductList, TabLeavesTheGridAfterItsLastRow) {
    ui::testing::Driver d;
    auto* w = d.open<w_prd_list>();
    ASSERT_NE(w, nullptr);
    d.idle();
    ui::DataWindow& dw = w->dw_1;
    const int rows = dw->rowCount();
    for (int i = 1; i < rows; ++i) {
        d.pressKey(Qt::Key_Tab);
    }
    EXPECT_EQ(dw.getRow(), rows);
    EXPECT_TRUE(dw.isAncestorOf(QApplication::focusWidget()));
    d.pressKey(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &w->cb_help);
    d.pressKey(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &w->cb_exit);
    d.pressKey(Qt::Key_Tab);
    EXPECT_TRUE(dw.isAncestorOf(QApplication::focusWidget()));
    // Shift+Tab never goes back onto another row: before a row's first cell it leaves the grid.
    d.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), &w->cb_exit);
    EXPECT_EQ(dw.getRow(), rows);
    ui::close(w);
}

// Every way of ending a line, and a code typed over a stored product, by keys alone: Tab and
// Return never take the cursor onto another product.
TEST_F(ProductList, KeysNeverTakeTheCursorOntoAnotherProduct) {
    using dulo::testing::Rhythm;
    exec(dulo::testing::kTenGoods);
    dulo::testing::forEveryRhythmAndOrder([this](Rhythm rhythm, const std::vector<int>& order) {
        exec("DELETE FROM product");
        ui::testing::Driver d;
        auto* w = d.open<w_prd_list>();
        d.idle();
        const auto typed = dulo::testing::typeLines(d, {&w->dw_1, "prd_id", {}, 1}, rhythm,
                                                    dulo::testing::numberedCodes("M", 5), order);
        EXPECT_EQ(products(), QStringList(typed.keys()));
        ui::close(w);
    });
}

}  // namespace
}  // namespace dulo::client::testing
