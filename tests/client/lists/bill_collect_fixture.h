#pragma once
// Posted bills of two kinds over three months, with goods counted in their base unit and in
// their extra unit, for the bill statistics.

#include "client/lists/w_bill_collect.h"
#include "tests/client/stock/stock_fixture.h"

namespace dulo::client::testing {

// The list of kind 01 over the whole ledger, as listed() reads it.
inline const QStringList kKind01 = {
    "2026-01-20|A00003|垫圈|个|5|备件库|车间\"一\"",
    "2026-02-10|A00002|螺丝|个|150|备件库|生产部",
    "2026-01-05|A00002|螺丝|个|7|总库|生产部",
    "2026-01-20|A00001|圆钢|根|3|备件库|车间\"一\"",
    "2026-01-05|A00001|圆钢|根|20|总库|生产部",
};

class BillCollectDatabase : public StockDatabase {
  protected:
    void SetUp() override {
        StockDatabase::SetUp();
        application->gc_mtrl_fj2 = QStringLiteral("产地");
        application->gc_bd_fj1 = QStringLiteral("批号");
        application->gc_bd_fj2 = QStringLiteral("厂家's");
        addStores();
        exec(
            "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_fj1, mtrl_fj2, mtrl_units, "
            "mtrl_unitsf, mtrl_convdig) VALUES ('A00001', '圆钢', 'φ20', '定型', '根', '捆', 10), "
            "('A00002', '螺丝', 'M6', NULL, '个', '盒', 100), "
            "('A00003', '垫圈', 'φ8', NULL, '个', NULL, NULL)");
    }

    void bill(const char* no, const char* date, const char* store, const QString& dept,
              int status = 1) {
        const QString n = QString::fromLatin1(no);
        exec(QStringLiteral("INSERT INTO bill (bi_no, bt_id, bi_date, sc_id, bi_dept, bi_status) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
             {n, n.left(2), QDate::fromString(QString::fromLatin1(date), Qt::ISODate),
              QString::fromLatin1(store), dept, status});
    }

    void line(const char* no, int item, const char* goods, const QString& units, double qntty,
              const QString& fj1 = {}, const QString& fj2 = {}) {
        exec(QStringLiteral("INSERT INTO bill_detail (bi_no, bd_item, mtrl_id, bd_units, "
                            "bd_qntty, bd_uprice, bd_fj1, bd_fj2) VALUES (?, ?, ?, ?, ?, 2, ?, ?)"),
             {QString::fromLatin1(no), item, QString::fromLatin1(goods), units, qntty,
              fj1.isEmpty() ? QVariant() : QVariant(fj1),
              fj2.isEmpty() ? QVariant() : QVariant(fj2)});
    }

    // Kind 01 from 5 January to 10 February (one bill being viewed, status 3), kind 02 on 3
    // January and 1 March; lines in bundles and boxes, a line of goods nobody knows and a bill
    // of a store nobody knows.
    void addLedger() {
        bill("0100000001", "2026-01-05", "001", QStringLiteral("生产部"));
        line("0100000001", 1, "A00001", QStringLiteral("捆"), 2, QStringLiteral("P-01"));
        line("0100000001", 2, "A00002", QStringLiteral("个"), 7);
        line("0100000001", 3, "X00009", QStringLiteral("个"), 1);
        bill("0100000002", "2026-01-20", "002", QStringLiteral("车间\"一\""));
        line("0100000002", 1, "A00001", QStringLiteral("根"), 3);
        line("0100000002", 2, "A00003", QStringLiteral("个"), 5);
        bill("0100000003", "2026-02-10", "002", QStringLiteral("生产部"), 3);
        line("0100000003", 1, "A00002", QStringLiteral("盒"), 1.5);
        bill("0100000004", "2026-01-06", "099", QStringLiteral("生产部"));
        line("0100000004", 1, "A00002", QStringLiteral("个"), 99);
        bill("0200000001", "2026-01-03", "001", QStringLiteral("销售部"));
        line("0200000001", 1, "A00002", QStringLiteral("个"), 4);
        bill("0200000002", "2026-03-01", "002", QStringLiteral("=SUM(A1:A9)"));
        line("0200000002", 1, "A00001", QStringLiteral("捆"), 1, QStringLiteral("+1"),
             QStringLiteral("-2"));
        line("0200000002", 2, "A00003", QStringLiteral("个"), 6, QStringLiteral("@cmd"));
    }

    // Types the keyword and leaves the field; an empty keyword is the old one deleted.
    static void search(ui::testing::Driver& d, w_bill_collect& w, const QString& keyword) {
        d.typeKeys(w.sle_1, keyword);
        if (keyword.isEmpty()) {
            d.pressKey(w.sle_1, Qt::Key_Backspace);
        }
        d.leave(w.sle_1);
    }

    // The list as lines of date, goods, name, unit, base quantity, store and department.
    static QStringList listed(w_bill_collect& w) {
        return lines(w.dw_1.store(), {"bi_date", "mtrl_id", "mtrl_name", "mtrl_units", "cmp_qntty",
                                      "sc_name", "bi_dept"});
    }
};

}  // namespace dulo::client::testing
