// The bill statistics on screen: the opening period and kind, the lines in base units goods by
// goods, the keyword filter and the refresh by dates and kind.

#include "tests/client/lists/bill_collect_fixture.h"

namespace dulo::client::testing {
namespace {

class BillCollect : public BillCollectDatabase {};

TEST_F(BillCollect, OpensOnKind01OverTheSpanOfEveryPostedBill) {
    addLedger();
    ui::testing::Driver d;
    auto* w = d.open<w_bill_collect>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title(), "单据统计");
    EXPECT_EQ(d.shownField(w->em_1).text, "2026-01-03") << "the earliest bill is of kind 02";
    EXPECT_EQ(d.shownField(w->em_2).text, "2026-03-01");
    ASSERT_EQ(w->ddlb_3.totalItems(), 8);
    EXPECT_EQ(d.shownField(w->ddlb_3).text, "01货品入库单");
    EXPECT_EQ(w->ddlb_3.text(8), "08库存调拨单");
    EXPECT_EQ(d.shownField(w->sle_1).text, "");
    // Goods by name in GBK order, one goods' lines by store name (备件库 is store 002); lines in
    // bundles and boxes counted in the base unit; unknown goods and stores left out.
    EXPECT_EQ(listed(*w), kKind01);
    EXPECT_EQ(w->dw_1->describe("bd_fj1_t.text"), "批号");
    EXPECT_EQ(w->dw_1->describe("bd_fj2_t.text"), "厂家's");
    EXPECT_EQ(w->dw_2->describe("bd_fj2_t.text"), "厂家's");
    EXPECT_EQ(w->dw_1->describe("bt_name.visible"), "0");
    EXPECT_EQ(rows("SELECT count(*) FROM bill WHERE bi_status = 3"), QStringList({"1"}))
        << "the window only reads";
    shoot(d, *w, "w_bill_collect");
}

TEST_F(BillCollect, WithoutPostedBillsTodayBoundsAnEmptyList) {
    ui::testing::Driver d;
    auto* w = d.open<w_bill_collect>();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(d.shownField(w->em_1).text, today);
    EXPECT_EQ(d.shownField(w->em_2).text, today);
    EXPECT_EQ(w->dw_1->rowCount(), 0);
}

TEST_F(BillCollect, KeywordKeepsWholeValuesOfFourColumnsOverTheLastRead) {
    addLedger();
    ui::testing::Driver d;
    auto* w = d.open<w_bill_collect>();
    // Posted after the list was read: a keyword does not read the database again.
    bill("0100000009", "2026-01-07", "001", QStringLiteral("生产部"));
    line("0100000009", 1, "A00002", QStringLiteral("个"), 8);
    struct Case {
        const char* keyword;
        QList<int> rows;  // of kKind01
    };
    // One after the other: each keyword filters every row read, never the rows the one before
    // it left.
    const Case cases[] = {
        {"螺丝", {1, 2}}, {"备件库", {0, 1, 3}}, {"M6", {1, 2}},          {"车间\"一\"", {0, 3}},
        {"螺", {}},       {"螺丝 ", {}},         {"\" or \"1\"=\"1", {}}, {"生产部' or '1'='1", {}},
        {"~\"", {}},      {"", {0, 1, 2, 3, 4}}, {"生产部", {1, 2, 4}},   {"   ", {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        search(d, *w, QString::fromUtf8(c.keyword));
        QStringList expected;
        for (int r : c.rows) {
            expected << kKind01[r];
        }
        EXPECT_EQ(listed(*w), expected);
    }
}

TEST_F(BillCollect, RefreshReadsTheFieldsPeriodAndKindAndDropsTheKeyword) {
    addLedger();
    ui::testing::Driver d;
    auto* w = d.open<w_bill_collect>();
    search(d, *w, QStringLiteral("圆钢"));
    ASSERT_EQ(listed(*w).size(), 2);

    struct Case {
        const char* start;
        const char* end;
        QList<int> rows;
    };
    const Case cases[] = {
        {"2026-01-06", "2026-02-10", {0, 1, 3}},  // both ends belong to the period
        {"2026-01-05", "2026-01-05", {2, 4}},
        {"2026-02-11", "2026-01-01", {}},  // a start after the end
        {"", "2026-01-05", {2, 4}},        // a start that is no date reads as 1900-01-01
        {"2026-01-01", "2026-12-31", {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        w->em_1.setText(QString::fromLatin1(c.start));
        w->em_2.setText(QString::fromLatin1(c.end));
        d.click(w->cb_flash);
        QStringList expected;
        for (int r : c.rows) {
            expected << kKind01[r];
        }
        EXPECT_EQ(listed(*w), expected);
        EXPECT_EQ(d.shownField(w->sle_1).text, "");
    }

    // Dates changed without a refresh change nothing; choosing a kind reads with them.
    w->em_1.setText(QStringLiteral("2026-03-01"));
    EXPECT_EQ(listed(*w).size(), 5);
    search(d, *w, QStringLiteral("备件库"));
    d.choose(w->ddlb_3, QStringLiteral("02货品出库单"));
    EXPECT_EQ(listed(*w), QStringList({"2026-03-01|A00003|垫圈|个|6|备件库|=SUM(A1:A9)",
                                       "2026-03-01|A00001|圆钢|根|10|备件库|=SUM(A1:A9)"}));
    EXPECT_EQ(d.shownField(w->sle_1).text, "");
    d.choose(w->ddlb_3, 1);
    EXPECT_EQ(listed(*w), QStringList()) << "kind 01 has nothing from 1 March";
    d.choose(w->ddlb_3, 7);
    EXPECT_EQ(listed(*w), QStringList());
}

}  // namespace
}  // namespace dulo::client::testing
