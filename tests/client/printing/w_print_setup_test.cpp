/*
 * Checks the options dialog w_print_setup opened directly by a Driver. On confirm it leaves
 * "mode&range&copies" in ui::message().stringParm; on giving up it leaves doubleParm at -1 and a
 * null stringParm. The tests cover the per-character range check while typing, the copies check
 * when the field is left, the spin keys, confirm repeating both checks, and every opening starting
 * at all pages with one copy. The parameterized cases each open a fresh dialog, apply their
 * choice, press cb_1 and compare the packed answer.
 */
#include "client/printing/w_print_setup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <functional>

#include "runtime/ui/message.h"
#include "runtime/ui/testing/driver.h"
#include "tests/support/screenshots.h"

namespace dulo::client {
namespace {

using ui::testing::Driver;

// The name labels the case, choose acts on the open dialog, and answer is the stringParm expected
// after confirming.
struct AnswerCase {
    const char* name;
    std::function<void(Driver&, w_print_setup&)> choose;
    QString answer;
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class PrintSetupAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(PrintSetupAnswer, ConfirmPacksModeRangeAndCopies) {
    Driver d;
    auto* w = d.open<w_print_setup>();
    ASSERT_NE(w, nullptr);
    GetParam().choose(d, *w);
    d.click(w->cb_1);
    EXPECT_EQ(ui::findWindow<w_print_setup>(), nullptr) << "the dialog closes";
    EXPECT_EQ(ui::message().stringParm, GetParam().answer);
    EXPECT_NE(ui::message().doubleParm, -1) << "a confirmed answer never reads as a cancel";
    EXPECT_TRUE(d.boxes().empty());
}

// Mode 1 means all pages with range "0", mode 2 means the typed range and mode 3 the current page
// with an empty range; copies are cut to three digits. Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintSetupAnswer,
    ::testing::Values(
        AnswerCase{"nothing_changed", [](Driver&, w_print_setup&) {}, "1&0&1"},
        AnswerCase{"range_and_two_copies",
                   [](Driver& d, w_print_setup& w) {
                       d.click(w.rb_range);
                       d.type(w.sle_page_range, "1,3,5-12");
                       d.type(w.em_copy, "2");
                   },
                   "2&1,3,5-12&2"},
        AnswerCase{"range_left_empty_is_all_pages",
                   [](Driver& d, w_print_setup& w) {
                       // The range button with an empty range still answers all pages.
                       d.click(w.rb_range);
                       d.type(w.em_copy, "3");
                   },
                   "1&0&3"},
        AnswerCase{"current_page", [](Driver& d, w_print_setup& w) { d.click(w.rb_curr); }, "3&&1"},
        AnswerCase{"range_typed_then_all",
                   [](Driver& d, w_print_setup& w) {
                       d.click(w.rb_range);
                       d.type(w.sle_page_range, "2-4");
                       d.click(w.rb_all);
                       // rb_all disables the range field but keeps its text, and the answer
                       // ignores it.
                       EXPECT_FALSE(w.sle_page_range.isEnabled());
                       EXPECT_EQ(w.sle_page_range.text(), "2-4");
                   },
                   "1&0&1"},
        AnswerCase{"range_keeps_its_blank",
                   [](Driver& d, w_print_setup& w) {
                       d.click(w.rb_range);
                       // The trailing blank passes the character check and is carried into the
                       // answer unchanged.
                       d.type(w.sle_page_range, "2-4 ");
                   },
                   "2&2-4 &1"},
        AnswerCase{"three_digits_of_copies_at_most",
                   [](Driver& d, w_print_setup& w) { d.type(w.em_copy, "9999"); }, "1&0&999"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each block has its own driver and dialog, so no state passes from one to the next.
TEST(PrintSetup, EnterConfirmsAndEscapeGivesUp) {
    {
        Driver d;
        auto* w = d.open<w_print_setup>();
        d.pressEnter(w->em_copy);
        EXPECT_EQ(ui::message().stringParm, "1&0&1");
    }
    {
        Driver d;
        auto* w = d.open<w_print_setup>();
        d.click(w->rb_range);
        d.type(w->sle_page_range, "3");
        // Escape gives up even with a range typed, and leaves no string behind.
        d.pressKey(w->em_copy, Qt::Key_Escape);
        EXPECT_EQ(ui::message().doubleParm, -1);
        EXPECT_TRUE(ui::message().stringParm.isNull());
    }
    {
        Driver d;
        auto* w = d.open<w_print_setup>();
        d.click(w->cb_2);
        EXPECT_EQ(ui::findWindow<w_print_setup>(), nullptr);
        EXPECT_EQ(ui::message().doubleParm, -1);
    }
}

TEST(PrintSetup, RangeCharacterCheckNamesTheFirstBadBytePosition) {
    struct Case {
        QString typed;
        QString notice;  // empty: passes silently
        int selected;    // character index selected in the edit
    };
    // Positions count bytes and the selection counts characters. In "1，3", "1" takes byte 1, so
    // the full-width comma is named at position 2 and selected at index 1. In "12a4b" the first
    // bad character, "a", is byte 3 and index 2, and later bad ones are never named.
    const std::vector<Case> cases{
        // The full-width comma is refused at its first byte.
        {"1，3", "页码范围中第2位是非法字符，请修改!!!", 1},
        // After a double-byte character, positions count bytes, not characters.
        {"１x", "页码范围中第1位是非法字符，请修改!!!", 0},
        {"12a4b", "页码范围中第3位是非法字符，请修改!!!", 2},
        {"1，ab", "页码范围中第2位是非法字符，请修改!!!", 1},
        {"5-3", "", -1},  // only characters are checked while typing
        {"2-4 ", "", -1},
    };
    for (const Case& c : cases) {
        Driver d;
        auto* w = d.open<w_print_setup>();
        d.click(w->rb_range);
        if (!c.notice.isEmpty()) {
            // An answer is queued only where a box is expected.
            d.answerBoxes({1});
        }
        d.type(w->sle_page_range, c.typed);
        if (c.notice.isEmpty()) {
            EXPECT_TRUE(d.boxes().empty()) << c.typed.toStdString();
            continue;
        }
        d.idle();
        ASSERT_EQ(d.boxes().size(), 1u) << c.typed.toStdString();
        EXPECT_EQ(d.boxes()[0].title, "提示");
        EXPECT_EQ(d.boxes()[0].text, c.notice);
        // The focus returns to the range field, with the bad character selected and no text
        // changed.
        EXPECT_TRUE(w->sle_page_range.hasFocus());
        EXPECT_EQ(w->sle_page_range.selectionStart(), c.selected);
        EXPECT_EQ(w->sle_page_range.selectedText().size(), 1);
        EXPECT_EQ(w->sle_page_range.text(), c.typed) << "the check changes no text";
    }
}

TEST(PrintSetup, CopiesBelowOneAreRefusedWhenTheEditIsLeft) {
    // Zero and an empty field are both refused once the field is left.
    for (const QString& typed : {QString("0"), QString("")}) {
        Driver d;
        auto* w = d.open<w_print_setup>();
        d.answerBoxes({1});
        d.type(w->em_copy, typed);
        d.idle();
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].title, "提示");
        EXPECT_EQ(d.boxes()[0].text, "打印份数应该是大于或等于1的数值!!!");
        EXPECT_TRUE(w->em_copy.hasFocus());
        d.typeKeys(w->em_copy, QStringLiteral("1"));  // a valid count, so that closing is quiet
    }
}

TEST(PrintSetup, SpinStepsByOneAndStopsAtOne) {
    Driver d;
    auto* w = d.open<w_print_setup>();
    // Down on 1 stays at 1, so the spin never produces a count that would be refused.
    const std::vector<std::pair<Qt::Key, const char*>> keys{
        {Qt::Key_Down, "1"}, {Qt::Key_Up, "2"},   {Qt::Key_Up, "3"},
        {Qt::Key_Down, "2"}, {Qt::Key_Down, "1"}, {Qt::Key_Down, "1"}};
    for (const auto& [key, shown] : keys) {
        d.pressKey(w->em_copy, key);
        EXPECT_EQ(w->em_copy.text(), shown);
    }
    EXPECT_TRUE(d.boxes().empty()) << "the spin never reaches a refused count";
}

// Confirming repeats both checks: the preview never gets a range or a copy count it cannot use.
TEST(PrintSetup, ConfirmRefusesWhatTheChecksRefuse) {
    Driver d;
    auto* w = d.open<w_print_setup>();
    d.click(w->rb_range);
    // "5-3" passes the character check while typing, but confirming checks the form of the range
    // and refuses it.
    d.type(w->sle_page_range, "5-3");
    d.answerBoxes({1});
    d.click(w->cb_1);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "页码范围格式不正确，请修改!!!");
    ASSERT_EQ(ui::findWindow<w_print_setup>(), w) << "the dialog stays open";

    // A bad character is told as the field is left, and again when 确认 is pressed all the same.
    const QString badCharacter = QStringLiteral("页码范围中第2位是非法字符，请修改!!!");
    // Two answers: one for leaving the field when cb_1 takes the focus, and one for the confirm
    // itself.
    d.answerBoxes({1, 1});
    d.type(w->sle_page_range, QStringLiteral("1，3"));
    d.click(w->cb_1);
    // The boxes add up over the test because one driver serves all of it, so the two new notices
    // are at indexes 1 and 2.
    ASSERT_EQ(d.boxes().size(), 3u);
    EXPECT_EQ(d.boxes()[1].text, badCharacter);
    EXPECT_EQ(d.boxes()[2].text, badCharacter);
    ASSERT_EQ(ui::findWindow<w_print_setup>(), w);

    // No copies: Enter in the emptied field confirms without leaving it, and the confirmation
    // refuses once; the field loses the focus to that box, which is no second attempt.
    const QString noCopies = QStringLiteral("打印份数应该是大于或等于1的数值!!!");
    d.type(w->sle_page_range, QStringLiteral("3-5"));
    d.typeKeys(w->em_copy, QString());
    d.answerBoxes({1});
    d.pressEnter(w->em_copy);
    // Only one new box, at index 3.
    ASSERT_EQ(d.boxes().size(), 4u);
    EXPECT_EQ(d.boxes()[3].text, noCopies);
    ASSERT_EQ(ui::findWindow<w_print_setup>(), w);

    d.typeKeys(w->em_copy, QStringLiteral("2"));
    d.click(w->cb_1);
    // With a valid range and 2 copies, the confirm finally goes through.
    EXPECT_EQ(ui::message().stringParm, "2&3-5&2");
}

TEST(PrintSetup, EveryOpeningStartsAtAllPagesAndOneCopy) {
    Driver d;
    auto* first = d.open<w_print_setup>();
    d.click(first->rb_curr);
    d.type(first->em_copy, "4");
    d.click(first->cb_1);
    // Current page and 4 copies, confirmed. The second opening must show none of this.
    ASSERT_EQ(ui::message().stringParm, "3&&4");
    auto* second = d.open<w_print_setup>();
    EXPECT_TRUE(second->rb_all.checked());
    EXPECT_FALSE(second->sle_page_range.isEnabled());
    EXPECT_EQ(second->em_copy.text(), "1");
    EXPECT_EQ(second->title(), "打印机设置");
    EXPECT_TRUE(d.grab(*second, dulo::testing::screenshotPath(QStringLiteral("w_print_setup"))));
}

}  // namespace
}  // namespace dulo::client
