/*
 * Gives every view test a fresh database with table item in its own temporary folder and a
 * transaction connected to it. SetUp must succeed first, because exec, items and store all go
 * through that transaction. Tests seed rows with exec, read the table raw with items, and work
 * through DataStores from store, each given its own definition parsed from kItemView. ids lists
 * one buffer's id column for comparing row order.
 */
#pragma once
// A small database in a temporary folder, with one table `item` that the
// view tests read and write, and the view `dw_test_item` over it.

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "runtime/db/transaction.h"
#include "runtime/view/datastore.h"
#include "tests/support/engine.h"

namespace dulo::view::testing {

// The columns mirror item's. cls is declared long over an int table column, and char(12) sets the
// width imports check. In the presentation, rows are grouped by cls, cls_sum adds qty per group,
// name is protected while id is null, and made is hidden with no tab.
inline const char* kItemView = R"json({
  "name": "dw_test_item",
  "sql": "SELECT id, name, qty, cls, made FROM item ORDER BY id",
  "update": "item",
  "columns": [
    {"name": "id", "type": "char(6)", "key": true, "update": true},
    {"name": "name", "type": "char(12)", "update": true},
    {"name": "qty", "type": "number", "update": true},
    {"name": "cls", "type": "long", "update": true},
    {"name": "made", "type": "date", "update": true}
  ],
  "presentation": {
    "style": "grid", "header": 72, "detail": 72,
    "groups": [{"by": ["cls"], "trailer": 0}],
    "objects": [
      {"name": "id_t", "kind": "text", "band": "header", "x": 10, "w": 200, "text": "编码"},
      {"name": "id", "kind": "column", "x": 10, "w": 200, "tab": 10,
       "edit": {"limit": 6, "case": "upper"}},
      {"name": "name_t", "kind": "text", "band": "header", "x": 210, "w": 300, "text": "名称"},
      {"name": "name", "kind": "column", "x": 210, "w": 300, "tab": 20,
       "protect": "if(isnull(id),1,0)"},
      {"name": "qty_t", "kind": "text", "band": "header", "x": 510, "w": 200, "text": "数量"},
      {"name": "qty", "kind": "column", "x": 510, "w": 200, "tab": 30, "format": "###,##0.00"},
      {"name": "cls_t", "kind": "text", "band": "header", "x": 710, "w": 150, "text": "分类"},
      {"name": "cls", "kind": "column", "x": 710, "w": 150, "tab": 40,
       "edit": {"style": "ddlb", "values": [["甲", 1], ["乙", 2]]}},
      {"name": "made_t", "kind": "text", "band": "header", "x": 860, "w": 200, "text": "日期",
       "visible": false},
      {"name": "made", "kind": "column", "x": 860, "w": 200, "visible": false},
      {"name": "cls_sum", "kind": "compute", "band": "trailer.1", "x": 710, "w": 150,
       "expression": "sum(qty for group 1)"}
    ]
  }
})json";

inline ViewDefinition itemDefinition() {
    QString error;
    // A parse error is reported through a non-fatal EXPECT, and a default ViewDefinition is
    // returned in its place.
    auto def = ViewDefinition::fromJson(kItemView, &error);
    EXPECT_TRUE(def.has_value()) << error.toStdString();
    return def.value_or(ViewDefinition{});
}

// The database file with the table `item`.
class Database : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes gtest skip the test body.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QString error;
        // id is the primary key, so inserting a duplicate id fails.
        ASSERT_TRUE(database.createFromScript(
            dir.path(),
            QStringLiteral("CREATE TABLE item (id char(6) PRIMARY KEY, name char(12), qty double, "
                           "cls int, made date);"),
            &error))
            << error.toStdString();
        // The connection points at the folder the database was just created in.
        dulo::testing::setConnectValues(tx, dir.path());
        ASSERT_EQ(tx.connect(), 0) << tx.sqlErrText().toStdString();
    }

    // Every statement must answer 0; values are bound to the statement's parameters.
    void exec(const QString& sql, const db::Values& values = {}) {
        ASSERT_EQ(tx.execute(sql, values), 0) << tx.sqlErrText().toStdString();
    }

    // The rows of `item` as "id:name:qty" texts, by id.
    QStringList items() {
        QStringList out;
        tx.select(QStringLiteral("SELECT id, name, qty FROM item ORDER BY id"), {},
                  [&](const db::Row& r) {
                      // raw(0..2) follow the select list; a null becomes an empty text here.
                      out << QStringLiteral("%1:%2:%3")
                                 .arg(r.raw(0).toString(), r.raw(1).toString(),
                                      r.raw(2).toString());
                      return true;
                  });
        return out;
    }

    // A store of dw_test_item bound to the database.
    std::unique_ptr<DataStore> store() {
        auto ds = std::make_unique<DataStore>();
        EXPECT_TRUE(ds->setDefinition(itemDefinition()));
        // Binding to the fixture's connection lets the store read what exec wrote.
        ds->setTransObject(tx);
        return ds;
    }

    // Members are destroyed in reverse order, so tx and database go before the temporary folder is
    // removed.
    QTemporaryDir dir;
    dulo::testing::TestDatabase database;
    db::Transaction tx;
};

// The ids of the rows in view, in order.
inline QStringList ids(const DataStore& ds, Buffer buffer = Buffer::Primary) {
    QStringList out;
    // Any buffer other than Primary and Filter counts the deleted rows.
    const int n = buffer == Buffer::Primary  ? ds.rowCount()
                  : buffer == Buffer::Filter ? ds.filteredCount()
                                             : ds.deletedCount();
    for (int r = 1; r <= n; ++r) {
        const QString id = ds.getItemString(r, QStringLiteral("id"), buffer);
        // A null id shows as "<null>", so it stays distinct from an empty id.
        out << (id.isNull() ? QStringLiteral("<null>") : id);
    }
    return out;
}

}  // namespace dulo::view::testing
