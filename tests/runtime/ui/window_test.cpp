// Window life cycle: one instance per class, parameters both ways, closequery, closing inside
// open, sheets of a frame, response windows and the application object.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWindow>

#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/testing/driver.h"
#include "runtime/ui/window.h"

using namespace dulo::ui;
namespace ui = dulo::ui;
using dulo::ui::testing::Driver;

namespace {

QStringList g_log;

// A window that logs its events and can be told to refuse closing or to close in its open.
class w_probe : public Window {
  public:
    w_probe()
        : Window({.kind = WindowKind::Popup, .title = "probe", .width = 800, .height = 400}) {}
    Button cb_ok{this, {10, 10, 200, 80}, "确定", 10};
    int refuse = 0;
    bool closeInOpen = false;
    QString seen;

  protected:
    void open() override {
        seen = message().stringParm;
        g_log << "open:" + seen;
        if (closeInOpen) {
            ui::close(this);
            return;
        }
        g_log << "open:end";
    }
    int closequery() override {
        g_log << "closequery";
        return refuse;
    }
    void close() override { g_log << "close"; }
};

class w_closes_in_open : public w_probe {
  public:
    w_closes_in_open() { closeInOpen = true; }
};

// A response window that answers what its open is given, reversed, when OK is clicked.
class w_answer : public Window {
  public:
    w_answer()
        : Window({.kind = WindowKind::Response, .title = "answer", .width = 600, .height = 300}) {
        QObject::connect(&cb_ok, &Button::clicked, this, [this] {
            QString r = parm;
            std::reverse(r.begin(), r.end());
            closeWithReturn(this, r);
        });
    }
    Button cb_ok{this, {10, 10, 200, 80}, "确定", 10};
    QString parm;

  protected:
    void open() override { parm = message().stringParm; }
};

// A window that opens the response window and keeps what comes back.
class w_opener : public Window {
  public:
    w_opener() : Window({.kind = WindowKind::Popup, .width = 600, .height = 300}) {}
    QString answer;
    bool answered = false;
    void ask(const QString& q) {
        openWithParm<w_answer>(q);
        answered = !message().stringParm.isNull();
        answer = message().stringParm;
    }
};

class w_frame : public Window {
  public:
    w_frame()
        : Window({.kind = WindowKind::MdiFrame,
                  .title = "frame",
                  .width = 2254,
                  .height = 1660,
                  .resizable = true}) {}
};

class w_sheet : public w_probe {};

class w_back : public Window {
  public:
    w_back() : Window({.kind = WindowKind::Sheet, .titleBar = false, .maximized = true}) {}
    void open() override { setBringToTop(false); }
    // A control of its own (the real background has its status panel) that can take the focus.
    SingleLineEdit sle_1{this, {10, 10, 400, 80}, 10};
};

class LifeCycle : public ::testing::Test {
  protected:
    void SetUp() override { g_log.clear(); }
    Driver d;
};

TEST_F(LifeCycle, OpeningAnOpenWindowBringsItForwardWithoutRunningOpenAgain) {
    auto* first = d.open<w_probe>("one");
    ASSERT_NE(first, nullptr);
    auto* second = openWithParm<w_probe>("two");
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->seen, "one");  // the second parameter is not seen
    EXPECT_EQ(g_log, QStringList({"open:one", "open:end"}));
    EXPECT_EQ(findWindow<w_probe>(), first);

    ASSERT_EQ(close(first), 1);
    d.idle();
    EXPECT_EQ(findWindow<w_probe>(), nullptr);
    auto* again = d.open<w_probe>("three");  // after closing, a new instance opens anew
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->seen, "three");
}

TEST_F(LifeCycle, ClosequeryAnsweringOneKeepsTheWindow) {
    auto* w = d.open<w_probe>();
    w->refuse = 1;
    EXPECT_EQ(close(w), -1);
    EXPECT_TRUE(isValid(w));
    EXPECT_TRUE(w->visibleWindow());

    w->host()->close();  // the control menu asks the same question
    EXPECT_TRUE(isValid(w));

    w->refuse = 0;
    EXPECT_EQ(close(w), 1);
    EXPECT_FALSE(isValid(w));
    EXPECT_EQ(g_log, QStringList(
                         {"open:", "open:end", "closequery", "closequery", "closequery", "close"}));
}

TEST_F(LifeCycle, CloseInsideOpenStopsOpenAndClosesOnce) {
    EXPECT_EQ(d.open<w_closes_in_open>("x"), nullptr);
    d.idle();
    EXPECT_EQ(g_log, QStringList({"open:x", "closequery", "close"}));
    EXPECT_EQ(findWindow<w_closes_in_open>(), nullptr);
}

TEST_F(LifeCycle, ResponseWindowHandsBackAStringOrNothing) {
    auto* opener = d.open<w_opener>();
    d.onResponse<w_answer>([this](w_answer& w) { d.click(w.cb_ok); });
    opener->ask("abc");
    EXPECT_TRUE(opener->answered);
    EXPECT_EQ(opener->answer, "cba");

    // Closed by its control menu: no answer, even though the message held the parameter.
    d.onResponse<w_answer>([](w_answer& w) { w.host()->close(); });
    opener->ask("xyz");
    EXPECT_FALSE(opener->answered);

    d.answerResponse<w_answer>(Parm(2.5));
    opener->ask("n");
    EXPECT_EQ(message().doubleParm, 2.5);
    EXPECT_EQ(d.responsesSeen().size(), 3u);
}

TEST_F(LifeCycle, AnUnscriptedResponseWindowFailsTheTestAndDoesNotBlock) {
    auto* opener = d.open<w_opener>();
    EXPECT_NONFATAL_FAILURE(opener->ask("q"), "unscripted response window");
    EXPECT_FALSE(opener->answered);
    EXPECT_EQ(findWindow<w_answer>(), nullptr);
}

TEST_F(LifeCycle, AResponseWindowHoldsTheFramesMenuWhileOpen) {
    auto* w = d.open<w_answer>("hi");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isModal());
    d.click(w->cb_ok);
    EXPECT_EQ(message().stringParm, "ih");
    EXPECT_FALSE(isValid(w));
}

TEST_F(LifeCycle, SheetsLiveInTheFrameAndCloseWithIt) {
    auto* frame = d.open<w_frame>();
    auto* back = d.openSheet<w_back>({}, frame);
    auto* sheet = d.openSheet<w_sheet>("01", frame);
    ASSERT_TRUE(frame && back && sheet);
    EXPECT_EQ(sheet->parentFrame(), frame);
    EXPECT_EQ(frame->mdiClient()->subWindowList().size(), 2);
    EXPECT_EQ(sheet->seen, "01");
    // The maximized background fills the client area and lies behind the sheet.
    EXPECT_EQ(back->host()->geometry(), frame->mdiClient()->viewport()->rect());
    // Activating the background (a click on it) leaves the sheet in front.
    frame->mdiClient()->setActiveSubWindow(static_cast<QMdiSubWindow*>(back->host()));
    d.idle();
    QWidget* viewport = frame->mdiClient()->viewport();
    const QPoint inSheet = sheet->host()->geometry().center();
    QWidget* top = viewport->childAt(inSheet);
    EXPECT_TRUE(top == sheet->host() || sheet->host()->isAncestorOf(top));

    sheet->refuse = 1;  // a sheet that refuses keeps the frame open
    EXPECT_EQ(close(frame), -1);
    EXPECT_TRUE(isValid(frame));
    sheet->refuse = 0;
    EXPECT_EQ(close(frame), 1);
    EXPECT_FALSE(isValid(sheet));
    EXPECT_FALSE(isValid(back));
}

// A wide centred sheet, as a bill window is.
class w_wide_sheet : public Window {
  public:
    w_wide_sheet()
        : Window({.kind = WindowKind::Sheet, .width = 3000, .height = 1500, .centered = true}) {}
};

// A sheet is placed inside the frame's client area: centred where it fits, else from the
// area's left or top edge, never partly off to the left or above.
TEST_F(LifeCycle, ASheetIsPlacedInsideTheClientArea) {
    struct Case {
        const char* name;
        QSize frame;  // pixels
    };
    for (const Case& c : {Case{"room enough", {1000, 700}}, Case{"too narrow", {500, 700}},
                          Case{"too low", {1000, 300}}, Case{"room again", {1000, 700}}}) {
        SCOPED_TRACE(c.name);
        auto* frame = d.open<w_frame>();
        ASSERT_NE(frame, nullptr);
        frame->resize(c.frame);
        d.idle();
        auto* sheet = d.openSheet<w_wide_sheet>({}, frame);
        ASSERT_NE(sheet, nullptr);
        d.idle();
        const QRect area = frame->mdiClient()->viewport()->rect();
        const QRect g = sheet->host()->geometry();
        const QSize room = area.size() - g.size();
        EXPECT_EQ(g.topLeft(),
                  QPoint(std::max(0, room.width() / 2), std::max(0, room.height() / 2)));
        EXPECT_EQ(close(frame), 1);
        d.idle();
    }
}

// Sheets with a field each, to be gone through by keys.
class w_field_sheet : public Window {
  public:
    w_field_sheet() : Window({.kind = WindowKind::Sheet, .width = 800, .height = 400}) {}
    SingleLineEdit sle_1{this, {10, 10, 400, 80}, 10};
};
class w_field_sheet_2 : public w_field_sheet {};
class w_field_sheet_3 : public w_field_sheet {};

// Ctrl+Tab and Ctrl+Shift+Tab go from sheet to sheet in the order they opened, round from the
// last to the first, and the keys typed next go into the sheet reached, into the control that
// had the focus there.
TEST_F(LifeCycle, CtrlTabGoesBetweenSheetsWithTheFocus) {
    auto* frame = d.open<w_frame>();
    ASSERT_NE(d.openSheet<w_back>({}, frame), nullptr);  // the background is passed over
    Window* sheets[] = {d.openSheet<w_field_sheet>({}, frame),
                        d.openSheet<w_field_sheet_2>({}, frame),
                        d.openSheet<w_field_sheet_3>({}, frame)};
    d.idle();
    const auto field = [&](int i) -> SingleLineEdit& {
        return static_cast<w_field_sheet*>(sheets[i])->sle_1;
    };
    d.typeKeys(field(2), QStringLiteral("c"));
    const struct {
        Qt::KeyboardModifiers mods;
        int reached;
    } steps[] = {{Qt::ControlModifier | Qt::ShiftModifier, 1},
                 {Qt::ControlModifier | Qt::ShiftModifier, 0},
                 {Qt::ControlModifier, 1},
                 {Qt::ControlModifier | Qt::ShiftModifier, 0},
                 {Qt::ControlModifier, 1},
                 {Qt::ControlModifier, 2},
                 {Qt::ControlModifier, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.reached);
        d.pressKey(Qt::Key_Tab, step.mods);
        d.idle();
        EXPECT_EQ(frame->mdiClient()->activeSubWindow(), sheets[step.reached]->host());
        EXPECT_EQ(QApplication::focusWidget(), &field(step.reached));
        d.typeAtFocus(QStringLiteral("x"));
    }
    EXPECT_EQ(field(0).text(), "xxx");
    EXPECT_EQ(field(1).text(), "xxx");
    EXPECT_EQ(field(2).text(), "cx");
    EXPECT_EQ(close(frame), 1);
}

// Ctrl+F4 closes the sheet in front, one after the other, but never the background: with only
// the background left the key does nothing.
TEST_F(LifeCycle, CtrlF4ClosesTheSheetsButNeverTheBackground) {
    auto* frame = d.open<w_frame>();
    auto* back = d.openSheet<w_back>({}, frame);
    Window* sheets[] = {d.openSheet<w_field_sheet>({}, frame),
                        d.openSheet<w_field_sheet_2>({}, frame)};
    ASSERT_TRUE(back && sheets[0] && sheets[1]);
    d.idle();
    int step = 0;
    for (Window* sheet : std::initializer_list<Window*>{sheets[1], sheets[0], back, back}) {
        SCOPED_TRACE(++step);
        d.pressKey(Qt::Key_F4, Qt::ControlModifier);
        d.idle();
        if (sheet != back) {
            EXPECT_FALSE(isValid(sheet));
        }
        EXPECT_TRUE(isValid(back));
    }
    EXPECT_EQ(close(frame), 1);
}

// The popup's owner is its frame, as the window system sees it, and the popup stays over the
// frame when the frame comes forward (clicked by the operator). Run also under a real X server
// (the ctest entry on_x11), where the stacking is the server's.
TEST_F(LifeCycle, APopupStaysOverTheFrameThatOwnsIt) {
    auto* frame = d.open<w_frame>();
    auto* popup = d.open<w_probe>();
    ASSERT_TRUE(frame && popup);
    frame->setGeometry(0, 0, 800, 600);
    popup->move(100, 100);
    d.idle();
    EXPECT_EQ(popup->parentFrame(), frame);
    EXPECT_EQ(popup->parentWidget(), frame);
    EXPECT_TRUE(popup->isWindow());
    EXPECT_FALSE(popup->isModal());  // the operator goes on working in the frame
    // Only dialog-type windows are marked as transient for their owner on X11.
    EXPECT_EQ(popup->windowType(), Qt::Dialog);
    ASSERT_NE(popup->windowHandle(), nullptr);
    EXPECT_EQ(popup->windowHandle()->transientParent(), frame->windowHandle());

    // The operator works in the popup, then clicks the frame; and once more. On an X server the
    // activations come back as events of the server, which the loop waits for.
    const bool x11 = QGuiApplication::platformName() == QStringLiteral("xcb");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        if (x11) {
            popup->activateWindow();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return popup->isActiveWindow() && !frame->isActiveWindow(); }));
        }
        frame->raise();
        frame->activateWindow();
        if (x11) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isActiveWindow(); }));
            const QPoint inPopup = popup->frameGeometry().center();
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return QApplication::topLevelAt(inPopup) == popup; }));
        } else {
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(frame, &activate);
        }
        EXPECT_TRUE(popup->isVisible());
    }
    EXPECT_EQ(close(frame), 1);
    EXPECT_FALSE(isValid(popup));  // it goes with its frame
}

class App : public Application {
  public:
    QStringList log;
    bool haltInOpen = false;
    void open() override {
        log << "open";
        if (haltInOpen) {
            halt();
            return;
        }
        auto* w = ui::openWithParm<w_probe>("app");
        QMetaObject::invokeMethod(
            w, [w] { ui::close(w); }, Qt::QueuedConnection);
    }
    void close() override { log << "close"; }
};

TEST(Application, CloseRunsAfterTheLastWindowButNotAfterHalt) {
    Driver d;
    App app;
    app.run();
    EXPECT_EQ(app.log, QStringList({"open", "close"}));

    App halting;
    halting.haltInOpen = true;
    halting.run();
    EXPECT_EQ(halting.log, QStringList({"open"}));
}

}  // namespace
