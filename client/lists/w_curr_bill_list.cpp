#include "client/lists/w_curr_bill_list.h"

#include "client/app/application.h"
#include "client/billtables/bill_state.h"
#include "client/lists/bill_list.h"

namespace dulo::client {

namespace {
// The list's arguments: the operator's pending bills.
QVariantList pendingBillsOf(const QString& op) {
    return {op, int(BillState::Pending)};
}
}  // namespace

w_curr_bill_list::w_curr_bill_list()
    : Window({.kind = ui::WindowKind::Response,
              .title = QStringLiteral("当前业务 双击栏目标题可进行排序"),
              .width = 2985,
              .height = 1168,
              .centered = true}) {
    connect(&dw_1, &ui::DataWindow::doubleclicked, this, &w_curr_bill_list::dw_1_doubleclicked);
}

void w_curr_bill_list::open() {
    dw_1->setTransObject(app().sqlca);
    dw_1->retrieve(pendingBillsOf(app().gc_current_user));
    fillBlankRows(dw_1.store());
}

void w_curr_bill_list::dw_1_doubleclicked(int row, const QString& objectName,
                                          const QString& objectType) {
    if (objectType == QLatin1String("text")) {
        // A heading: sorts on the column beneath it.
        rereadSorted(dw_1, pendingBillsOf(app().gc_current_user),
                     objectName.left(objectName.size() - 2));
        return;
    }
    if (!isBillRow(dw_1.store(), row)) {
        return;  // a blank row, or no row at all
    }
    const QString curr_btid = dw_1->getItemString(row, "bt_id");
    const QString curr_bino = dw_1->getItemString(row, "bi_no");
    // The bill window takes the pending bill itself (status 1 only while it is still 0), so
    // a bill that another client took meanwhile is not taken twice.
    openInBillWindow(curr_btid + curr_bino, this);
}

}  // namespace dulo::client
