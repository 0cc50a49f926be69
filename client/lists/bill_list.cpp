/*
 * Shared helpers of the bill lists: they pad a list with blank rows, re-read and sort it, tell
 * bill rows from blank ones, and pass a chosen bill to the bill window.
 */
#include "client/lists/bill_list.h"

#include "client/app/w_main_window.h"
#include "client/bills/w_public_bill.h"
#include "runtime/ui/datawindow.h"
#include "runtime/view/datastore.h"

namespace dulo::client {

namespace {
constexpr int kListRows = 20;
}

void fillBlankRows(view::DataStore& list) {
    // Walks from the last row down, so discarding a row never shifts the rows still to check.
    for (int row = list.rowCount(); row >= 1; --row) {
        if (!isBillRow(list, row)) {
            list.rowsDiscard(row, row);
        }
    }
    // With 3 bills left, 17 blank rows are added to reach 20.
    for (int n = list.rowCount(); n < kListRows; ++n) {
        list.insertRow(0);
    }
}

void rereadSorted(ui::DataWindow& list, const QVariantList& arguments, const QString& key) {
    list.setRedraw(false);
    list->retrieve(arguments);
    // The sort runs only when the sort key is accepted; otherwise the retrieved order stays.
    if (list->setSort(key + QStringLiteral(" D")) == 1) {
        list->sort();
    }
    fillBlankRows(list.store());
    list.setRedraw(true);
}

bool isBillRow(const view::DataStore& list, int row) {
    return row >= 1 && row <= list.rowCount() && !list.getItem(row, "bi_no").isNull();
}

void openInBillWindow(const QString& parm, ui::Window* list) {
    // One bill window: the open one hands its bill back before the chosen bill is shown.
    if (auto* open = ui::findWindow<w_public_bill>(); ui::isValid(open)) {
        open->cb_exit.click();
    }
    ui::openSheetWithParm<w_public_bill>(parm, ui::findWindow<w_main_window>());
    ui::close(list);
}

}  // namespace dulo::client
