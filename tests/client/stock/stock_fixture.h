#pragma once
// The delivered database with stores, goods, costs and stock rows put in directly (no bill can
// be posted here), the administrator logged in, and helpers that read a grid back as lines.

#include <QDir>
#include <QPdfWriter>
#include <QProcess>
#include <QStringList>

#include "runtime/report/printsink.h"
#include "runtime/report/report.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/testing/driver.h"
#include "tests/client/codes/fixture.h"

namespace dulo::client::testing {

class StockDatabase : public CodesDatabase {
  protected:
    void SetUp() override {
        CodesDatabase::SetUp();
        application->gc_current_user = QStringLiteral("超级用户");
        application->gc_username = QStringLiteral("东方机械厂");
    }

    // Goods of three names; A00003 has no cost row and Z00001 no unit.
    void addGoods() {
        exec(
            "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_fj1, mtrl_fj2, mtrl_units) VALUES "
            "('A00001', '圆钢', 'φ20', '定型', '吨'), ('A00002', '螺丝', 'M6', NULL, '个'), "
            "('A00003', '垫圈', 'φ8', NULL, '个'), ('P00001', '机床', 'C6140', NULL, '台'), "
            "('Z00001', '杂件', NULL, NULL, '')");
        exec(
            "INSERT INTO mtrl_price (mtrl_id, bprice, sprice1) VALUES ('A00001', 1.236, 1), "
            "('A00002', 0.5, 1), ('P00001', 1000, 1)");
    }

    void addStores() {
        exec(
            "INSERT INTO store_coding (sc_id, sc_name) VALUES ('001', '总库'), ('002', '备件库'), "
            "('003', '空库')");
    }

    // Three goods with a cost in two stores, and two stock rows that the stock query never
    // lists (goods without a cost, a store that does not exist).
    void addSampleStock() {
        addGoods();
        addStores();
        stock("A00001", "001", 10, 0);
        stock("A00001", "002", 5, 2);
        stock("A00002", "001", 0, 0);
        stock("A00002", "002", -3, 1);
        stock("P00001", "001", 2, 0);
        stock("A00003", "001", 50, 0);
        stock("A00001", "009", 7, 0);
    }

    void stock(const char* goods, const char* store, double onHand, double lent, double up = 0,
               double down = 0) {
        exec(QStringLiteral("INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, tg_qntty, qntty_up, "
                            "qntty_down, uprice) VALUES (?, ?, ?, ?, ?, ?, 0)"),
             {QString::fromLatin1(goods), QString::fromLatin1(store), onHand, lent, up, down});
    }

    // The rows in view, one line each of the named columns' shown texts joined with '|'.
    static QStringList lines(view::DataStore& dw, const QStringList& columns) {
        QStringList out;
        for (int row = 1; row <= dw.rowCount(); ++row) {
            QStringList cells;
            for (const QString& c : columns) {
                cells << dw.displayText(row, c);
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    static QStringList boxTexts(const ui::testing::Driver& d) {
        QStringList texts;
        for (const auto& b : d.boxes()) {
            texts << b.title + QLatin1Char('/') + b.text;
        }
        return texts;
    }

    void shoot(ui::testing::Driver& d, QWidget& w, const char* name) {
        const QString folder = qEnvironmentVariable("DULO_SCREENSHOTS");
        if (!folder.isEmpty()) {
            EXPECT_TRUE(d.grab(w, QDir(folder).filePath(QString::fromLatin1(name) + ".png")));
        }
    }
};

// Writes every page of a report to a PDF file; false when nothing was written.
inline bool writePdf(const report::Report& report, const QString& pdf) {
    std::vector<int> pages;
    for (int p = 1; p <= report.pageCount(); ++p) {
        pages.push_back(p);
    }
    QPdfWriter writer(pdf);
    writer.setResolution(300);
    return report::printPages(report, {pages, 1, report.documentName()}, writer);
}

// Text of one page of a PDF (pdftotext keeps the layout), and the number of pages.
inline QString pdfPageText(const QString& pdf, int page) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
             QString::number(page), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pdfPageCount(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Pages:"))) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return -1;
}

}  // namespace dulo::client::testing
