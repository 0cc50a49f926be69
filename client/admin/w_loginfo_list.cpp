/*
 * Shows the login records of the dw_loginfo_list grid, read together with 10 blank rows. cb_1 lets
 * the administrator delete every record that has a logout time, cb_2 prints through the preview,
 * and cb_3 closes the window.
 */
#include "client/admin/w_loginfo_list.h"

#include "client/admin/accounts.h"
#include "client/app/application.h"
#include "client/codes/self_saving_grid.h"
#include "client/printing/w_dw_print_preview.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

namespace {
constexpr int kBlankRows = 10;
}  // namespace

w_loginfo_list::w_loginfo_list()
    : Window({.kind = ui::WindowKind::Popup,
              .title = QStringLiteral("系统工作日志"),
              .width = 1916,
              .height = 1160,
              .centered = true,
              .minBox = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    quietGridErrors(dw_1);
    connect(&cb_1, &ui::Button::clicked, this, &w_loginfo_list::cb_1_clicked);
    connect(&cb_2, &ui::Button::clicked, this, &w_loginfo_list::cb_2_clicked);
    connect(&cb_3, &ui::Button::clicked, this, &w_loginfo_list::cb_3_clicked);
}

void w_loginfo_list::open() {
    dw_1->setTransObject(app().sqlca);
    wf_read();
}

void w_loginfo_list::wf_read() {
    dw_1->retrieve();
    appendBlankRows(dw_1, kBlankRows);
}

void w_loginfo_list::cb_1_clicked() {
    if (!isAdministrator()) {
        ui::messageBox(QStringLiteral("提示"), QStringLiteral("非超级用户不能删除历史登记信息"));
        return;
    }
    view::DataStore& dw = dw_1.store();
    dw_1.setRedraw(false);
    // The filter is cleared first so that rows hidden by an earlier filter come back before the
    // finished logins are picked.
    dw.setFilter(QString());
    dw.filter();
    // Blank rows and open sessions have no logout time, so this filter hides them and they are not
    // deleted.
    dw.setFilter(QStringLiteral("not isnull(logout_dt)"));
    dw.filter();
    for (int n = dw.rowCount(); n > 0; --n) {
        // Deleting row 1 once for each visible row empties the filtered view.
        dw.deleteRow(1);
    }
    // Clearing the filter brings the open sessions back into view before update().
    dw.setFilter(QString());
    dw.filter();
    if (dw.update() != 1) {
        ui::messageBox(QStringLiteral("警告"), QStringLiteral("在删除历史登记信息时产生错误"),
                       ui::Icon::Exclamation);
    }
    // Reading again replaces the grid and restores the blank rows.
    wf_read();
    dw_1.setRedraw(true);
}

void w_loginfo_list::cb_2_clicked() {
    gf_dw_printpreview(dw_1);
}

void w_loginfo_list::cb_3_clicked() {
    ui::close(this);
}

}  // namespace dulo::client
