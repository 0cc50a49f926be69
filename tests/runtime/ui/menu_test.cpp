// Menus: captions with their shortcut text, separators, enabled groups, clicks as the operator
// makes them, pop-up menus and the modal window that holds the frame's menu.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <memory>

#include "runtime/ui/controls.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/testing/driver.h"
#include "runtime/ui/window.h"

using namespace dulo::ui;
using dulo::ui::testing::Driver;

namespace {

// A two-level tree: groups 系统维护 and 帮助 plus the command 退出系统 sit at the top. The first group holds
// an item, a separator, and a nested group with one item. Each MenuItem takes its parent (the menu
// or another item) as first argument, so nesting follows that argument, and the caption "-" makes
// a separator.
class m_test_menu : public Menu {
  public:
    m_test_menu() : Menu("m_test_menu") {}
    MenuItem m_系统维护{this, "m_系统维护", "系统维护"};
    MenuItem m_数据备份{&m_系统维护, "m_数据备份", "数据备份"};
    MenuItem m_dash{&m_系统维护, "m_-4", "-"};
    MenuItem m_库存限量管理{&m_系统维护, "m_库存限量管理", "库存限量管理"};
    MenuItem m_库存限量设置{&m_库存限量管理, "m_库存限量设置", "库存限量设置"};
    MenuItem m_帮助{this, "m_帮助", "帮助"};
    // The caption carries the shortcut text after a tab, while the key itself is given separately
    // as a QKeySequence. The first test checks that both are kept as given.
    MenuItem m_helpindex{&m_帮助, "m_helpindex", "DULO帮助\tF1", QKeySequence(Qt::Key_F1)};
    MenuItem m_quit{this, "m_quit", "退出系统"};
};

class w_menu_frame : public Window {
  public:
    // The frame installs its member menu and wires quit to close whatever window the quit item
    // reports as its parent. Here that is the frame itself, as QuitClosesTheParentWindow checks
    // with isValid.
    w_menu_frame() : Window({.kind = WindowKind::MdiFrame, .width = 2000, .height = 1500}) {
        setMenu(&menu);
        QObject::connect(&menu.m_quit, &MenuItem::clicked, this,
                         [this] { dulo::ui::close(menu.m_quit.parentWindow()); });
    }
    m_test_menu menu;
};

// A Response window. While one is open, AModalWindowHoldsTheMenuAndItsShortcut expects both the
// frame's menu click and its F1 shortcut to be refused.
class w_modal : public Window {
  public:
    w_modal() : Window({.kind = WindowKind::Response, .width = 500, .height = 300}) {}
};

TEST(Menu, ItemsKeepCaptionsShortcutsAndMenuOrder) {
    Driver d;
    auto* w = d.open<w_menu_frame>();
    m_test_menu& m = w->menu;
    EXPECT_EQ(m.m_helpindex.text(), "DULO帮助\tF1");
    EXPECT_EQ(m.m_helpindex.shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(m.m_dash.isSeparator());
    EXPECT_EQ(m.item("m_库存限量设置"), &m.m_库存限量设置);
    EXPECT_EQ(m.item("m_nothing"), nullptr);
    EXPECT_EQ(m.m_数据备份.parentWindow(), w);

    // The bar shows the groups and the command in declaration order.
    QStringList bar;
    // Only top-level items appear on the bar. The nested groups and their items are reached
    // through subMenu(), where a separator shows as "-".
    for (QAction* a : w->menuBar()->actions()) {
        bar << a->text();
    }
    EXPECT_EQ(bar, QStringList({"系统维护", "帮助", "退出系统"}));
    QStringList group;
    for (QAction* a : m.m_系统维护.subMenu()->actions()) {
        group << (a->isSeparator() ? "-" : a->text());
    }
    EXPECT_EQ(group, QStringList({"数据备份", "-", "库存限量管理"}));
}

TEST(Menu, ClicksRunOnlyWhereTheItemIsUsable) {
    Driver d;
    auto* w = d.open<w_menu_frame>();
    m_test_menu& m = w->menu;
    int clicks = 0;
    QObject::connect(&m.m_库存限量设置, &MenuItem::clicked, [&] { ++clicks; });

    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool runs;
    } cases[] = {
        {"enabled", [] {}, true},
        {"item disabled", [&] { m.m_库存限量设置.setEnabled(false); }, false},
        {"group disabled", [&] { m.m_库存限量管理.setEnabled(false); }, false},
        {"top group hidden", [&] { m.m_系统维护.setVisible(false); }, false},
    };
    // Each case first restores all three switches, because the previous case's arrange left one of
    // them off. Without the reset, "group disabled" would pass only because the item was still
    // disabled from the case before.
    for (const auto& c : cases) {
        m.m_库存限量设置.setEnabled(true);
        m.m_库存限量管理.setEnabled(true);
        m.m_系统维护.setVisible(true);
        c.arrange();
        clicks = 0;
        // d.click returns whether the item ran. The clicked count must agree, so a refused click
        // also emits no clicked signal.
        EXPECT_EQ(d.click(m.m_库存限量设置), c.runs) << c.what;
        EXPECT_EQ(clicks, c.runs ? 1 : 0) << c.what;
    }
    EXPECT_FALSE(d.click(m.m_dash));  // a separator is never a command
}

TEST(Menu, AModalWindowHoldsTheMenuAndItsShortcut) {
    Driver d;
    auto* w = d.open<w_menu_frame>();
    int help = 0;
    QObject::connect(&w->menu.m_helpindex, &MenuItem::clicked, [&] { ++help; });
    d.shortcut(*w, QKeySequence(Qt::Key_F1));
    EXPECT_EQ(help, 1);

    // With the modal window open, a click by name and F1 on the frame are both refused, and help
    // stays 1. After close the same click runs again and help becomes 2.
    auto* modal = d.open<w_modal>();
    EXPECT_FALSE(d.click(w->menu, "m_helpindex"));
    d.shortcut(*w, QKeySequence(Qt::Key_F1));
    EXPECT_EQ(help, 1);
    close(modal);
    EXPECT_TRUE(d.click(w->menu, "m_helpindex"));
    EXPECT_EQ(help, 2);
}

// After Alt the bar marks the title the keys have reached, as the operator walks it: Right and Left
// go round the bar, Down opens the title's drop-down, Esc leaves the bar.
TEST(Menu, TheBarMarksTheTitleTheKeysHaveReached) {
    struct Case {
        std::vector<int> keys;
        const char* marked;  // the title painted marked afterwards ("": none)
        const char* opened;  // the group whose drop-down is open (nullptr: none)
    };
    // The bar wraps: three Rights from 系统维护 come back to it, and Left from the first title marks
    // 退出系统. With a drop-down open, one Esc closes only the drop-down and keeps the title marked,
    // and a second Esc leaves the bar.
    const Case cases[] = {
        {{Qt::Key_Alt}, "系统维护", nullptr},
        {{Qt::Key_Alt, Qt::Key_Right}, "帮助", nullptr},
        {{Qt::Key_Alt, Qt::Key_Right, Qt::Key_Right}, "退出系统", nullptr},
        {{Qt::Key_Alt, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, "系统维护", nullptr},
        {{Qt::Key_Alt, Qt::Key_Left}, "退出系统", nullptr},
        {{Qt::Key_Alt, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}, "帮助", nullptr},
        {{Qt::Key_Alt, Qt::Key_Right, Qt::Key_Escape}, "", nullptr},
        {{Qt::Key_Alt, Qt::Key_Right, Qt::Key_Down}, "帮助", "m_帮助"},
        {{Qt::Key_Alt, Qt::Key_Right, Qt::Key_Down, Qt::Key_Escape}, "帮助", nullptr},
        {{Qt::Key_Alt, Qt::Key_Right, Qt::Key_Down, Qt::Key_Escape, Qt::Key_Escape}, "", nullptr},
    };
    Driver d;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        // Each case opens a fresh frame and closes it at the end, so a marked title or open
        // drop-down cannot carry into the next key sequence. The first check confirms nothing is
        // marked before Alt.
        auto* w = d.open<w_menu_frame>();
        EXPECT_EQ(d.markedMenuTitle(*w), "");
        for (int k : c.keys) {
            d.pressKey(k);
        }
        EXPECT_EQ(d.markedMenuTitle(*w), QString::fromUtf8(c.marked));
        // Every top item is checked. Only the group named in opened may have a visible drop-down,
        // and an item with no subMenu, such as 退出系统, counts as closed.
        for (MenuItem* group : w->menu.items()) {
            EXPECT_EQ(group->subMenu() && group->subMenu()->isVisible(),
                      c.opened && group->name() == QString::fromUtf8(c.opened))
                << group->name().toStdString();
        }
        close(w);
    }
}

TEST(Menu, QuitClosesTheParentWindow) {
    Driver d;
    auto* w = d.open<w_menu_frame>();
    EXPECT_TRUE(d.click(w->menu.m_quit));
    EXPECT_FALSE(isValid(w));
}

class m_popup : public Menu {
  public:
    m_popup() : Menu("m_popup_menu") {}
    MenuItem m_新增分类{this, "m_新增分类", "新增分类"};
    MenuItem m_删除分类{this, "m_删除分类", "删除分类"};
};

class w_plain : public Window {
  public:
    w_plain() : Window({.kind = WindowKind::Popup, .width = 1000, .height = 800}) {}
};

TEST(Menu, PopMenuShowsTheItemsAtAWindowPosition) {
    Driver d;
    auto* w = d.open<w_plain>();
    m_popup pm;
    // The position is given in the window's coordinates and kept as poppedAt. The items report
    // that window as their parent, and the popup lists both items.
    pm.popMenu(w, 300, 200);
    EXPECT_EQ(pm.poppedAt(), QPoint(300, 200));
    EXPECT_EQ(pm.m_删除分类.parentWindow(), w);
    ASSERT_NE(pm.popup(), nullptr);
    EXPECT_TRUE(pm.popup()->isVisible());
    EXPECT_EQ(pm.popup()->actions().size(), 2);
    int deleted = 0;
    QObject::connect(&pm.m_删除分类, &MenuItem::clicked, [&] { ++deleted; });
    EXPECT_TRUE(d.click(pm, "m_删除分类"));
    EXPECT_EQ(deleted, 1);
    pm.popup()->hide();
}

// Window and menu each may go first: the one left behind never reaches the one gone (a menu that
// is a member of its window dies before the window's own teardown runs).
TEST(Menu, WindowAndMenuOutliveEachOtherSafely) {
    {
        // The member menu is destroyed before Window's own destructor runs. The test passes when
        // that teardown never touches it, even after setMenu is called a second time with the same
        // menu.
        w_menu_frame frame;  // its menu is a member, destroyed first
        frame.setMenu(&frame.menu);
        EXPECT_EQ(frame.Window::menu(), &frame.menu);
    }
    auto window = std::make_unique<w_plain>();
    auto menu = std::make_unique<m_test_menu>();
    window->setMenu(menu.get());
    EXPECT_EQ(window->menuBar()->actions().size(), 3);
    // Destroying the menu first detaches it: the window's menu() becomes null and its bar is left
    // with no actions.
    menu.reset();
    EXPECT_EQ(window->menu(), nullptr);
    EXPECT_TRUE(window->menuBar()->actions().isEmpty());

    m_popup pm;
    pm.popMenu(window.get(), 10, 10);
    pm.popup()->hide();
    EXPECT_EQ(pm.parentWindow(), window.get());
    // Destroying the window first clears the parent of the popped menu and of each of its items.
    window.reset();
    EXPECT_EQ(pm.parentWindow(), nullptr);
    EXPECT_EQ(pm.m_新增分类.parentWindow(), nullptr);
}

}  // namespace
