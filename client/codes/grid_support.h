#pragma once
// What the self-saving code grids share: blank rows at the end, the save and re-read after
// each accepted edit, and the boxes of the code jobs.

#include <QString>

namespace dulo::view {
class DataStore;
}
namespace dulo::ui {
class DataWindow;
}

namespace dulo::client {

struct CodeNotice;

// Appends `count` rows without values; they are never written until they get a code.
void appendBlankRows(view::DataStore& store, int count);

// The code grids report their own failures: a value the column cannot take is refused
// silently and the engine shows no database message.
void quietGridErrors(ui::DataWindow& dw);

// Binds the grid to `sqlca`, reads it, appends `blankRows` blank rows and takes the focus.
void loadCodeGrid(ui::DataWindow& dw, int blankRows);

// Drops the rows without a key, saves the grid (`failText` in a "提示" box when the save fails),
// reads it again, appends `blankRows` blank rows and scrolls back to `row`, all without
// repainting in between.
void saveAndRefresh(ui::DataWindow& dw, const QString& keyColumn, const QString& failText, int row,
                    int blankRows);

// The box of a code job's answer, with the icon that goes with its title.
void showNotice(const CodeNotice& notice);

// Whether `text` is a code of exactly three digits "0" to "9".
[[nodiscard]] bool isThreeDigitCode(const QString& text);

}  // namespace dulo::client
