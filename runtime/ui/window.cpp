#include "runtime/ui/window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcut>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <algorithm>

#include "runtime/ui/control.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/messagebox.h"
#include "runtime/view/datastore.h"

namespace dulo::ui {

namespace {

// Open windows in opening order; one per class.
std::vector<QPointer<Window>>& registry() {
    static std::vector<QPointer<Window>> r;
    return r;
}

void prune() {
    auto& r = registry();
    r.erase(std::remove_if(r.begin(), r.end(),
                           [](const QPointer<Window>& w) { return w.isNull() || w->isClosed(); }),
            r.end());
}

std::function<void()>& lastWindowHook() {
    static std::function<void()> hook;
    return hook;
}

// The bar marks the title the keyboard has reached (Alt, then the arrow keys) as it marks an open
// one: some styles (Fusion) mark a title only while its drop-down is open, and the operator would
// walk the bar blind.
class MenuBarStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item && (item->state & State_Selected) && widget &&
            widget->hasFocus()) {
            QStyleOptionMenuItem reached = *item;
            reached.state |= State_Sunken;
            QProxyStyle::drawControl(element, &reached, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

Window* firstFrame() {
    for (const auto& w : registry()) {
        if (w && !w->isClosed() && w->kind() == WindowKind::MdiFrame) {
            return w;
        }
    }
    return nullptr;
}

}  // namespace

// The steps of opening and closing that need the window's insides.
struct Window::Internal {
    static void place(Window* w, Window* frame, bool asSheet);
    static void show(Window* w);
    static int close(Window* w, const Parm* answer, bool askFirst);
    static void fitSheets(Window* frame);
    static void nextSheet(Window* frame, bool back);
    static void activateSheet(Window* frame, Window* to);
    static void activateLastSheet(Window* frame);
    static void raisePopups(Window* frame);
    static void discard(Window* w);
    static Window* open(std::type_index cls, const std::function<Window*()>& make, const Parm& parm,
                        Window* frame, bool asSheet, OpenWait wait);
};

Window::Window(const WindowSettings& settings) : settings_(settings) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(makeFont(settings_.font));
    setWindowTitle(settings_.title);
    const QColor bg = settings_.background.isValid() ? settings_.background
                                                     : systemColor(SystemColor::ButtonFace);
    if (settings_.kind == WindowKind::MdiFrame) {
        mdi_ = new QMdiArea(this);
        mdi_->setObjectName(QStringLiteral("mdi_1"));
        mdi_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
        mdi_->setBackground(systemColor(SystemColor::AppWorkspace));
        mdi_->viewport()->installEventFilter(this);
        // Ctrl+Tab and Ctrl+Shift+Tab go on to the next sheet (the previous one), with the keys;
        // as shortcuts of the frame they come before the client area's own switching.
        for (const bool back : {false, true}) {
            auto* key = new QShortcut(
                QKeySequence(back ? Qt::CTRL | Qt::SHIFT | Qt::Key_Tab : Qt::CTRL | Qt::Key_Tab),
                this);
            connect(key, &QShortcut::activated, this,
                    [this, back] { Internal::nextSheet(this, back); });
        }
        setCentralWidget(mdi_);
        workspace_ = mdi_;
        frame_ = this;
        connect(mdi_, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* sub) {
            auto* w = sub ? qobject_cast<Window*>(sub->widget()) : nullptr;
            if (!w || w->state_ != State::Open) {
                return;
            }
            if (!w->bringToTop_) {
                // The area raises the sheet it activates after telling us: lower it afterwards,
                // so the background stays behind the other sheets.
                QMetaObject::invokeMethod(
                    sub, [sub] { sub->lower(); }, Qt::QueuedConnection);
            }
            w->activate();
        });
    } else {
        workspace_ = new QWidget(this);
        workspace_->setObjectName(QStringLiteral("workspace"));
        QPalette pal = workspace_->palette();
        pal.setColor(QPalette::Window, bg);
        workspace_->setPalette(pal);
        workspace_->setAutoFillBackground(true);
        setCentralWidget(workspace_);
    }
    if (settings_.width > 0 && settings_.height > 0) {
        QMainWindow::resize(unitsToPixelsX(settings_.width), unitsToPixelsY(settings_.height));
    }
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (state_ == State::Open) {
            timer();
        }
    });
}

Window::~Window() {
    // Controls created on the heap die with the workspace after this point; they must not
    // reach back into a window that is gone.
    for (Control* c : controls_) {
        c->detachFromWindow();
    }
    controls_.clear();
    if (menu_) {
        menu_->attachTo(nullptr);
    }
}

QString Window::title() const {
    return windowTitle();
}

void Window::setTitle(const QString& title) {
    setWindowTitle(title);
    if (sub_) {
        sub_->setWindowTitle(title);
    }
}

QWidget* Window::host() const {
    if (sub_) {
        return sub_.data();
    }
    return const_cast<Window*>(this);
}

void Window::hide() {
    host()->hide();
}
void Window::show() {
    host()->show();
}
bool Window::visibleWindow() const {
    return !host()->isHidden();
}

void Window::setTimer(double seconds) {
    if (seconds <= 0) {
        timer_->stop();
        return;
    }
    timer_->start(static_cast<int>(seconds * 1000));
}

double Window::timerInterval() const {
    return timer_->isActive() ? timer_->interval() / 1000.0 : 0.0;
}

void Window::setPosition(int x, int y) {
    host()->move(unitsToPixelsX(x), unitsToPixelsY(y));
}

void Window::setWindowSize(int width, int height) {
    host()->resize(unitsToPixelsX(width), unitsToPixelsY(height));
}

Rect Window::windowRect() const {
    return toUnits(host()->geometry());
}

int Window::workSpaceWidth() const {
    return pixelsToUnitsX(mdi_ ? mdi_->viewport()->width() : workspace_->width());
}

int Window::workSpaceHeight() const {
    return pixelsToUnitsY(mdi_ ? mdi_->viewport()->height() : workspace_->height());
}

QRect Window::placementArea() const {
    if (sub_ && frame_ && frame_->mdi_) {
        return frame_->mdi_->viewport()->rect();
    }
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        return s->availableGeometry();
    }
    return {};
}

void Window::center() {
    const QRect area = placementArea();
    if (area.isValid()) {
        QRect g = host()->frameGeometry();
        g.moveCenter(area.center());
        keepInside(g);
    }
}

void Window::keepInside(QRect g) {
    const QRect area = placementArea();
    if (!area.isValid()) {
        return;
    }
    // Inside where it fits; a window larger than the area keeps its title bar and its left
    // edge in it, so that it can be reached and moved.
    const int x = std::max(area.left(), std::min(g.left(), area.right() + 1 - g.width()));
    const int y = std::max(area.top(), std::min(g.top(), area.bottom() + 1 - g.height()));
    host()->move(x, y);
}

void Window::setTopmost(bool on) {
    settings_.topmost = on;
    if (sub_) {
        return;
    }
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasVisible) {
        QWidget::show();  // changing flags hides a window
    }
}

void Window::setBringToTop(bool on) {
    bringToTop_ = on;
    if (!on && sub_) {
        sub_->lower();
    }
}

void Window::bringToFront() {
    QWidget* h = host();
    if (h->isHidden()) {
        h->show();
    }
    if (sub_ && frame_ && frame_->mdi_) {
        if (bringToTop_) {
            frame_->mdi_->setActiveSubWindow(sub_);
        }
        return;
    }
    h->raise();
    if (mdi_) {
        Internal::raisePopups(this);
    }
    h->activateWindow();
}

Menu* Window::menu() const {
    return menu_.data();
}

void Window::setMenu(Menu* menu) {
    if (menu_) {
        menu_->attachTo(nullptr);
    }
    menu_ = menu;
    menuBar()->clear();
    if (!menu_) {
        return;
    }
    if (dynamic_cast<MenuBarStyle*>(menuBar()->style()) == nullptr) {
        // The bar owns its style; the application's stays as it is.
        auto* style = new MenuBarStyle(QApplication::style()->name());
        style->setParent(menuBar());
        menuBar()->setStyle(style);
    }
    for (MenuItem* item : menu_->items()) {
        menuBar()->addAction(item->action());
    }
    menu_->attachTo(this);
}

void Window::addControl(Control* c) {
    controls_.push_back(c);
}

void Window::removeControl(Control* c) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
}

namespace {
// Tab chain order: by tab order, ties by creation order (a stable sort keeps creation order).
std::vector<Control*> tabChain(const std::vector<Control*>& controls) {
    std::vector<Control*> chain;
    std::copy_if(controls.begin(), controls.end(), std::back_inserter(chain),
                 [](Control* c) { return c->tabOrder() > 0; });
    std::stable_sort(chain.begin(), chain.end(),
                     [](Control* a, Control* b) { return a->tabOrder() < b->tabOrder(); });
    return chain;
}
}  // namespace

void Window::applyTabOrder() {
    const std::vector<Control*> chain = tabChain(controls_);
    for (Control* c : controls_) {
        if (c->tabOrder() == 0 && c->widget()->focusPolicy() != Qt::NoFocus) {
            c->widget()->setFocusPolicy(Qt::ClickFocus);  // out of the chain, still clickable
        }
    }
    for (size_t i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i - 1]->widget(), chain[i]->widget());
    }
}

Control* Window::firstInTabOrder() const {
    const std::vector<Control*> chain = tabChain(controls_);
    for (Control* c : chain) {
        if (c->shown() && c->widget()->isEnabled()) {
            return c;
        }
    }
    return nullptr;
}

bool Window::focusNextControl(Control* from, bool back) {
    const std::vector<Control*> chain = tabChain(controls_);
    const auto at = std::find(chain.begin(), chain.end(), from);
    if (at == chain.end()) {
        return false;
    }
    const auto n = static_cast<std::ptrdiff_t>(chain.size());
    const std::ptrdiff_t start = at - chain.begin();
    for (std::ptrdiff_t step = 1; step <= n; ++step) {
        const std::ptrdiff_t i = ((start + (back ? -step : step)) % n + n) % n;
        QWidget* w = chain[std::size_t(i)]->widget();
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

void Window::closeEvent(QCloseEvent* e) {
    // The control menu or the system closes the window: the same closing as a script's Close,
    // without an answer. The runtime itself hides and deletes the window.
    if (state_ == State::Closed || state_ == State::Closing) {
        e->accept();
        return;
    }
    e->ignore();
    Internal::close(this, nullptr, true);
}

void Window::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    if (state_ == State::Open) {
        resize();
    }
}

void Window::keyPressEvent(QKeyEvent* e) {
    const bool enter = isEnterKey(*e);
    const bool esc = e->key() == Qt::Key_Escape;
    // The keypad's Enter comes marked as a keypad key: no modifier the operator held.
    if ((enter || esc) && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        for (Control* c : controls_) {
            auto* b = dynamic_cast<Button*>(c);
            if (b && ((enter && b->isDefaultButton()) || (esc && b->isCancelButton())) &&
                b->isEnabled() && b->shown()) {
                b->click();
                return;
            }
        }
    }
    QMainWindow::keyPressEvent(e);
}

bool Window::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && !sub_ && state_ == State::Open) {
        if (mdi_) {
            Internal::raisePopups(this);
        }
        activate();
    }
    return QMainWindow::event(e);
}

void Window::Internal::raisePopups(Window* frame) {
    // Also without a window manager that honours ownership (a bare X server), the popups of a
    // frame that comes forward go on standing over it.
    for (const auto& w : registry()) {
        if (w && w != frame && w->frame_ == frame && !w->sub_ && w->state_ == State::Open &&
            w->isVisible()) {
            w->raise();
        }
    }
}

bool Window::eventFilter(QObject* watched, QEvent* e) {
    if (mdi_ && watched == mdi_->viewport() && e->type() == QEvent::Resize) {
        Internal::fitSheets(this);
    }
    return QMainWindow::eventFilter(watched, e);
}

void Window::Internal::nextSheet(Window* frame, bool back) {
    // The sheets in the order they opened, but for a background that never comes in front.
    std::vector<Window*> sheets;
    for (QMdiSubWindow* sub : frame->mdi_->subWindowList(QMdiArea::CreationOrder)) {
        auto* w = qobject_cast<Window*>(sub->widget());
        if (w && w->state_ == State::Open && w->bringToTop_ && sub->isVisible()) {
            sheets.push_back(w);
        }
    }
    if (sheets.empty()) {
        return;
    }
    QMdiSubWindow* active = frame->mdi_->activeSubWindow();
    const auto at = std::find_if(sheets.begin(), sheets.end(),
                                 [active](Window* w) { return w->sub_ == active; });
    const auto n = static_cast<std::ptrdiff_t>(sheets.size());
    const std::ptrdiff_t from = at == sheets.end() ? (back ? 0 : n - 1) : at - sheets.begin();
    activateSheet(frame, sheets[std::size_t(((from + (back ? -1 : 1)) % n + n) % n)]);
}

void Window::Internal::activateLastSheet(Window* frame) {
    // The sheet used last before the one that closed, but never the background: the keys
    // would go nowhere there.
    const QList<QMdiSubWindow*> used = frame->mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto sub = used.rbegin(); sub != used.rend(); ++sub) {
        auto* w = qobject_cast<Window*>((*sub)->widget());
        if (w && w->state_ == State::Open && w->bringToTop_ && (*sub)->isVisible()) {
            activateSheet(frame, w);
            return;
        }
    }
}

void Window::Internal::activateSheet(Window* frame, Window* to) {
    frame->mdi_->setActiveSubWindow(to->sub_);
    // The keys go on where they stood in that sheet, or to its first control.
    QWidget* focus = to->focusWidget();
    if (!focus || focus == to || !focus->isVisibleTo(to) || !focus->isEnabled()) {
        const Control* first = to->firstInTabOrder();
        focus = first ? first->widget() : nullptr;
    }
    if (focus) {
        focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void Window::Internal::fitSheets(Window* frame) {
    // Maximized sheets fill the client area without a frame of their own.
    for (QMdiSubWindow* sub : frame->mdi_->subWindowList()) {
        auto* w = qobject_cast<Window*>(sub->widget());
        if (w && w->settings_.maximized) {
            sub->setGeometry(frame->mdi_->viewport()->rect());
        }
    }
}

void Window::Internal::place(Window* w, Window* frame, bool asSheet) {
    const WindowSettings& s = w->settings_;
    if (asSheet || s.kind == WindowKind::Sheet) {
        if (!frame) {
            frame = firstFrame();
        }
        if (frame && frame->mdi_) {
            w->frame_ = frame;
            Qt::WindowFlags flags = Qt::SubWindow;
            if (s.maximized || !s.titleBar) {
                flags |= Qt::FramelessWindowHint;
            }
            w->sub_ = frame->mdi_->addSubWindow(w, flags);
            w->sub_->setWindowTitle(w->windowTitle());
            w->sub_->setAttribute(Qt::WA_DeleteOnClose, false);
            // Ctrl+F4 closes the sheet that has the focus, as its control menu's Close does,
            // before a field can take the key. The menus' own keys stay with the open menu: in
            // the whole frame every sheet's menu would claim it and none would get it.
            for (QAction* a : w->sub_->systemMenu()->actions()) {
                a->setShortcutContext(Qt::WidgetShortcut);
            }
            auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), w, nullptr, nullptr,
                                           Qt::WidgetWithChildrenShortcut);
            // A background that never comes in front stays: without it the frame stands empty.
            QObject::connect(closeKey, &QShortcut::activated, w, [w] {
                if (w->bringToTop_) {
                    Internal::close(w, nullptr, true);
                }
            });
            if (!s.maximized && s.width > 0) {
                w->sub_->resize(w->sub_->sizeHint().expandedTo(
                    QSize(unitsToPixelsX(s.width), unitsToPixelsY(s.height))));
            }
            return;
        }
    }
    Qt::WindowFlags flags;
    QWidget* parent = nullptr;
    switch (s.kind) {
        case WindowKind::Response:
            flags = Qt::Dialog;
            parent = QApplication::activeWindow();
            break;
        case WindowKind::Popup:
            // A dialog-type window: X11 marks only such kinds as transient for their owner, so
            // the window manager keeps the popup above its frame (a plain window with a parent
            // drops behind the frame as soon as the frame is clicked).
            flags = Qt::Dialog;
            parent = frame ? frame : firstFrame();
            w->frame_ = static_cast<Window*>(parent);
            break;
        default:
            flags = Qt::Window;
            break;
    }
    if (!s.titleBar) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        if (s.controlMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        }
        if (s.minBox) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
        if (s.maxBox) {
            flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    if (s.topmost) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    w->setParent(parent, flags);
    if (s.kind == WindowKind::Response) {
        w->setWindowModality(Qt::ApplicationModal);
    }
    if (!s.resizable && !s.maximized && s.width > 0) {
        w->setFixedSize(w->size());
    }
}

void Window::Internal::show(Window* w) {
    const WindowSettings& s = w->settings_;
    if (w->sub_) {
        if (s.maximized) {
            w->sub_->setGeometry(w->frame_->mdi_->viewport()->rect());
        } else if (s.centered) {
            w->center();
        }
        w->sub_->show();
        if (!s.maximized) {
            w->keepInside(w->sub_->geometry());  // where the client area put it
        }
        if (w->bringToTop_) {
            w->frame_->mdi_->setActiveSubWindow(w->sub_);
        } else {
            w->sub_->lower();
        }
        return;
    }
    if (s.maximized) {
        w->showMaximized();
    } else {
        if (s.centered) {
            w->center();
        }
        w->QWidget::show();
    }
    w->raise();
    w->activateWindow();
    if (!w->focusWidget()) {
        // Nothing in it takes the focus (a frame with its background): the window holds it, so
        // that its keys (Alt for the menu bar) reach it.
        w->setFocus(Qt::ActiveWindowFocusReason);
    }
}

int Window::Internal::close(Window* w, const Parm* answer, bool askFirst) {
    if (w->state_ == State::Closing || w->state_ == State::Closed) {
        return 1;  // the closing runs once
    }
    // A frame takes its sheets with it; any sheet that refuses keeps the frame open.
    if (w->mdi_) {
        for (QMdiSubWindow* sub : w->mdi_->subWindowList()) {
            auto* sheet = qobject_cast<Window*>(sub->widget());
            if (sheet && Internal::close(sheet, nullptr, askFirst) != 1) {
                return -1;
            }
        }
    }
    if (askFirst && w->closequery() == 1) {
        return -1;
    }
    w->state_ = State::Closing;
    w->timer_->stop();
    w->close();
    w->state_ = State::Closed;
    if (w->kind() == WindowKind::Response) {
        if (answer) {
            message().set(*answer);
        } else {
            message().clear();
        }
    } else if (answer) {
        message().set(*answer);
    }
    // Popups owned by a frame go with it.
    if (w->mdi_) {
        for (const auto& other : registry()) {
            if (other && other != w && other->frame_ == w && other->state_ != State::Closed) {
                Internal::close(other, nullptr, false);
            }
        }
    }
    prune();
    QWidget* h = w->host();
    h->hide();
    h->deleteLater();
    if (w->sub_ && w->frame_ && w->frame_->state_ == State::Open) {
        Internal::activateLastSheet(w->frame_);
    }
    emit w->closed();  // wakes an opener waiting for a response
    if (registry().empty() && lastWindowHook()) {
        lastWindowHook()();
    }
    return 1;
}

Window* openWindow(std::type_index cls, const std::function<Window*()>& make, const Parm& parm,
                   Window* frame, bool asSheet, OpenWait wait) {
    return Window::Internal::open(cls, make, parm, frame, asSheet, wait);
}

Window* Window::Internal::open(std::type_index cls, const std::function<Window*()>& make,
                               const Parm& parm, Window* frame, bool asSheet, OpenWait wait) {
    if (Window* existing = findWindow(cls)) {
        existing->bringToFront();
        return existing;
    }
    Window* w = make();
    w->class_ = cls;
    registry().emplace_back(w);
    Window::Internal::place(w, frame, asSheet);
    message().set(parm);
    w->state_ = Window::State::Opening;
    w->applyTabOrder();
    if (Control* first = w->firstInTabOrder()) {
        first->widget()->setFocus(Qt::OtherFocusReason);
    }
    w->open();
    if (w->state_ == Window::State::Closed) {
        return nullptr;  // it closed itself in its open event
    }
    w->state_ = Window::State::Open;
    Window::Internal::show(w);
    if (w->state_ != Window::State::Open) {
        return nullptr;
    }
    w->resize();  // the first size, as shown
    if (w->kind() != WindowKind::Response || wait == OpenWait::NoWait) {
        return w;
    }
    QPointer<Window> guard(w);
    if (DialogScript* script = dialogScript()) {
        script->response(*w);
        if (guard && !w->isClosed()) {
            Window::Internal::close(w, nullptr, false);
        }
        return nullptr;
    }
    QEventLoop loop;
    QObject::connect(w, &Window::closed, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::DialogExec);
    return nullptr;
}

void Window::Internal::discard(Window* w) {
    w->state_ = State::Closed;
    w->timer_->stop();
    QWidget* h = w->host();
    h->hide();
    h->deleteLater();
    emit w->closed();
}

void setLastWindowClosedHook(std::function<void()> hook) {
    lastWindowHook() = std::move(hook);
}

void discardAllWindows() {
    const std::vector<Window*> all = openWindows();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        Window::Internal::discard(*it);
    }
    prune();
}

int close(Window* w) {
    if (!w) {
        return -1;
    }
    return Window::Internal::close(w, nullptr, true);
}

int closeWithReturn(Window* w, const Parm& v) {
    if (!w) {
        return -1;
    }
    return Window::Internal::close(w, &v, true);
}

Window* findWindow(std::type_index cls) {
    for (const auto& w : registry()) {
        if (w && !w->isClosed() && w->windowClass() == cls) {
            return w;
        }
    }
    return nullptr;
}

bool isValid(const Window* w) {
    if (!w) {
        return false;
    }
    for (const auto& p : registry()) {
        if (p == w) {
            return !p->isClosed();
        }
    }
    return false;
}

std::vector<Window*> openWindows() {
    std::vector<Window*> out;
    for (const auto& w : registry()) {
        if (w && !w->isClosed()) {
            out.push_back(w);
        }
    }
    return out;
}

}  // namespace dulo::ui
