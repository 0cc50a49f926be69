#pragma once
// The test driver: opens windows as the menu would, types and clicks as an operator would,
// answers message boxes and response windows from a script and records every box shown.
//
//   ui::testing::Driver d;
//   d.answerBoxes({1});                         // "Yes" to the next box
//   d.answerResponse<w_picker>("A00001");       // the picker answers a code
//   auto* w = d.open<w_user_login>();
//   d.type(w->sle_2, "secret");
//   d.click(w->cb_ok);
//   EXPECT_EQ(d.boxes().at(0).text, "对不起！用户名或密码错误，请重试。");
//
// A box or response window that the script did not foresee fails the running test and is
// answered at once (the default button; the window closed without an answer): nothing blocks.
//
// Input goes in as the window system delivers it: the mouse to the top-level window at a point,
// where Qt finds the widget on top there (an open cell editor, a drop-down's list, a scroll bar,
// another window's control), and keys to the focus widget of the active window. Before input
// goes to a window the driver waits, as the operator does, until the window system has shown it
// and made it active (at once offscreen; on a real display some time after it opened), five
// seconds at most. An action aimed at a control or a cell that something else covers fails the
// test. What the operator sees is
// read the same way: `shownAt` answers what the widget on top at a place shows, or the text a
// DataWindow painted there.

#include <QString>
#include <deque>
#include <functional>
#include <initializer_list>
#include <typeindex>
#include <vector>

#include "runtime/ui/messagebox.h"
#include "runtime/ui/window.h"

class QHeaderView;

class QAbstractButton;
class QWidget;

namespace dulo::ui {
class MenuItem;
class Menu;
class DropDownListBox;
class ListBox;
class CheckBox;
class TreeView;
class DataWindow;
}  // namespace dulo::ui

namespace dulo::ui::testing {

// What is shown at a place of a window: the text and state of the widget on top there (a line
// edit's text, a drop-down's current text, a label's or a button's caption), or the text a
// DataWindow painted in the cell there.
struct Shown {
    QString text;
    bool enabled = true;
    QString widgetClass;  // the class of the widget that shows it
};

struct ShownBox {
    QString title;
    QString text;
    Icon icon = Icon::Information;
    Buttons buttons = Buttons::OK;
    int defaultButton = 1;
    int answer = 0;
};

class Driver : public DialogScript {
  public:
    Driver();
    // Closes every window still open (running their closing events), checks that every queued
    // answer was used, and removes the script.
    ~Driver() override;
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // --- windows -------------------------------------------------------------------------
    // Opens a window as the menu would. A response window opened here does not hold the test:
    // the test drives it and reads its answer from ui::message() once it has closed.
    template <class W>
    W* open(const Parm& parm = {}) {
        return static_cast<W*>(openWindow(
            typeid(W), [] { return new W; }, parm, nullptr, false, OpenWait::NoWait));
    }
    template <class W>
    W* openSheet(const Parm& parm, Window* frame) {
        return static_cast<W*>(openWindow(
            typeid(W), [] { return new W; }, parm, frame, true, OpenWait::NoWait));
    }

    // --- operator input ------------------------------------------------------------------
    // Focus into the control, select its text, type `text` key by key (an empty text deletes
    // what the field holds), then leave it with Tab, so getfocus, modified and losefocus come
    // as a person causes them.
    void type(QWidget& control, const QString& text);
    // The same without leaving the control.
    void typeKeys(QWidget& control, const QString& text);
    // Keys go to the control once it has the focus (taken as in `focus`).
    void pressKey(QWidget& control, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // The keyboard alone: a key, or a text key by key, to the focus widget of the active window,
    // wherever the focus stands.
    void pressKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    void typeAtFocus(const QString& text);
    void pressEnter(QWidget& control);
    // Takes the focus into the control as a person does: a text field by a click into it, any
    // other control with Tab through the window's tab chain (a click would press a button).
    void focus(QWidget& control);
    // Moves the focus out of the control with Tab.
    void leave(QWidget& control);
    // Clicks the middle of a control (a button, a check box, a picture …).
    void click(QWidget& control);
    // Clicks the middle of a control with the right button (a text field's edit menu).
    void rightClick(QWidget& control);
    // Presses the left button at `from` (the widget's coordinates), moves the mouse to `to` and
    // lets go there: a heading's border or a heading dragged.
    void drag(QWidget& widget, QPoint from, QPoint to);
    // Clicks a menu item where its menu shows (popped up, or on its window's menu bar, opening
    // the drop-downs on the way); answers false when the item was not usable (disabled, hidden,
    // or a modal window in the way) and nothing ran.
    bool click(MenuItem& item);
    bool click(Menu& menu, const QString& itemName);
    // Presses a shortcut key in the window (F1 …).
    void shortcut(Window& w, const QKeySequence& keys);
    // Opens the list with a click on its arrow and clicks the item (index from 1).
    void choose(DropDownListBox& box, int index);
    void choose(DropDownListBox& box, const QString& item);
    void doubleClick(ListBox& list, int index);
    void rightClick(TreeView& tree, long handle);
    void doubleClick(TreeView& tree, long handle);
    void clickItem(TreeView& tree, long handle);

    // DataWindow cells, as with the mouse and the keyboard; a cell out of sight is first
    // scrolled to with the scroll bars. `typeCell` clicks the cell, types the text and presses
    // Tab to move on (the edit protocol runs then).
    void clickCell(DataWindow& dw, int row, const QString& column);
    void doubleClickCell(DataWindow& dw, int row, const QString& column);
    void typeCell(DataWindow& dw, int row, const QString& column, const QString& text);
    // Chooses the entry showing `display` in the drop-down of a cell, then presses Tab.
    void chooseCell(DataWindow& dw, int row, const QString& column, const QString& display);
    // The heading of a grid column, or the header band's text `<column>_t` of another view.
    void doubleClickHeading(DataWindow& dw, const QString& column);

    // --- what is shown -------------------------------------------------------------------
    // What is shown at `pointInWindow` of `window` (any widget: the point is in its
    // coordinates), from the widget on top there.
    [[nodiscard]] Shown shownAt(QWidget& window, QPoint pointInWindow);
    // What is shown in the middle of a cell (row 0: the heading of a grid column): an open
    // editor's text where one covers it, else the text the DataWindow painted there.
    [[nodiscard]] Shown shownCell(DataWindow& dw, int row, const QString& column);
    // What is shown in the middle of a control.
    [[nodiscard]] Shown shownField(QWidget& control);
    // The title the window's menu bar shows marked, painted over in the highlight colour (an open
    // drop-down's, or the one the keys have reached after Alt); empty when it marks none.
    [[nodiscard]] QString markedMenuTitle(Window& window);

    // --- boxes and response windows ------------------------------------------------------
    // Answers for the next message boxes, in order (1 = the first button).
    void answerBoxes(std::initializer_list<int> answers);
    // The next response window of class W answers `value` right after its `open`.
    template <class W>
    void answerResponse(const Parm& value) {
        responses_.push_back({typeid(W), [value](Window& w) { closeWithReturn(&w, value); }});
    }
    // The next response window of class W is driven by `fn` (it should close the window).
    template <class W>
    void onResponse(std::function<void(W&)> fn) {
        responses_.push_back(
            {typeid(W), [fn = std::move(fn)](Window& w) { fn(static_cast<W&>(w)); }});
    }
    // Every box shown since the driver was made (or since clearBoxes), in order.
    [[nodiscard]] const std::vector<ShownBox>& boxes() const { return boxes_; }
    void clearBoxes() { boxes_.clear(); }
    // Classes of the response windows handed to the script, in order.
    [[nodiscard]] const std::vector<std::type_index>& responsesSeen() const { return seen_; }

    // --- loop and pictures ---------------------------------------------------------------
    // Runs the event loop until nothing is pending (posted events, deferred deletes); never
    // sleeps, so a timer is fired by calling the window's `timer()`.
    void idle();
    // Writes the window (or any widget) as it shows to a PNG file; answers success.
    bool grab(QWidget& w, const QString& pngPath);

    // DialogScript
    int messageBox(const BoxRequest& box) override;
    void response(Window& window) override;

  private:
    struct Scripted {
        std::type_index cls;
        std::function<void(Window&)> run;
    };
    DialogScript* former_ = nullptr;
    std::deque<int> answers_;
    std::deque<Scripted> responses_;
    std::vector<ShownBox> boxes_;
    std::vector<std::type_index> seen_;
};

}  // namespace dulo::ui::testing
