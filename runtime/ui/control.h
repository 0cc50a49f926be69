#pragma once
// What every control has: a place in its window in layout units, a tab order, a font and
// colours. Each control class derives from its Qt widget and from Control.

#include <QColor>
#include <QKeyEvent>
#include <QWidget>

#include "runtime/ui/units.h"

namespace dulo::ui {

class Window;

// Return on the main keys or Enter on the keypad: one key to the operator.
inline bool isEnterKey(const QKeyEvent& e) {
    return e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter;
}

class Control {
  public:
    // Joins `window` with the widget `self` at `r` (layout units). Tab order 0 keeps the control
    // out of the tab chain. The widget is made with workspaceOf(window) as its parent, and the
    // control's own constructor ends with place(): nothing may send the widget an event before
    // the whole control is built, since its handlers would meet members that do not exist yet.
    Control(QWidget* self, Window* window, const Rect& r, int tabOrder);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    [[nodiscard]] Window* parentWindow() const { return window_; }
    [[nodiscard]] QWidget* widget() const { return self_; }

    [[nodiscard]] int unitX() const { return rect_.x; }
    [[nodiscard]] int unitY() const { return rect_.y; }
    [[nodiscard]] int unitWidth() const { return rect_.width; }
    [[nodiscard]] int unitHeight() const { return rect_.height; }
    [[nodiscard]] Rect unitRect() const { return rect_; }
    void setUnitX(int x);
    void setUnitY(int y);
    void setUnitWidth(int w);
    void setUnitHeight(int h);
    void setUnitRect(const Rect& r);

    [[nodiscard]] int tabOrder() const { return tabOrder_; }
    void changeTabOrder(int order);

    // visible as the window's description means it: shown whenever its window is shown.
    [[nodiscard]] bool shown() const { return !self_->isHidden(); }

    void setFontSettings(const FontSettings& f);
    void setTextColor(const QColor& c);
    void setBackgroundColor(const QColor& c);  // invalid: transparent over the window
    // BringToTop: in front of the other controls.
    void bringToTop() { self_->raise(); }

    // The window is going away before this control (a control made on the heap).
    void detachFromWindow() { window_ = nullptr; }

  protected:
    // The parent of a control's widget in `window`.
    [[nodiscard]] static QWidget* workspaceOf(Window* window);
    // Puts the built control at its rectangle and shows it: the last step of its constructor.
    void place();
    // Puts the widget at the pixels of its unit rectangle; a control whose widget takes another
    // height (a drop-down list's closed box) overrides it.
    virtual void applyGeometry();

    QWidget* self_;

  private:
    Window* window_;
    Rect rect_;
    int tabOrder_;
};

}  // namespace dulo::ui
