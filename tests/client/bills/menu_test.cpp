// The main menu's eight bill items open the bill window with their kind, as the program
// registers it.

#include "client/app/window_catalog.h"
#include "client/bills/bills_windows.h"
#include "client/menu/m_main_menu.h"
#include "tests/client/bills/bill_fixture.h"
#include "tests/support/entry.h"

namespace dulo::client::testing {
namespace {

using dulo::testing::entryAt;

// Registers the bill windows, then clicks each of the eight main menu items in turn. Each opened
// window must carry the item's two-character kind in lparm and number that kind followed by
// 00000001. Each bill then gets one line typed, is closed, is reopened as the pending list would
// reopen it, and is deleted. This leaves the table empty for the next item, and no pass may raise
// a message box.
class BillMenu : public BillDatabase {};

TEST_F(BillMenu, EachBillItemOpensANewBillOfItsKind) {
    registerBillWindows(application->windows());
    m_main_menu menu;
    const std::pair<const char*, const char*> items[] = {
        {"m_stin", "01"},     {"m_stout", "02"},   {"m_backstin", "03"}, {"m_backstout", "04"},
        {"m_stbrsout", "05"}, {"m_stbrsin", "06"}, {"m_stcheck", "07"},  {"m_库存商品调拨", "08"}};
    for (const auto& [item, kind] : items) {
        SCOPED_TRACE(item);
        ui::testing::Driver d;
        ASSERT_TRUE(d.click(menu, QString::fromUtf8(item)));
        auto* w = ui::findWindow<w_public_bill>();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->lparm, QString::fromLatin1(kind));
        EXPECT_EQ(w->curr_bino, QString::fromLatin1(kind) + "00000001");
        // Fill a line, close, and reopen it as the pending list will.
        d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
        d.click(w->cb_exit);
        const QString bino = QString::fromLatin1(kind) + "00000001";
        EXPECT_EQ(value("SELECT bi_status FROM curr_bill WHERE bi_no = ?", {bino}).toInt(), 0);
        // The parameter is the kind followed by the number, e.g. "01" + "0100000001" gives
        // "010100000001".
        auto* again = d.open<w_public_bill>(QString::fromLatin1(kind) + bino);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(entryAt(gridLines(*again), 0), "1|A00001");
        d.click(again->cb_del);
        EXPECT_EQ(value("SELECT count(*) FROM curr_bill WHERE bi_no = ?", {bino}).toInt(), 0);
        EXPECT_TRUE(d.boxes().empty());
    }
}

}  // namespace
}  // namespace dulo::client::testing
