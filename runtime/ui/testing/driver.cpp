#include "runtime/ui/testing/driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <optional>
#include <string>
#include <utility>

#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/paintrecorder.h"
#include "runtime/ui/treeview.h"

namespace dulo::ui::testing {

namespace {

QString describe(const BoxRequest& box) {
    return QStringLiteral("title \"%1\", text \"%2\"").arg(box.title, box.text);
}

// A widget as a failure names it: its class, its name and the text it shows.
std::string nameOf(const QWidget* w) {
    if (!w) {
        return "nothing";
    }
    // The rows of a scroll area (a DataWindow's) are its viewport: name the area.
    if (w->objectName() == QStringLiteral("qt_scrollarea_viewport") && w->parentWidget()) {
        return "the viewport of " + nameOf(w->parentWidget());
    }
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) {
        out += QStringLiteral(" '%1'").arg(w->objectName());
    }
    QString text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        text = b->text();
    } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
        text = l->text();
    } else if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
        text = e->text();
    }
    if (!text.isEmpty()) {
        out += QStringLiteral(" \"%1\"").arg(text);
    }
    return out.toStdString();
}

// The window a message box took the activation from: the window system gives it back once the
// program waits for input again, so before the next key or click.
QPointer<QWidget>& boxedWindow() {
    static QPointer<QWidget> w;
    return w;
}

void reactivateAfterBox() {
    if (QPointer<QWidget> was = std::exchange(boxedWindow(), nullptr);
        was && !QApplication::activeWindow()) {
        QApplication::setActiveWindow(was);
    }
}

// Runs the event loop until `ready` holds, for `ms` at most; between events it waits for the
// window system's next one, so a real display's answer (an exposure, an activation) ends the
// wait as soon as it comes. Answers whether `ready` holds.
bool waitFor(const std::function<bool()>& ready, int ms = 5000) {
    if (ready()) {
        return true;
    }
    const QDeadlineTimer deadline(ms);
    QTimer bound;  // wakes the loop when no event comes
    bound.setSingleShot(true);
    bound.start(ms);
    while (!ready() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return ready();
}

// A window that a modal window other than itself (or one it belongs to) holds back: the window
// system does not make it active, and input to it is refused.
bool blockedByModal(const QWidget* top) {
    const QWidget* modal = QApplication::activeModalWidget();
    for (const QWidget* w = top; w && modal; w = w->parentWidget()) {
        if (w == modal) {
            return false;
        }
    }
    return modal != nullptr;
}

// Brings the top-level window forward and makes it the active one, as a window manager does
// when the operator clicks into it. On a real display the window is shown and made active by
// the server some time after the program asked for it, and input sent before goes nowhere: wait
// for both. Offscreen they come as window-system events at once.
void activateTop(QWidget* top) {
    reactivateAfterBox();
    if (QApplication::activeWindow() == top || QApplication::activePopupWidget()) {
        return;
    }
    if (QWindow* handle = top->windowHandle(); handle && top->isVisible()) {
        waitFor([handle] { return handle->isExposed(); });
    }
    top->activateWindow();
    QCoreApplication::processEvents();
    if (blockedByModal(top)) {
        return;  // it stays inactive, and the input it gets is refused as the operator's is
    }
    if (!waitFor([top] { return QApplication::activeWindow() == top; }) &&
        !QGuiApplication::modalWindow()) {
        QApplication::setActiveWindow(top);
    }
}

// Where a mouse action aimed at `target` lands: its top-level window and the point there, after
// checking that the target (or a part of it, such as an open cell editor) is what shows at that
// point. Null window: the action cannot be made, and the test has failed.
struct Aim {
    QWindow* window = nullptr;
    QPoint at;
};

Aim aimAt(QWidget& target, QPoint p, const std::string& what) {
    if (!target.isVisible()) {
        ADD_FAILURE() << what << " is not shown";
        return {};
    }
    QWidget* top = target.window();
    QWindow* handle = top->windowHandle();
    if (!handle) {
        ADD_FAILURE() << what << ": its window has no window on the screen";
        return {};
    }
    const QPoint at = target.mapTo(top, p);
    QWidget* hit = top->childAt(at);
    if (!hit) {
        hit = top;
    }
    if (hit != &target && !target.isAncestorOf(hit)) {
        ADD_FAILURE() << what << " is covered at (" << at.x() << ", " << at.y()
                      << ") of its window by " << nameOf(hit);
        return {};
    }
    return {handle, at};
}

// The window keys go to: an open pop-up list, else the active window, once the window system
// has made one active that no modal window holds back (a window just opened, a modal one above
// all, becomes active some time after it was asked to on a real display).
QWindow* keyWindow() {
    QWidget* w = QApplication::activePopupWidget();
    if (!w) {
        waitFor([] {
            const QWidget* active = QApplication::activeWindow();
            return active && !blockedByModal(active);
        });
        w = QApplication::activeWindow();
    }
    return w ? w->windowHandle() : QGuiApplication::focusWindow();
}

void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    reactivateAfterBox();
    QWindow* w = keyWindow();
    if (!w) {
        ADD_FAILURE() << "no active window takes the key";
        return;
    }
    QTest::keyClick(w, static_cast<Qt::Key>(key), mods);
}

// Types text key by key into whatever has the focus; characters beyond ASCII come as an input
// method commits them, to the focus object.
void typeText(const QString& text) {
    reactivateAfterBox();
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            QWindow* w = keyWindow();
            if (!w) {
                ADD_FAILURE() << "no active window takes the key";
                return;
            }
            QTest::keyClick(w, static_cast<char>(c.unicode()));
        } else if (QObject* target = QGuiApplication::focusObject()) {
            QInputMethodEvent e;
            e.setCommitString(QString(c));
            QApplication::sendEvent(target, &e);
        } else {
            ADD_FAILURE() << "nothing has the focus to take " << QString(c).toStdString();
            return;
        }
    }
}

bool hasFocusIn(const QWidget& control) {
    const QWidget* f = QApplication::focusWidget();
    return f && (f == &control || control.isAncestorOf(f));
}

// Fields that a click into only focuses.
bool takesTyping(const QWidget& w) {
    return qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QComboBox*>(&w) ||
           qobject_cast<const QAbstractSpinBox*>(&w) || qobject_cast<const QTextEdit*>(&w);
}

enum class Mouse { Click, DoubleClick, RightClick };

bool mouse(Mouse action, QWidget& target, QPoint p, const std::string& what) {
    activateTop(target.window());
    const Aim a = aimAt(target, p, what);
    if (!a.window) {
        return false;
    }
    switch (action) {
        case Mouse::Click:
            QTest::mouseClick(a.window, Qt::LeftButton, {}, a.at);
            break;
        case Mouse::DoubleClick:
            QTest::mouseDClick(a.window, Qt::LeftButton, {}, a.at);
            break;
        case Mouse::RightClick:
            QTest::mouseClick(a.window, Qt::RightButton, {}, a.at);
            break;
    }
    return true;
}

// Scrolls with clicks into the scroll bars' page areas until `where` (a point of the scroll
// area's viewport, asked anew after each step) lies in `body`, a part of the viewport.
void scrollIntoView(QAbstractScrollArea& area, const std::function<QPoint()>& where,
                    const QRect& body, const std::string& what) {
    for (int step = 0; step < 200; ++step) {
        const QPoint p = where();
        QScrollBar* bar = nullptr;
        QStyle::SubControl part = QStyle::SC_None;
        if (p.y() < body.top() || p.y() > body.bottom()) {
            bar = area.verticalScrollBar();
            part = p.y() < body.top() ? QStyle::SC_ScrollBarSubPage : QStyle::SC_ScrollBarAddPage;
        } else if (p.x() < body.left() || p.x() > body.right()) {
            bar = area.horizontalScrollBar();
            part = p.x() < body.left() ? QStyle::SC_ScrollBarSubPage : QStyle::SC_ScrollBarAddPage;
        } else {
            return;
        }
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = bar->orientation();
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = bar->sliderPosition();
        opt.sliderValue = bar->value();
        opt.singleStep = bar->singleStep();
        opt.pageStep = bar->pageStep();
        opt.upsideDown = bar->invertedAppearance();
        opt.subControls = QStyle::SC_All;
        const QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
        const int before = bar->value();
        if (!bar->isVisible() || r.isEmpty() ||
            !mouse(Mouse::Click, *bar, r.center(), "the scroll bar of " + what)) {
            break;
        }
        if (bar->value() == before) {
            break;
        }
    }
    ADD_FAILURE() << what << " cannot be scrolled into sight";
}

std::string cellName(int row, const QString& column) {
    return "cell " + std::to_string(row) + "/" + column.toStdString();
}

// The middle of a cell in the viewport, scrolled into sight; nullopt (and a failed test) when
// the cell is not shown.
std::optional<QPoint> cellPoint(DataWindow& dw, int row, const QString& column) {
    const std::string what = cellName(row, column);
    if (dw.cellRect(row, column).isEmpty()) {
        ADD_FAILURE() << what << " is not shown";
        return std::nullopt;
    }
    // A row's cell is in sight only between the header and footer bands, which stay in place.
    const QRect body = row > 0 ? dw.rowsArea() : dw.viewport()->rect();
    scrollIntoView(
        dw, [&] { return dw.cellRect(row, column).center(); }, body, what);
    return dw.cellRect(row, column).center();
}

// Opens a drop-down's list with a click on its arrow (unless a click has just opened it) and
// clicks the entry `index` (from 0) in the list, which is a window of its own; an entry out of
// the list's sight is reached with the arrow keys.
void chooseEntry(QComboBox& box, int index, const std::string& what) {
    QAbstractItemView* view = box.view();
    QWidget* popup = view->window();
    if (!popup->isVisible() || popup == box.window()) {
        QStyleOptionComboBox opt;
        opt.initFrom(&box);
        opt.editable = box.isEditable();
        opt.subControls = QStyle::SC_All;
        const QRect arrow =
            box.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, &box);
        if (!mouse(Mouse::Click, box, arrow.isEmpty() ? box.rect().center() : arrow.center(),
                   what)) {
            return;
        }
        popup = view->window();
    }
    if (!popup->isVisible() || popup == box.window()) {
        ADD_FAILURE() << what << ": the list did not open";
        return;
    }
    const QModelIndex mi = view->model()->index(index, box.modelColumn(), box.rootModelIndex());
    const QRect r = view->visualRect(mi);
    if (!r.isEmpty() && view->viewport()->rect().contains(r)) {
        mouse(Mouse::Click, *view->viewport(), r.center(), what + ": its entry");
        return;
    }
    // Out of sight: walk there with the keys from the entry the list opened on.
    int at = view->currentIndex().isValid() ? view->currentIndex().row() : -1;
    for (; at < index; ++at) {
        key(Qt::Key_Down);
    }
    for (; at > index; --at) {
        key(Qt::Key_Up);
    }
    key(Qt::Key_Return);
}

}  // namespace

Driver::Driver() {
    former_ = setDialogScript(this);
}

Driver::~Driver() {
    // Windows left open are closed as the operator would close them; boxes their closing shows
    // still come here.
    std::vector<Window*> open = openWindows();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (isValid(*it)) {
            close(*it);
        }
    }
    if (!openWindows().empty()) {
        discardAllWindows();  // a window whose closequery refused
    }
    idle();
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " queued box answer(s) never used";
    EXPECT_TRUE(responses_.empty())
        << responses_.size() << " scripted response window(s) never opened";
    setDialogScript(former_);
}

void Driver::idle() {
    reactivateAfterBox();
    // Deferred deletes are not run by processEvents alone.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!QCoreApplication::instance()->eventDispatcher()->processEvents(
                QEventLoop::AllEvents)) {
            break;
        }
    }
}

void Driver::focus(QWidget& control) {
    activateTop(control.window());
    if (hasFocusIn(control)) {
        return;
    }
    if (takesTyping(control)) {
        mouse(Mouse::Click, control, control.rect().center(), nameOf(&control));
    } else {
        // Tab round the chain once at most.
        QWidget* first = QApplication::focusWidget();
        for (int i = 0; i < 100 && !hasFocusIn(control); ++i) {
            key(Qt::Key_Tab);
            if (QApplication::focusWidget() == first) {
                break;
            }
        }
    }
    if (!hasFocusIn(control)) {
        ADD_FAILURE() << nameOf(&control) << " does not take the focus";
    }
}

void Driver::leave(QWidget& control) {
    if (!hasFocusIn(control)) {
        return;
    }
    // The window may take the focus back (a refused entry): that is the window's answer.
    key(Qt::Key_Tab);
}

void Driver::typeKeys(QWidget& control, const QString& text) {
    focus(control);
    if (!hasFocusIn(control)) {
        return;
    }
    // What the field holds is replaced, as after a triple click; nothing typed empties it.
    if (takesTyping(*QApplication::focusWidget())) {
        key(Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty()) {
            key(Qt::Key_Delete);
        }
    }
    typeText(text);
}

void Driver::type(QWidget& control, const QString& text) {
    typeKeys(control, text);
    leave(control);
}

void Driver::pressKey(QWidget& control, int k, Qt::KeyboardModifiers mods) {
    focus(control);
    if (hasFocusIn(control)) {
        key(k, mods);
    }
}

void Driver::pressKey(int k, Qt::KeyboardModifiers mods) {
    key(k, mods);
}

void Driver::typeAtFocus(const QString& text) {
    typeText(text);
}

void Driver::pressEnter(QWidget& control) {
    pressKey(control, Qt::Key_Return);
}

void Driver::click(QWidget& control) {
    mouse(Mouse::Click, control, control.rect().center(), nameOf(&control));
}

void Driver::rightClick(QWidget& control) {
    mouse(Mouse::RightClick, control, control.rect().center(), nameOf(&control));
}

namespace {
// Clicks the action where `menu` (a menu bar or an open menu) shows it.
bool clickAction(QWidget& menu, QAction* a, const std::string& what) {
    QRect r;
    if (auto* bar = qobject_cast<QMenuBar*>(&menu)) {
        r = bar->actionGeometry(a);
    } else if (auto* m = qobject_cast<QMenu*>(&menu)) {
        r = m->actionGeometry(a);
    }
    if (r.isEmpty()) {
        ADD_FAILURE() << what << " is not shown in its menu";
        return false;
    }
    return mouse(Mouse::Click, menu, r.center(), what);
}
}  // namespace

void Driver::drag(QWidget& widget, QPoint from, QPoint to) {
    activateTop(widget.window());
    const Aim a = aimAt(widget, from, nameOf(&widget));
    if (!a.window) {
        return;
    }
    const QPoint end = widget.mapTo(widget.window(), to);
    QTest::mousePress(a.window, Qt::LeftButton, {}, a.at);
    // The hand passes on its way, so that the drag starts before it ends.
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) {
        QTest::mouseMove(a.window, a.at + (end - a.at) * i / kSteps);
    }
    QTest::mouseRelease(a.window, Qt::LeftButton, {}, end);
}

bool Driver::click(MenuItem& item) {
    if (!item.usable() || !item.items().empty()) {
        return false;  // a click on it runs nothing
    }
    std::vector<MenuItem*> path;
    for (MenuItem* it = &item; it && it->parentItem(); it = it->parentItem()) {
        path.insert(path.begin(), it);
    }
    const std::string what = "menu item " + item.name().toStdString();
    // The menu shows popped up, or on the bar of the window it is attached to.
    Menu* root = item.menu();
    QWidget* at = nullptr;
    if (root && root->popup() && root->popup()->isVisible()) {
        at = root->popup();
    } else if (Window* w = root ? root->parentWindow() : nullptr;
               w && w->menu() == root && w->menuBar()->isVisible()) {
        at = w->menuBar();
    }
    if (!at) {
        // A menu on no window (a test of the menu's own commands): nothing to point at, the item
        // runs as its click would run it.
        return item.click();
    }
    bool ran = false;
    const auto c = QObject::connect(&item, &MenuItem::clicked, [&ran] { ran = true; });
    for (size_t i = 0; i < path.size(); ++i) {
        if (!clickAction(*at, path[i]->action(), what) || i + 1 == path.size()) {
            break;
        }
        // A group opens its drop-down: at once from the bar; in an open menu the mouse opens it
        // after a delay, the arrow key at once.
        QMenu* sub = path[i]->subMenu();
        if (!sub->isVisible()) {
            key(Qt::Key_Right);
        }
        if (!sub->isVisible()) {
            ADD_FAILURE() << what << ": the drop-down of " << path[i]->name().toStdString()
                          << " did not open";
            break;
        }
        at = sub;
    }
    QObject::disconnect(c);
    if (!ran) {
        ADD_FAILURE() << what << " did not run";
    }
    return ran;
}

bool Driver::click(Menu& menu, const QString& itemName) {
    MenuItem* it = menu.item(itemName);
    if (!it) {
        ADD_FAILURE() << "no menu item " << itemName.toStdString();
        return false;
    }
    return click(*it);
}

void Driver::shortcut(Window& w, const QKeySequence& keys) {
    activateTop(w.host()->window());
    for (int i = 0; i < keys.count(); ++i) {
        key(keys[i].key(), keys[i].keyboardModifiers());
    }
}

void Driver::choose(DropDownListBox& box, int index) {
    if (index < 1 || index > box.count()) {
        ADD_FAILURE() << "no item " << index << " in the list";
        return;
    }
    chooseEntry(box, index - 1, nameOf(&box));
}

void Driver::choose(DropDownListBox& box, const QString& item) {
    const int i = box.findItem(item);
    if (i < 1) {
        ADD_FAILURE() << "no item " << item.toStdString() << " in the list";
        return;
    }
    choose(box, i);
}

void Driver::doubleClick(ListBox& list, int index) {
    QListWidgetItem* it = list.item(index - 1);
    if (!it) {
        ADD_FAILURE() << "no item " << index << " in the list";
        return;
    }
    const std::string what = "item " + std::to_string(index) + " of the list";
    scrollIntoView(
        list, [&] { return list.visualItemRect(it).center(); }, list.viewport()->rect(), what);
    mouse(Mouse::DoubleClick, *list.viewport(), list.visualItemRect(it).center(), what);
}

namespace {
// Clicks at the middle of a tree item's text, scrolled into sight.
void mouseOnItem(Mouse action, TreeView& tree, long handle) {
    QTreeWidgetItem* it = tree.itemOf(handle);
    const std::string what = "tree item " + std::to_string(handle);
    if (!it) {
        ADD_FAILURE() << "no " << what;
        return;
    }
    for (QTreeWidgetItem* up = it->parent(); up; up = up->parent()) {
        if (!up->isExpanded()) {
            ADD_FAILURE() << what << " is not shown: a node above it is closed";
            return;
        }
    }
    scrollIntoView(
        tree, [&] { return tree.visualItemRect(it).center(); }, tree.viewport()->rect(), what);
    mouse(action, *tree.viewport(), tree.visualItemRect(it).center(), what);
}
}  // namespace

void Driver::rightClick(TreeView& tree, long handle) {
    mouseOnItem(Mouse::RightClick, tree, handle);
}

void Driver::clickItem(TreeView& tree, long handle) {
    mouseOnItem(Mouse::Click, tree, handle);
}

void Driver::doubleClick(TreeView& tree, long handle) {
    mouseOnItem(Mouse::DoubleClick, tree, handle);
}

void Driver::clickCell(DataWindow& dw, int row, const QString& column) {
    if (const auto p = cellPoint(dw, row, column)) {
        mouse(Mouse::Click, *dw.viewport(), *p, cellName(row, column));
    }
}

void Driver::doubleClickCell(DataWindow& dw, int row, const QString& column) {
    if (const auto p = cellPoint(dw, row, column)) {
        mouse(Mouse::DoubleClick, *dw.viewport(), *p, cellName(row, column));
    }
}

void Driver::typeCell(DataWindow& dw, int row, const QString& column, const QString& text) {
    clickCell(dw, row, column);
    // A line editor, or a drop-down that takes typed text.
    QWidget* ed = qobject_cast<QLineEdit*>(dw.editor());
    if (auto* box = qobject_cast<QComboBox*>(dw.editor()); box && box->isEditable()) {
        ed = box;
    }
    if (!ed || !ed->hasFocus() || dw.getRow() != row || dw.getColumnName() != column) {
        ADD_FAILURE() << cellName(row, column) << " takes no typing";
        return;
    }
    key(Qt::Key_A, Qt::ControlModifier);  // the click put the cursor into the cell's text
    if (text.isEmpty()) {
        key(Qt::Key_Delete);  // the operator clears the cell
    } else {
        typeText(text);
    }
    key(Qt::Key_Tab);
}

void Driver::chooseCell(DataWindow& dw, int row, const QString& column, const QString& display) {
    clickCell(dw, row, column);
    auto* box = qobject_cast<QComboBox*>(dw.editor());
    if (!box) {
        ADD_FAILURE() << cellName(row, column) << " has no drop-down";
        return;
    }
    const int i = box->findText(display);
    if (i < 0) {
        ADD_FAILURE() << "no entry " << display.toStdString() << " in the drop-down";
        return;
    }
    chooseEntry(*box, i, cellName(row, column));
    key(Qt::Key_Tab);
}

void Driver::doubleClickHeading(DataWindow& dw, const QString& column) {
    const std::string what = "the heading of " + column.toStdString();
    if (dw->definition().presentation.style != view::Style::Grid) {
        // Tabular and freeform: the heading is the text object `<column>_t` of the header band,
        // standing where the view places it.
        const view::ViewObject* o = dw->definition().object(column + QStringLiteral("_t"));
        if (!o || o->band.kind != view::BandKind::Header) {
            ADD_FAILURE() << "no heading for " << column.toStdString();
            return;
        }
        const QRect r = toPixels({o->x, o->y, o->width, o->height})
                            .translated(-dw.horizontalScrollBar()->value(), 0);
        mouse(Mouse::DoubleClick, *dw.viewport(), r.center(), what);
        return;
    }
    if (dw.cellRect(0, column).isEmpty()) {
        ADD_FAILURE() << "no heading for " << column.toStdString();
        return;
    }
    // The heading scrolls across with the rows.
    const QRect body = dw.viewport()->rect();
    scrollIntoView(
        dw, [&] { return QPoint(dw.cellRect(0, column).center().x(), body.center().y()); }, body,
        what);
    mouse(Mouse::DoubleClick, *dw.heading()->viewport(), dw.cellRect(0, column).center(), what);
}

namespace {
// What `hit` (the widget on top at `local`, in its coordinates) shows there: the nearest of it
// and its parents that shows a text.
Shown shownBy(QWidget& hit, QPoint local) {
    for (QWidget* w = &hit; w; w = w->parentWidget()) {
        const QString cls = QString::fromLatin1(w->metaObject()->className());
        if (auto* dw = qobject_cast<DataWindow*>(w)) {
            return {dw->paintedText(hit.mapTo(dw, local)), dw->isEnabled(), cls};
        }
        if (auto* le = qobject_cast<QLineEdit*>(w)) {
            if (auto* box = qobject_cast<QComboBox*>(le->parentWidget())) {
                return {box->currentText(), box->isEnabled(),
                        QString::fromLatin1(box->metaObject()->className())};
            }
            return {le->displayText(), le->isEnabled(), cls};
        }
        if (auto* box = qobject_cast<QComboBox*>(w)) {
            return {box->currentText(), box->isEnabled(), cls};
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            return {label->text(), label->isEnabled(), cls};
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            return {button->text(), button->isEnabled(), cls};
        }
        if (auto* text = qobject_cast<QTextEdit*>(w)) {
            return {text->toPlainText(), text->isEnabled(), cls};
        }
        auto* view = qobject_cast<QAbstractItemView*>(w);
        if (view && !qobject_cast<DataWindow*>(view->parentWidget())) {
            const QModelIndex i = view->indexAt(view->viewport()->mapFrom(&hit, local));
            return {i.data(Qt::DisplayRole).toString(), view->isEnabled(), cls};
        }
        if (w->isWindow()) {
            break;
        }
    }
    return {QString(), hit.isEnabled(), QString::fromLatin1(hit.metaObject()->className())};
}
}  // namespace

Shown Driver::shownAt(QWidget& window, QPoint pointInWindow) {
    QWidget* top = window.window();
    const QPoint at = window.mapTo(top, pointInWindow);
    QWidget* hit = top->childAt(at);
    if (!hit) {
        hit = top;
    }
    return shownBy(*hit, hit->mapFrom(top, at));
}

Shown Driver::shownCell(DataWindow& dw, int row, const QString& column) {
    const QRect r = dw.cellRect(row, column);
    if (r.isEmpty()) {
        return {};
    }
    QWidget* in = row == 0 && dw->definition().presentation.style == view::Style::Grid
                      ? dw.heading()->viewport()
                      : dw.viewport();
    if (!in->rect().contains(r.center())) {
        return {};  // scrolled out of sight
    }
    return shownAt(*in, r.center());
}

Shown Driver::shownField(QWidget& control) {
    return shownAt(control, control.rect().center());
}

QString Driver::markedMenuTitle(Window& window) {
    QMenuBar* bar = window.menuBar();
    if (!bar->isVisible()) {
        return {};
    }
    const QImage picture = bar->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    const QRgb mark = bar->palette().color(QPalette::Highlight).rgb();
    for (QAction* a : bar->actions()) {
        const QRect r = bar->actionGeometry(a);
        if (r.isEmpty()) {
            continue;
        }
        // Marked: the title's place is for the most part the highlight colour (its text and
        // border are the rest).
        int marked = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QPoint at(int(x * ratio), int(y * ratio));
                if (picture.valid(at) && (picture.pixel(at) & 0xffffffu) == (mark & 0xffffffu)) {
                    ++marked;
                }
            }
        }
        if (marked * 2 > r.width() * r.height()) {
            // A style may paint the title again over the mark, in the marked colour: the eye
            // reads the run on top.
            std::vector<PaintedText> shown;
            for (const PaintedText& t : paintedTexts(*bar)) {
                std::erase_if(shown,
                              [&t](const PaintedText& under) { return under.rect == t.rect; });
                shown.push_back(t);
            }
            return textIn(shown, r);
        }
    }
    return {};
}

void Driver::answerBoxes(std::initializer_list<int> answers) {
    answers_.insert(answers_.end(), answers.begin(), answers.end());
}

int Driver::messageBox(const BoxRequest& box) {
    // A box takes the activation, and with it the focus, from the window while it is up.
    if (QWidget* active = QApplication::activeWindow(); active && !boxedWindow()) {
        boxedWindow() = active;
        QApplication::setActiveWindow(nullptr);
    }
    int answer = box.defaultButton;
    if (answers_.empty()) {
        ADD_FAILURE() << "unscripted message box: " << describe(box).toStdString();
    } else {
        answer = answers_.front();
        answers_.pop_front();
        if (answer < 1 || answer > buttonCount(box.buttons)) {
            ADD_FAILURE() << "scripted answer " << answer << " does not fit the box "
                          << describe(box).toStdString();
        }
    }
    boxes_.push_back({box.title, box.text, box.icon, box.buttons, box.defaultButton, answer});
    return answer;
}

void Driver::response(Window& window) {
    const std::type_index cls = typeid(window);
    seen_.push_back(cls);
    if (responses_.empty() || responses_.front().cls != cls) {
        ADD_FAILURE() << "unscripted response window " << cls.name();
        return;  // the runtime closes it without an answer
    }
    Scripted s = std::move(responses_.front());
    responses_.pop_front();
    // The window the response window opened over gets the activation back once it has closed,
    // as from a message box.
    // The script may close the window, and the window that opened it may go with it.
    QPointer<QWidget> active = QApplication::activeWindow();
    const QPointer<QWidget> host = window.host();
    s.run(window);
    if (active && active != host.data() && !boxedWindow()) {
        boxedWindow() = active;
    }
}

bool Driver::grab(QWidget& w, const QString& pngPath) {
    idle();
    QWidget* target = &w;
    if (auto* win = qobject_cast<Window*>(&w)) {
        target = win->host();
    }
    return target->grab().save(pngPath, "PNG");
}

}  // namespace dulo::ui::testing
