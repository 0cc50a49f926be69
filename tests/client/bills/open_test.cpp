// The bill window as each mode and kind opens it.

#include "tests/client/bills/bill_fixture.h"

namespace dulo::client::testing {
namespace {

class BillOpen : public BillDatabase {};

TEST_F(BillOpen, ANewBillIsNumberedSavedAndShowsTwentyBlankLines) {
    // setNextBino primes the counter of kind 02 so the window should take 0200000041; the check on
    // nextBino further down shows that opening used the number and moved the counter on by exactly
    // one.
    setNextBino("02", "0200000041");
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("02");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title(), "货品出库单");
    EXPECT_EQ(w->curr_bino, "0200000041");
    EXPECT_EQ(w->curr_bill_type, "02");
    EXPECT_EQ(w->curr_btname, "货品出库单");
    EXPECT_EQ(rows("SELECT bi_no, bi_date, bi_operator, bi_status, bt_id FROM curr_bill"),
              QStringList({"0200000041|2026-12-10|张三|1|02"}));
    EXPECT_EQ(nextBino("02"), "0200000042");
    // Each of the twenty blank lines carries its own bd_item (1 to 20) and the new bill number,
    // but no goods, so the window only has to fill in mtrl_id later.
    ASSERT_EQ(w->dw_2->rowCount(), 20);
    for (int r = 1; r <= 20; ++r) {
        EXPECT_EQ(w->dw_2->getItem(r, "bd_item").toInt(), r);
        EXPECT_EQ(w->dw_2->getItemString(r, "bi_no"), "0200000041");
        EXPECT_TRUE(w->dw_2->getItem(r, "mtrl_id").isNull());
    }
    EXPECT_EQ(w->dw_1->rowCount(), 1);
    EXPECT_TRUE(w->cb_fgz.isHidden());
    EXPECT_TRUE(w->cb_save.isEnabled());
    EXPECT_TRUE(w->cb_del.isEnabled());
    EXPECT_TRUE(w->dw_1.isEnabled());
    // Only the first line's price column is checked; the test expects it to be read-only in an
    // issuing bill.
    EXPECT_TRUE(w->dw_2->isProtected(1, w->dw_2->columnNumber("bd_uprice")));
    EXPECT_TRUE(d.boxes().empty());
}

}  // namespace
}  // namespace dulo::client::testing
