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

// The cursor of a grid whose lines are read again in their order after each save: it follows the
// line just saved to where that line sorts now. When the save took the line to another row, Tab
// past the line's last input cell goes on to the first blank row, where the next new line is
// typed, and not onto the stored line that now follows it, whose code a code typed there would
// change. The arrow keys and the mouse reach every line as ever.
class LineCursor {
  public:
    // `keyColumn` holds each line's own value: its code, null on a blank row.
    LineCursor(ui::DataWindow& dw, QString keyColumn);
    ~LineCursor();
    LineCursor(const LineCursor&) = delete;
    LineCursor& operator=(const LineCursor&) = delete;

    [[nodiscard]] ui::DataWindow& grid() { return dw_; }
    [[nodiscard]] const QString& keyColumn() const { return keyColumn_; }
    // The line that `row` holds (null on a blank row or past the rows); read it before the save.
    [[nodiscard]] QString lineAt(int row) const;
    // After the rows were read again: scrolls to the line `key`, which stood on `row` before the
    // save (to `row`, within the rows, when no row holds it any more).
    void follow(const QString& key, int row);

  private:
    [[nodiscard]] int tabPastRow(int row) const;

    ui::DataWindow& dw_;
    const QString keyColumn_;
    QString movedLine_;  // the line the last save took to another row, and where it went
    int movedTo_ = 0;
};

// The code grids report their own failures: a value the column cannot take is refused
// silently and the engine shows no database message.
void quietGridErrors(ui::DataWindow& dw);

// Binds the grid to `sqlca`, reads it, appends `blankRows` blank rows and takes the focus.
void loadCodeGrid(ui::DataWindow& dw, int blankRows);

// Drops the rows without a key, saves the grid (`failText` in a "提示" box when the save fails),
// reads it again, appends `blankRows` blank rows and lets `cursor` follow the line that `row` held,
// all without repainting in between.
void saveAndRefresh(LineCursor& cursor, const QString& failText, int row, int blankRows);

}  // namespace dulo::client
