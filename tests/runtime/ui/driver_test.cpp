// The test driver itself: it refuses an action aimed at a control or a cell that something else
// covers, as the operator's click would land on what covers it; and it waits for a window just
// opened to be shown and active before it sends input there, as the operator waits for it.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/testing/driver.h"
#include "runtime/ui/window.h"
#include "tests/runtime/ui/sample_window.h"

using namespace dulo::ui;
using dulo::ui::testing::Driver;

namespace {

// The failures the driver reports while `action` runs, kept from the running test.
QStringList failuresOf(const std::function<void()>& action) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        action();
    }
    QStringList out;
    for (int i = 0; i < results.size(); ++i) {
        out << QString::fromUtf8(results.GetTestPartResult(i).message());
    }
    return out;
}

// A grid and two buttons; a note stands over one of the buttons, a badge over the first two
// cells of the grid's code column. Both are made after what they cover, so they lie on top.
class w_covered : public Window {
  public:
    w_covered()
        : Window({.kind = WindowKind::Popup, .title = "covered", .width = 2000, .height = 1100}) {
        QObject::connect(&cb_under, &Button::clicked, this, [this] { events << "cb_under"; });
        QObject::connect(&cb_free, &Button::clicked, this, [this] { events << "cb_free"; });
        QObject::connect(&dw_1, &DataWindow::clicked, this,
                         [this](int row, const QString& name, const QString&) {
                             events << QStringLiteral("dw_1(%1,%2)").arg(row).arg(name);
                         });
    }
    DataWindow dw_1{this, {20, 20, 1950, 700}, "dw_sample_grid", 10};
    Button cb_under{this, {20, 800, 300, 96}, "保存", 20};
    Button cb_free{this, {1600, 800, 300, 96}, "退出", 30};
    StaticText st_note{this, {100, 780, 500, 140}, "请先保存"};
    StaticText st_badge{this, {40, 90, 240, 120}, "新"};
    QStringList events;
};

class DriverRefusal : public sample::Database {
  protected:
    Driver d;
};

TEST_F(DriverRefusal, AnActionOnACoveredControlOrCellFailsAndSendsNothing) {
    auto* w = d.open<w_covered>();
    w->dw_1->setTransObject(tx);
    ASSERT_EQ(w->dw_1->retrieve(), 3);
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* target;  // how the failure names the target, empty: no failure
        const char* cover;   // … and what covers it
        QStringList events;  // what reached the window
    };
    const Case cases[] = {
        {"a button under a note",
         [&] { d.click(w->cb_under); },
         R"(dulo::ui::Button "保存" is covered at)",
         R"(by dulo::ui::StaticText "请先保存")",
         {}},
        {"a button in the open", [&] { d.click(w->cb_free); }, "", "", {"cb_free"}},
        {"a cell under a badge",
         [&] { d.clickCell(w->dw_1, 1, "id"); },
         "cell 1/id is covered at",
         R"(by dulo::ui::StaticText "新")",
         {}},
        {"a cell of the same column in the open",
         [&] { d.clickCell(w->dw_1, 3, "id"); },
         "",
         "",
         {"dw_1(3,id)"}},
        {"the same cell again, its own editor over it (which takes the click)",
         [&] { d.clickCell(w->dw_1, 3, "id"); },
         "",
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->events.clear();
        const QStringList failures = failuresOf(c.act);
        if (*c.target == '\0') {
            EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
        } else {
            const QString said = failures.join('\n');
            EXPECT_EQ(failures.size(), 1) << said.toStdString();
            EXPECT_TRUE(said.contains(QString::fromUtf8(c.target)) &&
                        said.contains(QString::fromUtf8(c.cover)))
                << said.toStdString();
        }
        EXPECT_EQ(w->events, c.events);
    }
    EXPECT_EQ(w->dw_1.getRow(), 3) << "the refused click on row 1 moved nothing";
}

// A field to type into, in a window of either kind.
template <WindowKind K>
class w_field : public Window {
  public:
    w_field() : Window({.kind = K, .title = "field", .width = 1200, .height = 400}) {}
    SingleLineEdit sle_1{this, {40, 40, 600, 80}, 10};
};
using w_popup_field = w_field<WindowKind::Popup>;
using w_response_field = w_field<WindowKind::Response>;

class w_base : public Window {
  public:
    w_base() : Window({.kind = WindowKind::Popup, .title = "base", .width = 1600, .height = 900}) {}
    SingleLineEdit sle_1{this, {40, 40, 600, 80}, 10};
};

// On a real display (the ctest entries on_x11 and on_screen) the window system shows a new window
// and makes it active some time after the program asked: keys sent before went to the window before
// it or nowhere. Offscreen the same holds at once.
TEST(DriverInput, KeysWaitForAWindowJustOpenedToBecomeActive) {
    Driver d;
    auto* base = d.open<w_base>();
    d.typeKeys(base->sle_1, "base");
    // Each opens its window, types "abc" into its field as the case says, and closes it.
    struct Case {
        const char* what;
        std::function<QString()> typed;  // what the window's field holds afterwards
    };
    const auto typeInto = [&d](auto* w, bool atFocus) {
        if (atFocus) {
            d.typeAtFocus("abc");
        } else {
            d.typeKeys(w->sle_1, "abc");
        }
        const QString text = w->sle_1.text();
        close(w);
        d.idle();
        return text;
    };
    const Case cases[] = {
        {"a modal window, into its field",
         [&] { return typeInto(d.open<w_response_field>(), false); }},
        {"a modal window, by the keys alone",
         [&] { return typeInto(d.open<w_response_field>(), true); }},
        {"a window beside the first, into its field",
         [&] { return typeInto(d.open<w_popup_field>(), false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.typed(), QStringLiteral("abc"));
    }
    EXPECT_EQ(base->sle_1.text(), "base") << "no key went to the window before";
}

}  // namespace
