// The stock report and the count sheet of the stock query, read back from the PDF pages of
// the preview's copy: heading, columns, rows as the grid shows them, subtotals, totals and the
// signature lines on every page.

#include <QDate>
#include <QFile>
#include <QPrinterInfo>
#include <QScopeGuard>

#include "client/printing/w_dw_print_preview.h"
#include "client/stock/w_store_query.h"
#include "tests/client/stock/stock_fixture.h"

namespace dulo::client::testing {
namespace {

// Prints the stock query on the sample stock. print() catches the preview, writes its pages to a
// PDF of its own, and reads each page back as text, so the checks see what reaches paper.
class StockPrintout : public StockDatabase {
  protected:
    void SetUp() override {
        StockDatabase::SetUp();
        addSampleStock();
    }

    // What the preview got: its pages as PDF text, and the rows of the copy's body.
    struct Printed {
        QStringList pages;
        QStringList bodyRows;
        QString title;  // of the preview window
    };

    // Clicks the button and reads what the preview shows; the preview is closed unprinted.
    Printed print(ui::testing::Driver& d, ui::Button& button) {
        Printed out;
        // The counter gives each call a fresh file, printout1.pdf, printout2.pdf and so on, so a
        // later print in one test never reads an earlier one's pages.
        const QString pdf = dir.filePath(QStringLiteral("printout%1.pdf").arg(++printed_));
        d.onResponse<w_dw_print_preview>([&](w_dw_print_preview& p) {
            EXPECT_TRUE(p.cb_print.isEnabled()) << "the composite counts as holding rows";
            out.title = p.windowTitle();
            // The body rows come from the preview's copy and not from the grid. When the copy has
            // no dw_body child, bodyRows stays empty.
            if (view::DataStore* body = p.copy()->getChild(QStringLiteral("dw_body"))) {
                out.bodyRows = lines(*body, {"mtrl_id", "sc_name"});
            }
            EXPECT_TRUE(writePdf(*p.pages(), pdf));
            ui::close(&p);
        });
        d.click(button);
        // The PDF is read only after the click returns. pdfPageCount gives -1 when pdfinfo prints
        // no Pages line, so then no page is read and the size checks fail.
        for (int page = 1; page <= pdfPageCount(pdf); ++page) {
            out.pages << pdfPageText(pdf, page);
        }
        return out;
    }

    // The headings of the printed columns as they stand left to right on the page.
    static QStringList headings(const QString& page) {
        // Orders the headings by where each is first found in the layout text. For example, 货品编码
        // at 120 and 存放仓库 at 300 put 货品编码 first. A heading not found is left out, so a missing
        // column shows as a shorter list.
        QList<QPair<int, QString>> found;
        for (const char* h : {"货品编码", "货品名称", "规格型号", "单位", "累计借出", "库存数量",
                              "成本单价", "库存成本", "存放仓库", "实际数量", "盘点差额"}) {
            const int at = page.indexOf(QString::fromUtf8(h));
            if (at >= 0) {
                found.append({at, QString::fromUtf8(h)});
            }
        }
        std::sort(found.begin(), found.end());
        QStringList out;
        for (const auto& f : found) {
            out << f.second;
        }
        return out;
    }

    // In the form that the page prints after 报表日期:.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy年MM月dd日"));

  private:
    int printed_ = 0;
};

// The two printouts differ only in the seventh and eighth columns: cost price and cost in the
// report, actual quantity and difference in the count sheet.
const QStringList kReportColumns{"货品编码", "货品名称", "规格型号", "单位",    "累计借出",
                                 "库存数量", "成本单价", "库存成本", "存放仓库"};
const QStringList kSheetColumns{"货品编码", "货品名称", "规格型号", "单位",    "累计借出",
                                "库存数量", "实际数量", "盘点差额", "存放仓库"};

// With cbx_1 ticked, all stores are printed with subtotals. A00003 (no cost) and store 009 drop
// out, which leaves 5 rows. The total is 15×1.236 + (−3)×0.5 + 2×1000 = 18.54 − 1.5 + 2000 =
// 2017.04, and 2000.00 is the machine tool's cost.
TEST_F(StockPrintout, ReportOfAllStoresWithSubtotalsAndTotals) {
    ui::testing::Driver d;
    auto* w = d.open<w_store_query>();
    d.click(w->cbx_1);
    const Printed p = print(d, w->cb_1);
    ASSERT_EQ(p.pages.size(), 1);
    const QString& page = p.pages[0];
    for (const QString& text :
         {QStringLiteral("东方机械厂"), QStringLiteral("全部库存报表"),
          QStringLiteral("报表日期:") + today, QStringLiteral("小计"), QStringLiteral("合计"),
          QStringLiteral("2017.04"), QStringLiteral("2000.00"),
          QStringLiteral("盘点人:___________"), QStringLiteral("审核人:___________")}) {
        EXPECT_TRUE(page.contains(text)) << text.toStdString();
    }
    EXPECT_EQ(headings(page), kReportColumns);
    EXPECT_EQ(page.count(QStringLiteral("小计")), 3) << "one per goods";
    EXPECT_EQ(p.bodyRows, lines(w->dw_1.store(), {"mtrl_id", "sc_name"}));
    EXPECT_EQ(w->dw_1->rowCount(), 5) << "the grid is only read";
}

// 总库 alone holds A00001 10, A00002 0 and P00001 2, so its cost total is 10×1.236 + 2000 = 2012.36.
// The report prints this figure and the count sheet, which has no cost column, must not.
TEST_F(StockPrintout, CountSheetAndReportEachShowTheirOwnColumnsWhateverCameBefore) {
    ui::testing::Driver d;
    auto* w = d.open<w_store_query>();
    d.choose(w->ddlb_1, QStringLiteral("总库"));
    const Printed report = print(d, w->cb_1);
    ASSERT_EQ(report.pages.size(), 1);
    EXPECT_TRUE(report.pages[0].contains(QStringLiteral("总库库存报表")));
    EXPECT_EQ(report.title, QStringLiteral("库存报表  预览"));
    EXPECT_EQ(headings(report.pages[0]), kReportColumns);
    EXPECT_FALSE(report.pages[0].contains(QStringLiteral("小计"))) << "subtotal box unticked";

    // The sheet is printed twice, so a second print after the first is shown to add neither rows
    // nor leftover columns.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const Printed sheet = print(d, w->cb_3);
        ASSERT_EQ(sheet.pages.size(), 1);
        const QString& page = sheet.pages[0];
        EXPECT_TRUE(page.contains(QStringLiteral("总库库存盘点表")));
        EXPECT_EQ(sheet.title, QStringLiteral("库存盘点表  预览"));
        EXPECT_EQ(headings(page), kSheetColumns);
        EXPECT_FALSE(page.contains(QStringLiteral("2012.36"))) << "no cost, total included";
        EXPECT_TRUE(page.contains(QStringLiteral("合计")));
        EXPECT_EQ(sheet.bodyRows, QStringList({"P00001|总库", "A00002|总库", "A00001|总库"}))
            << "printing again adds no rows";
    }

    // The report once more after the sheets: its columns and its cost total come back.
    const Printed again = print(d, w->cb_1);
    ASSERT_EQ(again.pages.size(), 1);
    EXPECT_EQ(headings(again.pages[0]), kReportColumns) << "the store column is last again";
    EXPECT_EQ(again.title, QStringLiteral("库存报表  预览"));
    EXPECT_TRUE(again.pages[0].contains(QStringLiteral("2012.36")));
}

// Without a printer on the machine each printout goes into a PDF of its own name in the working
// folder, and the operator is told where it went.
TEST_F(StockPrintout, WithoutAPrinterEachPrintoutGoesIntoAFileOfItsNameAndSaysWhere) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        GTEST_SKIP() << "this machine has a printer";
    }
    // setPrintSink returns the sink it replaces. The printer sink stands in for it, so the
    // preview's print button takes the path of a real printer.
    report::PrinterSink printer;
    report::PrintSink* former = report::setPrintSink(&printer);
    // The sink is put back also when a check below ends the test early.
    const auto restore = qScopeGuard([former] { report::setPrintSink(former); });
    ui::testing::Driver d;
    auto* w = d.open<w_store_query>();
    d.choose(w->ddlb_1, QStringLiteral("总库"));
    // Sheet, report, then sheet again, so each file name is shown to follow the printout just
    // printed and not the one before.
    const std::pair<ui::Button*, QString> printouts[] = {
        {&w->cb_3, QStringLiteral("库存盘点表")},
        {&w->cb_1, QStringLiteral("库存报表")},
        {&w->cb_3, QStringLiteral("库存盘点表")},
    };
    for (const auto& [button, name] : printouts) {
        SCOPED_TRACE(name.toStdString());
        const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
        // Removed first, so the page count proves that this print wrote the file.
        QFile::remove(pdf);
        d.clearBoxes();
        d.answerBoxes({1});
        // The preview is printed at once. The single box that tells where the file went is
        // answered with 1.
        d.onResponse<w_dw_print_preview>([&](w_dw_print_preview& p) { d.click(p.cb_print); });
        d.click(*button);
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].title, QStringLiteral("提示"));
        EXPECT_EQ(d.boxes()[0].text, QStringLiteral("没有使用打印机,打印内容已存到文件:\n") + pdf);
        ASSERT_EQ(pdfPageCount(pdf), 1);
        EXPECT_TRUE(pdfPageText(pdf, 1).contains(QStringLiteral("总库") + name));
    }
}

// cbx_2 drops the zero rows, the heading double click sorts by quantity on hand, and the width is
// changed on the grid. The update comes after the grid was read: the printout's 37.08 is 30×1.236,
// read at the click, while the grid keeps 10.
TEST_F(StockPrintout, PrintsTheRowsTheGridListsInItsOrderWithItsWidths) {
    ui::testing::Driver d;
    auto* w = d.open<w_store_query>();
    d.click(w->cbx_2);
    d.doubleClickHeading(w->dw_1, "ms_qntty");
    w->dw_1->modify("mtrl_name.width=600");
    exec("UPDATE mtrl_store SET ms_qntty = 30 WHERE mtrl_id = 'A00001' AND sc_id = '001'");
    const Printed p = print(d, w->cb_1);
    EXPECT_EQ(p.bodyRows, QStringList({"P00001|总库", "A00001|备件库", "A00001|总库"}))
        << "zero rows left out, by quantity on hand";
    ASSERT_EQ(p.pages.size(), 1);
    EXPECT_TRUE(p.pages[0].contains(QStringLiteral("37.08"))) << "stock read at the click";
    // The window's own dw_4 holds the printed body, which takes the grid's width and sort.
    view::DataStore* body = w->dw_4.getChild(QStringLiteral("dw_body"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->describe("mtrl_name.width"), "600");
    EXPECT_EQ(body->describe("DataWindow.Table.Sort"), " ms_qntty A mtrl_id A");
    EXPECT_EQ(lines(w->dw_1.store(), {"mtrl_id", "ms_qntty"}),
              QStringList({"P00001|2", "A00001|5", "A00001|10"}))
        << "the screen keeps the figures it read";
}

// 空库 has no stock rows, so neither button opens a preview or shows a box.
TEST_F(StockPrintout, AnEmptyGridOpensNoPreview) {
    ui::testing::Driver d;
    auto* w = d.open<w_store_query>();
    d.choose(w->ddlb_1, QStringLiteral("空库"));
    d.click(w->cb_1);
    d.click(w->cb_3);
    EXPECT_TRUE(d.responsesSeen().empty());
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(StockPrintout, HeadingAndSignaturesStandOnEveryPage) {
    // 120 goods in 备件库 run over at least three pages. Counting 零件 over all pages gives 120 only if
    // no row is lost or printed twice at a page break, and 合计 must stand on the last page alone.
    for (int i = 1; i <= 120; ++i) {
        const QString id = QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0'));
        exec(QStringLiteral("INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_fj1, mtrl_units) "
                            "VALUES (?, ?, 'X', '件')"),
             {id, QStringLiteral("零件%1").arg(i, 3, 10, QLatin1Char('0'))});
        exec(QStringLiteral("INSERT INTO mtrl_price (mtrl_id, bprice) VALUES (?, 1)"), {id});
        exec(QStringLiteral("INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, tg_qntty) "
                            "VALUES (?, '002', ?, 0)"),
             {id, i});
    }
    ui::testing::Driver d;
    auto* w = d.open<w_store_query>();
    d.choose(w->ddlb_1, QStringLiteral("备件库"));
    const Printed p = print(d, w->cb_3);
    ASSERT_GE(p.pages.size(), 3);
    int partsSeen = 0;
    for (int i = 0; i < p.pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const QString& page = p.pages[i];
        for (const char* text : {"东方机械厂", "备件库库存盘点表", "报表日期:", "货品名称",
                                 "盘点人:___________", "审核人:___________"}) {
            EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text;
        }
        partsSeen += static_cast<int>(page.count(QStringLiteral("零件")));
        EXPECT_EQ(page.contains(QStringLiteral("合计")), i == p.pages.size() - 1);
    }
    EXPECT_EQ(partsSeen, 120) << "every row prints once";
}

}  // namespace
}  // namespace dulo::client::testing
