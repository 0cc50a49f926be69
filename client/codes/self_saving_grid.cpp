#include "client/codes/self_saving_grid.h"

#include <algorithm>

#include "client/app/application.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/messagebox.h"
#include "runtime/view/datastore.h"

namespace dulo::client {

void appendBlankRows(view::DataStore& store, int count) {
    for (int i = 0; i < count; ++i) {
        store.insertRow(0);
    }
}

void appendBlankRows(ui::DataWindow& dw, int count) {
    const bool redraw = dw.redraw();  // a caller that holds the drawing keeps holding it
    if (redraw) {
        dw.setRedraw(false);
    }
    appendBlankRows(dw.store(), count);
    if (redraw) {
        dw.setRedraw(true);
    }
}

void discardBlankRows(view::DataStore& store, const QString& keyColumn) {
    for (int r = store.rowCount(); r >= 1; --r) {
        if (store.getItem(r, keyColumn).isNull()) {
            store.rowsDiscard(r, r);
        }
    }
}

int rowOfKey(const view::DataStore& store, const QString& keyColumn, const QString& key,
             int otherwise) {
    if (!key.isEmpty()) {
        for (int r = 1; r <= store.rowCount(); ++r) {
            if (store.getItemString(r, keyColumn) == key) {
                return r;
            }
        }
    }
    return std::min(otherwise, store.rowCount());
}

void quietGridErrors(ui::DataWindow& dw) {
    dw.itemError = [](int, const QString&, const QString&) { return ui::itemerror::Reject; };
    dw.dbError = [](const view::DbError&) { return view::dberror::Quiet; };
}

void loadCodeGrid(ui::DataWindow& dw, int blankRows) {
    dw->setTransObject(app().sqlca);
    dw->retrieve();
    appendBlankRows(dw, blankRows);
    dw.setFocus();
}

void saveAndRefresh(ui::DataWindow& dw, const QString& keyColumn, const QString& failText, int row,
                    int blankRows) {
    view::DataStore& store = dw.store();
    const QString key =
        row >= 1 && row <= store.rowCount() ? store.getItemString(row, keyColumn) : QString();
    dw.setRedraw(false);
    discardBlankRows(store, keyColumn);
    if (store.update() != 1) {
        ui::messageBox(QStringLiteral("提示"), failText);
    }
    store.retrieve();
    appendBlankRows(store, blankRows);
    dw.scrollToRow(rowOfKey(store, keyColumn, key, row));
    dw.setRedraw(true);
}

}  // namespace dulo::client
