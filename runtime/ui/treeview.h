#pragma once
// Tree view: items addressed by handles (numbers from 1; 0 = the top, -1 = none).

#include <QHash>
#include <QIcon>
#include <QTreeWidget>
#include <QVariant>
#include <functional>
#include <optional>

class QLineEdit;

#include "runtime/ui/control.h"

namespace dulo::ui {

struct TreeViewItem {
    QString label{};
    QVariant data{};
    int pictureIndex = 0;          // 1-based position in the picture list; 0 = none
    int selectedPictureIndex = 0;  // 0 = the same as pictureIndex
    bool children = false;         // the has-children mark (an expand button)
};

enum class TreeNavigation { Current, Parent, ChildOf, Next, Previous, Root };

class LabelDelegate;

class TreeView : public QTreeWidget, public Control {
    Q_OBJECT
  public:
    TreeView(Window* w, const Rect& r, int tabOrder = 0);

    // The picture list: answers the index of the added picture (from 1). A name without a
    // readable file gets a stock icon of its own.
    int addPicture(const QString& name);

    // InsertItemLast(parent, item): appends under `parent` (0 = the top); answers the handle, -1
    // when the parent does not exist.
    long insertItemLast(long parent, const TreeViewItem& item);
    long insertItemFirst(long parent, const TreeViewItem& item);
    int deleteItem(long handle);  // with its children; 1 or -1
    void deleteAll();

    int getItem(long handle, TreeViewItem& out) const;   // 1 or -1
    int setItem(long handle, const TreeViewItem& item);  // 1 or -1
    int setLabel(long handle, const QString& label);

    // FindItem(how, handle): Current (handle unused), Parent, ChildOf (first child), Next
    // (next sibling), Previous, Root (the first top item). -1 when there is none.
    [[nodiscard]] long findItem(TreeNavigation how, long handle = 0) const;
    // Depth of an item: 1 for a top item; 0 for an unknown handle.
    [[nodiscard]] int level(long handle) const;

    // SelectItem(h): makes the item current and raises `selectionchanged` when the current
    // item changes. 1 or -1.
    int selectItem(long handle);
    int expandItem(long handle);

    // Label editing: allowed only while `editLabels` is on; `editLabel` starts it on an item.
    void setEditLabels(bool on) { editLabels_ = on; }
    [[nodiscard]] bool editLabels() const { return editLabels_; }
    int editLabel(long handle);
    [[nodiscard]] bool isEditingLabel() const;
    // Ends an editing in progress as the operator would by pressing Enter (or Esc: cancel).
    void endEditing(bool cancel = false);

    // setRedraw(false/true): suspend and resume painting.
    void setRedraw(bool on) { setUpdatesEnabled(on); }

    // endlabeledit(handle, newtext) answers 1 to keep the old label, 0 to take the new text.
    // Called with a null text when the editing was cancelled.
    std::function<int(long, const QString&)> endLabelEdit;

    // The editor of a label editing in progress (null when none).
    [[nodiscard]] QLineEdit* labelEditor() const;
    // Where the pointer was at the last mouse press, in layout units from the control's top
    // left corner (PointerX, PointerY).
    [[nodiscard]] QPoint pointerPosition() const { return pointer_; }
    // Where a menu asked for by the menu key or Shift+F10 stands: under the current item, in
    // layout units of the window. None when the last `rightclicked` came from the mouse.
    [[nodiscard]] std::optional<QPoint> menuKeyPosition() const { return menuKeyAt_; }

    [[nodiscard]] long handleOf(const QTreeWidgetItem* item) const;
    [[nodiscard]] QTreeWidgetItem* itemOf(long handle) const;

  signals:
    void selectionchanged(long oldHandle, long newHandle);
    // A right press (the item under the pointer, 0 when none), or the menu key or Shift+F10
    // (the current item).
    void rightclicked(long handle);
    void doubleclicked(long handle);
    void clicked(long handle);
    void getFocus();
    void loseFocus();

  protected:
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    friend class LabelDelegate;
    long insert(long parent, const TreeViewItem& item, bool first);
    void apply(QTreeWidgetItem* it, const TreeViewItem& item);
    void finishLabelEdit(const QString& text, bool cancelled);

    QList<QIcon> pictures_;
    QHash<long, QTreeWidgetItem*> items_;
    long nextHandle_ = 1;
    long current_ = 0;
    bool editLabels_ = false;
    QTreeWidgetItem* editing_ = nullptr;
    QPoint pointer_;
    std::optional<QPoint> menuKeyAt_;
};

}  // namespace dulo::ui
