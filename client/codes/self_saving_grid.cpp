#include "client/codes/self_saving_grid.h"

#include <algorithm>
#include <utility>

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

LineCursor::LineCursor(ui::DataWindow& dw, QString keyColumn)
    : dw_(dw), keyColumn_(std::move(keyColumn)) {
    dw_.tabPastRow = [this](int row) { return tabPastRow(row); };
}

LineCursor::~LineCursor() {
    dw_.tabPastRow = nullptr;
}

QString LineCursor::lineAt(int row) const {
    const view::DataStore& store = dw_.store();
    return row >= 1 && row <= store.rowCount() ? store.getItemString(row, keyColumn_) : QString();
}

void LineCursor::follow(const QString& key, int row) {
    const view::DataStore& store = dw_.store();
    int at = 0;
    for (int r = 1; !key.isEmpty() && r <= store.rowCount() && at == 0; ++r) {
        if (store.getItemString(r, keyColumn_) == key) {
            at = r;
        }
    }
    if (at == 0) {
        movedLine_.clear();
        dw_.scrollToRow(std::min(row, store.rowCount()));
        return;
    }
    // A quantity typed on the line that moved leaves it where it went, and Tab past it still goes
    // on to the blank rows.
    if (at != row || (key == movedLine_ && at == movedTo_)) {
        movedLine_ = key;
        movedTo_ = at;
    } else {
        movedLine_.clear();
    }
    dw_.scrollToRow(at);
}

int LineCursor::tabPastRow(int row) const {
    if (movedLine_.isEmpty() || row != movedTo_ || lineAt(row) != movedLine_) {
        return 0;  // on to the next row
    }
    const view::DataStore& store = dw_.store();
    for (int r = 1; r <= store.rowCount(); ++r) {
        if (store.getItem(r, keyColumn_).isNull()) {
            return r;
        }
    }
    return 0;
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

void saveAndRefresh(LineCursor& cursor, const QString& failText, int row, int blankRows) {
    ui::DataWindow& dw = cursor.grid();
    view::DataStore& store = dw.store();
    const QString key = cursor.lineAt(row);
    dw.setRedraw(false);
    discardBlankRows(store, cursor.keyColumn());
    if (store.update() != 1) {
        ui::messageBox(QStringLiteral("提示"), failText);
    }
    store.retrieve();
    appendBlankRows(store, blankRows);
    cursor.follow(key, row);
    dw.setRedraw(true);
}

}  // namespace dulo::client
