/*
 * Control ties a widget to its Window: it registers in the constructor and unregisters in the
 * destructor unless detachFromWindow() ran. Every unit setter goes through setUnitRect(), which
 * stores the rectangle and reapplies pixels through the virtual applyGeometry(). A tab order
 * change makes the window reapply the whole chain.
 */
#include "runtime/ui/control.h"

#include "runtime/ui/window.h"

namespace dulo::ui {

Control::Control(QWidget* self, Window* window, const Rect& r, int tabOrder)
    : self_(self), window_(window), rect_(r), tabOrder_(tabOrder) {
    if (window_) {
        // This runs in the base constructor, before the derived control's members exist; that is
        // why showing is left to place().
        window_->addControl(this);
    }
}

QWidget* Control::workspaceOf(Window* window) {
    return window ? window->workspace() : nullptr;
}

void Control::place() {
    // Called from the derived constructor, so an override such as a drop-down's one-line box is
    // the one dispatched.
    applyGeometry();
    self_->show();
}

Control::~Control() {
    if (window_) {
        window_->removeControl(this);
    }
}

void Control::applyGeometry() {
    self_->setGeometry(toPixels(rect_));
}

void Control::setUnitX(int x) {
    setUnitRect({x, rect_.y, rect_.width, rect_.height});
}
void Control::setUnitY(int y) {
    setUnitRect({rect_.x, y, rect_.width, rect_.height});
}
void Control::setUnitWidth(int w) {
    setUnitRect({rect_.x, rect_.y, w, rect_.height});
}
void Control::setUnitHeight(int h) {
    setUnitRect({rect_.x, rect_.y, rect_.width, h});
}

void Control::setUnitRect(const Rect& r) {
    rect_ = r;
    applyGeometry();
}

void Control::changeTabOrder(int order) {
    tabOrder_ = order;
    if (window_) {
        window_->applyTabOrder();
    }
}

void Control::setFontSettings(const FontSettings& f) {
    self_->setFont(makeFont(f));
}

void Control::setTextColor(const QColor& c) {
    // All three roles are set so labels, edit fields and buttons each take the colour.
    QPalette pal = self_->palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::ButtonText, c);
    self_->setPalette(pal);
}

void Control::setBackgroundColor(const QColor& c) {
    QPalette pal = self_->palette();
    if (c.isValid()) {
        pal.setColor(QPalette::Window, c);
        pal.setColor(QPalette::Base, c);
        pal.setColor(QPalette::Button, c);
        self_->setAutoFillBackground(true);
    } else {
        self_->setAutoFillBackground(false);
    }
    self_->setPalette(pal);
}

}  // namespace dulo::ui
