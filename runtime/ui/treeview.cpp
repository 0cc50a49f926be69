/*
 * TreeView wraps a tree widget so that a window addresses its items by long handles. `insert`
 * hands out handles from `nextHandle_`, `items_` maps each handle to its item, and every item
 * keeps its handle, data and picture indices in user roles on column 0. Pictures are 1-based
 * indices into `pictures_`, filled by `addPicture`; `apply` and the current-item handler switch an
 * item between its normal and its selected picture. Label editing runs from `editLabel` through
 * `LabelDelegate` to `finishLabelEdit`, which asks the window's `endLabelEdit` before keeping the
 * text. Mouse, key and focus events become the `clicked`, `doubleclicked`, `rightclicked`,
 * `getFocus` and `loseFocus` signals.
 */
#include "runtime/ui/treeview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

namespace dulo::ui {

namespace {
// Roles on column 0 of each item: its handle, the window's data, the picture index and the
// selected-picture index.
constexpr int kHandleRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;
constexpr int kPictureRole = Qt::UserRole + 3;
constexpr int kSelectedPictureRole = Qt::UserRole + 4;
}  // namespace

// Hands the edited label to the window's end-of-editing handler before the tree takes it.
class LabelDelegate : public QStyledItemDelegate {
  public:
    // `committed_` tells a cancelled edit from a committed one: `setModelData` sets it before
    // `closeEditor` fires, so a revert hint with no commit means the operator cancelled.
    explicit LabelDelegate(TreeView* tree) : QStyledItemDelegate(tree), tree_(tree) {
        connect(this, &QAbstractItemDelegate::closeEditor, this,
                [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                    if (hint == QAbstractItemDelegate::RevertModelCache && !committed_) {
                        tree_->finishLabelEdit(QString(), true);
                    }
                    // Cleared after every close so the next edit starts as uncommitted.
                    committed_ = false;
                });
    }
    // Writes nothing into the model: the label changes only in `finishLabelEdit`, after the window
    // has answered.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override {
        committed_ = true;
        tree_->finishLabelEdit(static_cast<QLineEdit*>(editor)->text(), false);
    }

  private:
    TreeView* tree_;
    // Mutable because `setModelData` is const.
    mutable bool committed_ = false;
};

TreeView::TreeView(Window* w, const Rect& r, int tabOrder)
    : QTreeWidget(workspaceOf(w)), Control(this, w, r, tabOrder) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);  // labels change only through editLabel
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new LabelDelegate(this));
    // Shows the selected picture on the new current item and restores the normal picture on the
    // old one. It then records `current_` and raises `selectionchanged(before, now)` only when the
    // handles differ.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                const long n = handleOf(now);
                const long b = handleOf(before);
                if (now) {
                    const int sel = now->data(0, kSelectedPictureRole).toInt();
                    // Picture indices are 1-based: with three pictures, index 2 takes
                    // `pictures_.at(1)`. An index of 0 or one past the list leaves the icon as it
                    // is.
                    if (sel > 0 && sel <= pictures_.size()) {
                        now->setIcon(0, pictures_.at(sel - 1));
                    }
                }
                // The old item is touched only while its handle is still in `items_`; `deleteItem`
                // removes the handles before it deletes the items.
                if (before && items_.contains(b)) {
                    const int pic = before->data(0, kPictureRole).toInt();
                    before->setIcon(
                        0, pic > 0 && pic <= pictures_.size() ? pictures_.at(pic - 1) : QIcon());
                }
                // Set before the signal so that a handler reading the current handle sees the new
                // one.
                current_ = n;
                if (n != b) {
                    emit selectionchanged(b, n);
                }
            });
    place();
}

// Dotted lines tie every item to its parent and to its next sibling, and a box with + or −
// marks every item that has (or says it has) children, the top items included: the tree the
// store keepers know, whatever the style would draw.
void TreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    const int indent = indentation();
    // Without indentation there is no room for lines or boxes.
    if (indent <= 0) {
        return;
    }
    painter->save();
    painter->setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
    const int midY = rect.top() + rect.height() / 2;
    // The item's own column is the last `indent` pixels; each ancestor's lies one further left.
    int right = rect.right() + 1;
    QModelIndex at = index;
    // Walks from the item up through its ancestors, one indent further left each step, and stops
    // when a column would start left of `rect`. With indent 20 and `rect.right()` 59, the item's
    // line runs at x=50 and its parent's at x=30.
    for (bool own = true; at.isValid() && right - indent >= rect.left(); own = false) {
        const int x = right - indent / 2;
        const bool hasNext = at.sibling(at.row() + 1, 0).isValid();
        if (own) {
            // The first top-level item has nothing above it, so its line starts at its middle.
            const bool firstTop = !at.parent().isValid() && at.row() == 0;
            // The line goes on to the bottom when a sibling follows; otherwise it ends at the
            // middle, as an elbow.
            painter->drawLine(x, firstTop ? midY : rect.top(), x, hasNext ? rect.bottom() : midY);
            painter->drawLine(x, midY, right - 1, midY);
        } else if (hasNext) {
            painter->drawLine(x, rect.top(), x, rect.bottom());
        }
        right -= indent;
        at = at.parent();
    }
    const QTreeWidgetItem* item = itemFromIndex(index);
    // `ShowIndicator` is set by `apply` when the window says the item has children, so the box
    // shows before any child is inserted.
    if (item && (item->childCount() > 0 ||
                 item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator)) {
        const int x = rect.right() + 1 - indent / 2;
        // An 8×8 box centred on the item's own column holds a minus sign; the vertical stroke
        // turns it into a plus while the item is collapsed.
        const QRect box(x - 4, midY - 4, 8, 8);
        painter->setPen(QPen(palette().color(QPalette::Dark), 1));
        painter->setBrush(palette().color(QPalette::Base));
        painter->drawRect(box);
        painter->setPen(QPen(palette().color(QPalette::Text), 1));
        painter->drawLine(x - 2, midY, x + 2, midY);
        if (!isExpanded(index)) {
            painter->drawLine(x, midY - 2, x, midY + 2);
        }
    }
    painter->restore();
}

// Answers the new picture's 1-based index: the first picture added is 1.
int TreeView::addPicture(const QString& name) {
    QString path = name;
    path.replace(u'\\', u'/');
    QIcon icon;
    if (QFileInfo::exists(path)) {
        icon = QIcon(path);
    } else {
        // Stock pictures of the original platform have no files here: each gets an icon of its
        // own from the style, so that the pictures of a list stay distinct.
        static const QStyle::StandardPixmap stock[] = {
            QStyle::SP_DirIcon,     QStyle::SP_FileIcon,     QStyle::SP_DriveHDIcon,
            QStyle::SP_DirOpenIcon, QStyle::SP_ComputerIcon, QStyle::SP_TrashIcon};
        // The six stock icons are used in turn: the seventh picture gets the same icon as the
        // first, since 6 % 6 is 0.
        icon = style()->standardIcon(stock[pictures_.size() % std::size(stock)]);
    }
    pictures_.append(icon);
    return static_cast<int>(pictures_.size());
}

long TreeView::handleOf(const QTreeWidgetItem* item) const {
    // A null item maps to handle 0, the same value that means "top level" as a parent in `insert`.
    return item ? item->data(0, kHandleRole).toLongLong() : 0;
}

QTreeWidgetItem* TreeView::itemOf(long handle) const {
    return items_.value(handle, nullptr);
}

void TreeView::apply(QTreeWidgetItem* it, const TreeViewItem& item) {
    it->setText(0, item.label);
    it->setData(0, kDataRole, item.data);
    it->setData(0, kPictureRole, item.pictureIndex);
    // The selected-picture role falls back to the normal picture, so the current-item handler can
    // use it without another check.
    it->setData(0, kSelectedPictureRole,
                item.selectedPictureIndex > 0 ? item.selectedPictureIndex : item.pictureIndex);
    // The icon follows the item's present state: the selected picture only while it is the current
    // item.
    const int pic = (it == currentItem() && item.selectedPictureIndex > 0)
                        ? item.selectedPictureIndex
                        : item.pictureIndex;
    it->setIcon(0, pic > 0 && pic <= pictures_.size() ? pictures_.at(pic - 1) : QIcon());
    it->setChildIndicatorPolicy(item.children ? QTreeWidgetItem::ShowIndicator
                                              : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Answers -1 when a nonzero parent handle is unknown. Handles come from `nextHandle_++`, which
// `deleteAll` does not reset, so a handle is not handed out twice.
long TreeView::insert(long parent, const TreeViewItem& item, bool first) {
    QTreeWidgetItem* p = nullptr;
    if (parent != 0) {
        p = itemOf(parent);
        if (!p) {
            return -1;
        }
    }
    const long h = nextHandle_++;
    auto* it = new QTreeWidgetItem();
    it->setData(0, kHandleRole, static_cast<qlonglong>(h));
    apply(it, item);
    items_.insert(h, it);
    const QSignalBlocker block(this);  // inserting never changes the selection the window sees
    if (p) {
        first ? p->insertChild(0, it) : p->addChild(it);
    } else {
        first ? insertTopLevelItem(0, it) : addTopLevelItem(it);
    }
    return h;
}

long TreeView::insertItemLast(long parent, const TreeViewItem& item) {
    return insert(parent, item, false);
}

long TreeView::insertItemFirst(long parent, const TreeViewItem& item) {
    return insert(parent, item, true);
}

// Collects the whole subtree without recursion and drops every handle from `items_` before the
// items are deleted, so no handle is left pointing at a freed item. Answers 1, or -1 for an
// unknown handle.
int TreeView::deleteItem(long handle) {
    QTreeWidgetItem* it = itemOf(handle);
    if (!it) {
        return -1;
    }
    std::vector<QTreeWidgetItem*> todo{it};
    while (!todo.empty()) {
        QTreeWidgetItem* x = todo.back();
        todo.pop_back();
        items_.remove(handleOf(x));
        for (int i = 0; i < x->childCount(); ++i) {
            todo.push_back(x->child(i));
        }
    }
    delete it;  // the tree picks the next current item and raises selectionchanged
    return 1;
}

void TreeView::deleteAll() {
    // Signals are blocked, so the current-item handler does not run and `current_` has to be
    // cleared by hand.
    const QSignalBlocker block(this);
    items_.clear();
    clear();
    current_ = 0;
}

int TreeView::getItem(long handle, TreeViewItem& out) const {
    const QTreeWidgetItem* it = itemOf(handle);
    if (!it) {
        return -1;
    }
    out.label = it->text(0);
    out.data = it->data(0, kDataRole);
    out.pictureIndex = it->data(0, kPictureRole).toInt();
    out.selectedPictureIndex = it->data(0, kSelectedPictureRole).toInt();
    // Reports children when the item has real children or only carries the indicator.
    out.children =
        it->childCount() > 0 || it->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
    return 1;
}

int TreeView::setItem(long handle, const TreeViewItem& item) {
    QTreeWidgetItem* it = itemOf(handle);
    if (!it) {
        return -1;
    }
    apply(it, item);
    return 1;
}

int TreeView::setLabel(long handle, const QString& label) {
    QTreeWidgetItem* it = itemOf(handle);
    if (!it) {
        return -1;
    }
    it->setText(0, label);
    return 1;
}

// `Current` and `Root` ignore `handle`. Every other case answers -1 for an unknown handle or when
// there is no such item: for example, the parent of a top-level item.
long TreeView::findItem(TreeNavigation how, long handle) const {
    auto found = [this](const QTreeWidgetItem* it) { return it ? handleOf(it) : -1L; };
    auto* self = const_cast<TreeView*>(this);
    if (how == TreeNavigation::Current) {
        return currentItem() ? handleOf(currentItem()) : -1;
    }
    if (how == TreeNavigation::Root) {
        return found(topLevelItem(0));
    }
    const QTreeWidgetItem* it = itemOf(handle);
    if (!it) {
        return -1;
    }
    const QTreeWidgetItem* parent = it->parent();
    const int index = parent ? parent->indexOfChild(const_cast<QTreeWidgetItem*>(it))
                             : indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(it));
    auto sibling = [&](int i) -> const QTreeWidgetItem* {
        if (parent) {
            return i >= 0 && i < parent->childCount() ? parent->child(i) : nullptr;
        }
        return i >= 0 && i < topLevelItemCount() ? self->topLevelItem(i) : nullptr;
    };
    switch (how) {
        case TreeNavigation::Parent:
            return found(parent);
        case TreeNavigation::ChildOf:
            return found(it->childCount() > 0 ? it->child(0) : nullptr);
        case TreeNavigation::Next:
            return found(sibling(index + 1));
        case TreeNavigation::Previous:
            return found(sibling(index - 1));
        default:
            return -1;
    }
}

// Top-level items are at level 1 and their children at level 2; an unknown handle answers 0.
int TreeView::level(long handle) const {
    const QTreeWidgetItem* it = itemOf(handle);
    if (!it) {
        return 0;
    }
    int depth = 1;
    for (const QTreeWidgetItem* p = it->parent(); p; p = p->parent()) {
        ++depth;
    }
    return depth;
}

int TreeView::selectItem(long handle) {
    QTreeWidgetItem* it = itemOf(handle);
    if (!it) {
        return -1;
    }
    setCurrentItem(it);  // raises selectionchanged when the item changes
    return 1;
}

int TreeView::expandItem(long handle) {
    QTreeWidgetItem* it = itemOf(handle);
    if (!it) {
        return -1;
    }
    it->setExpanded(true);
    return 1;
}

// Answers -1 when the handle is unknown or label editing is turned off. The item is editable only
// for the length of the edit, because edit triggers are off.
int TreeView::editLabel(long handle) {
    QTreeWidgetItem* it = itemOf(handle);
    if (!it || !editLabels_) {
        return -1;
    }
    editing_ = it;
    it->setFlags(it->flags() | Qt::ItemIsEditable);
    scrollToItem(it);
    editItem(it, 0);
    return 1;
}

bool TreeView::isEditingLabel() const {
    return editing_ != nullptr;
}

QLineEdit* TreeView::labelEditor() const {
    if (!editing_) {
        return nullptr;
    }
    return qobject_cast<QLineEdit*>(indexWidget(indexFromItem(editing_, 0)));
}

// Does nothing when no label editor is open. Escape cancels the edit and Return commits it.
void TreeView::endEditing(bool cancel) {
    QLineEdit* ed = labelEditor();
    if (!ed) {
        return;
    }
    QKeyEvent press(QEvent::KeyPress, cancel ? Qt::Key_Escape : Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(ed, &press);
    // The delegate commits an Enter through a queued call: finish it now, as the caller
    // expects the editing to be over when this returns.
    QCoreApplication::sendPostedEvents(itemDelegate(), QEvent::MetaCall);
}

// `editing_` is cleared first, so a second call for the same edit returns at once. On a cancel the
// window's handler gets an empty text.
void TreeView::finishLabelEdit(const QString& text, bool cancelled) {
    QTreeWidgetItem* it = editing_;
    editing_ = nullptr;
    if (!it) {
        return;
    }
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    const long h = handleOf(it);
    const int answer = endLabelEdit ? endLabelEdit(h, cancelled ? QString() : text) : 0;
    // A nonzero answer from the handler keeps the old label. The `items_` check covers a handler
    // that deleted the item.
    if (!cancelled && answer == 0 && items_.contains(h)) {
        it->setText(0, text);
    }
}

// `pointer_` keeps the press in units, measured from the control's outer edge (hence the frame
// width). `h` is 0 when no item is under the pointer.
void TreeView::mousePressEvent(QMouseEvent* e) {
    pointer_ = QPoint(pixelsToUnitsX(e->position().toPoint().x() + frameWidth()),
                      pixelsToUnitsY(e->position().toPoint().y() + frameWidth()));
    const long h = handleOf(itemAt(e->position().toPoint()));
    if (e->button() == Qt::RightButton) {
        // A right-click does not move the selection; the window decides what it means.
        setFocus(Qt::MouseFocusReason);
        // A right press clears the place the menu key left, so only `pointer_` stands for this
        // click.
        menuKeyAt_.reset();
        emit rightclicked(h);
        return;
    }
    // The base class moves the selection first, so `clicked` comes after any `selectionchanged`.
    QTreeWidget::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        emit clicked(h);
    }
}

void TreeView::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeWidget::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) {
        emit doubleclicked(handleOf(itemAt(e->position().toPoint())));
    }
}

// The window system's own context-menu events are dropped: the right press and the keys below
// raise `rightclicked` themselves, once.
void TreeView::contextMenuEvent(QContextMenuEvent* e) {
    e->accept();
}

// The tree is kept without a mouse: Return (and Enter) on the current item acts as a
// double-click on it; the menu key and Shift+F10 ask for the pop-up menu of the current item,
// which stands under the item's label, where the operator looks.
void TreeView::keyPressEvent(QKeyEvent* e) {
    // While a label is being edited, Enter goes to the editor and is not a double-click.
    if (isEnterKey(*e) && !isEditingLabel() && currentItem()) {
        e->accept();
        emit doubleclicked(handleOf(currentItem()));
        return;
    }
    const bool menuKey = e->key() == Qt::Key_Menu;
    const bool shiftF10 = e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier;
    if ((!menuKey && !shiftF10) || isEditingLabel()) {
        QTreeWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    QTreeWidgetItem* it = currentItem();
    QPoint at;
    if (it) {
        scrollToItem(it);
        // One pixel under the label's bottom-left corner. With no current item, the point stays at
        // the viewport's origin and the handle is 0.
        at = visualItemRect(it).bottomLeft() + QPoint(0, 1);
    }
    at = mapToParent(viewport()->mapToParent(at));  // the tree stands in the window's workspace
    menuKeyAt_ = QPoint(pixelsToUnitsX(at.x()), pixelsToUnitsY(at.y()));
    emit rightclicked(handleOf(it));
}

// `getFocus` follows the base handling, so the tree already has the focus when the window hears of
// it.
void TreeView::focusInEvent(QFocusEvent* e) {
    QTreeWidget::focusInEvent(e);
    emit getFocus();
}

void TreeView::focusOutEvent(QFocusEvent* e) {
    QTreeWidget::focusOutEvent(e);
    // Focus that moves into the label editor stays within the tree.
    QWidget* now = QApplication::focusWidget();
    // Focus taken by a pop-up is not counted as leaving the tree either.
    if (e->reason() == Qt::PopupFocusReason || (now && isAncestorOf(now))) {
        return;
    }
    emit loseFocus();
}

}  // namespace dulo::ui
