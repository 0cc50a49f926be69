#include "runtime/ui/testing/driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/treeview.h"

namespace dulo::ui::testing {

namespace {

QString describe(const BoxRequest& box) {
    return QStringLiteral("title \"%1\", text \"%2\"").arg(box.title, box.text);
}

// Offscreen windows are not activated by showing them; focus events need an active window.
void activate(QWidget& w) {
    QWidget* top = w.window();
    if (QApplication::activeWindow() != top) {
        QApplication::setActiveWindow(top);
    }
}

// Types text key by key; characters beyond ASCII come as an input method commits them.
void typeText(QWidget* target, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(target, static_cast<char>(c.unicode()));
        } else {
            QInputMethodEvent e;
            e.setCommitString(QString(c));
            QApplication::sendEvent(target, &e);
        }
    }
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
    activate(control);
    control.setFocus(Qt::TabFocusReason);
    if (QApplication::focusWidget() != &control &&
        !control.isAncestorOf(QApplication::focusWidget())) {
        // The window is hidden or the platform refused: deliver the event as the focus change
        // would.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(&control, &in);
    }
}

void Driver::leave(QWidget& control) {
    QWidget* next = control.nextInFocusChain();
    while (next && next != &control &&
           (!next->isEnabled() || !next->isVisible() || next->focusPolicy() == Qt::NoFocus ||
            next->isAncestorOf(&control) || control.isAncestorOf(next))) {
        next = next->nextInFocusChain();
    }
    if (next && next != &control) {
        next->setFocus(Qt::TabFocusReason);
    }
    if (control.hasFocus() || control.isAncestorOf(QApplication::focusWidget())) {
        // Nothing else can take the focus: the operator left for another window.
        control.clearFocus();
    }
}

void Driver::typeKeys(QWidget& control, const QString& text) {
    focus(control);
    if (auto* le = qobject_cast<QLineEdit*>(&control)) {
        le->selectAll();
    }
    QWidget* target = &control;
    if (auto* combo = qobject_cast<QComboBox*>(&control); combo && combo->lineEdit()) {
        target = combo->lineEdit();
        combo->lineEdit()->selectAll();
    }
    typeText(target, text);
}

void Driver::type(QWidget& control, const QString& text) {
    typeKeys(control, text);
    leave(control);
}

void Driver::pressKey(QWidget& control, int key, Qt::KeyboardModifiers mods) {
    focus(control);
    QTest::keyClick(&control, static_cast<Qt::Key>(key), mods);
}

void Driver::pressEnter(QWidget& control) {
    pressKey(control, Qt::Key_Return);
}

void Driver::click(QAbstractButton& button) {
    activate(button);
    if (button.focusPolicy() != Qt::NoFocus && button.isEnabled()) {
        button.setFocus(Qt::MouseFocusReason);  // a click takes the focus first, as a mouse does
    }
    QTest::mouseClick(&button, Qt::LeftButton);
}

bool Driver::click(MenuItem& item) {
    return item.click();
}

bool Driver::click(Menu& menu, const QString& itemName) {
    MenuItem* it = menu.item(itemName);
    if (!it) {
        ADD_FAILURE() << "no menu item " << itemName.toStdString();
        return false;
    }
    return it->click();
}

void Driver::shortcut(Window& w, const QKeySequence& keys) {
    activate(w);
    QTest::keySequence(&w, keys);
}

void Driver::choose(DropDownListBox& box, int index) {
    focus(box);
    // The list's choice as the mouse makes it: the view activates the item.
    box.showPopup();
    QAbstractItemView* view = box.view();
    const QModelIndex mi = view->model()->index(index - 1, box.modelColumn());
    view->setCurrentIndex(mi);
    QTest::keyClick(view, Qt::Key_Return);
    box.hidePopup();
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
    activate(list);
    QListWidgetItem* it = list.item(index - 1);
    if (!it) {
        ADD_FAILURE() << "no item " << index << " in the list";
        return;
    }
    const QPoint p = list.visualItemRect(it).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, p);
}

namespace {
QPoint pointOf(TreeView& tree, long handle) {
    QTreeWidgetItem* it = tree.itemOf(handle);
    if (!it) {
        ADD_FAILURE() << "no tree item " << handle;
        return {};
    }
    tree.scrollToItem(it);
    return tree.visualItemRect(it).center();
}
}  // namespace

void Driver::rightClick(TreeView& tree, long handle) {
    activate(tree);
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, pointOf(tree, handle));
}

void Driver::clickItem(TreeView& tree, long handle) {
    activate(tree);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, pointOf(tree, handle));
}

void Driver::doubleClick(TreeView& tree, long handle) {
    activate(tree);
    const QPoint p = pointOf(tree, handle);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, p);
}

namespace {
QPoint cellPoint(DataWindow& dw, int row, const QString& column) {
    dw.scrollToRow(row);
    const QRect r = dw.cellRect(row, column);
    if (r.isEmpty()) {
        ADD_FAILURE() << "cell " << row << "/" << column.toStdString() << " is not shown";
    }
    return r.center();
}
}  // namespace

void Driver::clickCell(DataWindow& dw, int row, const QString& column) {
    activate(dw);
    QTest::mouseClick(dw.viewport(), Qt::LeftButton, {}, cellPoint(dw, row, column));
}

void Driver::doubleClickCell(DataWindow& dw, int row, const QString& column) {
    activate(dw);
    const QPoint p = cellPoint(dw, row, column);
    QTest::mouseClick(dw.viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(dw.viewport(), Qt::LeftButton, {}, p);
}

void Driver::typeCell(DataWindow& dw, int row, const QString& column, const QString& text) {
    clickCell(dw, row, column);
    auto* ed = qobject_cast<QLineEdit*>(dw.editor());
    if (!ed || dw.getRow() != row || dw.getColumnName() != column) {
        ADD_FAILURE() << "cell " << row << "/" << column.toStdString() << " takes no typing";
        return;
    }
    ed->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(ed, Qt::Key_Delete);  // the operator clears the cell
    } else {
        typeText(ed, text);
    }
    QTest::keyClick(ed, Qt::Key_Tab);
}

void Driver::chooseCell(DataWindow& dw, int row, const QString& column, const QString& display) {
    clickCell(dw, row, column);
    auto* box = qobject_cast<QComboBox*>(dw.editor());
    if (!box) {
        ADD_FAILURE() << "cell " << row << "/" << column.toStdString() << " has no drop-down";
        return;
    }
    const int i = box->findText(display);
    if (i < 0) {
        ADD_FAILURE() << "no entry " << display.toStdString() << " in the drop-down";
        return;
    }
    box->showPopup();
    box->view()->setCurrentIndex(box->model()->index(i, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
    box->hidePopup();
    QTest::keyClick(box, Qt::Key_Tab);
}

void Driver::doubleClickHeading(DataWindow& dw, const QString& column) {
    activate(dw);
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
        QTest::mouseDClick(dw.viewport(), Qt::LeftButton, {}, r.center());
        return;
    }
    const QRect r = dw.cellRect(0, column);
    if (r.isEmpty()) {
        ADD_FAILURE() << "no heading for " << column.toStdString();
        return;
    }
    QTest::mouseDClick(dw.heading()->viewport(), Qt::LeftButton, {}, r.center());
}

void Driver::answerBoxes(std::initializer_list<int> answers) {
    answers_.insert(answers_.end(), answers.begin(), answers.end());
}

int Driver::messageBox(const BoxRequest& box) {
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
    s.run(window);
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
