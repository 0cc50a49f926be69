/*
 * Test fixtures for the window runtime tests. Four JSON view definitions are registered by name, a
 * sample window places two DataWindows by those names, and a gtest fixture builds a temporary
 * database with tables item and cls and connects a Transaction to it. Database::SetUp registers
 * the views first, then creates the database, then connects tx, so a view name is known before any
 * DataWindow uses it. A test then binds a DataWindow to tx with setTransObject before calling
 * retrieve. Over the three item rows, the grid view's retrieve returns 3.
 */
#pragma once
// A window built only from the window runtime: a freeform header view over one goods row and
// a grid of goods over a small table, the way the system's windows are built.

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "runtime/db/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"
#include "runtime/view/definition.h"
#include "tests/support/engine.h"

namespace sample {

// One item row is selected by the argument p_id in a freeform layout. The title text sits in the
// header band, and each label stands left of its column on the same y. The tab values 10, 20 and
// 30 order the edit fields id, name, cls. cls is a drop-down list of label/value pairs, so the
// stored 1, 2 or 4 shows as its label.
inline const char* kHeadView = R"json({
  "name": "dw_sample_head",
  "sql": "SELECT id, name, cls FROM item WHERE id = :p_id",
  "arguments": [{"name": "p_id", "type": "char(6)"}],
  "update": "item",
  "columns": [
    {"name": "id", "type": "char(6)", "key": true, "update": true},
    {"name": "name", "type": "char(12)", "update": true},
    {"name": "cls", "type": "long", "update": true}
  ],
  "presentation": {
    "style": "freeform", "header": 80, "detail": 220, "background": "#ffffc0",
    "objects": [
      {"name": "t_title", "kind": "text", "band": "header", "x": 400, "y": 8, "w": 600, "h": 64,
       "text": "货品资料", "align": "center", "font": {"face": "宋体", "size": 12, "weight": 700}},
      {"name": "id_t", "kind": "text", "x": 20, "y": 20, "w": 260, "h": 64, "text": "货品编码"},
      {"name": "id", "kind": "column", "x": 300, "y": 20, "w": 300, "h": 64, "tab": 10,
       "border": "lowered", "edit": {"limit": 6, "case": "upper"}},
      {"name": "name_t", "kind": "text", "x": 20, "y": 110, "w": 260, "h": 64, "text": "货品名称"},
      {"name": "name", "kind": "column", "x": 300, "y": 110, "w": 500, "h": 64, "tab": 20,
       "border": "lowered"},
      {"name": "cls_t", "kind": "text", "x": 800, "y": 20, "w": 160, "h": 64, "text": "分类"},
      {"name": "cls", "kind": "column", "x": 980, "y": 20, "w": 300, "h": 64, "tab": 30,
       "border": "lowered",
       "edit": {"style": "ddlb", "values": [["原料", 1], ["成品", 2], ["仓库", 4]]}}
    ]
  }
})json";

// Every item row is selected, ordered by id, so rows 1 to 3 are A00001, A00002, B00001. Each
// header text shares its column's x and width, for example id_t and id both at x 10, width 250.
// The protect expression is evaluated per row on id, so a row with a null id behaves differently
// for name. ok is a checkbox storing Y or N, and B00001 holds NULL there.
inline const char* kGridView = R"json({
  "name": "dw_sample_grid",
  "sql": "SELECT id, name, qty, cls, made, ok FROM item ORDER BY id",
  "update": "item",
  "columns": [
    {"name": "id", "type": "char(6)", "key": true, "update": true},
    {"name": "name", "type": "char(12)", "update": true},
    {"name": "qty", "type": "number", "update": true},
    {"name": "cls", "type": "long", "update": true},
    {"name": "made", "type": "date", "update": true},
    {"name": "ok", "type": "char(1)", "update": true}
  ],
  "presentation": {
    "style": "grid", "header": 76, "detail": 72,
    "objects": [
      {"name": "id_t", "kind": "text", "band": "header", "x": 10, "w": 250, "text": "编码"},
      {"name": "id", "kind": "column", "x": 10, "w": 250, "tab": 10,
       "edit": {"limit": 6, "case": "upper", "nilisnull": true}},
      {"name": "name_t", "kind": "text", "band": "header", "x": 260, "w": 400, "text": "名称"},
      {"name": "name", "kind": "column", "x": 260, "w": 400, "tab": 20,
       "protect": "if(isnull(id),1,0)", "edit": {"nilisnull": true}},
      {"name": "qty_t", "kind": "text", "band": "header", "x": 660, "w": 250, "text": "数量"},
      {"name": "qty", "kind": "column", "x": 660, "w": 250, "tab": 30, "format": "###,##0.00",
       "align": "right"},
      {"name": "cls_t", "kind": "text", "band": "header", "x": 910, "w": 250, "text": "分类"},
      {"name": "cls", "kind": "column", "x": 910, "w": 250, "tab": 40,
       "edit": {"style": "ddlb", "values": [["原料", 1], ["成品", 2]]}},
      {"name": "made_t", "kind": "text", "band": "header", "x": 1160, "w": 400, "text": "日期"},
      {"name": "made", "kind": "column", "x": 1160, "w": 400, "tab": 50,
       "edit": {"style": "editmask", "mask": "yyyy-mm-dd"}},
      {"name": "ok_t", "kind": "text", "band": "header", "x": 1560, "w": 200, "text": "合格"},
      {"name": "ok", "kind": "column", "x": 1560, "w": 200, "tab": 60,
       "edit": {"style": "checkbox", "on": "Y", "off": "N", "text": ""}}
    ]
  }
})json";

// A grid whose class column shows the class names of a lookup view.
inline const char* kLookupView = R"json({
  "name": "dw_sample_cls",
  "sql": "SELECT cls_id, cls_name FROM cls ORDER BY cls_id",
  "columns": [{"name": "cls_id", "type": "long"}, {"name": "cls_name", "type": "char(12)"}],
  "presentation": {"style": "grid", "header": 0, "detail": 72, "objects": [
      {"name": "cls_name", "kind": "column", "x": 0, "w": 300}]}
})json";

// The cls column is a dddw that names dw_sample_cls. It shows that view's cls_name for the stored
// cls_id, so cls 1 displays 原材料. registerViews registers the lookup view just before this one.
inline const char* kByClassView = R"json({
  "name": "dw_sample_byclass",
  "sql": "SELECT id, cls FROM item ORDER BY id",
  "update": "item",
  "columns": [
    {"name": "id", "type": "char(6)", "key": true, "update": true},
    {"name": "cls", "type": "long", "update": true}
  ],
  "presentation": {
    "style": "grid", "header": 76, "detail": 72,
    "objects": [
      {"name": "id_t", "kind": "text", "band": "header", "x": 0, "w": 250, "text": "编码"},
      {"name": "id", "kind": "column", "x": 0, "w": 250, "tab": 10},
      {"name": "cls_t", "kind": "text", "band": "header", "x": 250, "w": 300, "text": "分类"},
      {"name": "cls", "kind": "column", "x": 250, "w": 300, "tab": 20,
       "edit": {"style": "dddw", "view": "dw_sample_cls", "display": "cls_name", "data": "cls_id"}}
    ]
  }
})json";

// ASSERT_TRUE inside a void function returns only from registerViews. A view that fails to parse
// therefore stops the loop, and the views after it stay unregistered, while the error text is
// reported.
inline void registerViews() {
    for (const char* json : {kHeadView, kGridView, kLookupView, kByClassView}) {
        QString error;
        auto def = dulo::view::ViewDefinition::fromJson(json, &error);
        ASSERT_TRUE(def.has_value()) << error.toStdString();
        dulo::view::ViewDefinition::registerView(*def);
    }
}

// The window: the header form above, the grid below, a button row.
class w_sample : public dulo::ui::Window {
  public:
    w_sample()
        : Window({.kind = dulo::ui::WindowKind::Popup,
                  .title = "货品维护",
                  .width = 2000,
                  .height = 1300,
                  .centered = true}) {}
    // The head view takes the top strip (y 20 plus 340). The grid starts at y 380 and ends at
    // 1140, above the text and the exit button at y 1160 to 1170, so nothing here overlaps.
    dulo::ui::DataWindow dw_1{this, {20, 20, 1950, 340}, "dw_sample_head", 10};
    dulo::ui::DataWindow dw_2{this, {20, 380, 1950, 760}, "dw_sample_grid", 20};
    dulo::ui::StaticText st_1{this, {20, 1170, 1000, 60}, "用鼠标拖动标题边界可改变列宽"};
    dulo::ui::Button cb_exit{this, {1700, 1160, 250, 92}, "退出", 30};
};

// A database with the table `item` and three rows.
class Database : public ::testing::Test {
  protected:
    // Order matters: views are registered before any DataWindow names one, the temporary directory
    // must exist before the script creates the database in it, and tx connects last. connect
    // returns 0 on success, and sqlErrText explains any other value.
    void SetUp() override {
        registerViews();
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(database.createFromScript(
            dir.path(),
            QStringLiteral(
                "CREATE TABLE item (id char(6) PRIMARY KEY, name char(12), qty double, cls int, "
                "made date, ok char(1));\n"
                "CREATE TABLE cls (cls_id int PRIMARY KEY, cls_name char(12));\n"
                "INSERT INTO cls VALUES (1, '原材料'), (2, '产成品');\n"
                "INSERT INTO item VALUES ('A00001', '钢板', 10, 1, '2026-01-05', 'Y'), "
                "('A00002', '螺栓', 250.5, 2, NULL, 'N'), ('B00001', '油漆', 0, 1, NULL, NULL);"),
            &error))
            << error.toStdString();
        // Points tx at the database just created in dir.
        dulo::testing::setConnectValues(tx, dir.path());
        ASSERT_EQ(tx.connect(), 0) << tx.sqlErrText().toStdString();
    }

    // dir is declared first, so it is built before database and tx and destroyed after both, and
    // the files stay in place while tx is still connected.
    QTemporaryDir dir;
    dulo::testing::TestDatabase database;
    dulo::db::Transaction tx;
};

}  // namespace sample
