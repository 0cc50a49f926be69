#pragma once
// The DataWindow control: shows a DataStore in the presentation of its view definition (grid,
// tabular or freeform, from the bands and objects at their layout-unit positions) and edits
// the current cell in place with the engine's protocol:
//
//   typed text (or a check box's new value) -> type check against the column
//   -> `itemChanged(row, column, data)` before the value is stored, answering an
//   `itemchanged::Answer`: Accept stores it, Reject refuses it, SetByHandler stores nothing and
//   shows what the handler wrote (also when the handler has read the rows anew)
//   -> a value refused by the type check (itemChanged then does not run) or by itemChanged goes
//   to `itemError`, answering an `itemerror::Answer`; a refused value keeps the cursor and the
//   focus in the cell.
//
// Edit styles (case, limit, "empty string is null", drop-down lists and views, check boxes,
// edit masks), display formats and protect expressions come from the definition through the
// store. The data text handed to the handlers is what the operator typed, or the data value
// of the chosen drop-down entry or check-box state.

#include <QAbstractScrollArea>
#include <QPointer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/paint/viewpainter.h"
#include "runtime/ui/control.h"
#include "runtime/view/datastore.h"

class QComboBox;
class QHeaderView;
class QLineEdit;
class QStandardItemModel;

namespace dulo::ui {

// The answers of an itemChanged handler. Handlers answer an int, as the event does; these are
// its values.
namespace itemchanged {
enum Answer : int {
    Accept = 0,  // the value goes into the row
    Reject = 1,  // refused (then itemError): the text stays in the editor, the cursor in the cell
    // Nothing goes in: the row shows what the handler wrote, and the cursor may leave the cell.
    SetByHandler = 2,
};
}  // namespace itemchanged

// What an itemerror handler answers about a text that failed the column's type check.
namespace itemerror {
enum Answer : int {
    RejectWithMessage = 0,  // refused, and the engine's own message is shown
    Reject = 1,             // refused quietly: the text stays in the editor, the cursor in the cell
    DropText = 3,  // the text is dropped, the cell shows its value and the cursor may leave
};
}  // namespace itemerror

class GbkLimit;

class DataWindow : public QAbstractScrollArea, public Control {
    Q_OBJECT
  public:
    DataWindow(Window* w, const Rect& r, const QString& dataObject = {}, int tabOrder = 0);
    ~DataWindow() override;

    // --- the view -------------------------------------------------------------------------
    // DataObject: loads the view (rows dropped); false when it is unknown.
    bool setDataObject(const QString& name);
    // A definition built in code; false when the store refuses it (nothing changes then).
    bool setDefinition(const view::ViewDefinition& definition);
    [[nodiscard]] QString dataObject() const { return store_->dataObject(); }
    // The rows, the database and the attributes: everything a DataStore does, e.g.
    // `dw_1->retrieve()`, `dw_1->setItem(1, "x", v)`, `dw_1->modify("x_t.text='…'")`.
    [[nodiscard]] view::DataStore& store() { return *store_; }
    view::DataStore* operator->() { return store_.get(); }
    // GetChild: a nested report or a drop-down view's lookup store.
    view::DataStore* getChild(const QString& name) { return store_->getChild(name); }

    // --- the current cell -----------------------------------------------------------------
    [[nodiscard]] int getRow() const;
    // SetRow: makes `row` current (rowfocuschanged when it changes); 1 or -1.
    int setRow(int row);
    [[nodiscard]] int getColumn() const { return column_; }
    [[nodiscard]] QString getColumnName() const;
    int setColumn(int column);
    int setColumn(const QString& name);
    int scrollToRow(int row);
    // The text in the editor of the current cell (GetText / SetText).
    [[nodiscard]] QString getText() const;
    int setText(const QString& text);
    // AcceptText: runs the edit protocol on a pending edit; 1 accepted or nothing pending,
    // -1 refused (the editor keeps the text).
    int acceptText();

    // SetRedraw(false/true): suspend and resume painting.
    void setRedraw(bool on);
    bool redraw() const;

    // --- events with an answer ------------------------------------------------------------
    std::function<int(int row, const QString& column, const QString& data)> itemChanged;
    std::function<int(int row, const QString& column, const QString& data)> itemError;
    // dberror: answers a view::dberror::Answer; unset, the engine shows its own message.
    std::function<int(const view::DbError& error)> dbError;

    // --- a grid that saves each line as it is typed ---------------------------------------
    // `keyColumn` holds each line's own value, null on the blank rows where new lines are typed;
    // empty: an ordinary grid. In a grid of lines neither Tab nor Return (nor keypad Enter)
    // takes the cursor onto another line, whatever the save of the cell did to the rows: both go
    // on through the line's cells that take input, and past its last one to the first blank row
    // (from a blank row to the next blank row; past the last one Tab goes on to the next control
    // and Return stays). Shift+Tab goes back through the line, and from its first cell to the
    // previous control. A click that saves the cell it leaves ends on the line clicked, wherever
    // the save put it. The arrow keys and the mouse reach every line.
    void setLineKey(const QString& keyColumn) { lineKey_ = keyColumn; }
    [[nodiscard]] const QString& lineKey() const { return lineKey_; }

    // --- for drivers and tests ------------------------------------------------------------
    // The pixels of a cell in the viewport (with row 0: the heading of a grid column, in the
    // heading's viewport, or an object of another view's header band); empty when not shown.
    [[nodiscard]] QRect cellRect(int row, const QString& column) const;
    // The editor of the current cell: a line edit, a drop-down list, or null.
    [[nodiscard]] QWidget* editor() const;
    // The part of the viewport where the rows scroll; the header and footer bands stay put.
    [[nodiscard]] QRect rowsArea() const;
    [[nodiscard]] QHeaderView* heading() const { return header_; }
    // The grid's columns left to right as shown.
    [[nodiscard]] QStringList gridColumns() const;
    // The text painted at `pos` (the control's coordinates) in the object there (a cell, a
    // heading, a computed field), read back from one paint of the control: the painting the
    // screen gets, an open editor left out. Empty where no text is painted.
    [[nodiscard]] QString paintedText(const QPoint& pos);

  signals:
    void clicked(int row, const QString& objectName, const QString& objectType);
    void doubleclicked(int row, const QString& objectName, const QString& objectType);
    void rowfocuschanged(int row);
    void itemfocuschanged(int row, const QString& column);
    void getFocus();
    void loseFocus();

  protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    struct Line;  // one band on one row of the scrolled area
    struct Hit {
        int row = 0;
        const view::ViewObject* object = nullptr;
        QRect rect;  // the object's pixels in the viewport
    };

    void connectStore();
    void rebuild();  // after the definition or the rows changed
    void rebuildHeader();
    void layoutLines();
    void ensureLines() const;  // lays out the lines the redraw held back
    [[nodiscard]] bool isGrid() const;
    [[nodiscard]] int headerPixels() const;
    [[nodiscard]] int footerPixels() const;
    [[nodiscard]] QRect objectRect(const view::ViewObject& o, const Line& line) const;
    [[nodiscard]] Hit hitTest(const QPoint& p) const;
    [[nodiscard]] QString objectType(const view::ViewObject* o) const;
    [[nodiscard]] int sectionOf(const QString& column) const;  // grid heading section, or -1
    // The one painter of the view's objects, placing a grid's columns by the heading.
    [[nodiscard]] paint::ViewPainter screenPainter() const;
    bool paintHeading(QPainter& p, const QRect& rect, int logical) const;

    // Editing.
    [[nodiscard]] std::vector<QString> tabColumns() const;
    // Tab and Shift+Tab: the next (previous) cell that takes input, row after row; past the
    // last (first) one the focus moves on to the window's next (previous) control.
    void tabFrom(bool back);
    // Tab (back: Shift+Tab), or Return in a grid of lines (`mayLeave` false: it never leaves the
    // control).
    void stepFrom(bool back, bool mayLeave);
    // In a grid of lines: whether `row` holds a line, and the first blank row after `row` (0:
    // none).
    [[nodiscard]] bool holdsLine(int row) const;
    [[nodiscard]] int blankRowAfter(int row) const;
    // In a grid of lines, the row that a click on `row` means once the cell left has been saved:
    // the line that stood there (`line`, null on a blank row), wherever the save put it.
    [[nodiscard]] int rowClicked(int row, int left, const QVariant& line) const;
    // The cell that Tab (back: Shift+Tab) goes to from a cell, as {row, column};
    // row 0 when none follows in this control.
    [[nodiscard]] std::pair<int, int> nextTabCell(int row, int column, bool back) const;
    // The cell that takes input after (back: before) the `i`th column of the tab order in `row`.
    [[nodiscard]] std::pair<int, int> tabCellAfter(int row, int i, bool back) const;
    // A cell of the tab order that the cursor stops on: shown and not protected; a display-only
    // one takes the cursor without an editor.
    [[nodiscard]] bool takesTab(int row, int column) const;
    // Some column takes typed text (then Return moves on between the cells).
    [[nodiscard]] bool takesTyping() const;
    // doubleclicked, for the mouse and for its key alike.
    void raiseDoubleClicked(int row, const view::ViewObject* o);
    // The focus is in this control, also while its window is inactive (a message box is up):
    // the editor it opens takes it, so that the keys come back to the cell.
    [[nodiscard]] bool holdsFocus() const;
    // The focus has gone to another control: the pending text is taken and losefocus raised.
    void leaveControl();
    // A click that opened the editor of its cell goes on to the editor, which acts on it.
    void passOn(QMouseEvent* e);
    // A mouse event of the viewport sent on to `target`, a widget inside it, at the same place.
    void forwardMouse(QWidget& target, const QMouseEvent& e);
    bool moveTo(int row, int column);  // accepts a pending edit first; false when refused
    void scrollToColumn();  // across, until the current cell shows whole (or from its left)
    void openEditor();
    void closeEditor();
    void placeEditor();
    // The edit protocol on a value entered into the current cell, typed (acceptText) or set at
    // once (a check box's click or Space): the type check, itemchanged, and for a value refused
    // by either itemerror and the focus back to the cell. 1 taken (or dropped by itemerror), -1
    // refused.
    int enterValue(const QString& data);
    [[nodiscard]] QString editTextOf(int row, int column) const;
    [[nodiscard]] const view::ViewObject* columnObject(int column) const;
    [[nodiscard]] QString pendingData() const;

    std::unique_ptr<view::DataStore> store_;
    QHeaderView* header_ = nullptr;
    QStandardItemModel* headerModel_ = nullptr;
    QLineEdit* lineEditor_ = nullptr;
    GbkLimit* limit_ = nullptr;  // the line editor's edit limit
    QComboBox* listEditor_ = nullptr;
    QList<QVariant> listData_;  // data values of the drop-down editor's entries
    std::vector<Line> lines_;
    bool linesStale_ = false;  // rows changed while the redraw was off
    int column_ = 0;
    bool editing_ = false;
    bool dirty_ = false;
    QString original_;
    bool rebuilding_ = false;
    bool inProtocol_ = false;
    bool inCellEvent_ = false;  // the window's handler of a double-click runs
    // The change handler put the cursor on a row itself (the rows read again in another order).
    bool movedByHandler_ = false;
    QString lineKey_;  // a grid of lines: the column that tells a line from a blank row
    QPointer<QWidget> mouseTarget_;  // the editor a click went on to, until the button is up
};

}  // namespace dulo::ui
