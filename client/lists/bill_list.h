#pragma once
// A list of bills, as the pending bill list and the posted-bill query show it: made up to 20 rows
// with blank rows, re-read in another order, and the hand-over of a chosen bill to the one bill
// window.

#include <QString>
#include <QVariantList>

namespace dulo::view {
class DataStore;
}

namespace dulo::ui {
class DataWindow;
class Window;
}  // namespace dulo::ui

namespace dulo::client {

// Drops the blank rows (no bill number) and appends new ones until the list holds 20 rows in
// all; a list of 20 bills or more gets none.
void fillBlankRows(view::DataStore& list);

// A heading double-clicked: reads the list anew with `arguments` (the blank rows go, the filter
// in force stays) and sorts it on `key`, highest first, then fills it up again.
void rereadSorted(ui::DataWindow& list, const QVariantList& arguments, const QString& key);

// Whether `row` of the list is a bill (not a blank row, not the heading or the background).
[[nodiscard]] bool isBillRow(const view::DataStore& list, int row);

// Closes an open bill window as its 关闭窗口 button does (it hands its bill back), opens the
// bill window as a sheet of the frame with `parm`, and closes `list`.
void openInBillWindow(const QString& parm, ui::Window* list);

}  // namespace dulo::client
