// Line entry: goods codes typed and picked, quantities and prices, the unit toggle, cleared
// lines and failed saves, line after line as an operator enters a bill.

#include <QApplication>

#include "client/codes/w_mtrl_choose.h"
#include "tests/client/bills/bill_fixture.h"
#include "tests/support/engine.h"
#include "tests/support/entry.h"

namespace dulo::client::testing {
namespace {

using dulo::testing::entryAt;

const char* const kUnknownGoods = "提示/此相关商品没有设置计量单位或找不到此商品,输入无效";
const char* const kNoExtraUnit = "提示/此商品没有附加单位或合适的单位当量,无法转换单位";

class BillLines : public BillDatabase {};

TEST_F(BillLines, CodesTypedLineAfterLineAreSavedWithUnitQuantityAndDefaultPrice) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    const QString bino = w->curr_bino;
    d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
    d.typeCell(w->dw_2, 2, "mtrl_id", "A00002");
    d.typeCell(w->dw_2, 3, "mtrl_id", "A00003");
    // The last goods-received price; none when its cost row has none; 0 without a cost row.
    EXPECT_EQ(lines(bino),
              QStringList({"1|A00001|根|1|2.5", "2|A00002|个|1|<null>", "3|A00003|桶|1|0"}));
    ASSERT_EQ(w->dw_2->rowCount(), 23);
    EXPECT_EQ(gridLines(*w).mid(2, 2), QStringList({"3|A00003", "4|"}));
    EXPECT_EQ(d.shownCell(w->dw_2, 2, "mtrl_name").text, "螺丝");
    EXPECT_EQ(d.shownCell(w->dw_2, 3, "mtrl_fj1").text, "5L");

    // Quantities and the typed price of a goods-received bill, then the amount.
    d.typeCell(w->dw_2, 2, "bd_qntty", "1500");
    EXPECT_EQ(w->dw_2.getColumnName(), "bd_uprice");
    EXPECT_EQ(w->dw_2.getRow(), 2);
    d.typeCell(w->dw_2, 2, "bd_uprice", "0.12");
    d.typeCell(w->dw_2, 3, "bd_qntty", "2.5");
    d.typeCell(w->dw_2, 3, "bd_uprice", "12");
    EXPECT_EQ(lines(bino),
              QStringList({"1|A00001|根|1|2.5", "2|A00002|个|1500|0.12", "3|A00003|桶|2.5|12"}));
    EXPECT_EQ(d.shownCell(w->dw_2, 2, "bd_qntty").text, "1,500");
    EXPECT_EQ(d.shownCell(w->dw_2, 3, "bd_qntty").text, "2.50");
    EXPECT_EQ(d.shownCell(w->dw_2, 3, "bd_uprice").text, "12.00");
    EXPECT_EQ(d.shownCell(w->dw_2, 2, "cmp_money").text, "180.00");
    EXPECT_EQ(d.shownCell(w->dw_2, 4, "bd_qntty").text.trimmed(), "");
    EXPECT_EQ(d.shownCell(w->dw_2, 4, "bd_uprice").text.trimmed(), "");
    d.typeCell(w->dw_2, 1, "bd_fj1", "批0001");
    d.typeCell(w->dw_2, 1, "bd_fj2", "上海");
    EXPECT_EQ(rows("SELECT bd_fj1, bd_fj2 FROM curr_bill_detail WHERE bd_item = 1"),
              QStringList({"批0001|上海"}));
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(BillLines, UnknownGoodsAndGoodsWithoutUnitAreRefused) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("02");
    const QString bino = w->curr_bino;
    d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
    for (const char* code : {"ZZZZZZ", "A00004", "a00001"}) {
        SCOPED_TRACE(code);
        d.clearBoxes();
        d.answerBoxes({1, 1});
        d.typeCell(w->dw_2, 2, "mtrl_id", code);  // a blank line
        d.typeCell(w->dw_2, 1, "mtrl_id", code);  // over a line's goods
        EXPECT_EQ(boxTexts(d), QStringList({kUnknownGoods, kUnknownGoods}));
        EXPECT_TRUE(w->dw_2->getItem(2, "mtrl_id").isNull());
        EXPECT_EQ(w->dw_2->getItemString(1, "mtrl_id"), "A00001");
        EXPECT_EQ(lines(bino), QStringList({"1|A00001|根|1|2.5"}));
    }
}

TEST_F(BillLines, ACodeOverAnotherGoodsTakesTheNewGoodsAndKeepsItemAndExtras) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    d.typeCell(w->dw_2, 1, "mtrl_id", "A00002");
    d.typeCell(w->dw_2, 1, "bd_qntty", "7");
    d.typeCell(w->dw_2, 1, "bd_fj1", "批9");
    d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
    EXPECT_EQ(lines(w->curr_bino), QStringList({"1|A00001|根|1|2.5"}));
    EXPECT_EQ(w->dw_2->getItemString(1, "bd_fj1"), "批9");
    EXPECT_EQ(w->dw_2->getItemString(1, "mtrl_name"), "圆钢");
}

TEST_F(BillLines, ALineTypedBelowBlankLinesTakesTheNextNumber) {
    pendingBill("0100000002", {"A00001", "A00002", "A00003"});
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("010100000002");
    d.typeCell(w->dw_2, 6, "mtrl_id", "A00001");
    EXPECT_EQ(lines("0100000002"), QStringList({"1|A00001|根|1|0", "2|A00002|个|1|0",
                                                "3|A00003|桶|1|0", "4|A00001|根|1|2.5"}));
    ASSERT_EQ(w->dw_2->rowCount(), 24);
    EXPECT_EQ(gridLines(*w).mid(3, 2), QStringList({"4|A00001", "5|"}));
    EXPECT_EQ(gridLines(*w).last(), "24|");
    EXPECT_EQ(w->dw_2.getRow(), 6);
    // The same goods twice are two lines.
    d.typeCell(w->dw_2, 9, "mtrl_id", "A00001");
    EXPECT_EQ(lines("0100000002").size(), 5);
    EXPECT_EQ(entryAt(lines("0100000002"), -1), "5|A00001|根|1|2.5");
}

TEST_F(BillLines, AClearedCodeDeletesItsLineAndTheRestCloseUp) {
    pendingBill("0100000002", {"A00001", "A00002", "A00003", "A00005"});
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("010100000002");
    d.typeCell(w->dw_2, 2, "mtrl_id", "");
    EXPECT_EQ(lines("0100000002"),
              QStringList({"1|A00001|根|1|0", "2|A00003|桶|1|0", "3|A00005|米|1|0"}));
    EXPECT_EQ(gridLines(*w).mid(0, 4), QStringList({"1|A00001", "2|A00003", "3|A00005", "4|"}));
    EXPECT_EQ(w->dw_2->rowCount(), 23);
    // Twice more, the first line and then the last.
    d.typeCell(w->dw_2, 1, "mtrl_id", "");
    d.typeCell(w->dw_2, 2, "mtrl_id", "");
    EXPECT_EQ(lines("0100000002"), QStringList({"1|A00003|桶|1|0"}));
    EXPECT_EQ(w->dw_2->rowCount(), 21);
    // Clearing a blank line's code saves nothing new.
    d.typeCell(w->dw_2, 5, "mtrl_id", "");
    EXPECT_EQ(lines("0100000002"), QStringList({"1|A00003|桶|1|0"}));
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(BillLines, ThePickersAnswerEntersTheGoods) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    const QString bino = w->curr_bino;
    d.answerResponse<w_mtrl_choose>(QStringLiteral("A00002"));
    d.doubleClickCell(w->dw_2, 1, "mtrl_id");
    d.answerResponse<w_mtrl_choose>(QStringLiteral("A00001"));
    d.doubleClickCell(w->dw_2, 2, "mtrl_id");
    // Closed without a choice, or a blank answer: nothing changes.
    d.answerResponse<w_mtrl_choose>(ui::Parm());
    d.doubleClickCell(w->dw_2, 3, "mtrl_id");
    d.answerResponse<w_mtrl_choose>(QStringLiteral("   "));
    d.doubleClickCell(w->dw_2, 1, "mtrl_id");
    EXPECT_EQ(lines(bino), QStringList({"1|A00002|个|1|<null>", "2|A00001|根|1|2.5"}));
    // The goods a line already has: back to the base unit, quantity 1 and the default price.
    d.typeCell(w->dw_2, 2, "bd_qntty", "9");
    d.doubleClickCell(w->dw_2, 2, "bd_units");
    d.answerResponse<w_mtrl_choose>(QStringLiteral("A00001"));
    d.doubleClickCell(w->dw_2, 2, "mtrl_id");
    EXPECT_EQ(lines(bino), QStringList({"1|A00002|个|1|<null>", "2|A00001|根|1|2.5"}));
    EXPECT_EQ(d.responsesSeen().size(), 5u);
    EXPECT_TRUE(d.boxes().empty());
}

// By keys alone: Ctrl+Return on 货品编码 opens the goods picker; Tab from the code stops on 单位,
// where Ctrl+Return switches the unit.
TEST_F(BillLines, ThePickerAndTheUnitToggleAreReachedByKeys) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    const QString bino = w->curr_bino;
    auto inLines = [&] {
        QWidget* f = QApplication::focusWidget();
        return f && (f == &w->dw_2 || w->dw_2.isAncestorOf(f));
    };
    for (int i = 0; i < 20 && !inLines(); ++i) {
        d.pressKey(Qt::Key_Tab);
    }
    ASSERT_EQ(w->dw_2.getColumnName(), QStringLiteral("mtrl_id"));
    d.answerResponse<w_mtrl_choose>(QStringLiteral("A00001"));
    d.pressKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(d.responsesSeen().size(), 1u);
    EXPECT_EQ(lines(bino), QStringList({"1|A00001|根|1|2.5"}));
    d.pressKey(Qt::Key_Tab);
    ASSERT_EQ(w->dw_2.getColumnName(), QStringLiteral("bd_units"));
    EXPECT_EQ(w->dw_2.editor(), nullptr) << "the unit takes no typing";
    d.pressKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(lines(bino), QStringList({"1|A00001|捆|0.083|30"}));
    d.pressKey(Qt::Key_Tab);
    EXPECT_EQ(w->dw_2.getColumnName(), QStringLiteral("bd_qntty"));
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(BillLines, TheUnitToggleGoesBothWaysWithThreeDecimals) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    const QString bino = w->curr_bino;
    d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
    d.typeCell(w->dw_2, 1, "bd_qntty", "10");
    d.doubleClickCell(w->dw_2, 1, "bd_units");
    EXPECT_EQ(lines(bino), QStringList({"1|A00001|捆|0.833|30"}));
    EXPECT_DOUBLE_EQ(w->dw_2->objectValue(1, "cmp_qntty").toDouble(), 0.833 * 12);
    d.doubleClickCell(w->dw_2, 1, "bd_units");
    EXPECT_EQ(lines(bino), QStringList({"1|A00001|根|9.996|2.5"}));
    // A second line of 2 boxes at 30 a box.
    d.typeCell(w->dw_2, 2, "mtrl_id", "A00001");
    d.typeCell(w->dw_2, 2, "bd_qntty", "24");
    d.doubleClickCell(w->dw_2, 2, "bd_units");
    EXPECT_EQ(entryAt(lines(bino), -1), "2|A00001|捆|2|30");
    EXPECT_DOUBLE_EQ(w->dw_2->objectValue(2, "cmp_qntty").toDouble(), 24);
    EXPECT_DOUBLE_EQ(w->dw_2->objectValue(2, "cmp_uprice").toDouble(), 2.5);
    EXPECT_EQ(d.shownCell(w->dw_2, 2, "cmp_money").text, "60.00");
    // Half a thousandth rounds away from zero: 1 / 8 base units at 0.0625.
    d.typeCell(w->dw_2, 3, "mtrl_id", "A00002");
    d.typeCell(w->dw_2, 3, "bd_qntty", "0.5");
    d.typeCell(w->dw_2, 3, "bd_uprice", "0.0005");
    d.doubleClickCell(w->dw_2, 3, "bd_units");
    EXPECT_EQ(entryAt(lines(bino), -1), "3|A00002|盒|0.005|0.05");
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(BillLines, NoToggleWithoutAnExtraUnitOrOnABlankLine) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    const QString bino = w->curr_bino;
    d.typeCell(w->dw_2, 1, "mtrl_id", "A00003");  // no extra unit
    d.typeCell(w->dw_2, 2, "mtrl_id", "A00005");  // factor 0
    d.answerBoxes({1, 1});
    d.doubleClickCell(w->dw_2, 1, "bd_units");
    d.doubleClickCell(w->dw_2, 2, "bd_units");
    EXPECT_EQ(boxTexts(d), QStringList({kNoExtraUnit, kNoExtraUnit}));
    d.doubleClickCell(w->dw_2, 3, "bd_units");   // blank: nothing
    d.doubleClickCell(w->dw_2, 1, "mtrl_name");  // no picker, no toggle
    EXPECT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(lines(bino), QStringList({"1|A00003|桶|1|0", "2|A00005|米|1|0"}));
    EXPECT_TRUE(d.responsesSeen().empty());
}

TEST_F(BillLines, AFailedSaveKeepsTheLinesForTheNextChange) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    const QString bino = w->curr_bino;
    d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
    exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON curr_bill_detail "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    d.answerBoxes({1});
    d.typeCell(w->dw_2, 2, "mtrl_id", "A00002");
    EXPECT_EQ(boxTexts(d), QStringList({"提示/无法保存修改的数据"}));
    EXPECT_EQ(gridLines(*w), QStringList({"1|A00001", "2|A00002"}));  // no blank lines now
    EXPECT_EQ(lines(bino), QStringList({"1|A00001|根|1|2.5"}));
    exec("DROP TRIGGER refuse");
    d.typeCell(w->dw_2, 1, "bd_qntty", "3");
    EXPECT_EQ(lines(bino), QStringList({"1|A00001|根|3|2.5", "2|A00002|个|1|<null>"}));
    EXPECT_EQ(w->dw_2->rowCount(), 22);
    EXPECT_EQ(d.boxes().size(), 1u);
}

// A line or a header change is written in one transaction with the check that the window still
// holds its bill. Another client holds the database when the change is saved, and while this one
// waits it starts the numbering again and opens its own new bill under the same number: the
// change goes into neither bill, the window says its bill is gone and closes, and the other
// client's bill stays as it made it. (The embedded engine tells when a wait begins, which lets
// the other client act at that moment; the server does not.)
TEST_F(BillLines, NoOtherClientsChangeComesBetweenTheCheckOfTheBillAndItsSave) {
    if (dulo::testing::onServer()) {
        GTEST_SKIP() << dulo::testing::kEmbeddedOnly;
    }
    const std::unique_ptr<db::Transaction> other = secondClient();
    const QString kGone =
        QStringLiteral("提示/此单据已不存在,可能已被其他用户过账、作废或反过账,本窗口将关闭");
    for (const bool header : {false, true}) {
        SCOPED_TRACE(header ? "the header" : "a line");
        exec("DELETE FROM curr_bill");
        setNextBino("01", "0100000001");
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>("01");
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->curr_bino, "0100000001");
        other->setAutoCommit(false);
        ASSERT_EQ(other->execute("UPDATE system_status SET work_date = work_date"), 0);
        int waits = 0;
        tx.setLockWaitHandler([&] {
            if (++waits > 1) {
                return;
            }
            // The reset and the other client's new bill, committed while this client waits.
            EXPECT_EQ(other->execute("DELETE FROM curr_bill"), 0);
            EXPECT_EQ(other->execute("INSERT INTO curr_bill (bi_no, bt_id, bi_date, bi_operator, "
                                     "bi_status) VALUES ('0100000001', '01', '2026-12-10', "
                                     "'李四', 1)"),
                      0);
            EXPECT_EQ(other->commit(), 0) << qPrintable(other->sqlErrText());
        });
        d.answerBoxes({1});
        if (header) {
            d.chooseCell(w->dw_1, 1, "sc_id", "总库");
        } else {
            d.typeCell(w->dw_2, 1, "mtrl_id", "A00002");
        }
        tx.setLockWaitHandler(nullptr);
        other->setAutoCommit(true);
        EXPECT_EQ(waits, 1);
        EXPECT_EQ(boxTexts(d), QStringList({kGone}));
        EXPECT_FALSE(ui::isValid(w));
        EXPECT_EQ(rows("SELECT bi_no, bi_operator, bi_status, sc_id FROM curr_bill"),
                  QStringList({"0100000001|李四|1|<null>"}));
        EXPECT_EQ(lines("0100000001"), QStringList());
    }
}

TEST_F(BillLines, APriceOnABlankLineIsLostWithIt) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    d.typeCell(w->dw_2, 1, "bd_uprice", "5");
    EXPECT_EQ(lines(w->curr_bino), QStringList());
    EXPECT_EQ(w->dw_2->rowCount(), 20);
    EXPECT_EQ(w->dw_2->getItemNumber(1, "bd_uprice").value_or(-1), 0);
}

TEST_F(BillLines, NotANumberIsRefusedSilently) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
    d.typeCell(w->dw_2, 1, "bd_qntty", "abc");
    EXPECT_EQ(lines(w->curr_bino), QStringList({"1|A00001|根|1|2.5"}));
    EXPECT_EQ(w->dw_2.getColumnName(), "bd_qntty");
    // Negative and zero quantities are saved as typed.
    d.typeCell(w->dw_2, 1, "bd_qntty", "-4");
    EXPECT_EQ(lines(w->curr_bino), QStringList({"1|A00001|根|-4|2.5"}));
    d.typeCell(w->dw_2, 1, "bd_qntty", "0");
    EXPECT_EQ(lines(w->curr_bino), QStringList({"1|A00001|根|0|2.5"}));
    EXPECT_TRUE(d.boxes().empty());
}

// A quantity or price that makes the line's amount a number beyond what the books hold is
// refused as it is typed, in posting's words, and the line keeps what it had; a large amount
// that the books hold is taken.
TEST_F(BillLines, AnAmountBeyondTheBooksIsRefusedAsTyped) {
    const QString beyond = QStringLiteral(
        "提示/单据第%1行(货品%2)的数量或金额超出了系统能记录的范围,不能过账。"
        "请改正这一行的数量或单价");
    struct Step {
        const char* kind;
        int row;
        const char* column;
        const char* typed;
        const char* refused;  // the goods named by the box, or none
    };
    const Step steps[] = {
        {"01", 2, "bd_qntty", "1e150", nullptr},
        {"01", 2, "bd_uprice", "1e150", nullptr},
        {"01", 2, "bd_uprice", "1e200", "A00002"},
        {"01", 1, "bd_uprice", "1e200", nullptr},
        {"01", 1, "bd_qntty", "1e200", "A00001"},
        {"02", 1, "bd_qntty", "1e308", "A00001"},  // at the default price, which is not typed
    };
    const char* const kept[][2] = {
        {"01", "1|A00001|根|1|1e+200,2|A00002|个|1e+150|1e+150"},
        {"02", "1|A00001|根|1|2.5,2|A00002|个|1|<null>"},
    };
    for (const auto& [kind, lineTexts] : kept) {
        SCOPED_TRACE(kind);
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>(QString::fromLatin1(kind));
        d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
        d.typeCell(w->dw_2, 2, "mtrl_id", "A00002");
        QStringList boxes;
        for (const Step& s : steps) {
            if (qstrcmp(s.kind, kind) != 0) {
                continue;
            }
            if (s.refused) {
                boxes << beyond.arg(s.row).arg(QString::fromLatin1(s.refused));
                d.answerBoxes({1});
            }
            d.typeCell(w->dw_2, s.row, QString::fromLatin1(s.column), QString::fromLatin1(s.typed));
        }
        EXPECT_EQ(boxTexts(d), boxes);
        EXPECT_EQ(lines(w->curr_bino).join(QLatin1Char(',')), QString::fromUtf8(lineTexts));
        EXPECT_EQ(d.shownCell(w->dw_2, 1, "bd_qntty").text, "1");
    }
}

// A quantity in the goods' second unit whose base quantity is beyond the numbers is refused as
// typed, in the same words, also where the price leaves the amount in its own unit a number.
TEST_F(BillLines, ABaseQuantityBeyondTheBooksIsRefusedAsTyped) {
    const struct {
        const char* kind;
        const char* price;  // typed before the switch, or none
        const char* kept;
    } cases[] = {
        {"01", "0", "1|A00002|盒|0.01|0"},
        {"02", nullptr, "1|A00002|盒|0.01|<null>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>(QString::fromLatin1(c.kind));
        d.typeCell(w->dw_2, 1, "mtrl_id", "A00002");
        if (c.price) {
            d.typeCell(w->dw_2, 1, "bd_uprice", QString::fromLatin1(c.price));
        }
        d.doubleClickCell(w->dw_2, 1, "bd_units");  // 100 个 a 盒
        d.answerBoxes({1});
        d.typeCell(w->dw_2, 1, "bd_qntty", "1e307");
        EXPECT_EQ(
            boxTexts(d),
            QStringList({QStringLiteral("提示/单据第1行(货品A00002)的数量或金额超出了系统能记录的"
                                        "范围,不能过账。请改正这一行的数量或单价")}));
        EXPECT_EQ(lines(w->curr_bino), QStringList({QString::fromUtf8(c.kept)}));
        // A large quantity that the books hold is taken.
        d.typeCell(w->dw_2, 1, "bd_qntty", "1e300");
        EXPECT_EQ(d.boxes().size(), 1u);
    }
}

}  // namespace
}  // namespace dulo::client::testing
