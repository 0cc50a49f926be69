/*
 * Holds what the self-saving grids share: blank rows appended after each read and discarded before
 * each save, LineCursor's error handlers and its repositioning after a re-read, and the reporting
 * of failed saves. saveAndRefresh ties them together in a fixed order with redraw off: drop the
 * blanks, update, re-read unless the typed rows are kept, append blanks, then follow the saved
 * line.
 */
#include "client/codes/self_saving_grid.h"

#include <algorithm>
#include <utility>

#include "client/app/application.h"
#include "runtime/db/dialect.h"
#include "runtime/db/failuretext.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/messagebox.h"
#include "runtime/view/datastore.h"

namespace dulo::client {

void appendBlankRows(view::DataStore& store, int count) {
    for (int i = 0; i < count; ++i) {
        // Each row goes in at position 0, the end, so the blank rows always follow the stored
        // ones.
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
    // Walks from the last row down, so that discarding a row never shifts a row still to be
    // checked; with blanks at rows 4 and 5, row 5 goes first and row 4 keeps its number.
    for (int r = store.rowCount(); r >= 1; --r) {
        if (store.getItem(r, keyColumn).isNull()) {
            store.rowsDiscard(r, r);
        }
    }
}

LineCursor::LineCursor(ui::DataWindow& dw, QString keyColumn)
    : dw_(dw), keyColumn_(std::move(keyColumn)) {
    dw_.setLineKey(keyColumn_);
    // A refused text is told and goes, so that Tab and Return move on from the stored value.
    dw_.itemError = [this](int, const QString& column, const QString& data) {
        const view::Column* c = dw_.store().definition().column(column);
        // Only Number and Long columns get the digit texts. A column the definition does not know
        // falls to the generic text.
        const bool number =
            c && (c->type == view::ColumnType::Number || c->type == view::ColumnType::Long);
        ui::messageBox(QStringLiteral("提示"),
                       !number ? QStringLiteral("输入的“%1”不符合要求,输入无效").arg(data)
                       : data.trimmed().isEmpty()
                           ? QStringLiteral("此处必须输入数字,不能为空,输入无效")
                           : QStringLiteral("此处只能输入数字,“%1”输入无效").arg(data));
        return ui::itemerror::DropText;
    };
    // The engine raises no database box; the saves report their failures through tellFailedSave.
    dw_.dbError = [](const view::DbError&) { return view::dberror::Quiet; };
}

QString LineCursor::lineAt(int row) const {
    const view::DataStore& store = dw_.store();
    // Rows are numbered from 1. Row 0 or a row past the end answers a null string, the same as a
    // blank row.
    return row >= 1 && row <= store.rowCount() ? store.getItemString(row, keyColumn_) : QString();
}

void LineCursor::follow(const QString& key, int row) {
    const view::DataStore& store = dw_.store();
    int at = 0;
    int blank = 0;
    // The loop stops at the first row holding the key. blank keeps only the first null key met
    // before that row.
    for (int r = 1; r <= store.rowCount() && at == 0; ++r) {
        const QVariant line = store.getItem(r, keyColumn_);
        // An empty key never matches, so a deleted or refused line goes straight to the first
        // blank row.
        if (!key.isEmpty() && line.toString() == key) {
            at = r;
        } else if (line.isNull() && blank == 0) {
            blank = r;
        }
    }
    // With neither a match nor a blank row, the row is clamped to the row count; row 30 in a grid
    // of 25 rows scrolls to 25.
    dw_.scrollToRow(at > 0 ? at : blank > 0 ? blank : std::min(row, store.rowCount()));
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

LinesSaved tellFailedSave(const view::DbError& error, const QString& duplicateText,
                          const QString& title, KeepRows keep) {
    // A constraint failure is taken as a refused key and drops the rows whatever keep says.
    if (error.sqlCode == db::dialect::kConstraint) {
        ui::messageBox(title, duplicateText);
        return LinesSaved::Dropped;
    }
    // Busy, locked, disk full or a lost connection are the only causes that may keep the typed
    // rows.
    const bool passing = db::failuretext::isBusy(error.sqlCode) ||
                         db::failuretext::isLocked(error.sqlCode) ||
                         db::failuretext::isFull(error.sqlCode) || app().sqlca.connectionLost();
    const bool kept = passing && keep == KeepRows::IfPassing;
    ui::messageBox(title,
                   (kept ? QStringLiteral("更新失败!刚才的输入仍留在表格中,下一次修改时一并保存。")
                         : QStringLiteral("更新失败!表格重新显示数据库中保存的内容。")) +
                       u'\n' + error.sqlErrText);
    return kept ? LinesSaved::Kept : LinesSaved::Dropped;
}

LinesSaved saveLines(view::DataStore& store, const QString& duplicateText) {
    // update() answers 1 on success. Any other answer reads the store's last error.
    return store.update() == 1 ? LinesSaved::Saved
                               : tellFailedSave(store.lastError(), duplicateText);
}

void saveAndRefresh(LineCursor& cursor, const QString& duplicateText, const QString& line, int row,
                    int blankRows) {
    ui::DataWindow& dw = cursor.grid();
    view::DataStore& store = dw.store();
    dw.setRedraw(false);
    // Blanks go before the save, so that it never sees them. They are appended again after the
    // re-read.
    discardBlankRows(store, cursor.keyColumn());
    const LinesSaved saved = saveLines(store, duplicateText);
    // A kept save leaves the typed rows pending, and a re-read would throw them away.
    if (saved != LinesSaved::Kept) {
        store.retrieve();
    }
    appendBlankRows(store, blankRows);
    // A refused line is not stored: its code may be another line's.
    cursor.follow(saved == LinesSaved::Dropped ? QString() : line, row);
    dw.setRedraw(true);
}

}  // namespace dulo::client
