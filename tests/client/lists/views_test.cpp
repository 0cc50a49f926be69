// The kind list that the posted-bill query and the bill statistics fill their kind choice from.

#include "runtime/view/datastore.h"
#include "tests/client/codes/fixture.h"

namespace dulo::client::testing {
namespace {

using KindList = CodesDatabase;

// The kinds come in code order whatever order the rows were stored in: "01" is stored last.
TEST_F(KindList, ListsTheEightKindsInCodeOrder) {
    exec("DELETE FROM bill_type WHERE bt_id = '01'");
    exec(
        "INSERT INTO bill_type (bt_id, bt_name, bt_next_bino) VALUES ('01', '货品入库单', "
        "'0100000001')");
    view::DataStore ds(QStringLiteral("dw_get_bill_name"));
    ds.setTransObject(tx);
    ASSERT_EQ(ds.retrieve(), 8);
    QStringList kinds;
    for (int row = 1; row <= ds.rowCount(); ++row) {
        kinds << ds.getItemString(row, "bt_id") + QLatin1Char(' ') +
                     ds.getItemString(row, "bt_name");
    }
    EXPECT_EQ(kinds,
              (QStringList{"01 货品入库单", "02 货品出库单", "03 退货入库单", "04 退货出库单",
                           "05 借调出库单", "06 返还入库单", "07 货品盘点单", "08 库存调拨单"}));
    EXPECT_EQ(ds.describe("bt_name_t.text bt_id_t.text"), "Bt Name\nBt Id");
}

// A name changed in the list is never written back to the kinds.
TEST_F(KindList, WritesNothingBack) {
    view::DataStore ds(QStringLiteral("dw_get_bill_name"));
    ds.setTransObject(tx);
    ASSERT_EQ(ds.retrieve(), 8);
    ASSERT_EQ(ds.setItem(1, "bt_name", QStringLiteral("改名")), 1);
    (void)ds.update();
    EXPECT_EQ(value("SELECT bt_name FROM bill_type WHERE bt_id = '01'").toString(), "货品入库单");
}

}  // namespace
}  // namespace dulo::client::testing
