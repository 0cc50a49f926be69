// The stock-limit alarms in both modes, on screen and printed: which rows alarm, the heading
// and column of the mode, the blank rows, and the printout's pages of 45 lines.

#include "client/stock/w_store_alarm.h"
#include "client/printing/w_dw_print_preview.h"
#include "tests/client/stock/stock_fixture.h"

namespace dulo::client::testing {
namespace {

class StoreAlarm : public StockDatabase {
  protected:
    void SetUp() override {
        StockDatabase::SetUp();
        addGoods();
        addStores();
        //     goods     store on hand lent up   down
        stock("A00001", "001", 100, 0, 100, 0);   // at the upper limit
        stock("A00001", "002", 100, 0, 101, 0);   // below it
        stock("A00002", "001", 5, 50, 0, 5);      // at the lower limit, lent out ignored
        stock("A00002", "002", 0, 0, 0, 5);       // below it
        stock("A00003", "001", -1, 0, 0, 5);      // below it
        stock("P00001", "001", 6, 0, 0, 5);       // above it
        stock("P00001", "002", 999, 0, 0, 0);     // no limit at all
        stock("P00001", "009", 999, 0, 1, 1000);  // no such store: never listed
    }
    // Blank rows come back from lines() as "||", three empty fields, and are dropped here so only
    // alarm rows remain.
    static QStringList alarms(w_store_alarm& w) {
        QStringList out;
        for (const QString& line : lines(w.dw_1.store(), {"sc_name", "mtrl_id", "ms_qntty"})) {
            if (line != QLatin1String("||")) {
                out << line;
            }
        }
        return out;
    }
};

TEST_F(StoreAlarm, ModesShowTheirRowsHeadingAndColumn) {
    struct Case {
        const char* parm;
        const char* heading;
        const char* shown;
        const char* hidden;
        QStringList all;
        QStringList store001;
        QStringList limits;  // the limit each alarm shows under the heading, read from the screen
    };
    // Only the exact parameter "qntty_up" gives the upper mode; "qntty_UP" and an empty parameter
    // both fall back to the lower mode. In the upper mode, A00001 in 总库 alarms at 100 against 100,
    // while 100 against 101 and 999 with an upper limit of 0 do not alarm. In the lower mode, 5
    // against 5, 0 against 5 and -1 against 5 alarm, and 6 against 5 does not. The row in store
    // 009 has no store name to join and never shows.
    const std::vector<Case> cases{
        {"qntty_up",
         "库存上限",
         "qntty_up",
         "qntty_down",
         {"总库|A00001|100"},
         {"总库|A00001|100"},
         {"100"}},
        {"qntty_down",
         "库存下限",
         "qntty_down",
         "qntty_up",
         {"总库|A00003|-1", "总库|A00002|5", "备件库|A00002|0"},
         {"总库|A00003|-1", "总库|A00002|5"},
         {"5", "5", "5"}},
        {"",
         "库存下限",
         "qntty_down",
         "qntty_up",
         {"总库|A00003|-1", "总库|A00002|5", "备件库|A00002|0"},
         {"总库|A00003|-1", "总库|A00002|5"},
         {"5", "5", "5"}},
        {"qntty_UP",
         "库存下限",
         "qntty_down",
         "qntty_up",
         {"总库|A00003|-1", "总库|A00002|5", "备件库|A00002|0"},
         {"总库|A00003|-1", "总库|A00002|5"},
         {"5", "5", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parm);
        ui::testing::Driver d;
        // The mode text is passed to the window when it opens.
        auto* w = d.open<w_store_alarm>(QString::fromUtf8(c.parm));
        ASSERT_NE(w, nullptr);
        view::DataStore& dw = w->dw_1.store();
        EXPECT_EQ(w->title(), "库存商品报警");
        EXPECT_EQ(d.shownField(w->ddlb_1).text, "全部仓库");
        // Row 0 is the heading band, where the limit column's title shows the mode.
        EXPECT_EQ(d.shownCell(w->dw_1, 0, "limit_qntty_t").text, QString::fromUtf8(c.heading));
        EXPECT_EQ(dw.describe(QString::fromUtf8(c.shown) + ".visible"), "1");
        EXPECT_EQ(dw.describe(QString::fromUtf8(c.hidden) + ".visible"), "0");
        EXPECT_EQ(alarms(*w), c.all);
        // At open, 20 blank rows are added after the alarms; in the upper mode that gives 1 + 20 =
        // 21.
        EXPECT_EQ(dw.rowCount(), c.all.size() + 20);
        auto expectLimitsShown = [&](int rows) {
            for (int row = 1; row <= rows; ++row) {
                EXPECT_EQ(d.shownCell(w->dw_1, row, QString::fromUtf8(c.shown)).text,
                          c.limits.at(row - 1))
                    << "row " << row;
            }
        };
        expectLimitsShown(int(c.all.size()));
        // After a store choice, blank rows only fill the list up to 20, unlike at open.
        d.choose(w->ddlb_1, QStringLiteral("总库"));
        EXPECT_EQ(alarms(*w), c.store001);
        expectLimitsShown(int(c.store001.size()));
        EXPECT_EQ(dw.rowCount(), 20) << "filled up to 20 rows";
        EXPECT_EQ(d.shownCell(w->dw_1, 0, "limit_qntty_t").text, QString::fromUtf8(c.heading));
        EXPECT_EQ(dw.describe(QString::fromUtf8(c.shown) + ".visible"), "1");
        // 空库 has no stock, so it shows no alarms and 20 blank rows.
        d.choose(w->ddlb_1, QStringLiteral("空库"));
        EXPECT_EQ(alarms(*w), QStringList());
        EXPECT_EQ(dw.rowCount(), 20);
    }
}

TEST_F(StoreAlarm, BlankRowsFillTheListUpToTwenty) {
    exec("DELETE FROM mtrl_store");
    for (int i = 1; i <= 25; ++i) {
        const QString id = QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
        exec(QStringLiteral("INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_units) "
                            "VALUES (?, '铜件', '件')"),
             {id});
        exec(QStringLiteral("INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, qntty_up, "
                            "qntty_down) VALUES (?, '001', 10, 10, 0)"),
             {id});
    }
    ui::testing::Driver d;
    auto* w = d.open<w_store_alarm>(QStringLiteral("qntty_up"));
    // All 25 goods are at their upper limit of 10: 25 + 20 = 45 at open.
    EXPECT_EQ(w->dw_1->rowCount(), 45);
    // With more than 20 alarms, a store choice adds no blank rows, and a second choice adds none
    // either.
    d.choose(w->ddlb_1, 1);
    EXPECT_EQ(w->dw_1->rowCount(), 25);
    d.choose(w->ddlb_1, 1);
    EXPECT_EQ(w->dw_1->rowCount(), 25) << "no blank rows pile up";
}

TEST_F(StoreAlarm, AStoreNamedLikeTheFirstItemIsOneStore) {
    exec("UPDATE store_coding SET sc_name = '全部仓库' WHERE sc_id = '002'");
    ui::testing::Driver d;
    auto* w = d.open<w_store_alarm>(QStringLiteral("qntty_down"));
    // Item 3 is store 002, now named like item 1. It still shows only its own alarm, A00002 with
    // 0, so the choice goes by position and not by the item text.
    d.choose(w->ddlb_1, 3);
    EXPECT_EQ(alarms(*w), QStringList({"全部仓库|A00002|0"}));
}

class AlarmPrintout : public StoreAlarm {
  protected:
    // Alarm rows of 总库 in the lower mode: `n` goods at their lower limit.
    void lowerAlarms(int n) {
        // The cases of one test call this on the same database, so earlier D goods and all stock
        // rows are cleared first.
        exec("DELETE FROM mtrl_store");
        exec("DELETE FROM mtrl_coding WHERE mtrl_id LIKE 'D%'");
        for (int i = 1; i <= n; ++i) {
            const QString id = QStringLiteral("D%1").arg(i, 5, 10, QLatin1Char('0'));
            exec(QStringLiteral("INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_units) "
                                "VALUES (?, ?, '件')"),
                 {id, QStringLiteral("备件%1").arg(i, 3, 10, QLatin1Char('0'))});
            exec(QStringLiteral("INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, qntty_up, "
                                "qntty_down) VALUES (?, '001', 1, 0, 2)"),
                 {id});
        }
        // Adds one alarm in 备件库 (0 against 9), which shows only when all stores are printed.
        stock("A00001", "002", 0, 0, 0, 9);  // another store's alarm
    }

    struct Printed {
        int rows = 0;
        int pages = 0;
        QStringList pageTexts;
    };
    // Registers a handler for the preview window, then clicks print. The handler records the
    // preview copy's row and page counts, writes a PDF if asked, and closes the preview. out is
    // read after the click returns, and the PDF text is collected page by page.
    Printed print(ui::testing::Driver& d, w_store_alarm& w, bool readPdf) {
        Printed out;
        const QString pdf = dir.filePath(QStringLiteral("alarm.pdf"));
        d.onResponse<w_dw_print_preview>([&](w_dw_print_preview& p) {
            out.rows = p.copy()->rowCount();
            out.pages = p.pages()->pageCount();
            EXPECT_TRUE(p.cb_print.isEnabled());
            if (readPdf) {
                EXPECT_TRUE(writePdf(*p.pages(), pdf));
            }
            ui::close(&p);
        });
        d.click(w.cb_1);
        if (readPdf) {
            for (int page = 1; page <= pdfPageCount(pdf); ++page) {
                out.pageTexts << pdfPageText(pdf, page);
            }
        }
        return out;
    }
};

TEST_F(AlarmPrintout, BlankLinesFillTheLastPageOfFortyFiveLines) {
    struct Case {
        int alarms;
        int rows;
        int pages;
    };
    // The printed rows are (alarms / 45 + 1) * 45 in integer division. So 0 and 44 alarms give 45
    // rows on 1 page, and 45 and 46 give 90 rows on 2 pages; a full page still adds a page of
    // blank lines.
    for (const Case& c : {Case{0, 45, 1}, Case{44, 45, 1}, Case{45, 90, 2}, Case{46, 90, 2}}) {
        SCOPED_TRACE(c.alarms);
        lowerAlarms(c.alarms);
        ui::testing::Driver d;
        auto* w = d.open<w_store_alarm>(QStringLiteral("qntty_down"));
        d.choose(w->ddlb_1, QStringLiteral("总库"));
        // Printing twice from one window gives the same counts, so blank lines do not pile up
        // between prints.
        for (int round = 0; round < 2; ++round) {
            const Printed p = print(d, *w, false);
            EXPECT_EQ(p.rows, c.rows) << "round " << round;
            EXPECT_EQ(p.pages, c.pages) << "round " << round;
        }
        // The window is closed before the next case rebuilds the stock.
        ui::close(w);
    }
}

TEST_F(AlarmPrintout, PagesCarryTitleDateEnterpriseAndTheModesColumn) {
    lowerAlarms(50);
    ui::testing::Driver d;
    auto* w = d.open<w_store_alarm>(QStringLiteral("qntty_down"));
    const Printed all = print(d, *w, true);
    // 50 alarms in 总库 and 1 in 备件库 make 51, and 51 / 45 = 1 gives (1 + 1) * 45 = 90.
    EXPECT_EQ(all.rows, 90) << "51 alarms of two stores";
    ASSERT_EQ(all.pageTexts.size(), 2);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy年MM月dd日"));
    for (const QString& page : all.pageTexts) {
        for (const QString& text :
             {QStringLiteral("全部仓库货品库存报警表"), QStringLiteral("报表日期:"), today,
              QStringLiteral("东方机械厂"), QStringLiteral("仓库名称"),
              QStringLiteral("库存下限")}) {
            EXPECT_TRUE(page.contains(text)) << text.toStdString();
        }
        // The column title follows the mode, 库存下限 here, and is never the general 库存限量.
        EXPECT_FALSE(page.contains(QStringLiteral("库存限量")));
    }
    // Page 1 holds the first 45 alarms of 总库, up to 备件045. Page 2 holds the rest of 总库 and then
    // the 备件库 alarm, 圆钢.
    EXPECT_TRUE(all.pageTexts[0].contains(QStringLiteral("备件045")));
    EXPECT_FALSE(all.pageTexts[0].contains(QStringLiteral("备件046")));
    EXPECT_TRUE(all.pageTexts[1].contains(QStringLiteral("备件050")));
    EXPECT_TRUE(all.pageTexts[1].contains(QStringLiteral("圆钢")));

    // With one store chosen, the title carries its name, and its single alarm makes 45 rows on one
    // page.
    d.choose(w->ddlb_1, QStringLiteral("备件库"));
    const Printed one = print(d, *w, true);
    EXPECT_EQ(one.rows, 45);
    ASSERT_EQ(one.pageTexts.size(), 1);
    EXPECT_TRUE(one.pageTexts[0].contains(QStringLiteral("备件库货品库存报警表")));
    EXPECT_TRUE(one.pageTexts[0].contains(QStringLiteral("圆钢")));
    EXPECT_FALSE(one.pageTexts[0].contains(QStringLiteral("备件001")));
}

}  // namespace
}  // namespace dulo::client::testing
