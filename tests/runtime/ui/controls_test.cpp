// Controls: which operator actions raise which events, and what setting a property in code
// raises (nothing); tab order; layout units.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <vector>

#include "runtime/paint/units.h"
#include "runtime/sys/files.h"
#include "runtime/text/gbk.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/richtext.h"
#include "runtime/ui/testing/driver.h"
#include "runtime/ui/units.h"
#include "runtime/ui/window.h"

using namespace dulo::ui;
using dulo::paint::fontFamilyFor;
using dulo::ui::testing::Driver;

namespace {

class w_form : public Window {
  public:
    w_form() : Window({.kind = WindowKind::Popup, .title = "form", .width = 2000, .height = 1200}) {
        auto log = [this](const QString& e) { return [this, e] { events << e; }; };
        QObject::connect(&sle_1, &SingleLineEdit::getFocus, this, log("sle_1.getfocus"));
        QObject::connect(&sle_1, &SingleLineEdit::modified, this, log("sle_1.modified"));
        QObject::connect(&sle_1, &SingleLineEdit::loseFocus, this, log("sle_1.losefocus"));
        QObject::connect(&ddlb_1, &DropDownListBox::selectionchanged, this, [this](int i) {
            events << QStringLiteral("ddlb_1.selectionchanged(%1)").arg(i);
        });
        QObject::connect(&cbx_1, &CheckBox::clicked, this, [this] {
            events << QStringLiteral("cbx_1.clicked checked=%1").arg(cbx_1.checked());
        });
        QObject::connect(&lb_1, &ListBox::doubleclicked, this, [this](int i) {
            events << QStringLiteral("lb_1.doubleclicked(%1)").arg(i);
        });
    }
    // Creation order differs from tab order on purpose.
    StaticText st_1{this, {20, 20, 300, 64}, "用户名称"};
    SingleLineEdit sle_1{this, {400, 20, 400, 80}, 30};
    DropDownListBox ddlb_1{this, {400, 120, 400, 300}, 10};
    CheckBox cbx_1{this, {400, 240, 400, 64}, "只显示未分类货品", 20};
    SingleLineEdit sle_2{this, {900, 20, 400, 80}, 20};  // ties with cbx_1: created later
    ListBox lb_1{this, {900, 200, 400, 400}, 0};
    Button cb_ok{this, {20, 800, 300, 96}, "确认", 40};
    Button cb_cancel{this, {400, 800, 300, 96}, "取消", 0};
    QStringList events;
};

TEST(Controls, SingleLineEditRaisesModifiedOnlyWhenLeftOrEnteredChanged) {
    struct Case {
        const char* what;
        QString before;
        QString typed;
        bool enter;
        QStringList expected;
    } cases[] = {
        {"typed a new text and left",
         "",
         "abc",
         false,
         {"sle_1.getfocus", "sle_1.modified", "sle_1.losefocus"}},
        {"typed the same text again", "abc", "abc", false, {"sle_1.getfocus", "sle_1.losefocus"}},
        {"enter after a change",
         "",
         "x",
         true,
         {"sle_1.getfocus", "sle_1.modified", "sle_1.losefocus"}},  // Enter, then no second one
    };
    for (const auto& c : cases) {
        Driver d;
        auto* w = d.open<w_form>();
        w->sle_1.setText(c.before);  // code sets the text: no event
        w->events.clear();
        if (c.enter) {
            d.typeKeys(w->sle_1, c.typed);
            d.pressEnter(w->sle_1);
            d.leave(w->sle_1);
        } else {
            d.type(w->sle_1, c.typed);
        }
        EXPECT_EQ(w->events, c.expected) << c.what;
        EXPECT_EQ(w->sle_1.text(), c.typed) << c.what;
    }
}

TEST(Controls, SingleLineEditOptions) {
    Driver d;
    auto* w = d.open<w_form>();
    w->sle_1.setTextCase(TextCase::Upper);
    w->sle_1.setLimit(6);
    d.type(w->sle_1, "ab1c2defg");
    EXPECT_EQ(w->sle_1.text(), "AB1C2D");
    w->sle_2.setPassword(true);
    d.type(w->sle_2, "secret");
    EXPECT_EQ(w->sle_2.text(), "secret");
    EXPECT_EQ(w->sle_2.echoMode(), QLineEdit::Password);
}

TEST(Controls, DropDownRaisesSelectionChangedOnlyForTheOperatorsChoice) {
    Driver d;
    auto* w = d.open<w_form>();
    DropDownListBox& dd = w->ddlb_1;
    dd.reset();
    EXPECT_EQ(dd.addItem("超级用户"), 1);
    EXPECT_EQ(dd.addItem("张三"), 2);
    EXPECT_EQ(dd.addItem("张三"), 3);  // duplicates are listed as often as added
    EXPECT_EQ(dd.text(), "");          // adding chooses nothing
    EXPECT_EQ(dd.selectItem(2), 2);
    dd.setText("超级用户");
    EXPECT_EQ(dd.text(), "超级用户");
    EXPECT_EQ(dd.selectItem(9), -1);
    EXPECT_TRUE(w->events.isEmpty());  // none of that is the operator's

    d.choose(dd, 3);
    d.choose(dd, 3);  // the item already chosen raises the event again
    EXPECT_EQ(w->events, QStringList({"ddlb_1.selectionchanged(3)", "ddlb_1.selectionchanged(3)"}));
    EXPECT_EQ(dd.selectedIndex(), 3);
    EXPECT_EQ(dd.findItem("张三"), 2);
    EXPECT_EQ(dd.findItem("张三", 2), 3);
    EXPECT_EQ(dd.findItem("李四"), -1);
}

// A drop-down with no choice opens on no entry: the list highlights what Return would take, the
// first Down lands on the first entry, and Return on no entry closes the list choosing nothing.
TEST(Controls, ADropDownWithoutAChoiceOpensOnNoEntry) {
    struct Case {
        std::vector<int> downs;  // Down presses in the open list, one list per opening; -1: End
        int chosen;              // the entry chosen at last, 0: none
        QStringList events;
    } cases[] = {
        {{0}, 0, {}},
        {{1}, 1, {"ddlb_1.selectionchanged(1)"}},
        {{2}, 2, {"ddlb_1.selectionchanged(2)"}},
        {{0, 1}, 1, {"ddlb_1.selectionchanged(1)"}},
        {{1, 1}, 2, {"ddlb_1.selectionchanged(1)", "ddlb_1.selectionchanged(2)"}},
        {{-1}, 3, {"ddlb_1.selectionchanged(3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.downs));
        Driver d;
        auto* w = d.open<w_form>();
        DropDownListBox& dd = w->ddlb_1;
        for (const char* item : {"男", "女", "未知"}) {
            dd.addItem(QString::fromUtf8(item));
        }
        d.focus(dd);
        for (const int downs : c.downs) {
            d.pressKey(Qt::Key_Down, Qt::AltModifier);
            ASSERT_TRUE(dd.view()->isVisible());
            for (int i = 0; i < downs; ++i) {
                d.pressKey(Qt::Key_Down);
            }
            if (downs < 0) {
                d.pressKey(Qt::Key_End);
            }
            // What the list highlights is what Return takes.
            const QModelIndexList shown = dd.view()->selectionModel()->selectedIndexes();
            const int expected = downs < 0 ? dd.totalItems() : dd.selectedIndex() + downs;
            ASSERT_EQ(shown.size(), expected > 0 ? 1 : 0);
            if (expected > 0) {
                EXPECT_EQ(shown[0].row() + 1, expected);
                EXPECT_EQ(dd.view()->currentIndex().row() + 1, expected);
            }
            d.pressKey(Qt::Key_Return);
            EXPECT_FALSE(dd.view()->isVisible());
        }
        EXPECT_EQ(dd.selectedIndex(), c.chosen);
        EXPECT_EQ(d.shownField(dd).text, dd.text(c.chosen));
        EXPECT_EQ(w->events, c.events);
    }
}

TEST(Controls, SortedDropDownKeepsGbkOrder) {
    Driver d;
    auto* w = d.open<w_form>();
    DropDownListBox sorted(w, {0, 0, 400, 300}, 0, false, true);
    for (const char* s : {"张三", "李四", "B", "阿"}) {
        sorted.addItem(QString::fromUtf8(s));
    }
    QStringList items;
    for (int i = 1; i <= sorted.totalItems(); ++i) {
        items << sorted.text(i);
    }
    QStringList expected = items;
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return dulo::text::compareGbk(a, b) < 0; });
    EXPECT_EQ(items, expected);
    EXPECT_EQ(items.first(), "B");
}

TEST(Controls, CheckBoxRaisesClickedAfterTheOperatorsChangeOnly) {
    Driver d;
    auto* w = d.open<w_form>();
    w->cbx_1.setChecked(true);  // code: no event
    EXPECT_TRUE(w->events.isEmpty());
    d.click(w->cbx_1);
    d.click(w->cbx_1);
    EXPECT_EQ(w->events, QStringList({"cbx_1.clicked checked=0", "cbx_1.clicked checked=1"}));
}

TEST(Controls, ListBoxFindsExactTextAndReportsDoubleClicks) {
    Driver d;
    auto* w = d.open<w_form>();
    ListBox& lb = w->lb_1;
    lb.addItem("仓库一");
    lb.addItem("仓库");
    lb.addItem("仓库二");
    EXPECT_EQ(lb.findItem("仓库"), 2);  // exact, not a prefix
    EXPECT_EQ(lb.deleteItem(1), 2);
    EXPECT_EQ(lb.findItem("仓库一"), -1);
    d.doubleClick(lb, 2);
    EXPECT_EQ(w->events.last(), "lb_1.doubleclicked(2)");
    EXPECT_EQ(lb.selectedItem(), "仓库二");
}

TEST(Controls, ListBoxResetEmptiesItAgainAndAgain) {
    Driver d;
    auto* w = d.open<w_form>();
    ListBox& lb = w->lb_1;
    for (const QStringList& items :
         {QStringList{"总库", "备件库"}, QStringList{}, QStringList{"成品库"}}) {
        lb.reset();
        EXPECT_EQ(lb.totalItems(), 0);
        for (const QString& item : items) {
            lb.addItem(item);
        }
        EXPECT_EQ(lb.totalItems(), items.size());
        if (!items.isEmpty()) {
            d.doubleClick(lb, 1);
            EXPECT_EQ(lb.selectedItem(), items.first());
        }
    }
}

TEST(Controls, TabOrderFollowsTheWindowTiesByCreationZeroLeftOut) {
    Driver d;
    auto* w = d.open<w_form>();
    EXPECT_EQ(w->firstInTabOrder(), static_cast<Control*>(&w->ddlb_1));
    d.idle();                                            // the window comes forward as it opens
    EXPECT_EQ(QApplication::focusWidget(), &w->ddlb_1);  // the lowest tab order has the focus
    QStringList chain;
    QWidget* at = &w->ddlb_1;
    for (int i = 0; i < 5; ++i) {
        chain << at->metaObject()->className();
        d.pressKey(*at, Qt::Key_Tab);
        at = QApplication::focusWidget();
    }
    // ddlb_1 (10), cbx_1 (20), sle_2 (20, created after cbx_1), sle_1 (30), cb_ok (40).
    EXPECT_EQ(chain, QStringList({"dulo::ui::DropDownListBox", "dulo::ui::CheckBox",
                                  "dulo::ui::SingleLineEdit", "dulo::ui::SingleLineEdit",
                                  "dulo::ui::Button"}));
    EXPECT_EQ(at, &w->ddlb_1);  // cb_cancel and lb_1 (0) are not in the chain
}

TEST(Controls, EnterAndEscPressButtonsOnlyWhereTheWindowSaysSo) {
    Driver d;
    auto* w = d.open<w_form>();
    int ok = 0, cancel = 0;
    QObject::connect(&w->cb_ok, &Button::clicked, [&] { ++ok; });
    QObject::connect(&w->cb_cancel, &Button::clicked, [&] { ++cancel; });
    // Return on the main keys and Enter on the keypad are one key.
    const auto enterBothWays = [&] {
        d.pressEnter(w->sle_2);
        d.pressKey(w->sle_2, Qt::Key_Enter, Qt::KeypadModifier);
    };
    enterBothWays();
    d.pressKey(w->sle_2, Qt::Key_Escape);
    EXPECT_EQ(ok + cancel, 0);
    w->cb_ok.setDefaultButton(true);
    w->cb_cancel.setCancelButton(true);
    enterBothWays();
    d.pressKey(w->sle_2, Qt::Key_Escape);
    EXPECT_EQ(ok, 2);
    EXPECT_EQ(cancel, 1);
    // With Ctrl or Shift, Enter is another key.
    d.pressKey(w->sle_2, Qt::Key_Enter, Qt::KeypadModifier | Qt::ControlModifier);
    d.pressKey(w->sle_2, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(ok, 2);
}

TEST(Controls, EditMasksHoldTypedValuesOfTheirKind) {
    Driver d;
    auto* w = d.open<w_form>();
    EditMask em_date(w, {0, 300, 400, 80}, EditMask::MaskType::Date, "yyyy-mm-dd", 50);
    EditMask em_num(w, {0, 400, 400, 80}, EditMask::MaskType::Number, "###", 60);
    EditMask em_text(w, {0, 500, 400, 80}, EditMask::MaskType::String, "xxxxxxxx", 70);

    em_date.setValue(QDate(2026, 2, 28));
    EXPECT_EQ(em_date.text(), "2026-02-28");
    em_date.setSpin(true);
    d.pressKey(em_date, Qt::Key_Up);  // the spin steps a date by a day
    EXPECT_EQ(em_date.value().toDate(), QDate(2026, 3, 1));

    // A mask with Chinese date marks: they stand between the digits, typed or set.
    EditMask em_cn(w, {0, 700, 600, 80}, EditMask::MaskType::Date, "yyyy年mm月dd日", 90);
    em_cn.setValue(QDate(2026, 12, 10));
    EXPECT_EQ(em_cn.text(), "2026年12月10日");
    EXPECT_EQ(em_cn.value().toDate(), QDate(2026, 12, 10));
    d.type(em_cn, "20270105");
    EXPECT_EQ(em_cn.text(), "2027年01月05日");
    EXPECT_EQ(em_cn.value().toDate(), QDate(2027, 1, 5));

    d.type(em_num, "12345");  // "###" holds three digits
    EXPECT_EQ(em_num.value().toDouble(), 123.0);

    // Number spins stop at their range; a minimum without a maximum still holds.
    struct SpinCase {
        double min, max, start;
        Qt::Key key;
        double expected;
    };
    for (const SpinCase& c :
         {SpinCase{1, 0, 1, Qt::Key_Down, 1}, SpinCase{1, 5, 5, Qt::Key_Up, 5},
          SpinCase{0, 0, 0, Qt::Key_Down, -1}, SpinCase{1, 0, 4, Qt::Key_Up, 5}}) {
        EditMask spin(w, {0, 600, 400, 80}, EditMask::MaskType::Number, "###", 80);
        spin.setSpin(true, 1, c.min, c.max);
        spin.setValue(c.start);
        d.pressKey(spin, c.key);
        EXPECT_EQ(spin.value().toDouble(), c.expected)
            << c.min << "~" << c.max << " from " << c.start;
    }
    d.type(em_text, "生产批号ABCDEF");  // eight positions are eight GBK bytes
    EXPECT_EQ(em_text.text(), "生产批号");

    int modified = 0;
    QObject::connect(&em_num, &EditMask::modified, [&] { ++modified; });
    d.type(em_num, "123");  // the same value again: no modification
    d.type(em_num, "7");
    EXPECT_EQ(modified, 1);
}

// A spin shows its arrows inside the field's right edge; they step as the keys do, within the
// range, and a field without a spin has none.
TEST(Controls, SpinArrowsStepTheValueAsTheKeysDo) {
    Driver d;
    auto* w = d.open<w_form>();
    EditMask em_copy(w, {0, 600, 300, 76}, EditMask::MaskType::Number, "###", 80);
    EditMask plain(w, {0, 700, 300, 76}, EditMask::MaskType::Number, "###", 90);
    em_copy.setSpin(true, 1, 1, 999);
    em_copy.show();
    plain.show();
    d.idle();
    EXPECT_EQ(plain.spinButton(1), nullptr);
    QAbstractButton* up = em_copy.spinButton(1);
    QAbstractButton* down = em_copy.spinButton(-1);
    ASSERT_TRUE(up && down);
    EXPECT_TRUE(up->isVisible());
    EXPECT_TRUE(em_copy.rect().contains(up->geometry()));
    EXPECT_TRUE(em_copy.rect().contains(down->geometry()));
    EXPECT_LT(up->geometry().bottom(), down->geometry().top());
    EXPECT_GE(em_copy.textMargins().right(), up->width()) << "text keeps clear of the arrows";

    em_copy.setValue(1);
    int modified = 0;
    QObject::connect(&em_copy, &EditMask::modified, [&] { ++modified; });
    d.focus(em_copy);
    d.click(*down);  // 1 is the least
    EXPECT_EQ(em_copy.value().toDouble(), 1.0);
    d.click(*up);
    d.click(*up);
    EXPECT_EQ(em_copy.value().toDouble(), 3.0);
    EXPECT_TRUE(em_copy.hasFocus());
    d.leave(em_copy);
    EXPECT_EQ(modified, 1);  // the operator's change, once, as a typed one
    em_copy.setSpin(false);
    EXPECT_FALSE(up->isVisible());
    EXPECT_EQ(em_copy.textMargins().right(), 0);
}

class w_login_like : public Window {
  public:
    w_login_like()
        : Window({.kind = WindowKind::Popup,
                  .width = 1400,
                  .height = 600,
                  .font = {QStringLiteral("宋体"), 10}}) {}
    SingleLineEdit sle_2{this, {471, 244, 402, 96}, 2};  // the login's password field
};

// Every character of an eight-character password shows in a field of the login's size.
TEST(Controls, AnEightCharacterPasswordShowsWhole) {
    Driver d;
    auto* w = d.open<w_login_like>();
    w->sle_2.setPassword(true);
    d.type(w->sle_2, "ABCDEFGH");
    EXPECT_EQ(w->sle_2.text(), "ABCDEFGH");
    EXPECT_EQ(w->sle_2.displayText(), "********");
    const int frame =
        w->sle_2.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &w->sle_2);
    const int margins = 2 * 2;  // the line edit's own margin on either side
    EXPECT_LE(
        w->sle_2.fontMetrics().horizontalAdvance(w->sle_2.displayText()) + margins + 2 * frame,
        w->sle_2.width());
    // The proxy style is the field's own: the application's style is left as it was.
    EXPECT_NE(QApplication::style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter), '*');
}

TEST(Controls, PictureScalesItsFileAndToleratesAMissingOne) {
    QTemporaryDir dir;
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.filePath("back.bmp")));
    Driver d;
    auto* w = d.open<w_form>();
    Picture p(w, {0, 0, 457, 400});
    EXPECT_EQ(p.setPictureName(dir.filePath("back.bmp")), 1);
    EXPECT_TRUE(p.hasScaledContents());
    EXPECT_EQ(p.setPictureName(dir.filePath("none.bmp")), -1);
    EXPECT_TRUE(p.pixmap().isNull());
}

TEST(Units, ConvertWithTheDocumentedFactors) {
    struct Case {
        int units;
        int px;
        int py;
    } cases[] = {{0, 0, 0}, {32, 7, 8}, {1111, 243, 278}, {-2, 0, -1}, {2254, 493, 564}};
    for (const auto& c : cases) {
        EXPECT_EQ(unitsToPixelsX(c.units), c.px) << c.units;
        EXPECT_EQ(unitsToPixelsY(c.units), c.py) << c.units;
    }
    for (int px : {0, 1, 7, 100, 493}) {
        EXPECT_EQ(unitsToPixelsX(pixelsToUnitsX(px)), px);
        EXPECT_EQ(unitsToPixelsY(pixelsToUnitsY(px)), px);
    }
    // Adjacent rectangles stay adjacent in pixels.
    const QRect a = toPixels({0, 0, 100, 100});
    const QRect b = toPixels({100, 0, 100, 100});
    EXPECT_EQ(a.right() + 1, b.left());
}

TEST(Units, ChineseFacesMapToTheInstalledCjkFont) {
    EXPECT_EQ(fontFamilyFor("宋体"), "WenQuanYi Zen Hei Mono");
    EXPECT_EQ(fontFamilyFor("楷体_GB2312"), "WenQuanYi Zen Hei Mono");
    EXPECT_EQ(fontFamilyFor("Arial"), "Arial");
    const QFont f = makeFont({.face = "宋体", .points = 12, .bold = true});
    EXPECT_EQ(f.pointSize(), 12);
    EXPECT_TRUE(f.bold());
    EXPECT_EQ(systemColor(SystemColor::ButtonFace), rgb(240, 240, 240));
}

// The forms were laid out for a face whose digits and letters are half as wide as a Chinese
// character: a bill number of ten digits fills the room of five characters and no more, at every
// size the views use.
TEST(Units, TheStandInFaceKeepsLettersAtHalfAChineseCharacter) {
    for (const int px : {12, 13, 16, 19}) {
        QFont f(fontFamilyFor("宋体"));
        f.setPixelSize(px);
        const QFontMetricsF m(f);
        const double five = m.horizontalAdvance(QStringLiteral("收发仓库号"));
        for (const char* text : {"0100000020", "2026-12-10", "Mtrl Units"}) {
            EXPECT_NEAR(m.horizontalAdvance(QString::fromLatin1(text)), five, 0.5)
                << text << " at " << px << " px";
        }
    }
}

// --- rich text ----------------------------------------------------------------------------

class w_rte : public Window {
  public:
    w_rte() : Window({.kind = WindowKind::Popup, .width = 2267, .height = 1068}) {}
    RichText rte_1{this, {27, 32, 2190, 600}, 10};
};

TEST(RichText, LoadsGbkTextSelectsByBytePositionsAndScrollsByLines) {
    QTemporaryDir dir;
    QStringList lines;
    for (int i = 1; i <= 60; ++i) {
        lines << QStringLiteral("第%1行 text").arg(i);
    }
    lines[39] = QStringLiteral("标题01 帮助");
    lines[40] = QStringLiteral("标题4");
    ASSERT_TRUE(dulo::sys::writeGbkLines(dir.filePath("help.doc"), lines));

    Driver d;
    auto* w = d.open<w_rte>();
    RichText& r = w->rte_1;
    EXPECT_EQ(r.insertDocument(dir.filePath("missing.doc"), true), -1);
    ASSERT_EQ(r.insertDocument(dir.filePath("help.doc"), true), 1);
    EXPECT_EQ(r.lineCount(), 60);

    // Six byte positions hold "标题01" (four characters) and stop short of the blank.
    r.selectText(40, 1, 40, 6);
    EXPECT_EQ(r.selectedText(), "标题01");
    EXPECT_EQ(r.selectedLine(), 40);
    // A five-byte key alone on its line: the selection stops at the line's end.
    r.selectText(41, 1, 41, 6);
    EXPECT_EQ(r.selectedText(), "标题4");
    // A position inside a double-byte character leaves that character out.
    r.selectText(1, 1, 1, 4);  // 第 = bytes 1-2, "1" = 3, 行 = 4-5
    EXPECT_EQ(r.selectedText(), "第1");
    EXPECT_EQ(r.selectText(61, 1, 61, 6), -1);

    r.selectText(40, 1, 40, 6);
    const int first = r.firstVisibleLine();
    EXPECT_LE(first, 40);  // the selection is in view
    r.scroll(16);
    EXPECT_EQ(r.firstVisibleLine(), first + 16);
    r.setDisplayOnly(true);
    d.typeKeys(r, "x");
    EXPECT_EQ(r.lineCount(), 60);
    EXPECT_EQ(r.document()->findBlockByNumber(0).text(), "第1行 text");
}

// --- Qt's own texts ----------------------------------------------------------------------

// Qt's own edit menu of a text field reads Chinese, as in the programs, which load Qt's
// translation at their start: a line's menu and a text's (two sets of Qt's texts).
TEST(Controls, TheEditMenuOfATextFieldIsChinese) {
    // The items as the menu shows them, without their mnemonic and shortcut.
    const QStringList chinese = {"撤消", "重做", "剪切", "复制", "粘贴", "删除", "全选"};
    Driver d;
    const auto check = [&](QWidget& field, const char* what) {
        d.rightClick(field);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << what << ": no edit menu";
        QStringList shown;
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator()) {
                shown << a->text()
                             .section(QLatin1Char('\t'), 0, 0)
                             .remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
            }
        }
        EXPECT_EQ(shown, chinese) << what;
        d.pressKey(Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << what;
    };
    check(d.open<w_form>()->sle_1, "a single-line field");
    check(d.open<w_rte>()->rte_1, "a text");
}

}  // namespace
