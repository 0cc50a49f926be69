#pragma once
// A delivered database with goods, stores and employees, an operator logged in and a work
// date, for driving the bill window as an operator does.

#include <QDir>

#include "client/bills/w_public_bill.h"
#include "runtime/ui/testing/driver.h"
#include "tests/client/codes/fixture.h"

namespace dulo::client::testing {

class BillDatabase : public CodesDatabase {
  protected:
    void SetUp() override {
        CodesDatabase::SetUp();
        application->gc_current_user = QStringLiteral("张三");
        application->gc_bd_fj1 = QStringLiteral("批号");
        application->gc_bd_fj2 = QStringLiteral("产地");
        exec("UPDATE system_status SET work_date = '2026-12-10 08:30:00.000' WHERE id = 1");
        exec(
            "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_fj1, mtrl_units, mtrl_unitsf, "
            "mtrl_convdig) VALUES "
            "('A00001', '圆钢', 'φ20', '根', '捆', 12), "
            "('A00002', '螺丝', 'M6×20', '个', '盒', 100), "
            "('A00003', '机油', '5L', '桶', NULL, NULL), "
            "('A00004', '垫片', NULL, NULL, NULL, NULL), "
            "('A00005', '铜线', '2.5', '米', '卷', 0)");
        exec(
            "INSERT INTO mtrl_price (mtrl_id, bprice, sprice1) VALUES ('A00001', 2.4, 2.5), "
            "('A00002', 0.1, NULL)");
        exec("INSERT INTO store_coding (sc_id, sc_name) VALUES ('001', '总库'), ('002', '备件库')");
        exec(
            "INSERT INTO employee_coding (emp_id, emp_name, emp_sex, emp_duty, emp_dept) VALUES "
            "('001', '王主管', '男', '主管', '生产部'), ('002', '李芳', '女', '职员', '供应部')");
    }

    // The kind's next number.
    QString nextBino(const char* kind) {
        return value(QStringLiteral("SELECT bt_next_bino FROM bill_type WHERE bt_id = ?"),
                     {QString::fromLatin1(kind)})
            .toString();
    }
    void setNextBino(const char* kind, const QString& bino) {
        exec("UPDATE bill_type SET bt_next_bino = ? WHERE bt_id = ?",
             {bino, QString::fromLatin1(kind)});
    }
    // A posted bill `bino` of `date` copied back for viewing: its posted header marked viewed
    // and its copy's header in curr_bill (no lines).
    void viewedBill(const QString& bino, const QString& date) {
        exec("INSERT INTO bill (bi_no, bt_id, bi_date, bi_status) VALUES (?, ?, ?, 3)",
             {bino, bino.left(2), date});
        exec("INSERT INTO curr_bill (bi_no, bt_id, bi_date, bi_status) VALUES (?, ?, ?, 1)",
             {bino, bino.left(2), date});
    }
    // The headers of curr_bill as "bi_no|bi_status".
    QStringList headers() { return rows("SELECT bi_no, bi_status FROM curr_bill ORDER BY bi_no"); }
    // The saved lines of a bill as "item|goods|units|quantity|price".
    QStringList lines(const QString& bino) {
        return select(QStringLiteral("SELECT bd_item, mtrl_id, bd_units, bd_qntty, bd_uprice FROM "
                                     "curr_bill_detail WHERE bi_no = ? ORDER BY bd_item"),
                      {bino});
    }
    // A pending bill with lines of the given goods (quantity 1 each, base units).
    void pendingBill(const QString& bino, const QStringList& goods, int status = 0) {
        exec(
            "INSERT INTO curr_bill (bi_no, bt_id, bi_date, bi_operator, bi_status) "
            "VALUES (?, ?, '2026-12-09', '张三', ?)",
            {bino, bino.left(2), status});
        int item = 0;
        for (const QString& g : goods) {
            exec(
                "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, "
                "bd_uprice) SELECT ?, ?, mtrl_id, mtrl_units, 1, 0 FROM mtrl_coding "
                "WHERE mtrl_id = ?",
                {bino, ++item, g});
        }
    }
    // A second client's connection to the same database.
    std::unique_ptr<db::Transaction> secondClient() {
        auto other = std::make_unique<db::Transaction>();
        dulo::testing::setConnectValues(*other, dir.path());
        EXPECT_EQ(other->connect(), 0) << qPrintable(other->sqlErrText());
        return other;
    }
    static QStringList boxTexts(const ui::testing::Driver& d) {
        QStringList texts;
        for (const auto& b : d.boxes()) {
            texts << b.title + QLatin1Char('/') + b.text;
        }
        return texts;
    }
    // The grid's rows as "item|goods", blank lines as "item|".
    static QStringList gridLines(w_public_bill& w) {
        QStringList out;
        for (int r = 1; r <= w.dw_2->rowCount(); ++r) {
            out << w.dw_2->getItem(r, "bd_item").toString() + QLatin1Char('|') +
                       w.dw_2->getItemString(r, "mtrl_id");
        }
        return out;
    }
    void shoot(ui::testing::Driver& d, QWidget& w, const char* name) {
        const QString folder = qEnvironmentVariable("DULO_SCREENSHOTS");
        if (!folder.isEmpty()) {
            EXPECT_TRUE(d.grab(w, QDir(folder).filePath(QString::fromLatin1(name) + ".png")));
        }
    }
};

}  // namespace dulo::client::testing
