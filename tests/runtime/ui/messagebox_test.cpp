// Message boxes go through one scriptable place: answers in order, every box recorded.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include "runtime/ui/messagebox.h"
#include "runtime/ui/testing/driver.h"

using namespace dulo::ui;
using dulo::ui::testing::Driver;

namespace {

TEST(MessageBox, ScriptedAnswersComeInOrderAndEveryBoxIsRecorded) {
    Driver d;
    // Answers are consumed in order, one per box. Each messageBox returns the next one, and
    // d.boxes() keeps every box with what it was asked and answered.
    d.answerBoxes({1, 2, 1});
    EXPECT_EQ(messageBox("警告", "确实要备份吗?", Icon::Exclamation, Buttons::YesNo, 2), 1);
    EXPECT_EQ(messageBox("警告", "再来", Icon::Question, Buttons::YesNoCancel), 2);
    EXPECT_EQ(messageBox("", "此用户已经登录"), 1);

    ASSERT_EQ(d.boxes().size(), 3u);
    const auto& first = d.boxes()[0];
    EXPECT_EQ(first.title, "警告");
    EXPECT_EQ(first.text, "确实要备份吗?");
    EXPECT_EQ(first.icon, Icon::Exclamation);
    EXPECT_EQ(first.buttons, Buttons::YesNo);
    EXPECT_EQ(first.defaultButton, 2);
    EXPECT_EQ(first.answer, 1);
    // An empty title stays empty; the default icon is Information with OK alone.
    EXPECT_EQ(d.boxes()[2].title, "");
    EXPECT_EQ(d.boxes()[2].icon, Icon::Information);
    EXPECT_EQ(d.boxes()[2].buttons, Buttons::OK);
}

TEST(MessageBox, UnscriptedBoxFailsLoudlyAndAnswersTheDefault) {
    Driver d;
    int answer = 0;
    // With no script left, the box reports a nonfatal failure containing "unscripted message box".
    // It still returns its default button, here 2 of OKCancel.
    EXPECT_NONFATAL_FAILURE(answer = messageBox("提示", "x", Icon::Question, Buttons::OKCancel, 2),
                            "unscripted message box");
    EXPECT_EQ(answer, 2);
    // YesNo has two buttons, so the scripted 3 does not fit and is reported as a failure.
    EXPECT_NONFATAL_FAILURE(d.answerBoxes({3});
                            messageBox("提示", "y", Icon::None, Buttons::YesNo), "does not fit");
}

TEST(MessageBox, LineBreaksOfEveryKindShowAsNewLines) {
    struct Case {
        const char* in;
        const char* shown;
    } cases[] = {
        {"a\r\nb", "a\nb"},       {"a\n\rb", "a\nb"}, {"a\rb", "a\nb"},         {"a\nb", "a\nb"},
        {"a\r\n\r\nb", "a\n\nb"}, {"\r", "\n"},       {"no break", "no break"},
    };
    // CR LF, LF CR and a lone CR each become one LF, so "a\r\n\r\nb" gives two newlines. Text with
    // no break passes through unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(normalizeLineBreaks(QString::fromUtf8(c.in)), QString::fromUtf8(c.shown)) << c.in;
    }
    Driver d;
    d.answerBoxes({1});
    messageBox("提示", "第一行\r\n第二行");
    EXPECT_EQ(d.boxes().at(0).text, "第一行\n第二行");
}

// The box as the operator sees it, without a script: its title bar, and the answer of the
// button pressed.
TEST(MessageBox, AShownBoxWithoutTitleShowsABlankTitle) {
    // With the script removed, a real QMessageBox is shown. The former script is returned here and
    // restored at the end, so later tests keep theirs.
    DialogScript* former = setDialogScript(nullptr);
    const struct {
        QString title;
        QString shown;
    } cases[] = {{QString(), QStringLiteral(" ")},
                 {QStringLiteral("提示"), QStringLiteral("提示")}};
    for (const auto& c : cases) {
        QString shown;
        QString windowTitle;
        // The zero-delay timer fires inside the box's modal event loop. It reads both titles and
        // clicks 否, the second button, so messageBox returns 2.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->windowTitle();
            windowTitle = box->windowHandle() ? box->windowHandle()->title() : QString();
            QList<QAbstractButton*> buttons = box->buttons();
            for (QAbstractButton* b : buttons) {
                if (b->text() == QStringLiteral("否")) {
                    b->click();
                }
            }
        });
        // An empty title is shown as a single space, both on the widget and on its native window.
        // A non-empty title is shown as given.
        EXPECT_EQ(messageBox(c.title, "x", Icon::Question, Buttons::YesNo), 2);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(windowTitle, c.shown);
    }
    setDialogScript(former);
}

TEST(MessageBox, ButtonSetsAnswerByPositionInTheirOrder) {
    // The answer is the 1-based position in this list, so 否 in YesNo answers 2.
    EXPECT_EQ(buttonTexts(Buttons::YesNo), QStringList({"是", "否"}));
    EXPECT_EQ(buttonTexts(Buttons::OKCancel), QStringList({"确定", "取消"}));
    EXPECT_EQ(buttonCount(Buttons::AbortRetryIgnore), 3);
    Driver d;
    d.answerBoxes({5});
    EXPECT_NONFATAL_FAILURE(messageBox("t", "x", Icon::None, Buttons::OK, 9), "does not fit");
    // Exactly one failure is expected, from the answer 5 that OK cannot take. The default of 9
    // falls back to 1 without a failure of its own.
    EXPECT_EQ(d.boxes().at(0).defaultButton, 1);  // a default outside the set falls back to 1
}

}  // namespace
