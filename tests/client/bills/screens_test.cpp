// What a goods-received bill and a transfer look like with a few lines. With DULO_SCREENSHOTS
// set to a folder, each window is written there as a PNG to be looked at.

#include <QFontMetrics>
#include <QHeaderView>

#include "runtime/paint/viewpainter.h"
#include "runtime/ui/paintrecorder.h"

#include "tests/client/bills/bill_fixture.h"

namespace dulo::client::testing {
namespace {

class BillScreens : public BillDatabase {
  protected:
    // No visible button or label of the form is cut: each caption fits its control.
    static void expectCaptionsFit(w_public_bill& w) {
        for (ui::Button* b : {&w.cb_save, &w.cb_del, &w.cb_help, &w.cb_print, &w.cb_exit}) {
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width())
                << b->text().toStdString();
        }
        EXPECT_LE(w.st_1.fontMetrics().horizontalAdvance(w.st_1.text()), w.st_1.width());
    }
    // No text of the header form or of the grid's headings is cut: each paints its whole text,
    // the ten digits of the number and of the date in their designed width among them. (Both
    // views paint in one font.)
    static void expectHeaderWhole(w_public_bill& w) {
        const view::ViewObject* number = w.dw_1->definition().object(QStringLiteral("bi_no"));
        ASSERT_NE(number, nullptr);
        const QFontMetricsF m(paint::ViewPainter(96).fontOf(number->font));
        for (QWidget* painted : {w.dw_1.viewport(), w.dw_2.heading()->viewport()}) {
            int texts = 0;
            for (const ui::PaintedText& t : ui::paintedTexts(*painted)) {
                EXPECT_GE(t.rect.width() + 0.5, m.horizontalAdvance(t.text))
                    << t.text.toStdString();
                ++texts;
            }
            EXPECT_GE(texts, 8);
        }
    }
};

TEST_F(BillScreens, GoodsReceived) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    d.chooseCell(w->dw_1, 1, "bi_dept", "供应部");
    d.chooseCell(w->dw_1, 1, "bi_handle", "李芳");
    d.chooseCell(w->dw_1, 1, "sc_id", "总库");
    d.typeCell(w->dw_1, 1, "bi_rmk", "十二月第一批到货");
    d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
    d.typeCell(w->dw_2, 1, "bd_qntty", "120");
    d.typeCell(w->dw_2, 2, "mtrl_id", "A00002");
    d.typeCell(w->dw_2, 2, "bd_qntty", "1500");
    d.typeCell(w->dw_2, 2, "bd_uprice", "0.12");
    d.typeCell(w->dw_2, 3, "mtrl_id", "A00003");
    d.typeCell(w->dw_2, 3, "bd_qntty", "2.5");
    d.doubleClickCell(w->dw_2, 1, "bd_units");
    EXPECT_EQ(d.shownCell(w->dw_2, 1, "bd_units").text, "捆");
    EXPECT_EQ(d.shownCell(w->dw_2, 2, "cmp_money").text, "180.00");
    EXPECT_EQ(d.shownCell(w->dw_1, 1, "bi_date").text, "2026-12-10");
    EXPECT_EQ(d.shownCell(w->dw_1, 1, "sc_id").text, "总库");
    expectCaptionsFit(*w);
    expectHeaderWhole(*w);
    shoot(d, *w->host(), "w_public_bill_01");
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(BillScreens, Transfer) {
    exec("UPDATE bill_type SET bt_name = '库存商品调拨' WHERE bt_id = '08'");
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("08");
    d.chooseCell(w->dw_1, 1, "bi_dept", "总库");
    d.chooseCell(w->dw_1, 1, "sc_id", "备件库");
    d.chooseCell(w->dw_1, 1, "bi_handle", "李芳");
    d.chooseCell(w->dw_1, 1, "bi_master", "王主管");
    d.typeCell(w->dw_2, 1, "mtrl_id", "A00002");
    d.typeCell(w->dw_2, 1, "bd_qntty", "200");
    d.typeCell(w->dw_2, 2, "mtrl_id", "A00001");
    EXPECT_EQ(d.shownCell(w->dw_1, 1, "bi_dept").text, "总库");
    expectCaptionsFit(*w);
    expectHeaderWhole(*w);
    shoot(d, *w->host(), "w_public_bill_08");
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(BillScreens, Stocktake) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("07");
    d.chooseCell(w->dw_1, 1, "sc_id", "总库");
    d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
    expectHeaderWhole(*w);
    shoot(d, *w->host(), "w_public_bill_07");
    EXPECT_TRUE(d.boxes().empty());
}

}  // namespace
}  // namespace dulo::client::testing
