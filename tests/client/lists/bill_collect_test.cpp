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
        d.type(w->em_1, QString::fromLatin1(c.start));
        d.type(w->em_2, QString::fromLatin1(c.end));
        d.click(w->cb_flash);
        QStringList expected;
        for (int r : c.rows) {
            expected << kKind01[r];
        }
        EXPECT_EQ(listed(*w), expected);
        EXPECT_EQ(d.shownField(w->sle_1).text, "");
    }

    // Dates changed without a refresh change nothing; choosing a kind reads with them.
    d.type(w->em_1, QStringLiteral("2026-03-01"));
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

// The list's own order (goods name, 规格型号, store name) over lines the query read in
// another: stores of one name follow each other by code, on opening, after a refresh and after
// a keyword. On the embedded engine the lines of one goods in one store come in the order they
// were stored in, also when their bills' numbers run the other way; a server's sort leaves
// such lines in no order of its own.
TEST_F(BillCollect, LinesOfOneGoodsAndStoreNameKeepTheirOrder) {
    exec("INSERT INTO store_coding (sc_id, sc_name) VALUES ('004', '总库'), ('005', '备件库')");
    const auto post = [&](const char* no, const char* store,
                          QList<QPair<const char*, double>> lines) {
        bill(no, "2026-01-10", store, QStringLiteral("生产部"));
        int item = 0;
        for (const auto& [goods, qntty] : lines) {
            line(no, ++item, goods,
                 QString::fromUtf8(goods == QByteArrayView("A00001") ? "根" : "个"), qntty);
        }
    };
    post("0100000009", "004", {{"A00001", 1}, {"A00002", 7}});
    post("0100000003", "001", {{"A00001", 2}, {"A00002", 8}});
    post("0100000005", "002", {{"A00001", 4}});
    post("0100000001", "005", {{"A00001", 5}});
    const auto shown = [](const QStringList& quantities) {
        QStringList out;
        for (const QString& q : quantities) {
            const QStringList p = q.split(QLatin1Char(' '));
            out << QStringLiteral("2026-01-10|%1|%2|%3|%4|%5|生产部")
                       .arg(p[0],
                            p[0] == QLatin1String("A00001") ? QStringLiteral("圆钢")
                                                            : QStringLiteral("螺丝"),
                            p[0] == QLatin1String("A00001") ? QStringLiteral("根")
                                                            : QStringLiteral("个"),
                            p[1], p[2]);
        }
        return out;
    };
    const QStringList expected = shown({"A00002 8 总库", "A00002 7 总库", "A00001 4 备件库",
                                        "A00001 5 备件库", "A00001 2 总库", "A00001 1 总库"});
    ui::testing::Driver d;
    auto* w = d.open<w_bill_collect>();
    EXPECT_EQ(listed(*w), expected);
    d.click(w->cb_flash);
    EXPECT_EQ(listed(*w), expected);
    search(d, *w, QStringLiteral("总库"));
    EXPECT_EQ(listed(*w), expected.filter("总库"));
    search(d, *w, QString());
    EXPECT_EQ(listed(*w), expected);
    if (dulo::testing::onServer()) {
        return;
    }
    post("0100000002", "001", {{"A00001", 3}, {"A00001", 6}});
    d.click(w->cb_flash);
    EXPECT_EQ(listed(*w),
              shown({"A00002 8 总库", "A00002 7 总库", "A00001 4 备件库", "A00001 5 备件库",
                     "A00001 2 总库", "A00001 3 总库", "A00001 6 总库", "A00001 1 总库"}));
}

}  // namespace
}  // namespace dulo::client::testing
