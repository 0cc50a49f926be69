// What the two bill lists look like. With DULO_SCREENSHOTS set to a folder, each window is
// written there as a PNG, to be looked at.

#include "client/lists/w_curr_bill_list.h"
#include "client/lists/w_qury_bill.h"
#include "tests/client/lists/lists_fixture.h"

namespace dulo::client::testing {
namespace {

using Screens = ListsDatabase;

TEST_F(Screens, PendingListAndPostedQuery) {
    pending({"0100000002", "2026-12-01", "生产部", "002", "车间领用前的入库"});
    pending({"0200000001", "2026-12-08", "供应部", "001", "十二月出库"});
    pending({"0800000001", "2026-12-05", "备件库", "003", nullptr});
    posted({"0100000001", "2026-11-03", "生产部", "001", "十一月入库"});
    posted({"0100000003", "2026-12-02", "供应部", "002", "十二月入库"});
    posted({"0200000002", "2026-12-05", "生产部", "001", "十二月出库"});
    posted({"0800000002", "2026-11-20", "备件库", "003", "调拨"});
    ui::testing::Driver d;
    auto* list = d.open<w_curr_bill_list>();
    ASSERT_NE(list, nullptr);
    d.clickCell(list->dw_1, 2, "bi_no");
    shoot(d, *list, "w_curr_bill_list");
    ui::close(list);

    auto* query = d.open<w_qury_bill>();
    ASSERT_NE(query, nullptr);
    d.clickCell(query->dw_1, 2, "bi_no");
    shoot(d, *query, "w_qury_bill");
    d.choose(query->ddlb_1, QStringLiteral("货品入库单"));
    shoot(d, *query, "w_qury_bill_kind");
}

}  // namespace
}  // namespace dulo::client::testing
