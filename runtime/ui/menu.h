#pragma once
// Menus: a bar of groups with nested groups, separators, captions with a tab before the
// shortcut text, shortcut keys, `enabled`, `visible` and `clicked`; and pop-up menus.
//
//   class m_main_menu : public ui::Menu {
//    public:
//       ui::MenuItem m_帮助{this, "m_帮助", "帮助"};
//       ui::MenuItem m_helpindex{&m_帮助, "m_helpindex", "DULO帮助\tF1", QKeySequence(Qt::Key_F1)};
//       ui::MenuItem m_dash4{&m_帮助, "m_dash4", "-"};
//   };
//
// Items are created in declaration order, which is menu order. A caption "-" is a separator.

#include <QKeySequence>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <vector>

class QAction;
class QMenu;

namespace dulo::ui {

class Window;
class Menu;

class MenuItem : public QObject {
    Q_OBJECT
  public:
    MenuItem(MenuItem* parent, const QString& name, const QString& caption,
             const QKeySequence& shortcut = {});
    ~MenuItem() override;

    [[nodiscard]] QString name() const { return name_; }
    [[nodiscard]] QString text() const;  // the caption as given, tab and shortcut text included
    void setText(const QString& caption);
    [[nodiscard]] bool enabled() const;
    void setEnabled(bool on);
    [[nodiscard]] bool visible() const;
    void setVisible(bool on);
    [[nodiscard]] bool isSeparator() const;
    [[nodiscard]] QKeySequence shortcut() const;

    [[nodiscard]] MenuItem* parentItem() const { return parent_; }
    [[nodiscard]] const std::vector<MenuItem*>& items() const { return children_; }
    [[nodiscard]] Menu* menu() const;
    // The window the menu is attached to or popped up over (ParentWindow).
    [[nodiscard]] Window* parentWindow() const;

    // Usable now: this item and every group above it enabled and visible, and no modal window
    // in the way. A click that is not usable does nothing.
    [[nodiscard]] bool usable() const;
    // Runs the item's `clicked` as a click of the operator would (nothing when not usable).
    bool click();

    [[nodiscard]] QAction* action() const { return action_; }
    // The drop-down of a group (null for a command).
    [[nodiscard]] QMenu* subMenu() const { return sub_; }

  signals:
    void clicked();

  protected:
    explicit MenuItem(const QString& name);  // the root of a menu

  private:
    void addChild(MenuItem* child);

    QString name_;
    MenuItem* parent_ = nullptr;
    std::vector<MenuItem*> children_;
    QAction* action_ = nullptr;
    QMenu* sub_ = nullptr;
};

class Menu : public MenuItem {
    Q_OBJECT
  public:
    explicit Menu(const QString& name);
    ~Menu() override;

    // The item of that name anywhere in the menu, or null.
    [[nodiscard]] MenuItem* item(const QString& name) const;

    [[nodiscard]] Window* parentWindow() const;
    void attachTo(Window* w);  // used by Window::setMenu

    // PopMenu(x, y): shows the items as a pop-up menu at a position in layout units of `w`.
    void popMenu(Window* w, int x, int y);
    // Where the last PopMenu showed the menu (units of its window).
    [[nodiscard]] QPoint poppedAt() const { return poppedAt_; }
    [[nodiscard]] QMenu* popup() const { return subMenu(); }

  private:
    QPointer<Window> window_;  // a window may close before the menu it shows goes
    QPoint poppedAt_{-1, -1};
};

}  // namespace dulo::ui
