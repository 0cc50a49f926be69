/*
 * Checks the modal preview that gf_dw_printpreview opens, and the answer it gives back: true once
 * a job goes through, false otherwise. It also covers the options dialog's mode, range and copies
 * reaching the printer, page and zoom controls, magnification, reports without rows or with nested
 * reports, leaving the caller's store as it was, drawing, Tab order and a screenshot. Because the
 * opener blocks until the window closes, a test's operator actions are registered through
 * onResponse before the call and run inside it. preview() then closes the window if the actions
 * left it open, so the opener always returns. options() handles the nested w_print_setup dialog in
 * the same way, and RecordingSink collects every job instead of a printer.
 */
#include "client/printing/w_dw_print_preview.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <algorithm>
#include <functional>

#include "client/printing/w_print_setup.h"
#include "preview_pixels.h"
#include "recording_sink.h"
#include "runtime/ui/message.h"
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

class PrintPreview : public ::testing::Test {
  protected:
    RecordingSink sink;
    Driver d;
    // 100 goods at 45 lines a page: three pages, the third with rows 91 to 100.
    std::unique_ptr<view::DataStore> caller = sampleStore(sampleRows(100), 45);

    // Runs the opener with the operator's actions in the preview; answers what the opener does.
    bool preview(const std::function<void(w_dw_print_preview&)>& operate) {
        d.onResponse<w_dw_print_preview>([&](w_dw_print_preview& w) {
            // The window is already showing when the handler runs; idle lets its layout and pages
            // settle before the actions read them.
            d.idle();
            operate(w);
            // Printing or cb_exit may already have closed the window, so it is only closed here if
            // it is still valid.
            if (ui::isValid(&w)) {
                ui::close(&w);
            }
        });
        return gf_dw_printpreview(*caller);
    }
    // Confirm presses cb_1, GiveUp presses cb_2, and TitleBar closes the dialog's host window
    // without pressing either.
    enum class Leave { Confirm, GiveUp, TitleBar };
    // The options dialog with the operator's choice, left as `leave` says.
    void options(w_dw_print_preview& w, const std::function<void(w_print_setup&)>& choose,
                 Leave leave = Leave::Confirm) {
        // The handler is registered before the click on cb_option and runs while that click opens
        // the dialog.
        d.onResponse<w_print_setup>([&, choose, leave](w_print_setup& s) {
            choose(s);
            if (leave == Leave::TitleBar) {
                s.host()->close();
            } else {
                d.click(leave == Leave::Confirm ? s.cb_1 : s.cb_2);
            }
        });
        d.click(w.cb_option);
    }
    // Joins page numbers with commas, for example {1, 2, 3} becomes "1,2,3", so a failing check
    // prints a readable list.
    static std::string pages(const RecordingSink::Job& job) {
        QStringList out;
        for (int p : job.pages) {
            out << QString::number(p);
        }
        return out.join(',').toStdString();
    }
};

TEST_F(PrintPreview, PrintingWithoutOptionsPrintsEveryPageOnceAndAnswersTrue) {
    QString title;
    EXPECT_TRUE(preview([&](w_dw_print_preview& w) {
        title = w.title();
        // Shown as the current page, a slash, then the page count.
        EXPECT_EQ(w.em_page.text(), "1/3");
        d.click(w.cb_print);
        EXPECT_FALSE(ui::isValid(&w)) << "printing closes the preview";
    }));
    // The title is the document name followed by two blanks and a suffix, while the job keeps the
    // bare name.
    EXPECT_EQ(title, "样品报表  预览");
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(pages(sink.jobs[0]), "1,2,3");
    EXPECT_EQ(sink.jobs[0].copies, 1);
    EXPECT_EQ(sink.jobs[0].documentName, "样品报表");
}

TEST_F(PrintPreview, ClosingWithoutPrintingAnswersFalse) {
    // Two openings, each with its own handler: cb_exit and the title bar both answer false and
    // print nothing.
    EXPECT_FALSE(preview([&](w_dw_print_preview& w) { d.click(w.cb_exit); }));
    EXPECT_FALSE(preview([&](w_dw_print_preview& w) { w.host()->close(); }));
    EXPECT_TRUE(sink.jobs.empty());
}

TEST_F(PrintPreview, APrintThePrinterRefusesAnswersFalse) {
    sink.failing = true;
    d.answerBoxes({1});  // nothing was printed
    EXPECT_FALSE(preview([&](w_dw_print_preview& w) { d.click(w.cb_print); }));
    // The refused job still reaches the sink, which records it before answering false. The preview
    // stays open, and preview() closes it afterwards.
    EXPECT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(d.boxes().size(), 1u);
}

// Nothing printed is told, and the preview stays open so that the operator can choose again;
// the print after that goes through.
TEST_F(PrintPreview, APrintThatGaveNothingSaysSoAndKeepsThePreview) {
    const struct {
        const char* why;
        bool printerRefuses;
        const char* range;  // typed in the options; null: none
        size_t jobs;        // jobs handed to the printer
        const char* text;
    } cases[] = {
        {"the printer refuses (a folder that cannot be written)", true, nullptr, 1,
         "打印失败,没有打印任何内容"},
        {"a range wholly past the last page", false, "7-9", 0,
         "打印范围内没有可以打印的页,没有打印任何内容"},
    };
    // One fixture serves both cases, so the sink, its failing flag and the boxes are reset before
    // each one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        sink.jobs.clear();
        sink.failing = c.printerRefuses;
        d.clearBoxes();
        EXPECT_TRUE(preview([&](w_dw_print_preview& w) {
            if (c.range) {
                options(w, [&](w_print_setup& s) {
                    d.click(s.rb_range);
                    d.type(s.sle_page_range, QString::fromUtf8(c.range));
                });
            }
            d.answerBoxes({1});
            d.click(w.cb_print);
            // A failing ASSERT leaves only the lambda. preview() then closes the window, so the
            // opener still returns.
            ASSERT_TRUE(ui::isValid(&w)) << "the preview stays";
            EXPECT_FALSE(w.ib_printed);
            ASSERT_EQ(d.boxes().size(), 1u);
            EXPECT_EQ(d.boxes()[0].title, "提示");
            EXPECT_EQ(d.boxes()[0].text, QString::fromUtf8(c.text));
            // The refused print hands one job to the printer. The range 7-9 hands none, because
            // three pages leave nothing to print within it.
            EXPECT_EQ(sink.jobs.size(), c.jobs);
            // The operator mends the cause and prints again.
            sink.failing = false;
            if (c.range) {
                // Back to all pages, so the second print has something to print.
                options(w, [&](w_print_setup& s) { d.click(s.rb_all); });
            }
            d.click(w.cb_print);
            EXPECT_FALSE(ui::isValid(&w));
        }));
        // The jobs of the failed attempt plus the successful one. The box count stays at one
        // because the print that went through shows no box.
        ASSERT_EQ(sink.jobs.size(), c.jobs + 1);
        EXPECT_EQ(pages(sink.jobs.back()), "1,2,3");
        EXPECT_EQ(d.boxes().size(), 1u);
    }
}

TEST_F(PrintPreview, PageButtonsMoveThePageAndTheDisplayFollows) {
    preview([&](w_dw_print_preview& w) {
        // Next and prior stop at the ends: next on 3/3 stays at 3/3, and prior on 1/3 stays at
        // 1/3.
        const std::vector<std::pair<ui::Button*, const char*>> steps{
            {&w.cb_next, "2/3"},  {&w.cb_next, "3/3"},  {&w.cb_next, "3/3"}, {&w.cb_prior, "2/3"},
            {&w.cb_first, "1/3"}, {&w.cb_prior, "1/3"}, {&w.cb_last, "3/3"}};
        for (const auto& [button, shown] : steps) {
            d.click(*button);
            d.idle();
            EXPECT_EQ(w.em_page.text(), shown) << button->text().toStdString();
        }
        // At 45 lines a page, page 3 begins at row 91.
        EXPECT_EQ(w.dw_print.currentRow(), 91) << "the current row is the page's first";
    });
}

TEST_F(PrintPreview, ZoomFieldAndStepButtons) {
    preview([&](w_dw_print_preview& w) {
        report::Report& pages = *w.pages();
        struct Step {
            std::function<void()> act;
            QString field;
            int zoom;
        };
        // The "<" and ">" buttons step by 5. An empty field steps down from 100 to 95, and
        // anything below 50 becomes 50, with the field rewritten to show it.
        const std::vector<Step> steps{
            {[&] { d.type(w.em_1, "120"); }, "120", 120},
            {[&] { d.type(w.em_1, ""); }, "", 100},  // empty is 100 and stays empty
            {[&] { d.click(w.cb_1); }, "95", 95},    // "<" on an empty field
            {[&] { d.type(w.em_1, "10"); }, "50", 50},
            {[&] { d.click(w.cb_1); }, "50", 50},  // never below 50
            {[&] { d.click(w.cb_2); }, "55", 55},
        };
        for (const Step& s : steps) {
            s.act();
            EXPECT_EQ(w.em_1.text(), s.field);
            EXPECT_EQ(pages.zoom(), s.zoom) << s.field.toStdString();
        }
    });
}

TEST_F(PrintPreview, MagnificationListScalesTheDisplayOnly) {
    caller = sampleStore(sampleRows(200));
    preview([&](w_dw_print_preview& w) {
        EXPECT_EQ(w.ddlb_pre.text(), "100%");
        const int pageCount = w.pages()->pageCount();
        d.choose(w.ddlb_pre, "25%");
        EXPECT_EQ(w.dw_print.magnification(), 25);
        // Typed texts count up to their first "%"; without one, or without a number before it,
        // the display keeps its scale.
        const std::vector<std::pair<const char*, int>> typed{
            {"80%", 80}, {"60", 80}, {"%40", 80}, {"150%%", 150}};
        // "60" has no "%" and "%40" has no number before it, so both keep 80. "150%%" is read up
        // to its first "%" and gives 150.
        for (const auto& [text, shown] : typed) {
            d.typeKeys(w.ddlb_pre, text);
            d.pressEnter(w.ddlb_pre);
            EXPECT_EQ(w.dw_print.magnification(), shown) << text;
        }
        // The list scales only the display, so the page count and the report's zoom of 100 stay as
        // they were.
        EXPECT_EQ(w.pages()->pageCount(), pageCount) << "the pages stay as they are";
        EXPECT_EQ(w.pages()->zoom(), 100);
    });
}

TEST_F(PrintPreview, PageDisplayKeepsItsCountUntilTheNextScroll) {
    // 200 rows at the default page length, so a zoom of 50 gives a page count that differs from
    // the count at 100.
    caller = sampleStore(sampleRows(200));
    preview([&](w_dw_print_preview& w) {
        const QString before = w.em_page.text();
        d.type(w.em_1, "50");
        d.idle();
        // Changing the zoom changes the pages, yet the field keeps the old count until the next
        // scroll.
        EXPECT_EQ(w.em_page.text(), before);
        d.click(w.cb_next);
        d.idle();
        EXPECT_EQ(w.em_page.text(), QStringLiteral("2/%1").arg(w.pages()->pageCount()));
        // The total after the scroll differs from the one shown before it, which proves the field
        // was refreshed.
        EXPECT_NE(w.em_page.text().section('/', 1), before.section('/', 1));
    });
}

TEST_F(PrintPreview, RangeAndCopiesReachThePrinter) {
    EXPECT_TRUE(preview([&](w_dw_print_preview& w) {
        options(w, [&](w_print_setup& s) {
            d.click(s.rb_range);
            d.type(s.sle_page_range, "1,3");
            d.type(s.em_copy, "2");
        });
        // The dialog's answer "2&1,3&2" is split into mode 2, the range "1,3" and 2 copies.
        EXPECT_EQ(w.ii_print_mode, 2);
        EXPECT_EQ(w.is_print_range, "1,3");
        EXPECT_EQ(w.copyCopies(), 2) << "copies are set on the copy at once";
        d.click(w.cb_print);
    }));
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(pages(sink.jobs[0]), "1,3");
    EXPECT_EQ(sink.jobs[0].copies, 2);
}

TEST_F(PrintPreview, CurrentPageIsThePageOfTheCurrentRow) {
    preview([&](w_dw_print_preview& w) {
        d.click(w.cb_last);
        d.idle();
        options(w, [&](w_print_setup& s) { d.click(s.rb_curr); });
        // The current page is taken when the dialog is confirmed: page 3, because cb_last made row
        // 91 current.
        EXPECT_EQ(w.copyPageRange(), "3");
        d.click(w.cb_first);  // moving on does not change the range taken
        d.click(w.cb_print);
    });
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(pages(sink.jobs[0]), "3");
}

TEST_F(PrintPreview, AllPagesAfterCurrentPageAndAGivenUpDialogKeepsTheChoice) {
    preview([&](w_dw_print_preview& w) {
        // Now on page 2. The first dialog selects the current page (mode 3). The second opens at
        // all pages and confirms it with 3 copies, which clears that range. The third is given up
        // and the fourth is closed from the title bar, so neither changes anything.
        d.click(w.cb_next);
        options(w, [&](w_print_setup& s) { d.click(s.rb_curr); });
        options(w, [&](w_print_setup& s) { d.type(s.em_copy, "3"); });
        options(
            w, [&](w_print_setup& s) { d.click(s.rb_curr); }, Leave::GiveUp);
        options(
            w, [&](w_print_setup& s) { d.type(s.em_copy, "5"); }, Leave::TitleBar);
        EXPECT_EQ(w.ii_print_mode, 1);
        EXPECT_EQ(w.ii_print_copies, 3);
        d.click(w.cb_print);
    });
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(pages(sink.jobs[0]), "1,2,3") << "all pages clears the current page's range";
    EXPECT_EQ(sink.jobs[0].copies, 3);
}

TEST_F(PrintPreview, EachPreviewStartsAtItsDefaults) {
    // This opening sets 2 copies and leaves without printing. The next opening must start again
    // from its defaults.
    preview([&](w_dw_print_preview& w) {
        options(w, [&](w_print_setup& s) { d.type(s.em_copy, "2"); });
        d.click(w.cb_exit);
    });
    preview([&](w_dw_print_preview& w) {
        EXPECT_EQ(w.ii_print_copies, 1);
        EXPECT_EQ(w.ii_print_mode, 1);
        // The defaults are all pages (mode 1), range "0", 1 copy, cbx_rule checked and a zoom
        // field of 100.
        EXPECT_EQ(w.is_print_range, "0");
        EXPECT_TRUE(w.cbx_rule.checked());
        EXPECT_EQ(w.em_1.text(), "100");
        d.click(w.cb_print);
    });
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(sink.jobs[0].copies, 1);
}

TEST_F(PrintPreview, AReportWithoutRowsOffersNoPrinting) {
    caller = sampleStore({});
    // Nothing can be printed, so the answer is false.
    EXPECT_FALSE(preview([&](w_dw_print_preview& w) {
        for (ui::Button* b :
             {&w.cb_printer, &w.cb_print, &w.cb_first, &w.cb_prior, &w.cb_next, &w.cb_last}) {
            EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
        }
        // The casts give the list one element type, because the controls have different classes.
        for (QWidget* c : {static_cast<QWidget*>(&w.cb_option), static_cast<QWidget*>(&w.cbx_rule),
                           static_cast<QWidget*>(&w.ddlb_pre), static_cast<QWidget*>(&w.em_1),
                           static_cast<QWidget*>(&w.cb_exit)}) {
            EXPECT_TRUE(c->isEnabled());
        }
        // An empty report still shows one page.
        EXPECT_EQ(w.em_page.text(), "1/1");
        d.click(w.cb_exit);
    }));
}

TEST_F(PrintPreview, ACompositeCountsTheRowsOfItsNestedReports) {
    caller = report::testing::compositeStore(120);
    EXPECT_TRUE(preview([&](w_dw_print_preview& w) {
        // The copy holds the nested rows, so printing is offered and the 120 nested rows fill two
        // pages.
        EXPECT_TRUE(w.cb_print.isEnabled()) << "the copy carries the nested rows";
        EXPECT_EQ(w.em_page.text(), "1/2");
        d.click(w.cb_print);
    }));
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(pages(sink.jobs[0]), "1,2");
}

TEST_F(PrintPreview, TheCallersViewIsTheSameAfterwards) {
    // The caller holds rows in an order of its own, a sort it has not applied and blank lines.
    caller = sampleStore({{"二库", "乙", 2}, {"一库", "甲", 1}, {"二库", "丙", 3}});
    // Adds a blank row; setSort answers 1 without applying the sort, so the caller's order stays
    // unsorted.
    caller->insertRow(0);
    ASSERT_EQ(caller->setSort(QStringLiteral("store A, goods A")), 1);
    // Packs the rows, the sort text, the zoom and the current row into one string, so any change
    // to the caller's store shows as a difference.
    const auto snapshot = [&] {
        QStringList rows;
        for (int r = 1; r <= caller->rowCount(); ++r) {
            rows << caller->getItemString(r, "store") + caller->getItemString(r, "goods");
        }
        return rows.join('|') + caller->sortText() + caller->describe("DataWindow.Zoom") +
               QString::number(caller->getRow());
    };
    const QString before = snapshot();
    preview([&](w_dw_print_preview& w) {
        // The copy is sorted by the caller's criteria: the blank line (all null) first, then
        // 二库 before 一库 in GBK order.
        EXPECT_EQ(w.copy()->rowCount(), 4);
        EXPECT_EQ(w.copy()->getItemString(2, "goods"), "丙");
        EXPECT_EQ(w.copy()->getItemString(4, "goods"), "甲");
        // Zoom, copies and printing act only on the copy; afterwards the snapshot must match the
        // one taken before.
        d.type(w.em_1, "70");
        options(w, [&](w_print_setup& s) { d.type(s.em_copy, "2"); });
        d.click(w.cb_print);
    });
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PrintPreview, PrinterSetupAppliesTheMagnificationAgain) {
    preview([&](w_dw_print_preview& w) {
        // Changes the display directly, so that it no longer matches the list, which still shows
        // 100%.
        w.dw_print.setMagnification(40);
        d.click(w.cb_printer);
        // cb_printer calls printSetup on the sink once, then applies the list's 100% to the
        // display again.
        EXPECT_EQ(sink.setups, 1);
        EXPECT_EQ(w.dw_print.magnification(), 100) << "the list still shows 100%";
    });
}

// The page lies on its grey ground as it will print, at every scale, and building the window
// gives Qt nothing to complain of.
TEST_F(PrintPreview, ThePageShowsOnItsGround) {
    // Created before the opener, so it also catches messages written while the window is built.
    dulo::testing::QtMessages qt;
    preview([&](w_dw_print_preview& w) {
        // Returning to 100% after 50% checks that the page is drawn again at full size.
        for (const char* scale : {"100%", "50%", "100%"}) {
            d.choose(w.ddlb_pre, scale);
            d.idle();
            const auto seen = previewPixels(w, w.host()->grab().toImage(), w.dw_print.unitRect());
            EXPECT_GT(seen.paper, 0.3) << scale;
            EXPECT_GT(seen.ground, 0.01) << scale;
        }
    });
    EXPECT_EQ(qt.containing(QStringLiteral("setTabOrder")), QStringList());
}

// Tab walks the controls as they stand on screen: down the window, and along a row from left to
// right; each control that Tab can reach comes once before the walk is back where it began.
TEST_F(PrintPreview, TabWalksTheControlsAsTheyStand) {
    preview([&](w_dw_print_preview& w) {
        // Maps the focused widget to the control that owns it, including a child widget inside a
        // control such as the editor of a list.
        const auto controlWithFocus = [&]() -> ui::Control* {
            const QWidget* f = QApplication::focusWidget();
            for (ui::Control* c : w.controls()) {
                if (f && (c->widget() == f || c->widget()->isAncestorOf(f))) {
                    return c;
                }
            }
            return nullptr;
        };
        std::vector<ui::Control*> walk{controlWithFocus()};
        ASSERT_NE(walk[0], nullptr);
        // At most 40 presses. The walk stops as soon as focus comes back to the control it started
        // on.
        for (int i = 0; i < 40; ++i) {
            d.pressKey(*walk.back()->widget(), Qt::Key_Tab);
            ui::Control* next = controlWithFocus();
            ASSERT_NE(next, nullptr);
            if (next == walk[0]) {
                break;
            }
            walk.push_back(next);
        }
        const auto placeOf = [&](const ui::Control* c) {
            // Places are taken in workspace coordinates, so controls with different parents can be
            // compared.
            return QRect(c->widget()->mapTo(w.workspace(), QPoint(0, 0)), c->widget()->size());
        };
        // One control stands on the row of another when its middle lies within the other's
        // height (the copy beside the whole column, the step buttons on the zoom field).
        const auto readsBefore = [](const QRect& a, const QRect& b) {
            // The test is symmetric: either middle lying within the other's height puts both on
            // one row. The tall copy beside a short button counts as one row through the button's
            // middle, so the copy must come first, by x.
            const bool sameRow = (a.center().y() >= b.top() && a.center().y() <= b.bottom()) ||
                                 (b.center().y() >= a.top() && b.center().y() <= a.bottom());
            return sameRow ? a.center().x() < b.center().x() : a.center().y() < b.center().y();
        };
        const auto nameOf = [](const ui::Control* c) {
            const auto* b = qobject_cast<const QAbstractButton*>(c->widget());
            return (b ? b->text() : QString::fromLatin1(c->widget()->metaObject()->className()))
                .toStdString();
        };
        // Each step of the walk must go right along a row or downward.
        for (size_t i = 1; i < walk.size(); ++i) {
            EXPECT_TRUE(readsBefore(placeOf(walk[i - 1]), placeOf(walk[i])))
                << nameOf(walk[i - 1]) << " then " << nameOf(walk[i]);
        }
        size_t reachable = 0;
        for (const ui::Control* c : w.controls()) {
            const QWidget* x = c->widget();
            // Counts every control that Tab can reach: it takes Tab focus, is enabled and is
            // visible. Each must appear exactly once, and an equal size means the walk holds
            // nothing else.
            if ((x->focusPolicy() & Qt::TabFocus) && x->isEnabled() && x->isVisible()) {
                ++reachable;
                EXPECT_EQ(std::count(walk.begin(), walk.end(), c), 1) << nameOf(c);
            }
        }
        EXPECT_EQ(walk.size(), reachable);
    });
}

TEST_F(PrintPreview, Screenshot) {
    auto rows = sampleRows(60);
    // 60 rows at 45 lines a page give two pages, shown at 50%.
    caller = sampleStore(rows, 45);
    preview([&](w_dw_print_preview& w) {
        d.choose(w.ddlb_pre, "50%");
        const QString png = dulo::testing::screenshotPath(QStringLiteral("w_dw_print_preview"));
        EXPECT_TRUE(d.grab(w, png));
    });
}

}  // namespace
}  // namespace dulo::client
