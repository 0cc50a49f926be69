#pragma once
// Windows of the platform: the five kinds, one instance per class, the life-cycle events and
// the open/close operations that pass values through the message object.
//
// A window class derives from Window, passes a WindowSettings to the constructor, declares its
// controls as members (each placed at a layout-unit rectangle), connects the control events to
// its handlers in the constructor and overrides the events it handles:
//
//   class w_about : public ui::Window {
//    public:
//       w_about() : Window({.kind = ui::WindowKind::Popup, .title = "关于", .width = 1500,
//                           .height = 900, .centered = true}) {
//           connect(&cb_ok, &ui::Button::clicked, this, &w_about::cb_ok_clicked);
//       }
//       ui::Button cb_ok{this, {600, 700, 300, 92}, "确定", 10};
//    protected:
//       void open() override;
//       void cb_ok_clicked() { ui::close(this); }
//   };
//
// and is opened with ui::open<w_about>(), ui::openWithParm<w_help>("标题01") or
// ui::openSheetWithParm<w_public_bill>("01", frame).

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <typeindex>
#include <vector>

#include "runtime/ui/message.h"
#include "runtime/ui/units.h"

class QMdiArea;
class QMdiSubWindow;
class QTimer;

namespace dulo::ui {

class Control;
class Menu;

enum class WindowKind {
    MdiFrame,  // the frame with its menu bar and client area `mdi_1` that holds the sheets
    Sheet,     // a sub-window of a frame
    Response,  // modal: holds its opener and the frame's menu until it closes, then answers
    Popup,     // modeless, owned by the frame (or the opener), stays above it
    TopLevel,  // a window of its own beside the frame
};

struct WindowSettings {
    WindowKind kind = WindowKind::TopLevel;
    QString title{};
    int width = 0;  // design size in layout units (the client area)
    int height = 0;
    bool centered = false;
    bool titleBar = true;
    bool controlMenu = true;
    bool minBox = false;
    bool maxBox = false;
    bool resizable = false;
    bool maximized = false;
    bool topmost = false;
    QColor background{};  // invalid: the system button face
    FontSettings font{};  // the default font of the window's controls
};

class Window : public QMainWindow {
    Q_OBJECT
  public:
    explicit Window(const WindowSettings& settings);
    ~Window() override;

    // Events, raised by the runtime. `open` runs once, after the message object holds the
    // parameter and before the window shows; `closequery` answering 1 keeps the window open;
    // `close` runs once when the window really closes.
    virtual void open() {}
    virtual int closequery() { return 0; }
    virtual void close() {}
    virtual void timer() {}
    virtual void resize() {}    // the window's size changed (also when it first shows)
    virtual void activate() {}  // the window became the active one
    using QWidget::resize;

    [[nodiscard]] WindowKind kind() const { return settings_.kind; }
    [[nodiscard]] QString title() const;
    void setTitle(const QString& title);

    // Hide and show the window as a whole (for a sheet, its frame in the client area).
    void hide();
    void show();
    [[nodiscard]] bool visibleWindow() const;

    // Timer(s): `timer` every `seconds` seconds; 0 stops it.
    void setTimer(double seconds);
    [[nodiscard]] double timerInterval() const;

    // Position and size of the window in layout units.
    void setPosition(int x, int y);
    void setWindowSize(int width, int height);
    [[nodiscard]] Rect windowRect() const;
    // The work space: the inside of the window where its controls live.
    [[nodiscard]] int workSpaceWidth() const;
    [[nodiscard]] int workSpaceHeight() const;
    void center();

    void setTopmost(bool on);
    // A sheet with BringToTop false never comes in front of the other sheets (the background).
    void setBringToTop(bool on);
    [[nodiscard]] bool bringToTop() const { return bringToTop_; }
    void bringToFront();

    // The menu bar of the window (a frame's main menu). The window does not own the menu; a
    // menu that goes first (a member of the derived window) leaves the window without one.
    void setMenu(Menu* menu);
    [[nodiscard]] Menu* menu() const;

    // The frame that holds this sheet or owns this popup; the frame itself for a frame.
    [[nodiscard]] Window* parentFrame() const { return frame_; }
    // The client area of a frame (null for other kinds).
    [[nodiscard]] QMdiArea* mdiClient() const { return mdi_; }
    // The widget that holds the controls.
    [[nodiscard]] QWidget* workspace() const { return workspace_; }
    // The outermost widget: the sub-window of a sheet, else the window itself.
    [[nodiscard]] QWidget* host() const;

    // Controls in creation order; the runtime keeps them to build the tab chain.
    [[nodiscard]] const std::vector<Control*>& controls() const { return controls_; }
    void addControl(Control* c);
    void removeControl(Control* c);
    // Orders the tab chain: ascending tab order, ties by creation order, 0 left out.
    void applyTabOrder();
    // The control with the lowest tab order above 0 (null when none).
    [[nodiscard]] Control* firstInTabOrder() const;
    // Tab (Shift+Tab) from `from`: the focus goes to the next (previous) control of the tab chain
    // that is shown and enabled, round to the first (last). False when no control takes it (or
    // `from` is outside the chain).
    bool focusNextControl(Control* from, bool back);

    // The class the window was opened as (its one-instance key).
    [[nodiscard]] std::type_index windowClass() const { return class_; }
    [[nodiscard]] bool isOpening() const { return state_ == State::Opening; }
    [[nodiscard]] bool isClosed() const { return state_ == State::Closed; }

    // Runtime plumbing, used by the open/close operations below.
    struct Internal;

  signals:
    // The window has closed (after its `close` event); it is deleted soon after.
    void closed();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    friend struct Internal;
    enum class State { Created, Opening, Open, Closing, Closed };

    // Where the window is placed: a sheet's frame's client area, else the screen's free area.
    [[nodiscard]] QRect placementArea() const;
    // Moves the window to `g`'s place, kept inside the placement area.
    void keepInside(QRect g);

    WindowSettings settings_;
    State state_ = State::Created;
    QWidget* workspace_ = nullptr;
    QMdiArea* mdi_ = nullptr;
    QPointer<QMdiSubWindow> sub_;
    QPointer<Window> frame_;
    QPointer<Menu> menu_;
    QTimer* timer_ = nullptr;
    bool bringToTop_ = true;
    bool closeRequestedInOpen_ = false;
    bool hasAnswer_ = false;
    Parm answer_;
    std::type_index class_ = typeid(void);
    std::vector<Control*> controls_;
};

// How an open waits: a response window normally holds the caller until it closes; a test
// driver opening it as the operator's first window does not wait.
enum class OpenWait { AsKind, NoWait };

// The one-instance registry and the operations that open and close windows. `make` builds a new
// window when none of the class is open.
Window* openWindow(std::type_index cls, const std::function<Window*()>& make, const Parm& parm,
                   Window* frame, bool asSheet, OpenWait wait = OpenWait::AsKind);

// Open(w), OpenWithParm(w, v), OpenSheet(w, frame), OpenSheetWithParm(w, v, frame).
// They answer the open window, or null when it is no longer open when the call returns (a
// response window that has answered, a window that closed itself in its `open`).
// Opening a window whose class is open brings it to the front; its `open` does not run again and
// the new parameter is not seen.
template <class W>
W* open() {
    return static_cast<W*>(openWindow(
        typeid(W), [] { return new W; }, Parm(), nullptr, false));
}
template <class W>
W* openWithParm(const Parm& parm) {
    return static_cast<W*>(openWindow(
        typeid(W), [] { return new W; }, parm, nullptr, false));
}
template <class W>
W* openSheet(Window* frame) {
    return static_cast<W*>(openWindow(
        typeid(W), [] { return new W; }, Parm(), frame, true));
}
template <class W>
W* openSheetWithParm(const Parm& parm, Window* frame) {
    return static_cast<W*>(openWindow(
        typeid(W), [] { return new W; }, parm, frame, true));
}

// Close(w): runs `closequery` (1 keeps the window: answers -1), then `close`; answers 1.
// Closing from inside `open` closes once; the caller then returns from `open`.
int close(Window* w);
// CloseWithReturn(w, v): as close, and leaves v in the message object for the opener.
int closeWithReturn(Window* w, const Parm& v);

// The open window of a class, or null (IsValid).
Window* findWindow(std::type_index cls);
template <class W>
W* findWindow() {
    return static_cast<W*>(findWindow(typeid(W)));
}
[[nodiscard]] bool isValid(const Window* w);
// Every open window, in the order they were opened.
[[nodiscard]] std::vector<Window*> openWindows();

// Plumbing for the application object: called whenever the last open window has closed; and
// dropping every window at once without its events (HALT).
void setLastWindowClosedHook(std::function<void()> hook);
void discardAllWindows();

// Binds a handler that answers a value to a member function: `tv_1.endLabelEdit =
// ui::handler(this, &w_tree::tv_1_endlabeledit);`
template <class Obj, class R, class... A>
std::function<R(A...)> handler(Obj* obj, R (Obj::*fn)(A...)) {
    return [obj, fn](A... args) { return (obj->*fn)(args...); };
}

}  // namespace dulo::ui
