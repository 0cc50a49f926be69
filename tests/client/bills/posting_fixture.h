#pragma once
// A delivered database in a temporary folder with two stores, goods and an operator who holds
// rights on both stores; helpers that write bills into the current tables as the bill window
// leaves them, copy a posted bill back for viewing as the bill query does, and read stock and
// cost back.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <optional>
#include <ostream>
#include <vector>

#include "client/bills/posting.h"
#include "client/bills/posting_command.h"
#include "runtime/db/transaction.h"
#include "tests/support/engine.h"

namespace dulo::client {
inline void PrintTo(const PostingBox& b, std::ostream* os) {
    *os << '{' << b.title.toStdString() << " / " << b.text.toStdString() << '}';
}
}  // namespace dulo::client

namespace dulo::client::testing {

// A line as the operator entered it.
struct Line {
    const char* mtrl_id;
    const char* units;
    double qntty;
    double uprice;
};

inline const QString kOperator = QStringLiteral("张三");

class PostingDatabase : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(database.createDelivered(dir.path(), QStringLiteral("ADMIN1"), &error))
            << qPrintable(error);
        dulo::testing::setConnectValues(tx, dir.path());
        ASSERT_EQ(tx.connect(), 0) << qPrintable(tx.sqlErrText());
        exec(
            "INSERT INTO store_coding (sc_id, sc_name) VALUES ('S01', '一号库'), "
            "('S02', '二号库'), ('S03', '三号库')");
        exec("INSERT INTO operators (op_id, op_name) VALUES (7, '张三')");
        exec(
            "INSERT INTO oprt_power (oprt_id, op_id, sc_id) VALUES (1, 7, 'S01'), "
            "(2, 7, 'S02')");
        // A00001..A00003 in 个, with a box of 12; B00001 has no extra unit.
        exec(
            "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_units, mtrl_unitsf, "
            "mtrl_convdig) VALUES ('A00001', '螺丝', '个', '箱', 12), ('A00002', '螺母', '个', "
            "'箱', 12), ('A00003', '垫片', '个', '箱', 0), ('B00001', '钢板', '张', NULL, NULL)");
    }

    void TearDown() override {
        if (tx.isConnected()) {
            tx.disconnect();
        }
    }

    void exec(const char* sql, const db::Values& values = {}) {
        ASSERT_EQ(tx.execute(QString::fromUtf8(sql), values), 0)
            << sql << ": " << qPrintable(tx.sqlErrText());
    }

    QVariant value(const char* sql, const db::Values& values = {}) {
        QVariant v;
        return tx.selectInto(QString::fromUtf8(sql), values, {&v}) == 0 ? v : QVariant();
    }

    // No stock and no cost at all, before a case of a table.
    void clearBooks() {
        exec("DELETE FROM mtrl_store");
        exec("DELETE FROM mtrl_price");
    }

    void stock(const char* mtrl, const char* store, double ms, double tg = 0) {
        exec("INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, tg_qntty) VALUES (?, ?, ?, ?)",
             {QString::fromUtf8(mtrl), QString::fromUtf8(store), ms, tg});
    }
    void cost(const char* mtrl, const QVariant& bprice, double sprice1 = 0) {
        exec("INSERT INTO mtrl_price (mtrl_id, bprice, sprice1) VALUES (?, ?, ?)",
             {QString::fromUtf8(mtrl), bprice, sprice1});
    }

    // The stock row as "ms/tg", or "none".
    QString stockOf(const char* mtrl, const char* store) {
        QVariant ms;
        QVariant tg;
        if (tx.selectInto(QStringLiteral("SELECT ms_qntty, tg_qntty FROM mtrl_store WHERE "
                                         "mtrl_id = ? AND sc_id = ?"),
                          {QString::fromUtf8(mtrl), QString::fromUtf8(store)}, {&ms, &tg}) != 0) {
            return QStringLiteral("none");
        }
        return ms.toString() + QLatin1Char('/') + tg.toString();
    }
    // The cost row as "bprice/sprice1" ("null" for an empty value), or "none".
    QString costOf(const char* mtrl) {
        QVariant b;
        QVariant s;
        if (tx.selectInto(
                QStringLiteral("SELECT bprice, sprice1 FROM mtrl_price WHERE mtrl_id = ?"),
                {QString::fromUtf8(mtrl)}, {&b, &s}) != 0) {
            return QStringLiteral("none");
        }
        const auto text = [](const QVariant& v) {
            return v.isNull() ? QStringLiteral("null") : QString::number(v.toDouble(), 'g', 15);
        };
        return text(b) + QLatin1Char('/') + text(s);
    }

    // A bill open in a window (bi_status 1) with its lines numbered from 1.
    void bill(const QString& no, const QString& kind, const QVariant& store,
              const QVariant& issuing, const QVariant& dept, const std::vector<Line>& lines) {
        exec(
            "INSERT INTO curr_bill (bi_no, bt_id, bi_date, sc_id, sc_deptid, bi_dept, "
            "bi_operator, bi_status) VALUES (?, ?, '2026-12-14', ?, ?, ?, '超级用户', 1)",
            {no, kind, store, issuing, dept});
        int item = 0;
        for (const Line& l : lines) {
            exec(
                "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, "
                "bd_uprice) VALUES (?, ?, ?, ?, ?, ?)",
                {no, ++item, QString::fromUtf8(l.mtrl_id), QString::fromUtf8(l.units), l.qntty,
                 l.uprice});
        }
    }
    // A bill of one store with a department, the usual case.
    void bill(const QString& no, const std::vector<Line>& lines) {
        bill(no, no.left(2), QStringLiteral("S01"), QVariant(), QStringLiteral("生产部"), lines);
    }

    PostingBill read(const QString& no) {
        std::optional<PostingBill> b = readCurrentBill(tx, no.left(2), no);
        EXPECT_TRUE(b.has_value()) << qPrintable(no);
        return b.value_or(PostingBill{});
    }

    // What the bill query does before a posted bill is shown for viewing.
    void copyBack(const QString& no) {
        exec("INSERT INTO curr_bill SELECT * FROM bill WHERE bi_no = ?", {no});
        exec("INSERT INTO curr_bill_detail SELECT * FROM bill_detail WHERE bi_no = ?", {no});
        exec("UPDATE bill SET bi_status = 3 WHERE bi_no = ?", {no});
    }

    bool inCurrent(const QString& no) {
        return value("SELECT count(*) FROM curr_bill WHERE bi_no = ?", {no}).toInt() == 1;
    }
    bool posted(const QString& no) {
        return value("SELECT count(*) FROM bill WHERE bi_no = ?", {no}).toInt() == 1;
    }

    QTemporaryDir dir;
    dulo::testing::TestDatabase database;
    db::Transaction tx;
};

}  // namespace dulo::client::testing
