// The stock query, driven as a store keeper uses it: store choice, name filter, zero-stock box,
// subtotals and heading sorts, each read back as the rows, filter and totals the grid holds.

#include <algorithm>

#include "client/stock/w_store_query.h"
#include "tests/client/stock/stock_fixture.h"
#include "tests/support/engine.h"

namespace dulo::client::testing {
namespace {

class StoreQuery : public StockDatabase {
  protected:
    void SetUp() override {
        StockDatabase::SetUp();
        addSampleStock();
    }

    static QStringList rows(w_store_query& w) {
        return lines(w.dw_1.store(), {"mtrl_id", "sc_name"});
    }
    static QString filterOf(w_store_query& w) {
        return w.dw_1->describe(QStringLiteral("DataWindow.Table.Filter"));
    }
    // The total line: lent out, on hand, stock cost.
    static QString totals(w_store_query& w) {
        view::DataStore& dw = w.dw_1.store();
        return dw.displayText(1, "compute_3") + "|" + dw.displayText(1, "compute_2") + "|" +
               dw.displayText(1, "cmp_cbje_hj");
    }
};

TEST_F(StoreQuery, OpensOnEveryStockRowOfGoodsWithACostByNameAndModel) {
    ui::testing::Driver d;
    auto* w = d.open<w_store_query>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title(), "库存查询统计 双击对应标题栏可进行排序");
    QStringList items;
    for (int i = 1; i <= w->ddlb_1.totalItems(); ++i) {
        items << w->ddlb_1.text(i);
    }
    EXPECT_EQ(items, QStringList({"全部", "总库", "备件库", "空库"}));
    EXPECT_EQ(w->ddlb_1.text(), "全部");
    // 机床 < 螺丝 < 圆钢 in GBK order; the stores of one goods follow each other.
    QStringList ids;
    for (const QString& line : rows(*w)) {
        ids << line.section('|', 0, 0);
    }
    EXPECT_EQ(ids, QStringList({"P00001", "A00002", "A00002", "A00001", "A00001"}));
    EXPECT_EQ(filterOf(*w), "?");
    EXPECT_EQ(totals(*w), "3|14|2017.04");  // 12.36 + 6.18 + 0 - 1.5 + 2000
    EXPECT_FALSE(w->cbx_1.checked());
    EXPECT_EQ(w->dw_1->describe("DataWindow.Trailer.1.Height"), "0");
}

// Stock rows come in as goods arrive in stores, in no order of code: on the embedded engine rows
// of one name and model still stand by goods code, then by store code, whatever order they were
// written in. The server hands such rows over in the order its tables hold them.
TEST_F(StoreQuery, RowsOfOneNameAndModelStandByGoodsThenStoreCode) {
    exec(
        "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_fj1, mtrl_units) VALUES "
        "('A00000', '圆钢', 'φ20', '吨')");
    exec("INSERT INTO mtrl_price (mtrl_id, bprice, sprice1) VALUES ('A00000', 2, 1)");
    stock("A00000", "002", 1, 0);
    stock("A00000", "001", 3, 0);
    // A cost and a stock row of a goods code that has no goods is not listed.
    exec("INSERT INTO mtrl_price (mtrl_id, bprice, sprice1) VALUES ('X00001', 9, 1)");
    stock("X00001", "001", 5, 0);
    ui::testing::Driver d;
    auto* w = d.open<w_store_query>();
    ASSERT_NE(w, nullptr);
    QStringList all{"P00001|总库",   "A00002|总库", "A00002|备件库", "A00000|总库",
                    "A00000|备件库", "A00001|总库", "A00001|备件库"};
    const auto shown = [&] {
        QStringList got = rows(*w);
        if (dulo::testing::onServer()) {
            std::sort(got.begin() + 3, got.end());
        }
        return got;
    };
    if (dulo::testing::onServer()) {
        std::sort(all.begin() + 3, all.end());
    }
    EXPECT_EQ(shown(), all);
    // Every action reads again: the second and third reads give the same order.
    d.click(w->cbx_1);
    d.click(w->cbx_1);
    EXPECT_EQ(shown(), all);
    EXPECT_EQ(totals(*w), "3|18|2025.04");
}

TEST_F(StoreQuery, EachActionSetsItsFilterText) {
    exec("INSERT INTO store_coding (sc_id, sc_name) VALUES ('004', '总库')");  // a second 总库
    ui::testing::Driver d;
    auto* w = d.open<w_store_query>();
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* filter;
        QStringList rows;
        const char* totals;
    };
    const std::vector<Step> steps{
        {"store 总库",
         [&] { d.choose(w->ddlb_1, 2); },
         "sc_id=\"001\"",
         {"P00001|总库", "A00002|总库", "A00001|总库"},
         "0|12|2012.36"},
        {"zero-stock box ticked",
         [&] { d.click(w->cbx_2); },
         "sc_id=\"001\" and ((ms_qntty+tg_qntty)>0)",
         {"P00001|总库", "A00001|总库"},
         "0|12|2012.36"},
        {"a name",
         [&] { d.type(w->em_1, "圆钢"); },
         "((ms_qntty+tg_qntty)>0) and  (sc_id=\"001\") and (mtrl_name=\"圆钢\" or "
         "mtrl_fj1=\"圆钢\")",
         {"A00001|总库"},
         "0|10|12.36"},
        {"all stores keeps the box, drops the name",
         [&] { d.choose(w->ddlb_1, 1); },
         "((ms_qntty+tg_qntty)>0)",
         {"P00001|总库", "A00001|总库", "A00001|备件库"},
         "2|17|2018.54"},
        {"a model",
         [&] { d.type(w->em_1, "M6"); },
         "((ms_qntty+tg_qntty)>0) and  (mtrl_name=\"M6\" or mtrl_fj1=\"M6\")",
         {},
         "||"},
        {"box unticked",
         [&] { d.click(w->cbx_2); },
         "?",
         {"P00001|总库", "A00002|总库", "A00002|备件库", "A00001|总库", "A00001|备件库"},
         "3|14|2017.04"},
        {"a model without the box",
         [&] { d.type(w->em_1, "M6"); },
         " (mtrl_name=\"M6\" or mtrl_fj1=\"M6\")",
         {"A00002|总库", "A00002|备件库"},
         "1|-3|-1.50"},
        {"store 备件库 drops the name",
         [&] { d.choose(w->ddlb_1, 3); },
         "sc_id=\"002\"",
         {"A00002|备件库", "A00001|备件库"},
         "3|2|4.68"},
        {"a name in one store",
         [&] { d.type(w->em_1, "螺丝"); },
         " (sc_id=\"002\") and (mtrl_name=\"螺丝\" or mtrl_fj1=\"螺丝\")",
         {"A00002|备件库"},
         "1|-3|-1.50"},
        {"blanks change no filter",
         [&] { d.type(w->em_1, "   "); },
         " (sc_id=\"002\") and (mtrl_name=\"螺丝\" or mtrl_fj1=\"螺丝\")",
         {"A00002|备件库"},
         "1|-3|-1.50"},
        {"the second 总库 shows the first",
         [&] { d.choose(w->ddlb_1, 5); },
         "sc_id=\"001\"",
         {"P00001|总库", "A00002|总库", "A00001|总库"},
         "0|12|2012.36"},
        {"a store without stock", [&] { d.choose(w->ddlb_1, 4); }, "sc_id=\"003\"", {}, "||"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(filterOf(*w), QString::fromUtf8(s.filter));
        QStringList got = rows(*w);
        QStringList want = s.rows;
        EXPECT_EQ(got, want);
        EXPECT_EQ(totals(*w), QString::fromUtf8(s.totals));
    }
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(StoreQuery, QuotesInTypedTextsAndStoreNamesStayLiteral) {
    exec("INSERT INTO store_coding (sc_id, sc_name) VALUES ('005', '北\"库~')");
    stock("A00001", "005", 4, 0);
    exec("UPDATE mtrl_coding SET mtrl_fj1 = 'M6\"' WHERE mtrl_id = 'P00001'");
    ui::testing::Driver d;
    auto* w = d.open<w_store_query>();
    d.choose(w->ddlb_1, "北\"库~");
    EXPECT_EQ(rows(*w), QStringList({"A00001|北\"库~"}));
    d.choose(w->ddlb_1, 1);
    d.type(w->em_1, "x\" or \"1\"=\"1");
    EXPECT_EQ(rows(*w), QStringList()) << "the typed text is one value, not a condition";
    d.type(w->em_1, "M6\"");
    EXPECT_EQ(rows(*w), QStringList({"P00001|总库"}));
}

TEST_F(StoreQuery, SubtotalsFollowEachRunOfOneGoods) {
    stock("P00001", "002", 1, 0);
    ui::testing::Driver d;
    auto* w = d.open<w_store_query>();
    view::DataStore& dw = w->dw_1.store();
    d.click(w->cbx_1);
    EXPECT_EQ(dw.describe("DataWindow.Trailer.1.Height"), "72");
    // Runs of one goods in name order, with the goods' sums on the last row of each run.
    auto subtotals = [&] {
        QStringList out;
        for (const auto& [first, last] : dw.groupRanges(1)) {
            out << QStringLiteral("%1-%2 %3 %4 %5 %6 %7 %8")
                       .arg(first)
                       .arg(last)
                       .arg(dw.displayText(last, "t_3"), dw.displayText(last, "xj4"),
                            dw.displayText(last, "xj6"), dw.displayText(last, "xj5"),
                            dw.displayText(last, "cmp_cbje_xj"), dw.displayText(last, "xj3"));
        }
        return out;
    };
    EXPECT_EQ(subtotals(), QStringList({"1-2 机床 台 0 3 3000.00 ", "3-4 螺丝 个 1 -3 -1.50 ",
                                        "5-6 圆钢 吨 2 15 18.54 "}));
    EXPECT_EQ(d.shownCell(w->dw_1, 1, "bprice").text, "1000.00");
    EXPECT_EQ(d.shownCell(w->dw_1, 5, "bprice").text, "1.24") << "the cost shows two decimals";
    EXPECT_EQ(d.shownCell(w->dw_1, 5, "cmp_cbje").text, "12.36")
        << "the cost uses the unrounded price";

    // Sorted by store, each goods falls apart into two runs, and the subtotals are switched
    // off by the sort; the box brings them back without a new sort.
    d.doubleClickHeading(w->dw_1, "sc_name");
    EXPECT_FALSE(w->cbx_1.checked());
    EXPECT_EQ(dw.describe("DataWindow.Trailer.1.Height"), "0");
    EXPECT_EQ(dw.describe("DataWindow.Table.Sort"), " sc_name A mtrl_id A");
    d.click(w->cbx_1);
    EXPECT_EQ(dw.groupRanges(1).size(), 6) << "every row is a run of its own";

    // By goods code the subtotals stay and each goods has one run.
    d.doubleClickHeading(w->dw_1, "mtrl_id");
    EXPECT_TRUE(w->cbx_1.checked());
    EXPECT_EQ(dw.describe("DataWindow.Trailer.1.Height"), "72");
    EXPECT_EQ(subtotals(), QStringList({"1-2 圆钢 吨 2 15 18.54 ", "3-4 螺丝 个 1 -3 -1.50 ",
                                        "5-6 机床 台 0 3 3000.00 "}));
    EXPECT_EQ(dw.displayText(1, "compute_2"), "15");

    // A store choice clears the box and the lines.
    d.choose(w->ddlb_1, 2);
    EXPECT_FALSE(w->cbx_1.checked());
    EXPECT_EQ(dw.describe("DataWindow.Trailer.1.Height"), "0");
}

TEST_F(StoreQuery, EveryHeadingSortsAscendingThenByGoodsCode) {
    ui::testing::Driver d;
    auto* w = d.open<w_store_query>();
    view::DataStore& dw = w->dw_1.store();
    struct Case {
        const char* heading;
        QStringList rows;  // goods|store
    };
    const std::vector<Case> cases{
        {"cmp_cbje",
         {"A00002|备件库", "A00002|总库", "A00001|备件库", "A00001|总库", "P00001|总库"}},
        {"sc_name",
         {"A00001|备件库", "A00002|备件库", "A00001|总库", "A00002|总库", "P00001|总库"}},
        {"tg_qntty",
         {"A00001|总库", "A00002|总库", "P00001|总库", "A00002|备件库", "A00001|备件库"}},
        {"tg_qntty",
         {"A00001|总库", "A00002|总库", "P00001|总库", "A00002|备件库",
          "A00001|备件库"}},  // a second double-click sorts the same way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        d.doubleClickHeading(w->dw_1, c.heading);
        EXPECT_EQ(lines(dw, {"mtrl_id", "sc_name"}), c.rows);
    }
    // A double-click on a row value changes nothing.
    const QString sort = dw.describe("DataWindow.Table.Sort");
    d.doubleClickCell(w->dw_1, 1, "mtrl_name");
    EXPECT_EQ(dw.describe("DataWindow.Table.Sort"), sort);
}

TEST_F(StoreQuery, ShowsStockAsTheDatabaseHoldsItAtEachAction) {
    ui::testing::Driver d;
    auto* w = d.open<w_store_query>();
    d.choose(w->ddlb_1, 2);
    exec("UPDATE mtrl_store SET ms_qntty = 99 WHERE mtrl_id = 'P00001'");
    stock("A00002", "003", 8, 0);
    d.choose(w->ddlb_1, 4);
    EXPECT_EQ(lines(w->dw_1.store(), {"mtrl_id", "ms_qntty"}), QStringList({"A00002|8"}));
    d.choose(w->ddlb_1, 2);
    EXPECT_EQ(lines(w->dw_1.store(), {"mtrl_id", "ms_qntty"}),
              QStringList({"P00001|99", "A00002|0", "A00001|10"}));
}

}  // namespace
}  // namespace dulo::client::testing
