#pragma once
// What the grids share that save every accepted edit at once: blank rows at the end, their own
// error boxes, the save and re-read after each edit.

#include <QString>

namespace dulo::view {
class DataStore;
struct DbError;
}  // namespace dulo::view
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

// A grid that saves every line as it is typed, from the window's point of view: the keys never
// take the cursor onto another line (Tab and Return past a line go on to the first blank row,
// whether the save moved the line or not, see ui::DataWindow::setLineKey), the cursor follows
// the line just saved to where it sorts after the rows are read again, and a value a cell
// refuses is told in a box and dropped, so that the keys move on again. The arrow keys and the
// mouse reach every line.
class LineCursor {
  public:
    // `keyColumn` holds each line's own value: its code, null on a blank row.
    LineCursor(ui::DataWindow& dw, QString keyColumn);
    LineCursor(const LineCursor&) = delete;
    LineCursor& operator=(const LineCursor&) = delete;

    [[nodiscard]] ui::DataWindow& grid() { return dw_; }
    [[nodiscard]] const QString& keyColumn() const { return keyColumn_; }
    // The line that `row` holds (null on a blank row or past the rows); read it before the save.
    [[nodiscard]] QString lineAt(int row) const;
    // After the rows were read again: scrolls to the line `key`; when no row holds it (it was
    // deleted, or never stored) to the first blank row, so that the next key goes on from there.
    void follow(const QString& key, int row);

  private:
    ui::DataWindow& dw_;
    const QString keyColumn_;
};

// The code grids report their own failures: a value the column cannot take is refused
// silently and the engine shows no database message.
void quietGridErrors(ui::DataWindow& dw);

// Binds the grid to `sqlca`, reads it, appends `blankRows` blank rows and takes the focus.
void loadCodeGrid(ui::DataWindow& dw, int blankRows);

// How a save of the lines ended.
enum class LinesSaved {
    Saved,
    Dropped,  // refused: told, and the rows are read again, which shows what the database holds
    Kept,     // not done for a passing cause: told, and the typed rows stay to be saved again
};

// Whether a save that failed for a passing cause may leave the typed rows to be saved again:
// not when the rows already count as saved (the write went through, its commit did not).
enum class KeepRows { IfPassing, Never };

// Tells the failed save `error` in a box titled `title`: `duplicateText` when the database
// refused a line's key; any other failure says that nothing was saved and gives its cause on the
// next line. A failure that may pass (the database busy, the disk full, the server lost) keeps
// the typed rows, which the next change saves with it, unless `keep` says never.
LinesSaved tellFailedSave(const view::DbError& error, const QString& duplicateText,
                          const QString& title = QStringLiteral("提示"),
                          KeepRows keep = KeepRows::IfPassing);

// Saves the pending lines of `store`, a failure told as tellFailedSave does.
LinesSaved saveLines(view::DataStore& store, const QString& duplicateText);

// Drops the rows without a key, saves the grid (a failure told as tellFailedSave does), reads it
// again unless the typed rows are kept, appends `blankRows` blank rows and lets `cursor` follow
// the line `line` (empty: a line just deleted) that stood on `row` (to the first blank row when
// the save was refused), all without repainting in between.
void saveAndRefresh(LineCursor& cursor, const QString& duplicateText, const QString& line, int row,
                    int blankRows);

}  // namespace dulo::client
