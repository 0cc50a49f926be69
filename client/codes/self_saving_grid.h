#pragma once
// What the grids share that save every accepted edit at once: blank rows at the end, their own
// error boxes, the save and re-read after each edit.

#include <QString>

namespace dulo::view {
class DataStore;
}
namespace dulo::ui {
class DataWindow;
}

namespace dulo::client {

// Appends `count` rows without values; they are never written until they get a code.
void appendBlankRows(view::DataStore& store, int count);
// The same on a shown grid, which lays its lines out once for all of them rather than once a row.
void appendBlankRows(ui::DataWindow& dw, int count);

// Drops the rows without a value in `keyColumn`; they were never saved, so nothing is deleted.
void discardBlankRows(view::DataStore& store, const QString& keyColumn);

// The row that holds `key` in `keyColumn` once the rows are read again in their order, so that the
// cursor follows the line just entered; `otherwise` (within the rows) where no row holds it.
int rowOfKey(const view::DataStore& store, const QString& keyColumn, const QString& key,
             int otherwise);

// The code grids report their own failures: a value the column cannot take is refused
// silently and the engine shows no database message.
void quietGridErrors(ui::DataWindow& dw);

// Binds the grid to `sqlca`, reads it, appends `blankRows` blank rows and takes the focus.
void loadCodeGrid(ui::DataWindow& dw, int blankRows);

// Drops the rows without a key, saves the grid (`failText` in a "提示" box when the save fails),
// reads it again, appends `blankRows` blank rows and scrolls to the line that `row` held (to `row`
// when it held none), all without repainting in between.
void saveAndRefresh(ui::DataWindow& dw, const QString& keyColumn, const QString& failText, int row,
                    int blankRows);

}  // namespace dulo::client
