#pragma once
// A working folder with the delivered database, the current folder while a test runs, and the
// application object whose `sqlca` is connected to it as the client connects it; with small
// helpers to put rows in and read values out.

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "client/app/application.h"
#include "client/schema/delivered.h"
#include "runtime/db/transaction.h"
#include "runtime/text/gbk.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/testing/driver.h"
#include "runtime/ui/treeview.h"
#include "tests/support/delivered.h"

namespace dulo::client::testing {

// The handle of the node of the tree labelled `label`, in the tree's order, -1 when none.
inline long treeNode(const ui::TreeView& tv, const QString& label) {
    std::function<long(long)> search = [&](long h) -> long {
        for (; h > 0; h = tv.findItem(ui::TreeNavigation::Next, h)) {
            ui::TreeViewItem it;
            tv.getItem(h, it);
            if (it.label == label) {
                return h;
            }
            if (const long found = search(tv.findItem(ui::TreeNavigation::ChildOf, h)); found > 0) {
                return found;
            }
        }
        return -1;
    };
    return search(tv.findItem(ui::TreeNavigation::Root));
}

class CodesDatabase : public dulo::testing::DeliveredFolder {
  protected:
    void SetUp() override {
        DeliveredFolder::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        tx.setDbms(QStringLiteral("ODBC"));
        tx.setUserId(QStringLiteral("dba"));
        dulo::testing::setConnectValues(tx, dir.path());
        ASSERT_EQ(tx.connect(), 0) << qPrintable(tx.sqlErrText());
    }

    void TearDown() override {
        if (tx.isConnected()) {
            tx.disconnect();
        }
        DeliveredFolder::TearDown();
    }

    // Another client that holds the write lock of `table` (on the embedded engine the
    // database's) until it rolls back: a save here meanwhile finds the database busy.
    std::unique_ptr<db::Transaction> holdingWrites(const QString& table) {
        auto other = std::make_unique<db::Transaction>();
        other->setDbms(QStringLiteral("ODBC"));
        other->setUserId(QStringLiteral("dba"));
        dulo::testing::setConnectValues(*other, dir.path());
        EXPECT_EQ(other->connect(), 0) << qPrintable(other->sqlErrText());
        other->setAutoCommit(false);
        const QString hold = dulo::testing::onServer()
                                 ? QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table)
                                 : QStringLiteral("DELETE FROM %1 WHERE 1 = 0").arg(table);
        EXPECT_EQ(other->execute(hold), 0) << qPrintable(other->sqlErrText());
        return other;
    }

    // The one box of a save that the busy database kept from running: the typed line stays, and
    // the cause follows on the next line.
    static void expectToldBusyAndKept(const ui::testing::Driver& d) {
        ASSERT_EQ(d.boxes().size(), 1u);
        const QStringList told = d.boxes().at(0).text.split(QLatin1Char('\n'));
        EXPECT_EQ(told.first(), "更新失败!刚才的输入仍留在表格中,下一次修改时一并保存。");
        EXPECT_TRUE(told.value(1).startsWith(QStringLiteral("数据库正忙")))
            << qPrintable(told.join('/'));
    }

    // A statement that sets the scene, in the words of the run's engine.
    void exec(const QString& sql, const db::Values& values = {}) {
        for (const QString& statement : dulo::testing::forEngine(sql)) {
            ASSERT_EQ(tx.execute(statement, values), 0)
                << qPrintable(statement) << ": " << qPrintable(tx.sqlErrText());
        }
    }

    // Runs `insert` and then `check`, and takes the insert back: one case of a table of
    // referring rows.
    void withRow(const char* insert, const std::function<void()>& check) {
        SCOPED_TRACE(insert);
        const QString savepoint = QStringLiteral("one_case");
        ASSERT_EQ(tx.savepoint(savepoint), 0) << qPrintable(tx.sqlErrText());
        exec(QString::fromUtf8(insert));
        check();
        ASSERT_EQ(tx.rollbackTo(savepoint), 0) << qPrintable(tx.sqlErrText());
        ASSERT_EQ(tx.release(savepoint), 0) << qPrintable(tx.sqlErrText());
    }

    // One value of a single-row SELECT; an invalid QVariant when none or on an error.
    QVariant value(const QString& sql, const db::Values& values = {}) {
        QVariant v;
        return tx.selectInto(sql, values, {&v}) == 0 ? v : QVariant();
    }

    // Every row of a query with host values as one line of "|"-joined values; with `named`,
    // each value as "column=value".
    QStringList select(const QString& sql, const db::Values& values, bool named = false) {
        QStringList out;
        tx.select(sql, values, [&](const db::Row& r) {
            QStringList f;
            for (int c = 0; c < r.columnCount(); ++c) {
                const QString v = r.isNull(c) ? QStringLiteral("<null>") : r.raw(c).toString();
                f << (named ? r.columnName(c) + QLatin1Char('=') + v : v);
            }
            out << f.join(QLatin1Char('|'));
            return true;
        });
        return out;
    }

    qint64 count(const QString& table) {
        return value(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
    }

    // Every row of a query as one line of "|"-joined values, for whole-table comparisons.
    QStringList rows(const QString& sql) { return select(sql, {}); }

    // The tree as indented lines "label [data] picture" with " +" for the has-children mark.
    static QStringList treeOf(const ui::TreeView& tv) {
        QStringList out;
        std::function<void(long, int)> walk = [&](long h, int depth) {
            for (; h > 0; h = tv.findItem(ui::TreeNavigation::Next, h)) {
                ui::TreeViewItem it;
                tv.getItem(h, it);
                out << QStringLiteral("%1%2 [%3] %4%5")
                           .arg(QString(depth * 2, QLatin1Char(' ')), it.label, it.data.toString())
                           .arg(it.pictureIndex)
                           .arg(it.children ? QStringLiteral(" +") : QString());
                walk(tv.findItem(ui::TreeNavigation::ChildOf, h), depth + 1);
            }
        };
        walk(tv.findItem(ui::TreeNavigation::Root), 0);
        return out;
    }

    // The handle of the node labelled `label`, -1 when none.
    static long nodeOf(const ui::TreeView& tv, const QString& label) { return treeNode(tv, label); }

    // A list typed into the code grid `dw` by keys alone: the codes 005 down to 001, each sorting
    // before the ones typed earlier, each as `code Tab name` and `tabsPast` Tabs on past the line's
    // last cell, each code on a blank row. The lines typed, "code|name", in code order.
    static QStringList typeCodesInReverseOrder(ui::testing::Driver& d, ui::DataWindow& dw,
                                               const QString& keyColumn, const QString& name,
                                               int tabsPast) {
        d.idle();
        EXPECT_TRUE(dw.isAncestorOf(QApplication::focusWidget()));
        QStringList typed;
        for (int i = 5; i >= 1; --i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(dw.getColumnName(), keyColumn);
            EXPECT_TRUE(d.shownCell(dw, dw.getRow(), keyColumn).text.isEmpty());
            d.typeAtFocus(QStringLiteral("00%1").arg(i));
            d.pressKey(Qt::Key_Tab);
            d.typeAtFocus(name + QString::number(i));
            for (int tab = 0; tab < tabsPast; ++tab) {
                d.pressKey(Qt::Key_Tab);
            }
            typed.prepend(QStringLiteral("00%1|%2").arg(i).arg(name + QString::number(i)));
        }
        return typed;
    }

    void writeGbk(const QString& name, const QByteArray& utf8) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text::toGbk(QString::fromUtf8(utf8)));
    }

    QByteArray fileBytes(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    std::unique_ptr<Application> application = std::make_unique<Application>();
    db::Transaction& tx = application->sqlca;
};

}  // namespace dulo::client::testing
