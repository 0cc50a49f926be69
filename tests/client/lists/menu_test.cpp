// The menu's 待处理业务 and 单据查询 open the two bill lists as the program registers them, and
// a bill chosen there opens in the bill window.

#include "client/bills/bills_windows.h"
#include "client/lists/lists_windows.h"
#include "client/lists/w_curr_bill_list.h"
#include "client/lists/w_qury_bill.h"
#include "client/menu/m_main_menu.h"
#include "tests/client/lists/lists_fixture.h"

namespace dulo::client::testing {
namespace {

class ListsMenu : public ListsDatabase {
  protected:
    void SetUp() override {
        ListsDatabase::SetUp();
        registerBillWindows(application->windows());
        registerListWindows(application->windows());
    }

    // Clicks the menu item, double-clicks the first bill of the list it opens, and answers
    // the list's title and the parameter the bill window was opened with.
    template <class W>
    QStringList chooseFirstBill(const char* item) {
        m_main_menu menu;
        ui::testing::Driver d;
        QString title;
        d.onResponse<W>([&](W& w) {
            title = w.title();
            d.doubleClickCell(w.dw_1, 1, "bi_no");
        });
        EXPECT_TRUE(d.click(menu, QString::fromUtf8(item)));
        auto* bill = ui::findWindow<w_public_bill>();
        return {title, bill ? bill->lparm : QStringLiteral("<no bill window>")};
    }
};

TEST_F(ListsMenu, EachItemOpensItsListAndABillFromIt) {
    pending({"0200000001", "2026-12-08", "供应部", "001"});
    posted({"0100000001", "2026-11-03", "生产部", "001"});
    EXPECT_EQ(chooseFirstBill<w_curr_bill_list>("m_待处理业务"),
              QStringList({"当前业务 双击栏目标题可进行排序", "020200000001"}));
    EXPECT_EQ(chooseFirstBill<w_qury_bill>("m_单据查询"),
              QStringList({"过帐单据查询  双击标题栏可对此栏进行排序", "010100000001q"}));
}

}  // namespace
}  // namespace dulo::client::testing
