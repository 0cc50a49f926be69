/*
 * Builds a menu as a tree of MenuItem objects, each wrapping a QAction, where a group gets its
 * QMenu drop-down only when its first child is added. An item made with a parent joins the
 * parent's children and puts its action into the parent's drop-down, so construction order is menu
 * order; the destructor undoes both. The root, a Menu, has no action but owns its QMenu from the
 * start, and popMenu shows that. usable() walks up through the parents and checks the
 * application's modal window before click() emits clicked.
 */
#include "runtime/ui/menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "runtime/ui/window.h"

namespace dulo::ui {

// The root has no action, so enabled() and visible() answer true for it and isSeparator() answers
// false.
MenuItem::MenuItem(const QString& name) : name_(name) {
    sub_ = new QMenu();  // the root's items, for PopMenu
}

MenuItem::MenuItem(MenuItem* parent, const QString& name, const QString& caption,
                   const QKeySequence& shortcut)
    : name_(name), parent_(parent) {
    setObjectName(name);
    // A separator carries no text: some styles would draw it as a section title.
    const bool separator = caption == QStringLiteral("-");
    // Parented to this item, so the QAction goes when the QObject base of the item is destroyed.
    action_ = new QAction(separator ? QString() : caption, this);
    action_->setObjectName(name);
    action_->setSeparator(separator);
    if (!shortcut.isEmpty()) {
        action_->setShortcut(shortcut);
    }
    // Both routes raise the same signal: the action's triggered when the operator picks it, and
    // click() from code.
    connect(action_, &QAction::triggered, this, [this] { emit clicked(); });
    if (parent_) {
        parent_->addChild(this);
    }
}

MenuItem::~MenuItem() {
    if (parent_) {
        auto& siblings = parent_->children_;
        // Dropping this from the parent's list keeps Menu::item and every walk over the children
        // off a destroyed item.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        if (parent_->sub_ && action_) {
            // The action leaves the parent's drop-down here, before the QObject base deletes it.
            parent_->sub_->removeAction(action_);
        }
    }
    // The drop-down is made without a QObject parent, so it must be deleted explicitly.
    delete sub_;
}

void MenuItem::addChild(MenuItem* child) {
    children_.push_back(child);
    // The first child turns a command into a group: its drop-down takes the current caption as
    // title and hangs on the action. For the root `sub_` already exists, so its null `action_` is
    // never touched here.
    if (!sub_) {
        sub_ = new QMenu();
        sub_->setTitle(action_->text());
        action_->setMenu(sub_);
    }
    sub_->addAction(child->action_);
}

QString MenuItem::text() const {
    if (isSeparator()) {
        return QStringLiteral("-");
    }
    return action_ ? action_->text() : QString();
}

void MenuItem::setText(const QString& caption) {
    if (action_) {
        action_->setText(caption);
    }
    // A group's drop-down title follows its caption.
    if (sub_ && action_) {
        sub_->setTitle(caption);
    }
}

bool MenuItem::enabled() const {
    return !action_ || action_->isEnabled();
}
void MenuItem::setEnabled(bool on) {
    if (action_) {
        action_->setEnabled(on);
    }
}
bool MenuItem::visible() const {
    return !action_ || action_->isVisible();
}
void MenuItem::setVisible(bool on) {
    if (action_) {
        action_->setVisible(on);
    }
}
bool MenuItem::isSeparator() const {
    return action_ && action_->isSeparator();
}
QKeySequence MenuItem::shortcut() const {
    return action_ ? action_->shortcut() : QKeySequence();
}

Menu* MenuItem::menu() const {
    const MenuItem* top = this;
    while (top->parent_) {
        top = top->parent_;
    }
    // Climbs to the item with no parent; qobject_cast answers null when that top is a plain
    // MenuItem and not a Menu.
    return qobject_cast<Menu*>(const_cast<MenuItem*>(top));
}

Window* MenuItem::parentWindow() const {
    Menu* m = menu();
    return m ? m->parentWindow() : nullptr;
}

bool MenuItem::usable() const {
    if (isSeparator()) {
        return false;
    }
    // Starts at the item itself; the root passes because its enabled and visible answer true.
    for (const MenuItem* it = this; it; it = it->parent_) {
        if (!it->enabled() || !it->visible()) {
            return false;
        }
    }
    // A modal window other than the menu's own holds the menu.
    QWidget* modal = QApplication::activeModalWidget();
    Window* w = parentWindow();
    // With a response window open over the menu's window, `modal` is that response window, neither
    // `w` nor an ancestor of it, so the item is not usable. With no window attached and a modal
    // one up, it is not usable either.
    return !modal || (w && (modal == w || modal->isAncestorOf(w)));
}

bool MenuItem::click() {
    // A group has a drop-down, so clicking it does nothing and answers false, as an unusable item
    // does.
    if (!usable() || sub_) {
        return false;
    }
    emit clicked();
    return true;
}

Menu::Menu(const QString& name) : MenuItem(name) {
    setObjectName(name);
}

Menu::~Menu() = default;

MenuItem* Menu::item(const QString& name) const {
    // A stack walk from the back, depth first; when two items share a name, which one is found
    // follows this stack order.
    std::vector<MenuItem*> todo(items().begin(), items().end());
    while (!todo.empty()) {
        MenuItem* it = todo.back();
        todo.pop_back();
        if (it->name() == name) {
            return it;
        }
        todo.insert(todo.end(), it->items().begin(), it->items().end());
    }
    return nullptr;
}

Window* Menu::parentWindow() const {
    return window_.data();
}

void Menu::attachTo(Window* w) {
    window_ = w;
}

void Menu::popMenu(Window* w, int x, int y) {
    // The window and position are kept even when nothing is shown (a null window or no drop-down).
    window_ = w;
    poppedAt_ = QPoint(x, y);
    if (!w || !subMenu()) {
        return;
    }
    // Layout units become pixels in the window's workspace, then screen coordinates for the
    // pop-up.
    const QPoint local(unitsToPixelsX(x), unitsToPixelsY(y));
    subMenu()->popup(w->workspace()->mapToGlobal(local));
}

}  // namespace dulo::ui
