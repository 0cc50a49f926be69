// The line grid's layout: what the operator dragged is stored when a bill window closes and
// comes back in the next one, for any kind; no stored layout, or one that does not fit, gives
// the designed grid.

#include <QHeaderView>

#include "tests/client/bills/bill_fixture.h"
#include "tests/support/entry.h"

namespace dulo::client::testing {
namespace {

using dulo::testing::entryAt;

class BillLayout : public BillDatabase {
  protected:
    static int width(w_public_bill& w, const char* column) {
        return w.dw_2->describe(QString::fromLatin1(column) + QStringLiteral(".width")).toInt();
    }
    // Drags the right border of a column's heading to `pixels` wide.
    static void drag(ui::testing::Driver& d, w_public_bill& w, const char* column, int pixels) {
        QHeaderView* h = w.dw_2.heading();
        const int logical =
            h->logicalIndex(w.dw_2.gridColumns().indexOf(QString::fromLatin1(column)));
        ASSERT_GE(logical, 0);
        const int border = h->sectionViewportPosition(logical) + h->sectionSize(logical) - 1;
        const int y = h->height() / 2;
        d.drag(*h->viewport(), {border, y}, {border + pixels - h->sectionSize(logical), y});
        EXPECT_EQ(h->sectionSize(logical), pixels);
    }
};

TEST_F(BillLayout, ADraggedWidthComesBackInEveryLaterWindow) {
    int designed = 0;
    int dragged = 0;
    {
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>("02");
        designed = width(*w, "mtrl_name");
        drag(d, *w, "mtrl_name", 300);
        dragged = width(*w, "mtrl_name");
        EXPECT_GT(dragged, designed);
        d.click(w->cb_exit);
    }
    EXPECT_FALSE(value("SELECT bill_mng_style FROM system_status WHERE id = 1").isNull());
    // Another kind, and then a third window: the width stays, and the price column follows the
    // kind, not the window that stored the layout.
    for (const char* kind : {"01", "07"}) {
        SCOPED_TRACE(kind);
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>(kind);
        EXPECT_EQ(width(*w, "mtrl_name"), dragged);
        EXPECT_EQ(!w->dw_2->isProtected(1, w->dw_2->columnNumber("bd_uprice")),
                  QString::fromLatin1(kind) == "01");
        EXPECT_EQ(w->dw_2->describe("bd_fj1_t.text"), "批号");
        d.click(w->cb_exit);
    }
}

TEST_F(BillLayout, NoStoredLayoutOrOneThatDoesNotFitGivesTheDesignedGrid) {
    int designed = 0;
    {
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>("01");
        designed = width(*w, "mtrl_name");
        drag(d, *w, "mtrl_name", 400);
        d.click(w->cb_exit);
    }
    const char* stored[] = {nullptr, "", "garbage {", "{\"layout\":1,\"view\":\"dw_other\"}"};
    for (const char* text : stored) {
        SCOPED_TRACE(text ? text : "null");
        exec("UPDATE system_status SET bill_mng_style = ? WHERE id = 1",
             {text ? QVariant(QString::fromLatin1(text)) : QVariant()});
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>("01");
        EXPECT_EQ(width(*w, "mtrl_name"), designed);
        EXPECT_EQ(entryAt(w->dw_2.gridColumns(), 0), "bd_item");
        EXPECT_EQ(w->dw_2->rowCount(), 20);
        EXPECT_TRUE(d.boxes().empty());
    }
}

}  // namespace
}  // namespace dulo::client::testing
