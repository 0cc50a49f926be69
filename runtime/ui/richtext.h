#pragma once
// Rich text control, used to show text documents: a GBK text file loaded as plain text,
// read-only when display-only, with line-based selection and scrolling.
//
// A line is a line of the document (a paragraph of the file), counted from 1; positions within
// a line count characters from 1. A selection that runs past the end of a line stops there.

#include <QPlainTextEdit>

#include "runtime/ui/control.h"

namespace dulo::ui {

class RichText : public QPlainTextEdit, public Control {
    Q_OBJECT
  public:
    RichText(Window* w, const Rect& r, int tabOrder = 0);

    // InsertDocument(file, clearFlag, FileTypeText): loads the GBK text file, replacing the
    // content when `clear`; answers 1, or -1 when the file cannot be read (content unchanged).
    int insertDocument(const QString& file, bool clear);
    void setDisplayOnly(bool on);
    [[nodiscard]] bool displayOnly() const { return isReadOnly(); }

    [[nodiscard]] int lineCount() const;
    // SelectText(fromLine, fromChar, toLine, toChar): selects and brings the selection into
    // view; answers the number of characters selected, -1 for a line out of range.
    int selectText(int fromLine, int fromChar, int toLine, int toChar);
    [[nodiscard]] QString selectedText() const;
    // The line that holds the selection (its caret end).
    [[nodiscard]] int selectedLine() const;
    // Scroll(n): moves the view down (n > 0) or up by n lines.
    void scroll(int lines);
    // The first line in view.
    [[nodiscard]] int firstVisibleLine() const;
};

}  // namespace dulo::ui
