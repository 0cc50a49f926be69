// The material-quota window: the requirement list of a batch for the counts an operator types,
// and the pending issue and receipt bills it writes, one after another, with the failures of
// numbering, writing and committing leaving nothing behind.

#include "client/products/w_prd_mtrl_cmpt.h"
#include "client/bills/numbering.h"
#include "tests/client/products/products_fixture.h"
#include "tests/support/entry.h"

namespace dulo::client::testing {
namespace {

using dulo::testing::entryAt;

const QString kMaterial = QStringLiteral("mtrl_id");
const QString kIssued = QStringLiteral("提示/货品出库单已经生成,请在待处理业务中查看");
const QString kReceived = QStringLiteral("提示/货品入库单已经生成,请在待处理业务中查看");
const QString kFailed = QStringLiteral("提示/在生成单据时产生错误,操作失败");
const QString kNoQuota = QStringLiteral("提示/此产品没有定义材料定额,无法生成单据");
const QString kNotANumber = QStringLiteral("提示/批次数量必须是数字,请重新输入");
const QString kNegative = QStringLiteral("提示/批次数量不能是负数,请重新输入");
const QString kTooLarge = QStringLiteral("提示/批次数量过大,请重新输入");

// Fixture for the material-quota window: two products, P00001 with four lines and P00002 with one,
// over the goods the base fixture provides. The line quotas are the inputs every requirement below
// is traced from.
class MaterialQuota : public ProductsDatabase {
  protected:
    // The base SetUp must run first, because addProduct and addLine write into the database it
    // prepares.
    void SetUp() override {
        ProductsDatabase::SetUp();
        // Entered in descending code order.
        addProduct("P00002");
        // P00002 is added before P00001, so the lowest-code-first order the window shows comes
        // from the window itself, not from insertion order.
        addProduct("P00001");
        // Lines go in out of code order (A00002, A00001, A00003), so the list's rows 1 to 4 in
        // code order show that the window sorts by material.
        addLine("P00001", "A00002", 2);
        addLine("P00001", "A00001", 0.5);
        addLine("P00001", "A00003", 1);
        // A null quota shows as blank quota and requirement cells, and it becomes a bill line with
        // a null quantity.
        addLine("P00001", "A00006", QVariant());  // a line without a quota
        // The only line of P00002: with a count of 4 its requirement is 3 × 4 = 12, as the receipt
        // test expects.
        addLine("P00002", "A00001", 3);
    }
    // Lists the rows that have a material code, each as its six columns joined with "|". For
    // example, A00001 at one unit gives "A00001|圆钢|φ20|根|0.5|0.5".
    static QStringList shown(w_prd_mtrl_cmpt& w) {
        return filled(w.dw_1.store(), kMaterial,
                      {"mtrl_id", "mtrl_name", "mtrl_fj1", "mtrl_units", "mtrl_qntty", "xq_qntty"});
    }
    // Reads the stored next number of a bill kind: "01" for receipts and "02" for issues, as the
    // button tests use them.
    QString nextBino(const char* kind) {
        return value("SELECT bt_next_bino FROM bill_type WHERE bt_id = ?",
                     {QString::fromLatin1(kind)})
            .toString();
    }
    // Takes a QVariant, so the "no number" case can store a null as the kind's next number.
    void setNextBino(const char* kind, const QVariant& bino) {
        exec("UPDATE bill_type SET bt_next_bino = ? WHERE bt_id = ?",
             {bino, QString::fromLatin1(kind)});
    }
    // A header with every column, named.
    QStringList header(const QString& bino) {
        // Passing true makes each entry read "column=value", with nulls as "<null>". Joining and
        // splitting on "|" then gives one entry per column.
        return select(QStringLiteral("SELECT bi_no, bt_id, bi_date, bi_status, bi_operator, sc_id, "
                                     "bi_dept, bi_handle, bi_master, bi_rmk, sc_deptid, "
                                     "sc_handle, sc_master FROM curr_bill WHERE bi_no = ?"),
                      {bino}, true)
            .join(QLatin1Char('|'))
            .split(QLatin1Char('|'));
    }
    // The lines of a bill as "item|goods|units|quantity|price|remark|extra1|extra2".
    QStringList billLines(const QString& bino) {
        // Ordered by bd_item, so the expected lists compare line by line in item order.
        return select(QStringLiteral("SELECT bd_item, mtrl_id, bd_units, bd_qntty, bd_uprice, "
                                     "bd_rmk, bd_fj1, bd_fj2 FROM curr_bill_detail WHERE bi_no = ? "
                                     "ORDER BY bd_item"),
                      {bino});
    }
    // Every bill header in number order. An unchanged result is how the tests see that nothing was
    // written.
    QStringList headers() {
        return rows("SELECT bi_no, bt_id, bi_status, bi_operator FROM curr_bill ORDER BY bi_no");
    }
    // Sets the batch count as the operator does: types it and leaves the field.
    static void typeCount(ui::testing::Driver& d, w_prd_mtrl_cmpt& w, const QString& text) {
        // An empty count cannot be typed, so the field is emptied with Delete and then left.
        // Leaving the field runs the same check as leaving after typing text.
        if (text.isEmpty()) {
            d.typeKeys(w.em_1, text);
            d.pressKey(w.em_1, Qt::Key_Delete);  // the operator empties the field
            d.leave(w.em_1);
        } else {
            // Types the text and leaves the field, so the count is checked and the list
            // recomputed.
            d.type(w.em_1, text);
        }
    }
};

TEST_F(MaterialQuota, OpensOnTheLowestProductForOneUnit) {
    // The stored work date carries a time of day. Only its date part reaches gc_wk_date.
    exec("UPDATE system_status SET work_date = '2026-12-11 17:45:00.000' WHERE id = 1");
    ui::testing::Driver d;
    auto* w = d.open<w_prd_mtrl_cmpt>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind(), ui::WindowKind::Response);
    EXPECT_EQ(w->title(), QStringLiteral("材料定额计算"));
    EXPECT_EQ(application->gc_wk_date, QDate(2026, 12, 11));
    // Two products, ordered by code. The first one is chosen when the window opens.
    ASSERT_EQ(w->ddlb_1.totalItems(), 2);
    EXPECT_EQ(w->ddlb_1.text(1), QStringLiteral("P00001"));
    EXPECT_EQ(w->ddlb_1.text(2), QStringLiteral("P00002"));
    EXPECT_EQ(d.shownField(w->ddlb_1).text, QStringLiteral("P00001"));
    EXPECT_EQ(d.shownField(w->em_1).text, QStringLiteral("1"));
    EXPECT_EQ(w->wf_list_title(), QStringLiteral("机床--产品材料定额需求表"));
    // Each requirement is quota × count. At count 1 it equals the quota, and the null quota of
    // A00006 leaves both cells blank.
    EXPECT_EQ(shown(*w), QStringList({"A00001|圆钢|φ20|根|0.5|0.5", "A00002|螺丝|M6×20|个|2|2",
                                      "A00003|机油|5L|桶|1|1", "A00006|胶带|宽50|卷||"}));
    // 24 rows: the four materials and 20 blank rows added when the window opens.
    EXPECT_EQ(w->dw_1->rowCount(), 24);
    // The operator reads but types nothing into the list.
    for (int column = 1; column <= w->dw_1->columnCount(); ++column) {
        // Only row 1 is checked, across every column of the list.
        EXPECT_TRUE(w->dw_1->isProtected(1, column)) << column;
    }
}

TEST_F(MaterialQuota, CountsTypedOneAfterAnother) {
    ui::testing::Driver d;
    auto* w = d.open<w_prd_mtrl_cmpt>();
    struct Case {
        const char* typed;
        QStringList boxes;
        const char* field;  // the field afterwards
        const char* needs;  // requirements of A00001, A00002, A00003, A00006
    };
    // Traced at count 5: A00001 0.5×5=2.5, A00002 2×5=10, A00003 1×5=5, and A00006 stays blank. A
    // refused entry keeps the previous field text and requirements. "1e12" is numeric but too
    // large, while "inf" counts as not a number. " 250 " is accepted and shown with its spaces.
    // 99999999 × 0.5 gives 49999999.5.
    const std::vector<Case> cases{
        {"5", {}, "5", "2.5|10|5|"},
        {"abc", {kNotANumber}, "5", "2.5|10|5|"},
        {"2.5", {}, "2.5", "1.25|5|2.5|"},
        {"-3", {kNegative}, "2.5", "1.25|5|2.5|"},
        {"", {kNotANumber}, "2.5", "1.25|5|2.5|"},
        {"1e12", {kTooLarge}, "2.5", "1.25|5|2.5|"},
        {"inf", {kNotANumber}, "2.5", "1.25|5|2.5|"},
        {" 250 ", {}, " 250 ", "125|500|250|"},
        {"0", {}, "0", "0|0|0|"},
        {"99999999", {}, "99999999", "49999999.5|199999998|99999999|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        d.clearBoxes();
        // Answers exactly as many boxes as the case expects; accepted counts expect none.
        answerOk(d, c.boxes.size());
        typeCount(d, *w, QString::fromLatin1(c.typed));
        EXPECT_EQ(boxTexts(d), c.boxes);
        EXPECT_EQ(d.shownField(w->em_1).text, QString::fromLatin1(c.field));
        QStringList needs;
        // Rows 1 to 4 hold A00001, A00002, A00003 and A00006, in code order.
        for (int row = 1; row <= 4; ++row) {
            needs << d.shownCell(w->dw_1, row, QStringLiteral("xq_qntty")).text;
        }
        EXPECT_EQ(needs.join(QLatin1Char('|')), QString::fromLatin1(c.needs));
        // After a change the list is only filled up to 20 rows. It is not materials plus 20 as at
        // opening.
        EXPECT_EQ(w->dw_1->rowCount(), 20) << "filled up to 20 rows";
        EXPECT_EQ(w->wf_list_title(), QStringLiteral("机床--产品材料定额需求表"));
    }
    // Another product starts again at one unit.
    d.choose(w->ddlb_1, QStringLiteral("P00002"));
    EXPECT_EQ(d.shownField(w->em_1).text, QStringLiteral("1"));
    EXPECT_EQ(w->wf_list_title(), QStringLiteral("车床--产品材料定额需求表"));
    EXPECT_EQ(shown(*w), QStringList({"A00001|圆钢|φ20|根|3|3"}));
    EXPECT_EQ(w->dw_1->rowCount(), 20);
}

TEST_F(MaterialQuota, BlankRowsFollowTheMaterials) {
    struct Case {
        int materials;
        int atOpen;
        int afterChange;
    };
    // 25 materials: 25 + 20 = 45 rows at opening, and 25 after a change, since the list already
    // exceeds 20. 3 materials: 3 + 20 = 23 at opening, then filled up to 20.
    for (const Case& c : {Case{25, 45, 25}, Case{3, 23, 20}}) {
        SCOPED_TRACE(c.materials);
        // Each case starts from no lines for P00001 and no C-coded goods, then addManyLines adds
        // that case's count.
        exec("DELETE FROM product_detail WHERE prd_id = 'P00001'");
        exec("DELETE FROM mtrl_coding WHERE mtrl_id LIKE 'C%'");
        addManyLines("P00001", c.materials);
        ui::testing::Driver d;
        auto* w = d.open<w_prd_mtrl_cmpt>();
        EXPECT_EQ(w->dw_1->rowCount(), c.atOpen);
        typeCount(d, *w, QStringLiteral("3"));
        EXPECT_EQ(w->dw_1->rowCount(), c.afterChange);
        // Choosing the product already shown also recomputes the list, with the same row count as
        // a typed change.
        d.choose(w->ddlb_1, QStringLiteral("P00001"));
        EXPECT_EQ(w->dw_1->rowCount(), c.afterChange);
        ui::close(w);
    }
}

TEST_F(MaterialQuota, IssueBillsOneAfterAnotherUnderTheKindsNextNumbers) {
    // Each issue click takes the stored number and stores the next one. Starting at 0200000007,
    // the clicks use …07, …08 and …09 and leave …10 stored.
    setNextBino("02", "0200000007");
    ui::testing::Driver d;
    auto* w = d.open<w_prd_mtrl_cmpt>();
    typeCount(d, *w, QStringLiteral("250"));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The serial is padded to eight digits after the kind, so i = 0 gives "02" + "00000007".
        const QString bino = QStringLiteral("02%1").arg(7 + i, 8, 10, QLatin1Char('0'));
        d.clearBoxes();
        d.answerBoxes({1});
        d.click(w->cb_out_bill);
        EXPECT_EQ(boxTexts(d), QStringList({kIssued}));
        EXPECT_EQ(header(bino),
                  QStringList({"bi_no=" + bino, "bt_id=02", "bi_date=2026-12-10", "bi_status=0",
                               "bi_operator=张三", "sc_id=<null>", "bi_dept=", "bi_handle=",
                               "bi_master=", "bi_rmk=", "sc_deptid=", "sc_handle=", "sc_master="}));
        // Lines in material order at the goods' cost: three decimals kept, none gives 0.
        EXPECT_EQ(billLines(bino),
                  QStringList({"1|A00001|根|125|2.4|||", "2|A00002|个|500|1.236|||",
                               "3|A00003|桶|250|0|||", "4|A00006|卷|<null>|0|||"}));
        // After each bill the stored number is one past the one just used.
        EXPECT_EQ(nextBino("02"), QStringLiteral("02%1").arg(8 + i, 8, 10, QLatin1Char('0')));
        // Writing a bill leaves the list as it was: four materials and 20 blank rows.
        EXPECT_EQ(w->dw_1->rowCount(), 24) << "the materials and 20 blank rows";
        // Auto-commit is back on after the bill is written.
        EXPECT_TRUE(application->sqlca.autoCommit());
    }
    // Issuing touches only kind 02, so kind 01 keeps the fixture's first number.
    EXPECT_EQ(nextBino("01"), QStringLiteral("0100000001")) << "the other kind untouched";
}

TEST_F(MaterialQuota, AReceiptBillTakesKindOneAndItsNumber) {
    setNextBino("01", "0100000041");
    setNextBino("02", "0200000003");
    ui::testing::Driver d;
    auto* w = d.open<w_prd_mtrl_cmpt>();
    d.choose(w->ddlb_1, QStringLiteral("P00002"));
    typeCount(d, *w, QStringLiteral("4"));
    d.answerBoxes({1, 1, 1});
    // The clicks go receipt, issue, receipt, and each takes the next number of its own kind: …41
    // and …42 for kind 01, …03 for kind 02.
    d.click(w->cb_in_bill);
    d.click(w->cb_out_bill);
    d.click(w->cb_in_bill);
    EXPECT_EQ(boxTexts(d), QStringList({kReceived, kIssued, kReceived}));
    EXPECT_EQ(headers(), QStringList({"0100000041|01|0|张三", "0100000042|01|0|张三",
                                      "0200000003|02|0|张三"}));
    // The second receipt holds P00002's single line: quota 3 × count 4 = 12.
    EXPECT_EQ(billLines("0100000042"), QStringList({"1|A00001|根|12|2.4|||"}));
    EXPECT_EQ(nextBino("01"), QStringLiteral("0100000043"));
    EXPECT_EQ(nextBino("02"), QStringLiteral("0200000004"));
}

TEST_F(MaterialQuota, ACountTypedButNotLeftIsTakenBeforeTheBillIsWritten) {
    ui::testing::Driver d;
    auto* w = d.open<w_prd_mtrl_cmpt>();
    for (auto* button : {&w->cb_out_bill, &w->cb_in_bill}) {
        // The keys are typed but the field is never left, so the click itself has to check and
        // take the count.
        d.typeKeys(w->em_1, QStringLiteral("-1"));
        d.answerBoxes({1});
        d.click(*button);
    }
    EXPECT_EQ(boxTexts(d), QStringList({kNegative, kNegative})) << "told once each time";
    // The refused -1 leaves the field at its last accepted count, 1.
    EXPECT_EQ(d.shownField(w->em_1).text, QStringLiteral("1"));
    EXPECT_EQ(headers(), QStringList());
    d.clearBoxes();
    d.typeKeys(w->em_1, QStringLiteral("6"));
    d.answerBoxes({1});
    d.click(w->cb_out_bill);
    EXPECT_EQ(boxTexts(d), QStringList({kIssued}));
    // Count 6 reached the bill: A00001 at 0.5 × 6 = 3.
    EXPECT_EQ(entryAt(billLines("0200000001"), 0), QStringLiteral("1|A00001|根|3|2.4|||"));
}

TEST_F(MaterialQuota, AProductWithoutCompositionWritesNothing) {
    // P00002 keeps its product row but loses its one line, so choosing it lists no materials.
    exec("DELETE FROM product_detail WHERE prd_id = 'P00002'");
    ui::testing::Driver d;
    auto* w = d.open<w_prd_mtrl_cmpt>();
    d.choose(w->ddlb_1, QStringLiteral("P00002"));
    d.answerBoxes({1, 1});
    d.click(w->cb_out_bill);
    d.click(w->cb_in_bill);
    EXPECT_EQ(boxTexts(d), QStringList({kNoQuota, kNoQuota}));
    EXPECT_EQ(headers(), QStringList());
    // With no bill written, neither kind's next number moves.
    EXPECT_EQ(nextBino("01"), QStringLiteral("0100000001"));
    EXPECT_EQ(nextBino("02"), QStringLiteral("0200000001"));
    EXPECT_EQ(w->dw_1->rowCount(), 20);
}

TEST_F(MaterialQuota, WithoutProductsTheListIsEmptyAndNothingIsWritten) {
    exec("DELETE FROM product");
    ui::testing::Driver d;
    auto* w = d.open<w_prd_mtrl_cmpt>();
    EXPECT_EQ(w->ddlb_1.totalItems(), 0);
    // With no product chosen the title has no product name in front of it.
    EXPECT_EQ(w->wf_list_title(), QStringLiteral("产品材料定额需求表"));
    EXPECT_EQ(w->dw_1->rowCount(), 20);
    d.answerBoxes({1});
    d.click(w->cb_out_bill);
    EXPECT_EQ(boxTexts(d), QStringList({kNoQuota}));
    EXPECT_EQ(headers(), QStringList());
}

TEST_F(MaterialQuota, AFailedStepLeavesNothingWrittenAndTheNumberWhereItWas) {
    // A current bill already holding the number used by the first case. Every case below checks
    // that this bill and its single line stay as they are.
    exec(
        "INSERT INTO curr_bill (bi_no, bt_id, bi_date, bi_operator, bi_status) "
        "VALUES ('0200000005', '02', '2026-12-09', '李四', 0)");
    exec(
        "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_qntty) "
        "VALUES ('0200000005', 1, 'A00001', 9)");
    // Refusals for the commit: a row whose reference the database checks only at the commit.
    exec(
        "CREATE TABLE commit_check (bt_id char(2) REFERENCES bill_type (bt_id) "
        "DEFERRABLE INITIALLY DEFERRED)");
    const QString warn =
        QStringLiteral("警告/在计算新单据编号时,产生流水号溢出错误,请与开发商联系");
    struct Trigger {
        const char* event;
        const char* table;
        const char* condition;
        const char* statement;  // none: the row is refused
    };
    struct Case {
        const char* label;
        QVariant next;                   // the kind's next number
        std::optional<Trigger> failing;  // what makes one statement fail
        QStringList boxes;
    };
    // Each case sets the kind's next number and, optionally, one failing trigger. The first three
    // fail at numbering, the others while writing the line, moving the number on, or committing.
    const std::vector<Case> cases{
        {"number already a current bill", "0200000005", std::nullopt, {kFailed}},
        // The serial that runs over also makes a number of eleven characters.
        {"serial overflow",
         "0299999999",
         std::nullopt,
         {warn, QStringLiteral("提示/在计算下一个单据编号时产生了非法单号 02100000000"), kFailed}},
        {"no number",
         QVariant(),
         std::nullopt,
         {QStringLiteral("提示/在计算下一个单据编号时产生了非法单号 00000001"), kFailed}},
        {"third line refused",
         "0200000011",
         Trigger{"BEFORE INSERT", "curr_bill_detail", "NEW.bd_item = 3", nullptr},
         {kFailed}},
        {"number not moved on",
         "0200000011",
         Trigger{"BEFORE UPDATE OF bt_next_bino", "bill_type",
                 "NEW.bt_next_bino <> OLD.bt_next_bino", nullptr},
         {kFailed}},
        {"commit refused",
         "0200000011",
         Trigger{"AFTER INSERT", "curr_bill", "NEW.bt_id = '02'",
                 "INSERT INTO commit_check VALUES ('XX')"},
         {kFailed}},
    };
    ui::testing::Driver d;
    auto* w = d.open<w_prd_mtrl_cmpt>();
    typeCount(d, *w, QStringLiteral("3"));
    // Taken once before the loop: only the pre-existing bill, which every failed case must leave
    // as the whole list.
    const QStringList before = headers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        setNextBino("02", c.next);
        if (c.failing) {
            addTrigger(
                "failing", c.failing->event, c.failing->table, c.failing->condition,
                c.failing->statement ? QString::fromLatin1(c.failing->statement) : QString());
        }
        d.clearBoxes();
        answerOk(d, c.boxes.size());
        d.click(w->cb_out_bill);
        // The trigger is dropped right after the click, so it cannot reach the next case or the
        // final successful click.
        if (c.failing) {
            dropTrigger("failing", c.failing->table);
        }
        EXPECT_EQ(boxTexts(d), c.boxes);
        EXPECT_EQ(headers(), before);
        EXPECT_EQ(billLines("0200000005"), QStringList({"1|A00001|<null>|9|<null>|<null>|<null>|"
                                                        "<null>"}))
            << "the bill under that number untouched";
        EXPECT_EQ(count("curr_bill_detail"), 1);
        // Compared as a QVariant, so in the "no number" case the stored null is checked to still
        // be null.
        EXPECT_EQ(value("SELECT bt_next_bino FROM bill_type WHERE bt_id = '02'"), c.next);
        EXPECT_EQ(count("commit_check"), 0);
        EXPECT_TRUE(application->sqlca.autoCommit());
        // After any failure no transaction stays open and auto-commit is on again, so the next
        // click starts fresh.
        EXPECT_FALSE(application->sqlca.inTransaction());
        EXPECT_EQ(w->dw_1->rowCount(), 24) << "the materials and 20 blank rows";
    }
    // The next click after the failures writes the bill.
    setNextBino("02", "0200000011");
    d.clearBoxes();
    d.answerBoxes({1});
    d.click(w->cb_out_bill);
    EXPECT_EQ(boxTexts(d), QStringList({kIssued}));
    EXPECT_EQ(billLines("0200000011").size(), 4);
    EXPECT_EQ(nextBino("02"), QStringLiteral("0200000012"));
}

TEST_F(MaterialQuota, TheNumberIsReadWhenTheBillIsWrittenNotWhenTheWindowOpened) {
    ui::testing::Driver d;
    auto* w = d.open<w_prd_mtrl_cmpt>();
    // Another client takes two issue numbers while the window stands open.
    setNextBino("02", "0200000003");
    d.answerBoxes({1});
    d.click(w->cb_out_bill);
    EXPECT_EQ(boxTexts(d), QStringList({kIssued}));
    EXPECT_EQ(headers(), QStringList({"0200000003|02|0|张三"}));
    EXPECT_EQ(nextBino("02"), QStringLiteral("0200000004"));
}

TEST_F(MaterialQuota, TwoClientsNeverWriteTheSameNumber) {
    // A second connection to the same database directory, acting as the other client.
    db::Transaction other;
    dulo::testing::setConnectValues(other, dir.path());
    ASSERT_EQ(other.connect(), 0) << qPrintable(other.sqlErrText());
    ui::testing::Driver d;
    auto* w = d.open<w_prd_mtrl_cmpt>();
    // The other client has taken the next issue number and not yet committed its bill: this
    // one cannot take a number meanwhile, and says so.
    other.setAutoCommit(false);
    const TakenNumber theirs = takeNextBino(other, QStringLiteral("02"), QDate(2026, 12, 10));
    ASSERT_EQ(theirs.bino, QStringLiteral("0200000001"));
    // A short busy timeout makes this client give up on the locked number quickly, showing kFailed
    // instead of waiting.
    tx.setBusyTimeout(50);
    d.answerBoxes({1});
    d.click(w->cb_out_bill);
    EXPECT_EQ(boxTexts(d), QStringList({kFailed}));
    ASSERT_EQ(other.execute("INSERT INTO curr_bill (bi_no, bt_id, bi_status, bi_operator) "
                            "VALUES ('0200000001', '02', 0, '李四')"),
              0);
    // The commit releases the lock, so the next click here can read the stored number.
    ASSERT_EQ(other.commit(), 0);
    // Auto-commit is restored on the other connection before it is checked and later disconnected.
    other.setAutoCommit(true);
    EXPECT_EQ(headers(), QStringList({"0200000001|02|0|李四"}));

    // Once it has committed, this client takes the number after it.
    d.clearBoxes();
    d.answerBoxes({1});
    d.click(w->cb_out_bill);
    EXPECT_EQ(boxTexts(d), QStringList({kIssued}));
    // This client takes the number after the committed one, 0200000002, and stores 0200000003.
    EXPECT_EQ(headers(), QStringList({"0200000001|02|0|李四", "0200000002|02|0|张三"}));
    EXPECT_EQ(nextBino("02"), QStringLiteral("0200000003"));
    other.disconnect();
}

}  // namespace
}  // namespace dulo::client::testing
