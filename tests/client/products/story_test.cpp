// A planner's afternoon: a new product, its composition typed in, the materials of a batch of
// 250 turned into a pending goods-received bill, which the pending bill list opens in the bill
// window ready to post, and which posts into stock.

#include "client/bills/posting.h"
#include "client/bills/w_public_bill.h"
#include "client/lists/w_curr_bill_list.h"
#include "client/products/w_prd_detail.h"
#include "client/products/w_prd_list.h"
#include "client/products/w_prd_mtrl_cmpt.h"
#include "tests/client/products/products_fixture.h"

namespace dulo::client::testing {
namespace {

// Adds what the bill path needs on top of the product goods: an operator with the current user's
// name, a store that operator holds power over, an employee in a department, and a preset next
// number for bill type 01.
class PlannersStory : public ProductsDatabase {
  protected:
    void SetUp() override {
        ProductsDatabase::SetUp();
        // The operator's name equals the fixture's gc_current_user. The power row ties operator 7
        // to store 001, which is the store chosen in the bill below.
        exec("INSERT INTO operators (op_id, op_name) VALUES (7, '张三')");
        exec("INSERT INTO oprt_power (oprt_id, op_id, sc_id) VALUES (1, 7, '001')");
        exec("INSERT INTO store_coding (sc_id, sc_name) VALUES ('001', '总库')");
        exec(
            "INSERT INTO employee_coding (emp_id, emp_name, emp_sex, emp_duty, emp_dept) VALUES "
            "('001', '王主管', '男', '主管', '生产部')");
        // The bill generated from the requirements takes this number, which the later checks
        // expect as 0100000031.
        exec("UPDATE bill_type SET bt_next_bino = '0100000031' WHERE bt_id = '01'");
    }
    // The pending bills of an operator, as the pending-bill list selects them.
    QStringList pendingOf(const QString& op) {
        return select(QStringLiteral("SELECT bi_no FROM curr_bill WHERE bi_operator = ? AND "
                                     "bi_status = 0 ORDER BY bi_no"),
                      {op});
    }
};

TEST_F(PlannersStory, ACompositionBecomesAPendingBillThatPosts) {
    ui::testing::Driver d;
    auto* list = d.open<w_prd_list>();
    ASSERT_NE(list, nullptr);
    // Typing a code into the list's first row saves the product at once, as the next check reads
    // back from the table.
    d.typeCell(list->dw_1, 1, QStringLiteral("prd_id"), QStringLiteral("P00003"));
    ASSERT_EQ(products(), QStringList({"P00003"}));

    // The detail window opens modally inside the double-click, so its typing must happen in this
    // handler.
    d.onResponse<w_prd_detail>([&](w_prd_detail& w) {
        d.typeCell(w.dw_1, 1, QStringLiteral("mtrl_id"), QStringLiteral("A00002"));
        d.typeCell(w.dw_1, 1, QStringLiteral("mtrl_qntty"), QStringLiteral("4"));
        d.typeCell(w.dw_1, 2, QStringLiteral("mtrl_id"), QStringLiteral("A00001"));
        // Once A00001 is saved it sorts before A00002 and takes row 1. That is why 0.4 typed into
        // row 1 lands on A00001, giving A00001|0.4 and A00002|4.
        d.typeCell(w.dw_1, 1, QStringLiteral("mtrl_qntty"), QStringLiteral("0.4"));
        ui::close(&w);
    });
    d.doubleClickCell(list->dw_1, 1, QStringLiteral("prd_id"));
    EXPECT_EQ(composition("P00003"), QStringList({"A00001|0.4", "A00002|4"}));
    ui::close(list);

    auto* quota = d.open<w_prd_mtrl_cmpt>();
    d.choose(quota->ddlb_1, QStringLiteral("P00003"));
    d.type(quota->em_1, QStringLiteral("250"));
    // Each requirement is the per-unit quantity times the batch size: 0.4 × 250 = 100 and 4 × 250
    // = 1000.
    EXPECT_EQ(filled(quota->dw_1.store(), "mtrl_id", {"mtrl_id", "xq_qntty"}),
              QStringList({"A00001|100", "A00002|1000"}));
    // One OK is queued for the notice the button raises once the bill is generated.
    d.answerBoxes({1});
    d.click(quota->cb_in_bill);
    EXPECT_EQ(boxTexts(d),
              QStringList({QStringLiteral("提示/货品入库单已经生成,请在待处理业务中查看")}));
    ui::close(quota);
    // The generated bill waits with status 0 under the current operator, numbered from the preset
    // counter.
    ASSERT_EQ(pendingOf(QStringLiteral("张三")), QStringList({"0100000031"}));

    // The operator's pending list shows it; a double-click opens it in the bill window.
    auto* pending = d.open<w_curr_bill_list>();
    ASSERT_NE(pending, nullptr);
    // The bill's row is searched for rather than assumed, since the list may hold other bills.
    int row = 0;
    for (int r = 1; r <= pending->dw_1->rowCount(); ++r) {
        if (pending->dw_1->getItemString(r, QStringLiteral("bi_no")) == "0100000031") {
            row = r;
        }
    }
    ASSERT_GT(row, 0);
    d.doubleClickCell(pending->dw_1, row, QStringLiteral("bi_no"));
    auto* bill = ui::findWindow<w_public_bill>();
    ASSERT_NE(bill, nullptr);
    EXPECT_TRUE(bill->wf_edit_mode());
    EXPECT_EQ(bill->curr_bino, QStringLiteral("0100000031"));
    // Opening a pending bill in the bill window moves its status from 0 to 1.
    EXPECT_EQ(value("SELECT bi_status FROM curr_bill WHERE bi_no = '0100000031'").toInt(), 1);
    // Unit prices come from the materials' bprice and are shown to two places (2.4 as 2.40, 1.236
    // as 1.24). Quantities are shown with a group separator, so 1000 appears as 1,000.
    EXPECT_EQ(
        filled(bill->dw_2.store(), "mtrl_id", {"bd_item", "mtrl_id", "bd_qntty", "bd_uprice"}),
        QStringList({"1|A00001|100|2.40", "2|A00002|1,000|1.24"}));
    EXPECT_EQ(value("SELECT bd_uprice FROM curr_bill_detail WHERE bd_item = 2").toDouble(), 1.236)
        << "the cost as it is, shown to two places";
    d.chooseCell(bill->dw_1, 1, QStringLiteral("sc_id"), QStringLiteral("总库"));
    d.chooseCell(bill->dw_1, 1, QStringLiteral("bi_dept"), QStringLiteral("生产部"));
    // Earlier boxes are cleared so that only the save's posting confirmation is checked. The
    // single OK answers that confirmation.
    d.clearBoxes();
    d.answerBoxes({1});
    d.click(bill->cb_save);
    EXPECT_EQ(boxTexts(d), QStringList({posting_text::kNotice + "/" +
                                        ui::normalizeLineBreaks(posting_text::kConfirmPost)}));
    EXPECT_EQ(rows("SELECT bi_no, bt_id, sc_id, bi_operator FROM bill"),
              QStringList({"0100000031|01|001|张三"}));
    // Posting writes the bill row, adds the quantities to stock and removes the bill from the
    // operator's pending list.
    EXPECT_EQ(rows("SELECT mtrl_id, ms_qntty FROM mtrl_store ORDER BY mtrl_id"),
              QStringList({"A00001|100", "A00002|1000"}));
    EXPECT_EQ(pendingOf(QStringLiteral("张三")), QStringList());
}

}  // namespace
}  // namespace dulo::client::testing
