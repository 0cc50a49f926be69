/*
 * Checks the popup preview that gf_dw_printpreview_popup opens: where its controls sit as the
 * window is resized, that the page draws on its grey ground, printing through the options dialog,
 * the notice when the printer refuses a job, the row order of the copy, the buttons it disables
 * when there are no rows, and the cc_align chooser. Each PopupPreview test gets its own
 * RecordingSink, installed as the print sink for the length of the test, a Driver, and a caller
 * store of 100 rows at 45 lines a page. A test that needs other rows replaces caller before
 * calling openPopup, which is the only step that reads it. The opener returns with the window
 * still open, so the tests look the window up with findWindow and close it themselves through
 * cb_exit.
 */
#include "client/printing/w_dw_print_preview_popup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <functional>
#include <vector>

#include "client/printing/cc_align.h"
#include "client/printing/w_print_setup.h"
#include "preview_pixels.h"
#include "recording_sink.h"
#include "runtime/ui/testing/driver.h"
#include "tests/runtime/report/sample.h"
#include "tests/support/qtwarnings.h"
#include "tests/support/screenshots.h"

namespace dulo::client {
namespace {

using report::testing::sampleRows;
using report::testing::sampleStore;
using testing::previewPixels;
using testing::RecordingSink;
using ui::testing::Driver;

class PopupPreview : public ::testing::Test {
  protected:
    // Declared first, so it is the print sink before the driver and the store exist, and it is
    // destroyed last, putting the former sink back once everything that could print is gone.
    RecordingSink sink;
    Driver d;
    // 100 rows at 45 lines a page make three pages, and the third holds rows 91 to 100.
    std::unique_ptr<view::DataStore> caller = sampleStore(sampleRows(100), 45);

    // Reads caller only when called, so a test that assigned a new store beforehand sees its own
    // rows. EXPECT_NE is used because an ASSERT cannot return from a function that returns a
    // pointer, so every caller repeats the check with ASSERT_NE. The idle lets pending layout run
    // before a test reads any geometry.
    w_dw_print_preview_popup* openPopup() {
        gf_dw_printpreview_popup(*caller);
        auto* w = ui::findWindow<w_dw_print_preview_popup>();
        EXPECT_NE(w, nullptr) << "the opener returns with the preview open";
        d.idle();
        return w;
    }
};

// Runs at 3000 x 1500 and again at 3100 x 1600. At the larger size the copy is 2712 x 1576, the
// column is at 2748, em_page is at 2875 and cb_font_2 is at 2986, while every y value stays where
// it was.
TEST_F(PopupPreview, ControlsKeepToTheRightEdgeAtEveryResize) {
    auto* w = openPopup();
    ASSERT_NE(w, nullptr);
    for (const int grow : {0, 100}) {
        w->setWindowSize(3000 + grow, 1500 + grow);
        d.idle();
        const int width = w->workSpaceWidth();
        const int height = w->workSpaceHeight();
        // A 3000 x 1500 work space gives the copy 2612 x 1476 and the column at 2648.
        EXPECT_EQ(w->dw_print.unitRect(), (ui::Rect{14, 12, width - 388, height - 24}));
        for (ui::Control* c : std::initializer_list<ui::Control*>{
                 &w->cb_first, &w->cb_prior, &w->cb_next, &w->cb_last, &w->cb_print, &w->cb_printer,
                 &w->cb_option, &w->cb_exit, &w->cbx_rule, &w->ddlb_pre, &w->st_1, &w->st_scale,
                 &w->st_font, &w->em_font}) {
            EXPECT_EQ(c->unitX(), width - 352);
        }
        EXPECT_EQ(w->em_page.unitX(), width - 225);
        EXPECT_EQ(w->cb_font_1.unitX(), width - 343);
        EXPECT_EQ(w->cb_font_2.unitX(), width - 114);
        EXPECT_EQ(w->cb_first.unitY(), 20) << "nothing moves down";
        // The lowest button keeps its y after the window grows by 100, so only the copy takes up
        // the extra height.
        EXPECT_EQ(w->cb_exit.unitY(), 1476);
    }
    // The screenshot is taken at the larger size, before the window is shrunk below.
    EXPECT_TRUE(
        d.grab(*w, dulo::testing::screenshotPath(QStringLiteral("w_dw_print_preview_popup"))));
    // A work space too small for the column leaves the copy at no size, never below.
    w->setWindowSize(300, 20);
    d.idle();
    EXPECT_EQ(w->dw_print.unitWidth(), 0);
    EXPECT_EQ(w->dw_print.unitHeight(), 0);
}

// The page lies on its grey ground, also after the window was resized and after a page button;
// building the window gives Qt nothing to complain of.
TEST_F(PopupPreview, ThePageShowsOnItsGround) {
    // Must exist before openPopup so that it collects the messages Qt writes while the window is
    // built.
    dulo::testing::QtMessages qt;
    auto* w = openPopup();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(qt.containing(QStringLiteral("setTabOrder")), QStringList());
    // The first step does nothing, so the opening state is measured too. Each step is followed by
    // idle and a fresh grab, and only the copy's rectangle is measured: more than 30% of it must
    // be white and more than 1% grey.
    const std::vector<std::function<void()>> steps{[] {}, [&] { w->setWindowSize(3600, 1900); },
                                                   [&] { d.click(w->cb_last); }};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i]();
        d.idle();
        const auto seen = previewPixels(*w, w->host()->grab().toImage(), w->dw_print.unitRect());
        EXPECT_GT(seen.paper, 0.3) << "step " << i;
        EXPECT_GT(seen.ground, 0.01) << "step " << i;
    }
}

TEST_F(PopupPreview, PrintsAsOftenAsAskedAndStaysOpen) {
    auto* w = openPopup();
    ASSERT_NE(w, nullptr);
    // The handler runs when cb_option opens w_print_setup. It asks for pages 2-3 in two copies and
    // confirms with cb_1.
    d.onResponse<w_print_setup>([&](w_print_setup& s) {
        d.click(s.rb_range);
        d.type(s.sle_page_range, "2-3");
        d.type(s.em_copy, "2");
        d.click(s.cb_1);
    });
    d.click(w->cb_option);
    d.click(w->cb_print);
    // After printing, the popup is still a live window.
    EXPECT_TRUE(ui::isValid(w));
    // Moves to page 3 and picks the current page. The copies field of the new dialog starts again
    // at 1, so the second job is page 3 once.
    d.click(w->cb_last);
    d.onResponse<w_print_setup>([&](w_print_setup& s) {
        d.click(s.rb_curr);
        d.click(s.cb_1);
    });
    d.click(w->cb_option);
    d.click(w->cb_print);
    // ib_printed stays false even though two jobs reached the sink.
    EXPECT_FALSE(w->ib_printed);
    ASSERT_EQ(sink.jobs.size(), 2u);
    // The typed range is applied as the modal preview applies it.
    EXPECT_EQ(sink.jobs[0].pages, (std::vector<int>{2, 3}));
    EXPECT_EQ(sink.jobs[0].copies, 2);
    EXPECT_EQ(sink.jobs[1].pages, (std::vector<int>{3}));
    EXPECT_EQ(sink.jobs[1].copies, 1);
    d.click(w->cb_exit);
    EXPECT_EQ(ui::findWindow<w_dw_print_preview_popup>(), nullptr);
}

TEST_F(PopupPreview, APrintThePrinterRefusesIsTold) {
    auto* w = openPopup();
    ASSERT_NE(w, nullptr);
    sink.failing = true;
    // The answer is queued before the click that raises the box. The sink records the refused job
    // before it answers false, so that job is counted below.
    d.answerBoxes({1});
    d.click(w->cb_print);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].title, "提示");
    EXPECT_EQ(d.boxes()[0].text, "打印失败,没有打印任何内容");
    EXPECT_TRUE(ui::isValid(w));
    sink.failing = false;
    d.click(w->cb_print);  // the next print says nothing
    EXPECT_EQ(d.boxes().size(), 1u);
    // The refused job and the accepted one make two. The box count stays at 1 because a print that
    // goes through shows no box.
    EXPECT_EQ(sink.jobs.size(), 2u);
    d.click(w->cb_exit);
}

TEST_F(PopupPreview, RowsStandAsTheCopyBroughtThem) {
    // Two rows whose sort would swap them. setSort answers 1, yet the sort is never applied to the
    // rows.
    caller = sampleStore({{"二库", "乙", 2}, {"一库", "甲", 1}});
    ASSERT_EQ(caller->setSort(QStringLiteral("goods A")), 1);
    auto* w = openPopup();
    ASSERT_NE(w, nullptr);
    // Row 1 of the copy is still the caller's first row, because the popup copies the rows without
    // sorting them.
    EXPECT_EQ(w->copy()->getItemString(1, "goods"), "乙") << "not sorted at opening";
    // 30 is below the floor of 50, so the field is rewritten to 50 and the pages take that zoom.
    d.type(w->em_font, "30");
    EXPECT_EQ(w->em_font.text(), "50");
    EXPECT_EQ(w->pages()->zoom(), 50);
}

TEST_F(PopupPreview, WithoutRowsNoPrinting) {
    caller = sampleStore({});
    auto* w = openPopup();
    ASSERT_NE(w, nullptr);
    // With an empty store, the five buttons that print or move between pages and cb_printer are
    // all disabled, while cb_exit stays usable.
    for (ui::Button* b :
         {&w->cb_printer, &w->cb_print, &w->cb_first, &w->cb_prior, &w->cb_next, &w->cb_last}) {
        EXPECT_FALSE(b->isEnabled());
    }
    EXPECT_TRUE(w->cb_exit.isEnabled());
}

// A window to place the alignment chooser on.
class w_align_host : public ui::Window {
  public:
    // A 600 x 300 popup window on which cc_align is placed at 20, 20 in layout units.
    w_align_host() : Window({.kind = ui::WindowKind::Popup, .width = 600, .height = 300}) {}
    cc_align uo_1{this, 20, 20};
};

TEST(AlignmentChooser, AtMostOnePressedAndTheCodeOfTheLastPressed) {
    Driver d;
    auto* w = d.open<w_align_host>();
    cc_align& a = w->uo_1;
    // alignv starts at 1 even though no picture is lowered.
    EXPECT_EQ(a.alignv, 1) << "right before any click, though nothing shows pressed";
    EXPECT_FALSE(a.p_1.lowered() || a.p_2.lowered() || a.p_3.lowered());
    // The panel shows in its window where it was put: each picture is on top at its place.
    for (AlignPicture* p : {&a.p_1, &a.p_2, &a.p_3}) {
        // The panel's top-left corner in pixels plus the middle of the picture within its parent.
        // If another widget covered the picture at that point, shownAt would report that widget
        // instead.
        const QPoint at = ui::toPixels(a.unitRect()).topLeft() + p->geometry().center();
        EXPECT_EQ(d.shownAt(*w->workspace(), at).widgetClass, "dulo::client::AlignPicture");
    }
    struct Click {
        AlignPicture* picture;
        int alignv;
        const char* pressed;  // which of p_1 p_2 p_3 show lowered
    };
    // p_1 gives code 0, p_2 gives 2 and p_3 gives 1. Each click leaves exactly one picture
    // lowered, and clicking the lowered one again changes nothing.
    const std::vector<Click> clicks{{&a.p_1, 0, "100"},
                                    {&a.p_2, 2, "010"},
                                    {&a.p_2, 2, "010"},  // pressed again: nothing
                                    {&a.p_3, 1, "001"},
                                    {&a.p_1, 0, "100"}};
    for (const Click& c : clicks) {
        QTest::mouseClick(c.picture, Qt::LeftButton);
        // Builds a string of three digits, such as "010" when only p_2 is lowered.
        const QString shown = QString::number(a.p_1.lowered()) + QString::number(a.p_2.lowered()) +
                              QString::number(a.p_3.lowered());
        EXPECT_EQ(shown, c.pressed);
        EXPECT_EQ(a.alignv, c.alignv);
    }
    EXPECT_TRUE(d.grab(*w, dulo::testing::screenshotPath(QStringLiteral("cc_align"))));
}

}  // namespace
}  // namespace dulo::client
