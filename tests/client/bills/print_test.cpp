// The printed bill: blank lines to whole pages, numbering, labels per kind, formats and totals,
// read back from the PDF as the operator would read the paper.

#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

#include "client/bills/bill_print.h"
#include "posting_fixture.h"
#include "runtime/report/printsink.h"
#include "runtime/report/report.h"
#include "runtime/view/datastore.h"

namespace dulo::client::testing {
namespace {

TEST(BillPrintPages, BlankLinesCompleteWholePagesOf39) {
    struct Case {
        int lines;
        int blanks;
    };
    const Case cases[] = {{0, 39}, {1, 38}, {38, 1}, {39, 0}, {40, 38}, {78, 0}, {79, 38}};
    for (const Case& c : cases) {
        EXPECT_EQ(billPrintBlankLines(c.lines), c.blanks) << c.lines << " lines";
        EXPECT_EQ((c.lines + c.blanks) % kBillPrintPageLines, 0);
    }
}

class BillPrint : public PostingDatabase {
  protected:
    // A bill of kind `kind` with `n` lines of A00001 (quantity i, price 2) in store S01.
    void billOf(const QString& no, int n, const QVariant& store = QStringLiteral("S01")) {
        const QString kind = no.left(2);
        exec(
            "INSERT INTO curr_bill (bi_no, bt_id, bi_date, sc_id, sc_deptid, bi_dept, bi_handle, "
            "bi_master, sc_handle, sc_master, bi_operator, bi_rmk, bi_status) VALUES (?, ?, "
            "'2026-12-14', ?, ?, ?, '李四', '王五', '赵六', '钱七', '张三', '月底盘点', 1)",
            {no, kind, store,
             kind == QLatin1String("08") ? QVariant(QStringLiteral("S02")) : QVariant(),
             kind == QLatin1String("08") ? QStringLiteral("二号库") : QStringLiteral("生产部")});
        for (int i = 1; i <= n; ++i) {
            exec(
                "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, "
                "bd_uprice, bd_fj1) VALUES (?, ?, 'A00001', '个', ?, 2, ?)",
                {no, i, double(i), QStringLiteral("批%1").arg(i)});
        }
    }

    std::unique_ptr<view::DataStore> printed(const QString& no) {
        auto dw = std::make_unique<view::DataStore>(QStringLiteral("dw_prt_curr_bill"));
        fillBillPrint(*dw, tx, no.left(2), no, no, QStringLiteral("东方机械厂"));
        return dw;
    }

    // Writes the print to a PDF and answers the text of each page.
    QStringList pages(view::DataStore& dw, const QString& name) {
        report::Report r(dw);
        const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
        {
            QPdfWriter writer(pdf);
            writer.setResolution(300);
            report::PrintJob job;
            for (int p = 1; p <= r.pageCount(); ++p) {
                job.pages.push_back(p);
            }
            EXPECT_TRUE(report::printPages(r, job, writer));
        }
        QStringList out;
        for (int p = 1; p <= r.pageCount(); ++p) {
            QProcess tool;
            tool.start(QStringLiteral("pdftotext"),
                       {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
                        QString::number(p), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            tool.waitForFinished(30000);
            out << QString::fromUtf8(tool.readAllStandardOutput());
        }
        return out;
    }

    // The numbers at the start of the table's lines of a page, in order.
    static QList<int> lineNumbers(const QString& page) {
        QList<int> out;
        static const QRegularExpression line(QStringLiteral("^\\s*(\\d+)(\\s|$)"));
        bool inTable = false;
        for (const QString& l : page.split(QLatin1Char('\n'))) {
            if (l.contains(QStringLiteral("序号"))) {
                inTable = true;
                continue;
            }
            if (l.contains(QStringLiteral("合"))) {
                break;
            }
            const auto m = line.match(l);
            if (inTable && m.hasMatch()) {
                out << m.captured(1).toInt();
            }
        }
        return out;
    }

    // The line of a page that begins with `start`, its blanks closed up to one: the fields of a
    // heading row from left to right, each label with the value printed after it.
    static QString lineOf(const QString& page, const QString& start) {
        for (const QString& l : page.split(QLatin1Char('\n'))) {
            if (l.trimmed().startsWith(start)) {
                return l.simplified();
            }
        }
        return QString();
    }

    static QList<int> range(int from, int to) {
        QList<int> out;
        for (int i = from; i <= to; ++i) {
            out << i;
        }
        return out;
    }
};

TEST_F(BillPrint, BillsPrintOnWholePagesWithLinesNumberedOn) {
    struct Case {
        int lines;
        int pages;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {38, 1}, {39, 1}, {40, 2}, {79, 3}};
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const QString no = QStringLiteral("02%1").arg(++serial, 8, 10, QLatin1Char('0'));
        billOf(no, c.lines);
        auto dw = printed(no);
        ASSERT_EQ(dw->rowCount(), c.pages * 39);
        const QStringList text = pages(*dw, no);
        ASSERT_EQ(text.size(), c.pages);
        for (int p = 1; p <= c.pages; ++p) {
            SCOPED_TRACE(p);
            const QString& page = text[p - 1];
            EXPECT_TRUE(page.contains(QStringLiteral("单据页号:%1 / %2").arg(p).arg(c.pages)));
            EXPECT_EQ(lineNumbers(page), range((p - 1) * 39 + 1, p * 39));
            EXPECT_TRUE(page.contains(QStringLiteral("东方机械厂")));
            EXPECT_TRUE(page.contains(no)) << "the bill number on every page";
            // pdftotext closes up the blanks between the two characters.
            EXPECT_EQ(page.contains(QRegularExpression(QStringLiteral("合\\s+计"))), p == c.pages);
            EXPECT_EQ(page.contains(QStringLiteral("经办签字:＿＿＿＿＿＿＿＿＿")), p == c.pages);
        }
        // Blank lines carry the bill number and the operator, nothing else.
        const int last = dw->rowCount();
        EXPECT_EQ(dw->getItemString(last, QStringLiteral("bi_no")), no);
        EXPECT_TRUE(dw->getItem(last, QStringLiteral("bt_name")).isNull() || c.lines % 39 == 0);
        EXPECT_EQ(dw->getItemString(last, QStringLiteral("bi_operator")),
                  c.lines > 0 ? QStringLiteral("张三") : QString());
        exec("DELETE FROM curr_bill");
    }
}

TEST_F(BillPrint, HeadingFieldsFormatsAndTotals) {
    billOf(QStringLiteral("0100000001"), 0);
    exec(
        "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, bd_uprice) "
        "VALUES ('0100000001', 1, 'A00001', '个', 12, 3), ('0100000001', 2, 'A00002', '个', "
        "1234.5, 0), ('0100000001', 5, 'A00001', '箱', 0.5, 24)");
    auto dw = printed(QStringLiteral("0100000001"));
    const QStringList text = pages(*dw, QStringLiteral("heading"));
    ASSERT_EQ(text.size(), 1);
    const QString& page = text[0];
    for (const char* expected :
         {"货品入库单", "单据日期:", "2026-12-14", "发货部门:", "生产部", "经办人:", "李四",
          "部门主管:", "王五", "单据编号:", "0100000001", "收货仓库:", "一号库", "库管员:", "赵六",
          "仓库主管:", "钱七", "摘要信息:", "月底盘点", "单据页号:1 / 1", "制单人:", "张三",
          // 12 at 3.00 is 36.00; 1,234.50 at 0 prints no price and no amount; half a box at 24.
          "36.00", "1,234.50", "12.00",
          // Totals: 12 + 1234.5 + 0.5 whatever the units (a whole number), and 36 + 12.
          "1,247 ", "48.00"}) {
        EXPECT_TRUE(page.contains(QString::fromUtf8(expected))) << expected;
    }
    // Stored numbers 1, 2, 5 print as 1, 2, 3; the blank lines go on from 4.
    EXPECT_EQ(lineNumbers(page), range(1, 39));
    EXPECT_EQ(dw->getItem(3, QStringLiteral("bd_item")).toInt(), 3);
    EXPECT_EQ(dw->getItemString(3, QStringLiteral("bd_units")), QStringLiteral("箱"));
    EXPECT_EQ(dw->displayText(1, QStringLiteral("bd_qntty")), QStringLiteral("12"));
    EXPECT_EQ(dw->displayText(1, QStringLiteral("bd_uprice")), QStringLiteral("3.00"));
    EXPECT_EQ(dw->displayText(2, QStringLiteral("bd_uprice")), QString()) << "0 prints nothing";
    EXPECT_EQ(dw->displayText(2, QStringLiteral("cmp_money")), QString());
    EXPECT_EQ(dw->displayText(3, QStringLiteral("bd_qntty")), QStringLiteral("0.50"));
    EXPECT_EQ(dw->displayText(4, QStringLiteral("bd_qntty")), QString()) << "a blank line";

    // A second print of the same bill drops the first one's blank lines.
    fillBillPrint(*dw, tx, QStringLiteral("01"), QStringLiteral("0100000001"),
                  QStringLiteral("0100000001"), QStringLiteral("东方机械厂"));
    EXPECT_EQ(dw->rowCount(), 39);
}

// Each label stands at its place in the two heading rows, before the value it names: the
// handler (李四) and his head (王五) of the first row, the store keeper (赵六) and the store's
// head (钱七) of the second.
TEST_F(BillPrint, LabelsPerKind) {
    struct Case {
        const char* no;
        const char* dateRow;    // the row that begins with the date
        const char* numberRow;  // the row that begins with the bill number
        std::vector<const char*> hidden;
    };
    const Case cases[] = {
        {"0200000001",
         "单据日期: 2026-12-14 收货部门: 生产部 经办人: 李四 部门主管: 王五",
         "单据编号: 0200000001 发货仓库: 一号库 库管员: 赵六 仓库主管: 钱七",
         {}},
        {"0500000001",
         "单据日期: 2026-12-14 借货部门: 生产部 经办人: 李四 部门主管: 王五",
         "单据编号: 0500000001 发货仓库: 一号库 库管员: 赵六 仓库主管: 钱七",
         {}},
        {"0700000001",
         "单据日期: 2026-12-14",
         "单据编号: 0700000001 盘点仓库: 一号库 库管员: 赵六 仓库主管: 钱七",
         {"部门", "经办人", "生产部", "李四", "王五"}},
        // The transfer: the issuing store's keeper and head in the first row.
        {"0800000001",
         "单据日期: 2026-12-14 发货仓库: 二号库 库管员: 李四 仓库主管: 王五",
         "单据编号: 0800000001 收货仓库: 一号库 库管员: 赵六 仓库主管: 钱七",
         {"部门", "经办人"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.no);
        const QString no = QString::fromLatin1(c.no);
        billOf(no, 2);
        auto dw = printed(no);
        const QString page = pages(*dw, no).value(0);
        EXPECT_EQ(lineOf(page, QStringLiteral("单据日期:")), QString::fromUtf8(c.dateRow));
        EXPECT_EQ(lineOf(page, QStringLiteral("单据编号:")), QString::fromUtf8(c.numberRow));
        for (const char* t : c.hidden) {
            EXPECT_FALSE(page.contains(QString::fromUtf8(t))) << t;
        }
    }
}

TEST_F(BillPrint, ABillWithNothingToPrintIsOneEmptyForm) {
    // A header without a store brings no line at all, even with lines.
    billOf(QStringLiteral("0200000001"), 3, QVariant());
    auto dw = printed(QStringLiteral("0200000001"));
    ASSERT_EQ(dw->rowCount(), 39);
    const QString page = pages(*dw, QStringLiteral("empty")).value(0);
    EXPECT_TRUE(page.contains(QStringLiteral("单据页号:1 / 1")));
    EXPECT_TRUE(page.contains(QStringLiteral("0200000001")));
    EXPECT_EQ(lineNumbers(page), range(1, 39));
    for (const char* absent : {"货品出库单", "2026-12-14", "生产部", "李四", "张三", "月底盘点"}) {
        EXPECT_FALSE(page.contains(QString::fromUtf8(absent))) << absent;
    }
}

}  // namespace
}  // namespace dulo::client::testing
