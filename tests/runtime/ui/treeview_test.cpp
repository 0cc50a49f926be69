// Tree view: handles and navigation, selection by the program and the operator, label editing
// whose end event decides the label, right-click and the menu keys, lose-focus.

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

#include "runtime/ui/controls.h"
#include "runtime/ui/testing/driver.h"
#include "runtime/ui/treeview.h"
#include "runtime/ui/window.h"

using namespace dulo::ui;
using dulo::ui::testing::Driver;

namespace {

class w_tree : public Window {
  public:
    w_tree() : Window({.kind = WindowKind::Popup, .width = 2000, .height = 1400}) {
        QObject::connect(&tv_1, &TreeView::selectionchanged, this, [this](long o, long n) {
            events << QStringLiteral("selectionchanged(%1,%2)").arg(o).arg(n);
        });
        QObject::connect(&tv_1, &TreeView::rightclicked, this,
                         [this](long h) { events << QStringLiteral("rightclicked(%1)").arg(h); });
        QObject::connect(&tv_1, &TreeView::loseFocus, this, [this] { events << "losefocus"; });
        QObject::connect(&tv_1, &TreeView::doubleclicked, this,
                         [this](long h) { events << QStringLiteral("doubleclicked(%1)").arg(h); });
        tv_1.endLabelEdit = handler(this, &w_tree::tv_1_endlabeledit);
    }
    TreeView tv_1{this, {37, 96, 882, 1200}, 10};
    SingleLineEdit sle_1{this, {1000, 96, 400, 80}, 20};
    QStringList events;
    int answer = 1;

    int tv_1_endlabeledit(long h, const QString& text) {
        events << QStringLiteral("endlabeledit(%1,%2)").arg(h).arg(text.isNull() ? "null" : text);
        tv_1.setEditLabels(false);
        if (answer == 1 && !text.trimmed().isEmpty()) {
            tv_1.setLabel(h, text.left(3));  // the handler sets its own form of the label
        }
        return answer;
    }
};

struct Fixture {
    long root, a, a1, b;
};

Fixture build(TreeView& tv) {
    tv.addPicture("Custom039!");
    tv.addPicture("Custom088!");
    tv.addPicture("Library!");
    Fixture f;
    f.root =
        tv.insertItemLast(0, {.label = "全部货品", .data = 0, .pictureIndex = 3, .children = true});
    f.a = tv.insertItemLast(f.root, {.label = "A", .data = 1, .pictureIndex = 1, .children = true});
    f.a1 = tv.insertItemLast(f.a, {.label = "a1", .data = 2, .pictureIndex = 2});
    f.b = tv.insertItemLast(f.root, {.label = "B", .data = 3, .pictureIndex = 1});
    tv.expandItem(f.root);
    tv.expandItem(f.a);
    return f;
}

// The branch column of an item as painted: how many pixels differ from the tree's base colour
// in the square left of the item, and whether its centre column is drawn above the item (the
// line from its parent or earlier sibling).
struct Branch {
    int marks = 0;
    int edge = 0;
    bool lineAbove = false;
};

Branch branchOf(TreeView& tv, long handle) {
    const QImage shot = tv.viewport()->grab().toImage();
    const QRect item = tv.visualItemRect(tv.itemOf(handle));
    const int indent = tv.indentation();
    const int x0 = item.left() - indent;
    const QRgb base = tv.palette().color(QPalette::Base).rgb();
    Branch b;
    for (int y = item.top() + 2; y < item.bottom() - 1; ++y) {
        for (int x = x0 + indent / 2 - 4; x <= x0 + indent / 2 + 4; ++x) {
            b.marks += shot.pixel(x, y) != base ? 1 : 0;
        }
    }
    // The outline's left side: a box stands upright at four pixels left of the centre.
    const int mid = item.top() + item.height() / 2;
    for (int y = mid - 3; y <= mid + 3; ++y) {
        b.edge += shot.pixel(x0 + indent / 2 - 4, y) != base ? 1 : 0;
    }
    for (int y = item.top(); y < item.top() + item.height() / 2 - 5; ++y) {
        b.lineAbove = b.lineAbove || shot.pixel(x0 + indent / 2, y) != base;
    }
    return b;
}

// Every item with children has a box to open it, the top item too, and dotted lines join the
// items; an item without children has no box.
TEST(TreeView, ItemsWithChildrenShowABoxAndLinesJoinTheItems) {
    Driver d;
    auto* w = d.open<w_tree>();
    const Fixture f = build(w->tv_1);
    w->tv_1.selectItem(f.a1);  // the top item not highlighted, so its box shows on the base
    d.idle();
    const struct {
        const char* name;
        long handle;
        bool box;
        bool lineAbove;
    } cases[] = {
        {"the top item", f.root, true, false},
        {"a class with a class below", f.a, true, true},
        {"the last class, without children", f.b, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Branch b = branchOf(w->tv_1, c.handle);
        if (c.box) {
            EXPECT_GE(b.marks, 30);  // a box's outline and its sign
            EXPECT_EQ(b.edge, 7);
        } else {
            EXPECT_LT(b.marks, 12);  // a dotted line's ends
            EXPECT_EQ(b.edge, 0);
        }
        EXPECT_EQ(b.lineAbove, c.lineAbove);
    }
}

TEST(TreeView, NavigationByHandles) {
    Driver d;
    auto* w = d.open<w_tree>();
    TreeView& tv = w->tv_1;
    const Fixture f = build(tv);
    EXPECT_TRUE(w->events.isEmpty());  // inserting selects nothing
    EXPECT_EQ(tv.insertItemLast(99, {.label = "x"}), -1);

    struct Case {
        TreeNavigation how;
        long from;
        long expected;
    } cases[] = {
        {TreeNavigation::Current, 0, -1},       {TreeNavigation::Root, 0, f.root},
        {TreeNavigation::ChildOf, f.root, f.a}, {TreeNavigation::Next, f.a, f.b},
        {TreeNavigation::Next, f.b, -1},        {TreeNavigation::Parent, f.a1, f.a},
        {TreeNavigation::Parent, f.root, -1},   {TreeNavigation::ChildOf, f.b, -1},
        {TreeNavigation::Previous, f.b, f.a},   {TreeNavigation::Parent, 77, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tv.findItem(c.how, c.from), c.expected)
            << static_cast<int>(c.how) << " " << c.from;
    }
    EXPECT_EQ(tv.level(f.root), 1);
    EXPECT_EQ(tv.level(f.a1), 3);

    TreeViewItem item;
    ASSERT_EQ(tv.getItem(f.a, item), 1);
    EXPECT_EQ(item.label, "A");
    EXPECT_EQ(item.data.toInt(), 1);
    EXPECT_EQ(item.pictureIndex, 1);
    EXPECT_TRUE(item.children);
    ASSERT_EQ(tv.getItem(f.b, item), 1);
    EXPECT_FALSE(item.children);
}

TEST(TreeView, SelectionByProgramAndOperatorRaisesTheEventOncePerChange) {
    Driver d;
    auto* w = d.open<w_tree>();
    const Fixture f = build(w->tv_1);
    w->tv_1.selectItem(f.root);
    w->tv_1.selectItem(f.root);  // already selected: nothing
    d.clickItem(w->tv_1, f.b);
    EXPECT_EQ(w->events,
              QStringList({QStringLiteral("selectionchanged(0,%1)").arg(f.root),
                           QStringLiteral("selectionchanged(%1,%2)").arg(f.root).arg(f.b)}));
    EXPECT_EQ(w->tv_1.findItem(TreeNavigation::Current), f.b);

    // A right-click reports the item under the pointer and leaves the selection where it was.
    w->events.clear();
    d.rightClick(w->tv_1, f.a1);
    EXPECT_EQ(w->events, QStringList({QStringLiteral("rightclicked(%1)").arg(f.a1)}));
    EXPECT_EQ(w->tv_1.findItem(TreeNavigation::Current), f.b);

    // Deleting the selected item moves the selection; the event says where.
    w->events.clear();
    ASSERT_EQ(w->tv_1.deleteItem(f.b), 1);
    EXPECT_EQ(w->tv_1.findItem(TreeNavigation::Next, f.a), -1);
    ASSERT_EQ(w->events.size(), 1);
    EXPECT_TRUE(w->events[0].startsWith(QStringLiteral("selectionchanged(%1,").arg(f.b)));
}

// The menu key and Shift+F10 ask for the menu of the current item, as a right press does for the
// item under the pointer, and leave the selection where it is; other keys ask for nothing.
TEST(TreeView, MenuKeysAskForTheMenuOfTheCurrentItem) {
    const struct {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        bool asks;
    } cases[] = {
        {"menu key", Qt::Key_Menu, Qt::NoModifier, true},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, true},
        {"F10 alone", Qt::Key_F10, Qt::NoModifier, false},
        {"Ctrl+F10", Qt::Key_F10, Qt::ControlModifier, false},
    };
    Driver d;
    auto* w = d.open<w_tree>();
    const Fixture f = build(w->tv_1);
    d.focus(w->tv_1);
    d.pressKey(w->tv_1, Qt::Key_Down);
    d.pressKey(w->tv_1, Qt::Key_Down);
    ASSERT_EQ(w->tv_1.findItem(TreeNavigation::Current), f.a1);
    for (const auto& c : cases) {
        w->events.clear();
        d.pressKey(w->tv_1, c.key, c.mods);
        EXPECT_EQ(w->events, c.asks ? QStringList({QStringLiteral("rightclicked(%1)").arg(f.a1)})
                                    : QStringList())
            << c.what;
        EXPECT_EQ(w->tv_1.findItem(TreeNavigation::Current), f.a1) << c.what;
    }
    EXPECT_TRUE(w->tv_1.menuKeyPosition().has_value());
    // A right press puts the menu back at the pointer.
    d.rightClick(w->tv_1, f.b);
    EXPECT_FALSE(w->tv_1.menuKeyPosition().has_value());

    // While a label is edited the menu key is the editor's.
    w->tv_1.setEditLabels(true);
    ASSERT_EQ(w->tv_1.editLabel(f.a1), 1);
    w->events.clear();
    d.pressKey(*w->tv_1.labelEditor(), Qt::Key_Menu);
    EXPECT_EQ(w->events, QStringList());
    w->tv_1.endEditing(true);
}

TEST(TreeView, LabelEditingEndsThroughTheHandlersAnswer) {
    struct Case {
        const char* what;
        int answer;
        QString typed;
        bool cancel;
        QString label;
        QString event;
    } cases[] = {
        {"handler keeps its own label", 1, "Renamed", false, "Ren", "endlabeledit(2,Renamed)"},
        {"handler takes the text", 0, "Renamed", false, "Renamed", "endlabeledit(2,Renamed)"},
        {"blank text refused", 1, "  ", false, "A", "endlabeledit(2,  )"},
        {"cancelled", 1, "zzz", true, "A", "endlabeledit(2,null)"},
    };
    for (const auto& c : cases) {
        Driver d;
        auto* w = d.open<w_tree>();
        const Fixture f = build(w->tv_1);
        ASSERT_EQ(f.a, 2);
        w->answer = c.answer;
        EXPECT_EQ(w->tv_1.editLabel(f.a), -1) << "editing is off until the window allows it";
        w->tv_1.setEditLabels(true);
        d.clickItem(w->tv_1, f.a);  // the operator edits the label of the node he selected
        ASSERT_EQ(w->tv_1.editLabel(f.a), 1);
        QLineEdit* ed = w->tv_1.labelEditor();
        ASSERT_NE(ed, nullptr);
        d.typeKeys(*ed, c.typed);
        w->events.clear();
        w->tv_1.endEditing(c.cancel);
        TreeViewItem item;
        w->tv_1.getItem(f.a, item);
        EXPECT_EQ(item.label, c.label) << c.what;
        EXPECT_EQ(w->events, QStringList({c.event})) << c.what;
        EXPECT_FALSE(w->tv_1.isEditingLabel());
    }
}

TEST(TreeView, LosingFocusToAnotherControlRaisesLoseFocus) {
    Driver d;
    auto* w = d.open<w_tree>();
    const Fixture f = build(w->tv_1);
    d.focus(w->tv_1);
    w->tv_1.setEditLabels(true);
    w->tv_1.editLabel(f.a);  // the label editor taking the focus is not leaving the tree
    w->tv_1.endEditing(true);
    w->events.clear();
    d.focus(w->tv_1);
    d.focus(w->sle_1);
    EXPECT_EQ(w->events, QStringList({"losefocus"}));
}

}  // namespace
