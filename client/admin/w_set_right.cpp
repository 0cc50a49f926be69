/*
 * Lets the administrator assign stores to an operator. dw_1 holds the operators listed in ddlb_1,
 * dw_2 holds the stores listed in lb_1, and dw_3 holds the chosen operator's rights listed in
 * lb_2. select_opid carries the operator chosen in the drop-down into dw_3's retrieval.
 * Double-clicking a store in lb_1 inserts a right and saves at once, and double-clicking one in
 * lb_2 deletes its right and saves.
 */
#include "client/admin/w_set_right.h"

#include "client/app/application.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

namespace {
const QString kNotice = QStringLiteral("提示");
const QString kNotAdministrator = QStringLiteral("只有超级用户才能设置仓库权限");

// The first row whose column holds the text exactly; 0 when none.
int firstRowOf(const view::DataStore& ds, const QString& column, const QString& text) {
    for (int row = 1; row <= ds.rowCount(); ++row) {
        if (ds.getItemString(row, column) == text) {
            return row;
        }
    }
    return 0;
}
}  // namespace

w_set_right::w_set_right()
    : Window({.kind = ui::WindowKind::Response,
              .title = QStringLiteral("仓库权限设置"),
              .width = 1719,
              .height = 1208,
              .centered = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    // The lists stay disabled until an operator is chosen.
    lb_1.setEnabled(false);
    lb_2.setEnabled(false);
    connect(&ddlb_1, &ui::DropDownListBox::selectionchanged, this,
            &w_set_right::ddlb_1_selectionchanged);
    connect(&lb_1, &ui::ListBox::doubleclicked, this, &w_set_right::lb_1_doubleclicked);
    connect(&lb_2, &ui::ListBox::doubleclicked, this, &w_set_right::lb_2_doubleclicked);
    connect(&cb_1, &ui::Button::clicked, this, &w_set_right::cb_1_clicked);
}

// Only the administrator reaches this window; it asks again when it opens and before each write.
void w_set_right::open() {
    if (!administratorOnly(kNotAdministrator)) {
        ui::close(this);
        return;
    }
    dw_3.setTransObject(app().sqlca);
    dw_2.setTransObject(app().sqlca);
    dw_1.setTransObject(app().sqlca);
    dw_1.retrieve();
    for (int row = 1; row <= dw_1.rowCount(); ++row) {
        ddlb_1.addItem(dw_1.getItemString(row, QStringLiteral("op_name")));
    }
    dw_2.retrieve();
    for (int row = 1; row <= dw_2.rowCount(); ++row) {
        lb_1.addItem(dw_2.getItemString(row, QStringLiteral("sc_name")));
    }
}

void w_set_right::ddlb_1_selectionchanged(int index) {
    // An index below 1 means nothing is selected, since items count from 1.
    if (index < 1) {
        return;
    }
    lb_1.setEnabled(true);
    lb_2.setEnabled(true);
    const int row = firstRowOf(dw_1, QStringLiteral("op_name"), ddlb_1.text());
    // If no row holds the chosen name, select_opid falls back to 0.
    select_opid = row > 0 ? dw_1.getItem(row, QStringLiteral("op_id")).toLongLong() : 0;
    wf_show_rights();
}

void w_set_right::wf_show_rights() {
    dw_3.retrieve({static_cast<double>(select_opid)});
    lb_2.reset();
    for (int row = 1; row <= dw_3.rowCount(); ++row) {
        lb_2.addItem(dw_3.getItemString(row, QStringLiteral("sc_name")));
    }
}

void w_set_right::lb_1_doubleclicked(int) {
    const QString name = lb_1.selectedItem();
    // Nothing happens without a selection, or when the operator already has the store.
    if (lb_1.selectedIndex() < 1 || lb_2.findItem(name) > 0) {
        return;
    }
    if (!administratorOnly(kNotAdministrator)) {
        return;
    }
    lb_2.addItem(name);
    // This takes the first store with the name, so when two stores share a name the first one's
    // code is used.
    const int store = firstRowOf(dw_2, QStringLiteral("sc_name"), name);
    const QString code = dw_2.getItemString(store, QStringLiteral("sc_id"));
    QVariant top;
    // The new right is numbered one above the highest in oprt_power. An empty table gives a null
    // max, read as 0, so the first right is 1.
    app().sqlca.selectInto(QStringLiteral("SELECT max(oprt_id) FROM oprt_power"), {}, {&top});
    const int row = dw_3.insertRow(0);
    dw_3.setItem(row, QStringLiteral("oprt_id"), top.toLongLong() + 1);
    dw_3.setItem(row, QStringLiteral("op_id"), static_cast<qint64>(select_opid));
    dw_3.setItem(row, QStringLiteral("sc_id"), code);
    // The new right counts under its store's name, as a read one does.
    dw_3.setItem(row, QStringLiteral("sc_name"), name);
    wf_save();
}

void w_set_right::lb_2_doubleclicked(int index) {
    if (lb_2.selectedIndex() < 1) {
        return;
    }
    if (!administratorOnly(kNotAdministrator)) {
        return;
    }
    const QString name = lb_2.selectedItem();
    lb_2.deleteItem(index);
    // Rights are matched by store name, so the first row with that name is the one deleted.
    const int row = firstRowOf(dw_3, QStringLiteral("sc_name"), name);
    if (row < 1) {
        return;
    }
    dw_3.deleteRow(row);
    wf_save();
}

void w_set_right::wf_save() {
    // update() answers 1 on success; the lists already show the change.
    if (dw_3.update() == 1) {
        return;
    }
    ui::messageBox(kNotice, QStringLiteral("在刷新数据表时产生错误"));
    // The lists never show a right that is not stored, nor hide one that is.
    wf_show_rights();
}

void w_set_right::cb_1_clicked() {
    ui::close(this);
}

}  // namespace dulo::client
