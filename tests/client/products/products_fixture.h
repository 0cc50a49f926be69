#pragma once
// The delivered database with goods of every kind the product windows tell apart (with and
// without a base unit, with a cost of three decimals, without a cost row, with a null cost),
// an operator and a work date, and helpers that read grids back as lines. Boxes, pictures and
// PDF pages are read as the stock tests read them.

#include <QStringList>

#include "runtime/ui/datawindow.h"
#include "runtime/ui/testing/driver.h"
#include "tests/client/stock/stock_fixture.h"

namespace dulo::client::testing {

class ProductsDatabase : public StockDatabase {
  protected:
    void SetUp() override {
        StockDatabase::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        application->gc_current_user = QStringLiteral("张三");
        exec("UPDATE system_status SET work_date = '2026-12-10 08:30:00.000' WHERE id = 1");
        exec(
            "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_fj1, mtrl_units, mtrl_unitsf, "
            "mtrl_convdig) VALUES "
            "('A00001', '圆钢', 'φ20', '根', '捆', 12), "
            "('A00002', '螺丝', 'M6×20', '个', '盒', 100), "
            "('A00003', '机油', '5L', '桶', NULL, NULL), "
            "('A00004', '垫片', NULL, NULL, NULL, NULL), "
            "('A00005', '铜线', '2.5', '', NULL, NULL), "
            "('A00006', '胶带', '宽50', '卷', NULL, NULL), "
            "('P00001', '机床', 'C6140', '台', NULL, NULL), "
            "('P00002', '车床', 'CA6150', '台', NULL, NULL), "
            "('P00003', '钻床', 'Z3040', '台', NULL, NULL)");
        // A00003 has no cost row, A00006 a cost row without a cost.
        exec(
            "INSERT INTO mtrl_price (mtrl_id, bprice, sprice1) VALUES ('A00001', 2.4, 2.5), "
            "('A00002', 1.236, NULL), ('A00006', NULL, 3)");
    }

    void addProduct(const char* code) {
        exec("INSERT INTO product (prd_id) VALUES (?)", {QString::fromLatin1(code)});
    }
    void addLine(const char* product, const char* material, const QVariant& quantity) {
        exec("INSERT INTO product_detail (prd_id, mtrl_id, prd_mtrl_qntty) VALUES (?, ?, ?)",
             {QString::fromLatin1(product), QString::fromLatin1(material), quantity});
    }
    // `n` goods C00001… with a unit, each a line of `product` with quantity 1.
    void addManyLines(const char* product, int n) {
        for (int i = 1; i <= n; ++i) {
            const QString id = QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
            exec("INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_units) VALUES (?, ?, '件')",
                 {id, QStringLiteral("零件%1").arg(i, 3, 10, QLatin1Char('0'))});
            addLine(product, id.toLatin1().constData(), 1);
        }
    }

    // The products as "prd_id", in code order.
    QStringList products() { return rows("SELECT prd_id FROM product ORDER BY prd_id"); }
    // The composition of a product as "material|quantity", in material order.
    QStringList composition(const char* product) {
        return select(QStringLiteral("SELECT mtrl_id, prd_mtrl_qntty FROM product_detail WHERE "
                                     "prd_id = ? ORDER BY mtrl_id"),
                      {QString::fromLatin1(product)});
    }

    // The rows of a view that hold a value in `key`, one line each of the named columns' shown
    // texts joined with '|'; and the number of rows without one.
    static QStringList filled(view::DataStore& dw, const QString& key, const QStringList& columns) {
        QStringList out;
        for (int row = 1; row <= dw.rowCount(); ++row) {
            if (dw.getItem(row, key).isNull()) {
                continue;
            }
            QStringList cells;
            for (const QString& c : columns) {
                cells << dw.displayText(row, c);
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // The first row whose `column` holds `code`, or (with a null code) no value; 0 when none.
    static int rowWith(view::DataStore& dw, const QString& column, const QString& code) {
        for (int row = 1; row <= dw.rowCount(); ++row) {
            const QString v = dw.getItemString(row, column);
            if (code.isNull() ? v.isNull() : v == code) {
                return row;
            }
        }
        return 0;
    }
    // A row trigger in the engine's own language: for each row of `event` ("BEFORE INSERT",
    // "BEFORE UPDATE OF x") on `table` that meets `condition` (over NEW), runs `statement`, or
    // refuses the row when there is none. Stands for another client's or the database's doing.
    void addTrigger(const QString& name, const QString& event, const QString& table,
                    const QString& condition, const QString& statement = {}) {
        const QString head = QStringLiteral("CREATE TRIGGER %1 %2 ON %3 ").arg(name, event, table);
        const QString refuse = QStringLiteral("SELECT RAISE(ABORT, 'refused')");
        if (tx.execute(head + QStringLiteral("WHEN %1 BEGIN %2; END")
                                  .arg(condition, statement.isEmpty() ? refuse : statement)) == 0) {
            return;
        }
        exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger AS $$ BEGIN %2; "
                            "RETURN NEW; END $$ LANGUAGE plpgsql")
                 .arg(name, statement.isEmpty() ? QStringLiteral("RAISE EXCEPTION 'refused'")
                                                : statement));
        exec(head +
             QStringLiteral("FOR EACH ROW WHEN (%1) EXECUTE FUNCTION %2()").arg(condition, name));
    }
    // A trigger that refuses the change as the key refuses a second line of one key, as when
    // another client saved the same line between the check and the save.
    void addKeyRefusal(const QString& name, const QString& event, const QString& table,
                       const QString& condition) {
        addTrigger(
            name, event, table, condition,
            dulo::testing::onServer()
                ? QStringLiteral("RAISE EXCEPTION 'refused' USING ERRCODE = 'unique_violation'")
                : QString());
    }
    void dropTrigger(const QString& name, const QString& table) {
        if (tx.execute(QStringLiteral("DROP TRIGGER ") + name) != 0) {
            exec(QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
        }
    }

    // OK to each of the next `n` boxes.
    static void answerOk(ui::testing::Driver& d, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i) {
            d.answerBoxes({1});
        }
    }
    static int blankRows(view::DataStore& dw, const QString& key) {
        int n = 0;
        for (int row = 1; row <= dw.rowCount(); ++row) {
            n += dw.getItem(row, key).isNull() ? 1 : 0;
        }
        return n;
    }
};

}  // namespace dulo::client::testing
