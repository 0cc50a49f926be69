/*
 * Runs the stock-limit window: the administrator picks a store, and the grid shows that store's
 * stock rows plus blank rows. Edits to the upper or lower limit are written straight to mtrl_store
 * by dw_1_itemchanged, with an UPDATE keyed on store and goods code. Other columns are accepted
 * without any write. Each time the filter is rebuilt, the selector's text is mapped to a store
 * code through ds_stname.
 */
#include "client/stock/w_set_store_limit.h"

#include "client/app/application.h"
#include "client/codes/self_saving_grid.h"
#include "client/stock/store_selector.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

namespace {
constexpr int kBlankRows = 20;
const QString kNotice = QStringLiteral("提示");
const QString kNotAdministrator = QStringLiteral("只有超级用户才能设置库存限量");
}  // namespace

w_set_store_limit::w_set_store_limit()
    : Window({.kind = ui::WindowKind::Response,
              .title = QStringLiteral("库存限量设置"),
              .width = 2793,
              .height = 1328,
              .centered = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    dw_1.itemChanged = ui::handler(this, &w_set_store_limit::dw_1_itemchanged);
    connect(&ddlb_1, &ui::DropDownListBox::selectionchanged, this,
            &w_set_store_limit::ddlb_1_selectionchanged);
    connect(&cb_2, &ui::Button::clicked, this, &w_set_store_limit::cb_2_clicked);
}

void w_set_store_limit::open() {
    if (!administratorOnly(kNotAdministrator)) {
        ui::close(this);
        return;
    }
    fillStoreSelector(ds_stname, ddlb_1);
    dw_1->setTransObject(app().sqlca);
    dw_1->retrieve();
    wf_show_store();
    appendBlankRows(dw_1, kBlankRows);
}

void w_set_store_limit::wf_show_store() {
    const QString code = storeCodeOf(ds_stname, ddlb_1.text());
    // The isnull(sc_id) arm keeps the appended blank rows, which carry no store code, in view
    // under the filter.
    dw_1->setFilter(storeCondition(code) + QStringLiteral(" or isnull(sc_id)"));
    dw_1->filter();
}

void w_set_store_limit::ddlb_1_selectionchanged(int) {
    dw_1.setRedraw(false);
    // After reading again, the old filter is cleared before the new store's filter is applied.
    dw_1->retrieve();
    dw_1->setFilter(QString());
    dw_1->filter();
    wf_show_store();
    // Tops the grid up to 20 rows: e.g. 14 rows of this store give 6 blanks; with 20 or more rows
    // the count passed is 0 or less.
    appendBlankRows(dw_1, kBlankRows - dw_1->rowCount());
    dw_1.setRedraw(true);
}

int w_set_store_limit::dw_1_itemchanged(int row, const QString& column, const QString& data) {
    // Only the two limit columns are saved here; an edit to any other column is accepted into the
    // grid unsaved.
    if (column != QLatin1String("qntty_up") && column != QLatin1String("qntty_down")) {
        return ui::itemchanged::Accept;
    }
    const QString l_scid = dw_1->getItemString(row, QStringLiteral("sc_id"));
    const QString l_mtrlid = dw_1->getItemString(row, QStringLiteral("mtrl_id"));
    // The administrator check comes before any conversion or write; SetByHandler keeps the typed
    // text out of the cell.
    if (!administratorOnly(kNotAdministrator)) {
        return ui::itemchanged::SetByHandler;
    }
    QVariant limit;
    // The typed text is converted by the column's own type; text that does not convert leaves the
    // cell unchanged.
    if (!dw_1->textToValue(dw_1->columnNumber(column), data, &limit)) {
        return ui::itemchanged::SetByHandler;
    }
    db::Transaction& sqlca = app().sqlca;
    // The column is one of the two names above, never the operator's text.
    const QString where = QStringLiteral(" WHERE sc_id = ? AND mtrl_id = ?");
    const int rc = sqlca.execute(QStringLiteral("UPDATE mtrl_store SET %1 = ?").arg(column) + where,
                                 {limit, l_scid, l_mtrlid});
    // Success needs both no error and exactly one row changed.
    if (rc == 0 && sqlca.sqlNRows() == 1) {
        return ui::itemchanged::Accept;
    }
    // rc 0 with a row count other than 1 is told as a missing stock row; a nonzero rc is told as a
    // failed save.
    const bool noRow = rc == 0;
    ui::messageBox(kNotice, noRow ? QStringLiteral("此货品在此仓库已无库存记录,库存限量未保存")
                                  : QStringLiteral("库存限量保存失败"));
    // The cell shows what the database holds.
    QVariant stored;
    // Uses the same column and WHERE clause as the update, so the cell shows exactly the value the
    // update targeted.
    if (sqlca.selectInto(QStringLiteral("SELECT %1 FROM mtrl_store").arg(column) + where,
                         {l_scid, l_mtrlid}, {&stored}) == 0) {
        dw_1->setItem(row, column, stored);
    }
    return ui::itemchanged::SetByHandler;
}

void w_set_store_limit::cb_2_clicked() {
    ui::close(this);
}

}  // namespace dulo::client
