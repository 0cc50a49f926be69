/*
 * Tests how a Report lays a DataStore's rows out on pages and prints them. A store comes from the
 * sample helpers and is wrapped in a Report. The tests read its pages through pageCount, pageOfRow
 * and firstRowOfPage, where rows and pages count from 1 and 0 means none. Printing sends a
 * PrintJob (pages, copies, document name) through printPages into a QPdfWriter, and the PDF is
 * checked with the external pdftotext and pdfinfo tools. After the store is re-sorted, groupCalc
 * and relayout run before the pages are read again.
 */
#include "runtime/report/report.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "runtime/report/pagerange.h"
#include "runtime/report/printsink.h"
#include "runtime/view/datastore.h"
#include "sample.h"

namespace dulo::report {
namespace {

using testing::sampleRows;
using testing::sampleStore;

// Each trailer closes one run of equal group values, so on a one-page report the count equals the
// number of runs.
int trailers(const PagePlan& page) {
    return int(std::count_if(page.bands.begin(), page.bands.end(), [](const PlacedBand& b) {
        return b.kind == PlacedKind::GroupTrailer;
    }));
}

TEST(ReportLayout, GroupsAreRunsOfEqualValuesInTheCurrentOrder) {
    // The stores in row order are one, two, one: without sorting, the first store makes two
    // separate runs, giving three trailers.
    auto store = sampleStore({{"一库", "甲", 1}, {"二库", "乙", 2}, {"一库", "丙", 3}});
    Report report(*store);
    ASSERT_EQ(report.pageCount(), 1);
    EXPECT_EQ(trailers(report.pages()[0]), 3) << "unsorted, 一库 appears as two runs";

    // Each of setSort and sort returns 1 here; the store is then regrouped and the report laid out
    // again before its pages are checked.
    ASSERT_EQ(store->setSort(QStringLiteral("store A")), 1);
    ASSERT_EQ(store->sort(), 1);
    store->groupCalc();
    report.relayout();
    EXPECT_EQ(trailers(report.pages()[0]), 2) << "sorted, each store is one run";
}

TEST(ReportLayout, FixedLinesAPageMapRowsToPages) {
    // The second argument fixes 45 lines a page, so 90 rows make exactly two pages: row 45 ends
    // page 1 and row 46 opens page 2.
    auto store = sampleStore(sampleRows(90), 45);
    Report report(*store);
    // The subtotal and the summary still fit under the 90th row: a fixed count limits rows only.
    ASSERT_EQ(report.pageCount(), 2);
    EXPECT_EQ(report.pageOfRow(45), 1);
    EXPECT_EQ(report.pageOfRow(46), 2);
    EXPECT_EQ(report.pageOfRow(91), 0);
    EXPECT_EQ(report.firstRowOfPage(2), 46);
    EXPECT_EQ(report.firstRowOfPage(3), 0) << "no such page";
    // A zoom of the content cannot change a fixed line count.
    report.setZoom(50);
    EXPECT_EQ(report.pageOfRow(46), 2);
}

TEST(ReportLayout, ContentZoomChangesHowManyRowsFitAPage) {
    auto store = sampleStore(sampleRows(200));
    Report report(*store);
    const int atFull = report.pageCount();
    // Rows count from 1, so the first row of page 2 less one is the number of rows on page 1.
    const int rowsOnFirst = report.firstRowOfPage(2) - 1;
    report.setZoom(50);
    EXPECT_LT(report.pageCount(), atFull);
    // Half the size fits about twice the rows under the same margins, header and footer.
    EXPECT_GT(report.firstRowOfPage(2) - 1, 2 * rowsOnFirst);
    EXPECT_FALSE(report.pages().empty());
}

TEST(ReportLayout, AViewWiderThanThePaperPrintsSmallerAsAWhole) {
    auto narrow = sampleStore(sampleRows(200));
    Report normal(*narrow);
    view::ViewDefinition wide = testing::sampleDefinition();
    // A4 portrait less the margins is about 3428 units wide; this view is twice as wide.
    wide.presentation.objects.front().width = 2 * 3428;
    auto store = std::make_unique<view::DataStore>();
    ASSERT_TRUE(store->setDefinition(wide));
    for (const auto& r : sampleRows(200)) {
        // The row number returned by insertRow is the one setItem fills.
        const int row = store->insertRow(0);
        store->setItem(row, QStringLiteral("goods"), r.goods);
    }
    Report fitted(*store);
    const int rowsNormal = normal.firstRowOfPage(2) - 1;
    const int rowsFitted = fitted.firstRowOfPage(2) - 1;
    // A band of tolerance rather than an exact count, since rounding of the scaled heights can
    // gain or lose a few rows.
    EXPECT_GE(rowsFitted, 2 * rowsNormal - 2) << "half the scale, about twice the rows";
    EXPECT_LE(rowsFitted, 2 * rowsNormal + 6);
}

TEST(ReportLayout, HasRowsAndDocumentName) {
    auto empty = sampleStore({});
    Report none(*empty);
    EXPECT_FALSE(none.hasRows());
    EXPECT_EQ(none.pageCount(), 1) << "an empty report still has its page of headings";
    EXPECT_EQ(none.documentName(), QStringLiteral("样品报表"));
}

TEST(PageRange, ParsesWhatTheOperatorTypes) {
    struct Case {
        const char* text;
        int pages;
        std::optional<std::vector<int>> expected;
    };
    // Accepted text gives each page once in ascending order and drops pages past the count;
    // malformed text, reversed ranges and page 0 give nullopt.
    const std::vector<Case> cases{
        {"1,3,5-12", 20, std::vector<int>{1, 3, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"3,1,2-3", 5, std::vector<int>{1, 2, 3}},  // each page once, in order
        {"2-4 ", 10, std::vector<int>{2, 3, 4}},    // a blank at the end is allowed
        {"4-9", 5, std::vector<int>{4, 5}},         // pages past the last are dropped
        {"7", 5, std::vector<int>{}},
        {"5-3", 10, std::nullopt},
        {"0", 10, std::nullopt},
        {"1,,3", 10, std::nullopt},
        {"1-2-3", 10, std::nullopt},
        {"1 3", 10, std::nullopt},
        {"", 10, std::nullopt},
        {"a", 10, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parsePageRange(QString::fromUtf8(c.text), c.pages), c.expected) << c.text;
    }
}

// Text of one page of a PDF, through pdftotext.
QString pdfPageText(const QString& pdf, int page) {
    QProcess p;
    // -f and -l both name the page so only that page is extracted, and "-" sends the text to
    // standard output.
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
             QString::number(page), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // If the tool is missing or times out after 30 seconds, the text is empty and the caller's
    // checks fail rather than hang.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPageCount(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    // Reads the "Pages:" line of pdfinfo's output; -1 when no such line appears.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Pages:"))) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return -1;
}

// Every file goes into a temporary folder removed with the fixture.
class ReportPdf : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    bool write(const Report& report, const PrintJob& job, const QString& file) {
        QPdfWriter writer(file);
        // The PDF is written at 300 dots an inch; write returns whatever printPages reports.
        writer.setResolution(300);
        return printPages(report, job, writer);
    }
};

TEST_F(ReportPdf, PagesPrintTheirHeadingsRowsTotalsAndFooter) {
    // 50 goods of 一库 then 3 of 二库, 45 lines a page: page 2 begins with 货品46 of 一库.
    auto rows = sampleRows(50);
    // 50 rows of the first store plus 3 of the second make 53 rows, which at 45 a page gives two
    // pages.
    rows.push_back({"二库", "乙1", 10});
    rows.push_back({"二库", "乙2", 20});
    rows.push_back({"二库", "乙3", 30});
    auto store = sampleStore(rows, 45);
    Report report(*store);
    ASSERT_EQ(report.pageCount(), 2);
    const QString pdf = path(QStringLiteral("sample.pdf"));
    ASSERT_TRUE(write(report, {{1, 2}, 1, report.documentName()}, pdf));
    ASSERT_EQ(pdfPageCount(pdf), 2);

    const QString first = pdfPageText(pdf, 1);
    for (const char* text : {"库存样品报表", "一库", "页号:1 / 2", "货品1", "货品45", "制表人:"}) {
        EXPECT_TRUE(first.contains(QString::fromUtf8(text))) << text;
    }
    EXPECT_FALSE(first.contains(QStringLiteral("货品46")));

    const QString second = pdfPageText(pdf, 2);
    // 60.00 is the second store's subtotal (10 + 20 + 30) and 1,335.00 the sum of both subtotals,
    // 1,275.00 + 60.00.
    for (const char* text : {"页号:2 / 2", "货品46", "乙3", "小计", "1,275.00", "60.00", "合计",
                             "1,335.00", "制表人:"}) {
        EXPECT_TRUE(second.contains(QString::fromUtf8(text))) << text;
    }
    // The heading shows the store of the page's first row, not of its last.
    EXPECT_FALSE(second.contains(QStringLiteral("二库")));
}

TEST_F(ReportPdf, CopiesRepeatTheChosenPagesInOrder) {
    auto store = sampleStore(sampleRows(100), 45);
    Report report(*store);
    ASSERT_EQ(report.pageCount(), 3);
    const QString pdf = path(QStringLiteral("copies.pdf"));
    // Pages 1 and 3 in 2 copies give 4 sheets, with the chosen pages repeated as a set: 1, 3, 1,
    // 3.
    ASSERT_TRUE(write(report, {{1, 3}, 2, {}}, pdf));
    ASSERT_EQ(pdfPageCount(pdf), 4);
    const QStringList expected{"页号:1 / 3", "页号:3 / 3", "页号:1 / 3", "页号:3 / 3"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(pdfPageText(pdf, i + 1).contains(expected[i])) << "sheet " << i + 1;
    }
    // An empty page list makes printPages return false and is treated as nothing to print.
    EXPECT_FALSE(write(report, {{}, 1, {}}, path(QStringLiteral("none.pdf"))))
        << "no page to print is no print";
}

TEST_F(ReportPdf, CompositeRepeatsItsHeadingAndFooterWhileTheBodyFlows) {
    auto store = testing::compositeStore(120);
    Report report(*store);
    EXPECT_TRUE(report.hasRows()) << "the composite holds the rows of its nested body";
    const int pages = report.pageCount();
    ASSERT_GE(pages, 2);
    const QString pdf = path(QStringLiteral("composite.pdf"));
    std::vector<int> all;
    for (int p = 1; p <= pages; ++p) {
        all.push_back(p);
    }
    ASSERT_TRUE(write(report, {all, 1, report.documentName()}, pdf));
    int goodsSeen = 0;
    for (int p = 1; p <= pages; ++p) {
        const QString text = pdfPageText(pdf, p);
        // The composite's title, column heading and both signature lines must appear on every page
        // while the body rows flow.
        for (const char* fixed :
             {"全部库存报表", "货品名称", "盘点人:___________", "审核人:___________"}) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(fixed))) << fixed << " on page " << p;
        }
        for (int i = 1; i <= 120; ++i) {
            // The trailing space keeps the name ending in 1 from also matching the names ending in
            // 10 to 19 and 100 to 120, so each row is counted once.
            goodsSeen += text.contains(QStringLiteral("货品%1 ").arg(i)) ? 1 : 0;
        }
    }
    EXPECT_EQ(goodsSeen, 120) << "every body row prints once";
    EXPECT_TRUE(pdfPageText(pdf, pages).contains(QStringLiteral("合计")));
    // The grand total follows the last body row, so it appears on the last page and not on the
    // first.
    EXPECT_FALSE(pdfPageText(pdf, 1).contains(QStringLiteral("合计")));
}

// Without a printer on the machine the application's printer writes a PDF file named after the
// document into the working folder.
TEST_F(ReportPdf, WithoutAPrinterTheApplicationPrintsToAPdfFile) {
    // The PDF fallback is only observable when no printer is installed.
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        GTEST_SKIP() << "this machine has a printer";
    }
    const QString former = QDir::currentPath();
    // The working folder is switched to the temporary folder so the file lands there.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    auto store = sampleStore(sampleRows(10));
    Report report(*store);
    // Page 1 in 2 copies, so the PDF must hold two sheets.
    const bool printed = printSink().print(report, {{1}, 2, report.documentName()});
    // The former folder is restored before any assertion, since a failing ASSERT returns early and
    // would leave the process in the temporary folder.
    QDir::setCurrent(former);
    ASSERT_TRUE(printed);
    const QString pdf = path(QStringLiteral("样品报表.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(printSink().printedFile(), pdf) << "where it went, to tell the operator";
    EXPECT_EQ(pdfPageCount(pdf), 2);
    EXPECT_TRUE(pdfPageText(pdf, 2).contains(QStringLiteral("货品10")));
}

}  // namespace
}  // namespace dulo::report
