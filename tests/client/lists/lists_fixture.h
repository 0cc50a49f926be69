#pragma once
// The bill database with pending and posted bills put in directly, and readers for what the
// two bill lists show.

#include <QImage>

#include "runtime/ui/datawindow.h"
#include "tests/client/bills/bill_fixture.h"

namespace dulo::client::testing {

class ListsDatabase : public BillDatabase {
  protected:
    void SetUp() override {
        BillDatabase::SetUp();
        exec("INSERT INTO store_coding (sc_id, sc_name) VALUES ('003', '成品库')");
    }

    struct Bill {
        const char* no;
        const char* date;
        const char* dept;
        const char* store;
        const char* rmk = nullptr;
    };

    static QVariant text(const char* s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); }

    // A pending bill of `op` with the given status.
    void pending(const Bill& b, const char* op = "张三", int status = 0) {
        exec(
            "INSERT INTO curr_bill (bi_no, bt_id, bi_date, bi_dept, sc_id, bi_rmk, bi_operator, "
            "bi_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {text(b.no), text(b.no).toString().left(2), text(b.date), text(b.dept), text(b.store),
             text(b.rmk), text(op), status});
    }

    // A posted bill with two lines.
    void posted(const Bill& b, int status = 1) {
        exec(
            "INSERT INTO bill (bi_no, bt_id, bi_date, bi_dept, sc_id, bi_rmk, bi_operator, "
            "bi_handle, bi_master, sc_handle, sc_master, sc_deptid, bi_status) "
            "VALUES (?, ?, ?, ?, ?, ?, '张三', '李芳', '王主管', '李芳', '王主管', 'D01', ?)",
            {text(b.no), text(b.no).toString().left(2), text(b.date), text(b.dept), text(b.store),
             text(b.rmk), status});
        exec(
            "INSERT INTO bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, bd_uprice, "
            "bd_fj1, bd_fj2, bd_rmk) VALUES (?, 1, 'A00001', '根', 3, 2.5, '批1', '产地1', "
            "'行一'), (?, 2, 'A00002', '盒', 1.5, 10, NULL, NULL, NULL)",
            {text(b.no), text(b.no)});
    }

    // The bill numbers in list order, a blank row as "-".
    static QStringList numbers(ui::DataWindow& dw) {
        QStringList out;
        for (int row = 1; row <= dw->rowCount(); ++row) {
            const QString no = dw->getItemString(row, "bi_no");
            out << (no.isNull() ? QStringLiteral("-") : no);
        }
        return out;
    }
    // The bill rows only, each as the named columns' shown texts joined with '|'.
    static QStringList shown(ui::DataWindow& dw, const QStringList& columns) {
        QStringList out;
        for (int row = 1; row <= dw->rowCount(); ++row) {
            if (dw->getItem(row, "bi_no").isNull()) {
                continue;
            }
            QStringList cells;
            for (const QString& c : columns) {
                cells << dw->displayText(row, c);
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    static QStringList withBlanks(QStringList bills, int rows = 20) {
        while (bills.size() < rows) {
            bills << QStringLiteral("-");
        }
        return bills;
    }

    // The rows painted with the highlight's ground, read off the grid as it shows (a point at
    // the right end of the remark cell, where no text reaches).
    static QList<int> highlightedRows(ui::DataWindow& dw) {
        const QImage image = dw.viewport()->grab().toImage();
        QList<int> out;
        for (int row = 1; row <= dw->rowCount(); ++row) {
            const QRect cell = dw.cellRect(row, QStringLiteral("bi_rmk"));
            if (!image.rect().contains(cell)) {
                continue;
            }
            if (image.pixelColor(cell.right() - 4, cell.center().y()) == QColor(0, 0, 128)) {
                out << row;
            }
        }
        return out;
    }

    QStringList billStatus(const char* table, const QString& bino) {
        return select(QStringLiteral("SELECT bi_status FROM %1 WHERE bi_no = ?")
                          .arg(QString::fromLatin1(table)),
                      {bino});
    }
};

}  // namespace dulo::client::testing
