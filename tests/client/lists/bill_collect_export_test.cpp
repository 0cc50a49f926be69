// The bill statistics saved as a spreadsheet and printed: the file read back cell by cell with
// its headings, base quantities and texts that look like formulas; the print's pages.

#include "client/printing/w_dw_print_preview.h"
#include "tests/client/lists/bill_collect_fixture.h"
#include "tests/client/lists/bill_collect_xlsx.h"
#include "tests/support/filelimit.h"

namespace dulo::client::testing {
namespace {

// The box's title and text joined by a slash, the form that boxTexts gives and every successful
// export below is compared against.
const QString kSaved = QStringLiteral("提示/当前单据统计结果已经成功存到<djtj.exl>文件中");
// Only the first sentence of the error box: the failure tests add a newline and a cause with what
// to do, so one constant serves both the folder case and the full-disk case.
const QString kNotSaved =
    QStringLiteral("提示/在将单据统计结果另存为excel文档时产生错误,操作失败!");

// Columns of the file: the list's 21 result columns in order.
enum Col {
    ScId = 1,
    Dept = 2,
    BiNo = 3,
    Date = 4,
    Goods = 6,
    Qntty = 9,
    Fj1 = 10,
    Fj2 = 11,
    Name = 12,
    GoodsFj2 = 14,
    Base = 19,
    Store = 20
};

// Each test writes into the fixture's own directory under the fixed name djtj.exl, so one export
// in a test replaces the previous one.
class BillCollectExport : public BillCollectDatabase {
  protected:
    QString file() { return dir.filePath(QStringLiteral("djtj.exl")); }

    // Boxes are cleared first so the single expected box belongs to this export alone. One answer
    // is queued for that box. The sheet is returned even if it could not be read, so the caller's
    // own checks still run and report.
    Sheet exported(ui::testing::Driver& d, w_bill_collect& w) {
        d.clearBoxes();
        d.answerBoxes({1});
        d.click(w.cb_export);
        EXPECT_EQ(boxTexts(d), QStringList({kSaved}));
        bool ok = false;
        Sheet sheet = readSheet(file(), &ok);
        EXPECT_TRUE(ok) << "a spreadsheet package";
        return sheet;
    }

    // The cells of one row as "kind:text", kind n(umber), t(ext) or f(ormula).
    static QStringList rowOf(const Sheet& sheet, int row, std::initializer_list<int> columns) {
        // A cell absent from the sheet shows as "-". That keeps an empty field, which the export
        // leaves without a cell, distinct from a text cell holding an empty string.
        QStringList out;
        for (int c : columns) {
            const auto it = sheet.find({row, c});
            if (it == sheet.end()) {
                out << QStringLiteral("-");
                continue;
            }
            // Any kind other than number or text counts as a formula, so a stray formula cell
            // shows up as "f:" in the comparisons.
            const char* kind = it->second.kind == SheetCell::Number ? "n"
                               : it->second.kind == SheetCell::Text ? "t"
                                                                    : "f";
            out << QString::fromLatin1(kind) + QLatin1Char(':') + it->second.text;
        }
        return out;
    }

    // This takes the row of the last entry as the row count, so it relies on entries sorted by row
    // and then column. An empty sheet counts as zero rows.
    static int rowsOf(const Sheet& sheet) {
        return sheet.empty() ? 0 : sheet.rbegin()->first.first;
    }

    // Dates are stored as spreadsheet day serials counted from 1899-12-30; for example, 2026-01-20
    // gives 46042.
    static QString serial(const char* date) {
        return QString::number(
            QDate(1899, 12, 30).daysTo(QDate::fromString(QString::fromLatin1(date), Qt::ISODate)));
    }
};

TEST_F(BillCollectExport, FileHoldsHeadingsAndTheListsRowsWithBaseQuantities) {
    addLedger();
    ui::testing::Driver d;
    auto* w = d.open<w_bill_collect>();
    const Sheet sheet = exported(d, *w);
    // The count is the highest row written: one heading row plus the five ledger lines.
    EXPECT_EQ(rowsOf(sheet), 6) << "a heading row and the five lines";
    EXPECT_EQ(
        rowOf(sheet, 1,
              {ScId, Dept, BiNo, Date, Goods, Qntty, Fj1, Fj2, Name, GoodsFj2, Base, Store, 21}),
        QStringList({"t:仓库编码", "t:收发部门", "t:单据编号", "t:单据日期", "t:货品编码",
                     "t:单据数量", "t:批号", "t:厂家's", "t:货品名称", "t:产地", "t:数量",
                     "t:收发仓库", "t:单据类型"}));
    // Only the two-character kind prefix is checked here, so every one of the 21 columns must have
    // a text heading whatever its wording.
    for (int c = 1; c <= 21; ++c) {
        EXPECT_EQ(rowOf(sheet, 1, {c})[0].left(2), "t:") << "heading " << c;
    }
    // The list's order; the quantity in the base unit as the list shows it: a line in the base
    // unit unchanged, a box or a bundle times its content.
    const std::initializer_list<int> cols = {ScId, BiNo, Date, Goods, Qntty, Base, Store, Dept};
    // Codes such as 002 and 0100000002 stay text and keep their leading zeros. The date is a
    // number, the day serial, rather than text.
    EXPECT_EQ(rowOf(sheet, 2, cols),
              QStringList({"t:002", "t:0100000002", "n:" + serial("2026-01-20"), "t:A00003", "n:5",
                           "n:5", "t:备件库", "t:车间\"一\""}));
    EXPECT_EQ(rowOf(sheet, 3, cols),
              QStringList({"t:002", "t:0100000003", "n:" + serial("2026-02-10"), "t:A00002",
                           "n:1.5", "n:150", "t:备件库", "t:生产部"}));
    EXPECT_EQ(rowOf(sheet, 4, {Goods, Qntty, Base, Store}),
              QStringList({"t:A00002", "n:7", "n:7", "t:总库"}));
    // The empty second extra field writes no cell at all, hence "-".
    EXPECT_EQ(rowOf(sheet, 6, {Goods, Qntty, Base, Fj1, Fj2}),
              QStringList({"t:A00001", "n:2", "n:20", "t:P-01", "-"}));
}

TEST_F(BillCollectExport, TextsThatLookLikeFormulasStayTexts) {
    addLedger();
    ui::testing::Driver d;
    auto* w = d.open<w_bill_collect>();
    // The outbound kind's lines carry the formula-like department and batch texts.
    d.choose(w->ddlb_3, QStringLiteral("02货品出库单"));
    const Sheet sheet = exported(d, *w);
    ASSERT_EQ(rowsOf(sheet), 4);
    // Texts starting with =, @, + or - are written as text cells, so a spreadsheet program shows
    // them instead of evaluating them.
    EXPECT_EQ(rowOf(sheet, 2, {Name, Dept, Fj1, Fj2, Base}),
              QStringList({"t:垫圈", "t:=SUM(A1:A9)", "t:@cmd", "-", "n:6"}));
    EXPECT_EQ(rowOf(sheet, 3, {Name, Dept, Base}), QStringList({"t:螺丝", "t:销售部", "n:4"}));
    EXPECT_EQ(rowOf(sheet, 4, {Name, Dept, Fj1, Fj2, Base}),
              QStringList({"t:圆钢", "t:=SUM(A1:A9)", "t:+1", "t:-2", "n:10"}));
    // Nothing in the whole sheet, headings included, may come out as a formula cell.
    for (const auto& [at, cell] : sheet) {
        EXPECT_NE(cell.kind, SheetCell::Formula) << at.first << "," << at.second;
    }
}

TEST_F(BillCollectExport, SavesTheFilteredRowsAndReplacesTheFileEachTime) {
    addLedger();
    ui::testing::Driver d;
    auto* w = d.open<w_bill_collect>();
    search(d, *w, QStringLiteral("螺丝"));
    Sheet sheet = exported(d, *w);
    // A keyword that matches one line gives the heading plus that line.
    EXPECT_EQ(rowsOf(sheet), 3);
    EXPECT_EQ(rowOf(sheet, 2, {Name, Base}), QStringList({"t:螺丝", "n:150"}));
    search(d, *w, QStringLiteral("车间\"一\""));
    sheet = exported(d, *w);
    EXPECT_EQ(rowsOf(sheet), 3);
    EXPECT_EQ(rowOf(sheet, 3, {Name, Base}), QStringList({"t:圆钢", "n:3"}));
    search(d, *w, QStringLiteral("nothing"));
    sheet = exported(d, *w);
    // The file is replaced rather than added to: after a search with no match, only the heading
    // row is left.
    EXPECT_EQ(rowsOf(sheet), 1) << "the heading row alone";
}

TEST_F(BillCollectExport, TypedCellsReachTheKeywordAndTheFileButNeverTheDatabase) {
    addLedger();
    ui::testing::Driver d;
    auto* w = d.open<w_bill_collect>();
    d.typeCell(w->dw_1, 1, QStringLiteral("bi_dept"), QStringLiteral("质检部"));
    d.typeCell(w->dw_1, 3, QStringLiteral("bi_dept"), QStringLiteral("质检部"));
    // The date and the quantity take no input.
    EXPECT_EQ(w->dw_1->describe("bi_date.tabsequence cmp_qntty.tabsequence"), "0\n0");
    search(d, *w, QStringLiteral("质检部"));
    EXPECT_EQ(listed(*w), QStringList({"2026-01-20|A00003|垫圈|个|5|备件库|质检部",
                                       "2026-01-05|A00002|螺丝|个|7|总库|质检部"}));
    const Sheet sheet = exported(d, *w);
    EXPECT_EQ(rowsOf(sheet), 3);
    EXPECT_EQ(rowOf(sheet, 3, {Dept, Base}), QStringList({"t:质检部", "n:7"}));
    // The edits typed into the grid changed what the search and the file see, yet the bill table
    // keeps its original departments.
    EXPECT_EQ(rows("SELECT DISTINCT bi_dept FROM bill WHERE bt_id = '01' ORDER BY bi_dept"),
              QStringList({"生产部", "车间\"一\""}));
    d.click(w->cb_flash);
    EXPECT_EQ(listed(*w), kKind01) << "a refresh reads the database's values again";
}

TEST_F(BillCollectExport, AFileThatCannotBeReplacedShowsTheErrorBox) {
    addLedger();
    // A folder holding the file's name makes replacing the file impossible, which drives the
    // export into its error path.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("djtj.exl")));
    ui::testing::Driver d;
    auto* w = d.open<w_bill_collect>();
    d.answerBoxes({1});
    d.click(w->cb_export);
    // The sentence, then the cause and what to do.
    EXPECT_EQ(boxTexts(d),
              QStringList({kNotSaved + QStringLiteral("\n%1 是一个文件夹,不能写成文件。请把这个"
                                                      "文件夹移走或改名后再做一次。")
                                           .arg(file())}));
    EXPECT_EQ(listed(*w).size(), 5) << "the list stays";
    // Once the folder is removed, the same window exports normally, so the failure left no state
    // behind.
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("djtj.exl")));
    EXPECT_EQ(rowsOf(exported(d, *w)), 6) << "and a later export works";
}

// A disk that fills up while the statistics are saved: the file saved before stays byte for
// byte, and the box says the disk is full.
TEST_F(BillCollectExport, AFullDiskLeavesTheFileSavedBefore) {
    addLedger();
    ui::testing::Driver d;
    auto* w = d.open<w_bill_collect>();
    ASSERT_EQ(rowsOf(exported(d, *w)), 6);
    QFile saved(file());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The earlier file's bytes are kept for an exact comparison after the failed save.
    const QByteArray before = saved.readAll();
    saved.close();
    search(d, *w, QStringLiteral("螺丝"));
    d.clearBoxes();
    d.answerBoxes({1});
    {
        // The disk limit holds only inside this block, so the checks below read the file with the
        // limit gone.
        const dulo::testing::FullDisk full(1024);
        d.click(w->cb_export);
    }
    EXPECT_EQ(boxTexts(d),
              QStringList({kNotSaved + QStringLiteral("\n磁盘已满,写不下 %1。请在这个磁盘上"
                                                      "腾出空间(删除或移走不用的文件)后再做"
                                                      "一次。")
                                           .arg(file())}));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // A save that runs out of space must leave the previously saved file intact, not truncated or
    // half-written.
    EXPECT_TRUE(saved.readAll() == before);
}

TEST_F(BillCollectExport, WithoutPostedBillsTheFileHasItsHeadingsAlone) {
    ui::testing::Driver d;
    auto* w = d.open<w_bill_collect>();
    const Sheet sheet = exported(d, *w);
    EXPECT_EQ(rowsOf(sheet), 1);
    // With no posted bills the sheet still carries every heading, the base quantity column among
    // them.
    EXPECT_EQ(rowOf(sheet, 1, {Base}), QStringList({"t:数量"}));
}

class BillCollectPrint : public BillCollectDatabase {
  protected:
    // The defaults, -1 rows and not printable, remain if the preview window never opened, so a
    // missing preview fails the checks instead of passing silently.
    struct Printed {
        int rows = -1;
        bool printable = false;
        QStringList pages;
    };

    // The handler is registered before the click so it catches the preview when it opens. It
    // records the copy's row count and whether printing is enabled, writes the pages to a PDF and
    // closes the preview; the page texts are then read back from that PDF.
    Printed print(ui::testing::Driver& d, w_bill_collect& w, const char* name) {
        Printed out;
        const QString pdf = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".pdf"));
        d.onResponse<w_dw_print_preview>([&](w_dw_print_preview& p) {
            out.rows = p.copy()->rowCount();
            out.printable = p.cb_print.isEnabled();
            EXPECT_TRUE(writePdf(*p.pages(), pdf));
            ui::close(&p);
        });
        d.click(w.cb_print);
        for (int page = 1; page <= pdfPageCount(pdf); ++page) {
            out.pages << pdfPageText(pdf, page);
        }
        const QString keep = qEnvironmentVariable("DULO_SCREENSHOTS");
        if (!keep.isEmpty()) {
            // QFile::copy does not overwrite an existing file, so an earlier copy is removed
            // first.
            QFile::remove(QDir(keep).filePath(QFileInfo(pdf).fileName()));
            QFile::copy(pdf, QDir(keep).filePath(QFileInfo(pdf).fileName()));
        }
        return out;
    }
};

TEST_F(BillCollectPrint, PrintsTheFieldsPeriodAndKindWithTheKeyword) {
    addLedger();
    ui::testing::Driver d;
    auto* w = d.open<w_bill_collect>();
    search(d, *w, QStringLiteral("备件库"));
    // The end changed but not refreshed: the print reads with it, the list does not.
    d.type(w->em_2, QStringLiteral("2026-01-31"));
    const Printed narrow = print(d, *w, "bill_collect_narrow");
    EXPECT_EQ(listed(*w).size(), 3);
    // Two lines fall in 备件库 up to 31 January, while the list still shows the three it read before
    // the date change.
    EXPECT_EQ(narrow.rows, 2) << "the two lines of 20 January in 备件库";
    ASSERT_EQ(narrow.pages.size(), 1);
    const QString& page = narrow.pages[0];
    for (const char* text :
         {"东方机械厂", "货品入库单查询列表", "单据所属期:", "2026-01-03至2026-01-31", "货品编码",
          "货品名称", "规格型号", "单位", "数量", "批号", "厂家's", "收发仓库", "收发部门", "垫圈",
          "圆钢", "车间\"一\""}) {
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text;
    }
    EXPECT_FALSE(page.contains(QStringLiteral("螺丝")));
    EXPECT_FALSE(page.contains(QStringLiteral("总库")));

    // Keyword gone, the whole period again: every line, in base units, in the query's order.
    search(d, *w, QString());
    d.type(w->em_2, QStringLiteral("2026-03-01"));
    const Printed all = print(d, *w, "bill_collect_all");
    EXPECT_EQ(all.rows, 5);
    ASSERT_EQ(all.pages.size(), 1);
    // The line of 1.5 boxes with 100 per box prints as 150 in the base unit.
    EXPECT_TRUE(all.pages[0].contains(QStringLiteral("150"))) << "1.5 boxes of 100";
    // A line of 7 already in the base unit must not be multiplied by 100.
    EXPECT_FALSE(all.pages[0].contains(QStringLiteral("700"))) << "7 in the base unit";
    EXPECT_LT(all.pages[0].indexOf(QStringLiteral("垫圈")),
              all.pages[0].indexOf(QStringLiteral("螺丝")));
    EXPECT_LT(all.pages[0].indexOf(QStringLiteral("螺丝")),
              all.pages[0].indexOf(QStringLiteral("圆钢")));

    d.choose(w->ddlb_3, QStringLiteral("02货品出库单"));
    search(d, *w, QStringLiteral("nothing"));
    // With no matching rows the preview still renders one page with its title and headings, but
    // printing is disabled.
    const Printed none = print(d, *w, "bill_collect_none");
    EXPECT_EQ(none.rows, 0);
    EXPECT_FALSE(none.printable);
    ASSERT_EQ(none.pages.size(), 1);
    EXPECT_TRUE(none.pages[0].contains(QStringLiteral("货品出库单查询列表")));
    EXPECT_TRUE(none.pages[0].contains(QStringLiteral("收发部门")));
}

TEST_F(BillCollectPrint, PrintsTheQuantitiesTheListShows) {
    // Base unit, extra unit, a unit that is neither (counted as the extra one), and goods
    // without a factor in another unit (no quantity at all).
    bill("0300000001", "2026-04-01", "001", QStringLiteral("生产部"));
    line("0300000001", 1, "A00001", QStringLiteral("根"), 2);
    line("0300000001", 2, "A00001", QStringLiteral("捆"), 1.5);
    line("0300000001", 3, "A00001", QStringLiteral("吨"), 3);
    line("0300000001", 4, "A00003", QStringLiteral("盒"), 4);
    line("0300000001", 5, "A00003", QStringLiteral("个"), 0.25);
    ui::testing::Driver d;
    auto* w = d.open<w_bill_collect>();
    d.choose(w->ddlb_3, 3);
    QStringList shown;
    for (int row = 1; row <= w->dw_1->rowCount(); ++row) {
        shown << w->dw_1->getItemString(row, QStringLiteral("mtrl_id")) + QLatin1Char('/') +
                     w->dw_1->displayText(row, QStringLiteral("cmp_qntty"));
    }
    shown.sort();
    // Traced values: 2 根 is the base unit and stays 2; 1.5 捆 gives 15, so the extra unit's factor
    // is 10; 3 吨 is counted as the extra unit and gives 30; 4 盒 has no factor and shows blank;
    // 0.25 个 is the base unit and stays 0.25.
    EXPECT_EQ(shown, QStringList({"A00001/15", "A00001/2", "A00001/30", "A00003/", "A00003/0.25"}));
    QStringList printed;
    d.onResponse<w_dw_print_preview>([&](w_dw_print_preview& p) {
        for (int row = 1; row <= p.copy()->rowCount(); ++row) {
            printed << p.copy()->getItemString(row, QStringLiteral("mtrl_id")) + QLatin1Char('/') +
                           p.copy()->displayText(row, QStringLiteral("cmp_qntty"));
        }
        ui::close(&p);
    });
    d.click(w->cb_print);
    printed.sort();
    // The preview's copy must show exactly the quantities the list shows, row for row once sorted.
    EXPECT_EQ(printed, shown);
}

}  // namespace
}  // namespace dulo::client::testing
