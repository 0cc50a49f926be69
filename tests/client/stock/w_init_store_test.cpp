// The opening stock, driven as the administrator enters it: store by store, goods codes typed
// or picked into blank rows, quantities, cleared codes, and every refusal with its message.

#include "client/stock/w_init_store.h"

#include <QApplication>

#include "client/codes/w_mtrl_choose.h"
#include "tests/client/stock/stock_fixture.h"
#include "tests/support/filelimit.h"
#include "tests/support/line_entry.h"

namespace dulo::client::testing {
namespace {

class InitStore : public StockDatabase {
  protected:
    void SetUp() override {
        StockDatabase::SetUp();
        addGoods();
        addStores();
    }
    QStringList stored() {
        return rows(
            "SELECT mtrl_id, sc_id, ms_qntty, tg_qntty, qntty_up, qntty_down, uprice FROM "
            "mtrl_store ORDER BY sc_id, mtrl_id");
    }
    static QStringList shown(w_init_store& w) {
        return lines(w.dw_1.store(), {"mtrl_id", "sc_id", "mtrl_name", "ms_qntty", "tg_qntty"});
    }
    // The shown lines without the blank rows, and the count of blank rows after them.
    static std::pair<QStringList, int> split(w_init_store& w) {
        QStringList lines = shown(w);
        int blanks = 0;
        while (!lines.isEmpty() && lines.last().startsWith(QLatin1Char('|'))) {
            lines.removeLast();
            ++blanks;
        }
        return {lines, blanks};
    }
};

TEST_F(InitStore, OpensOnTheFirstStoreWithTwentyBlankRows) {
    stock("A00001", "002", 3, 1);
    stock("A00003", "009", 1, 0);  // not in the store list, never shown
    ui::testing::Driver d;
    auto* w = d.open<w_init_store>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title(), "初始化库存商品");
    EXPECT_EQ(w->l_scid, "001");
    EXPECT_EQ(split(*w), std::make_pair(QStringList(), 20));
    EXPECT_EQ(w->dw_1->getItemString(20, "sc_id"), "001") << "a blank row carries the store";
    EXPECT_TRUE(w->dw_1->isProtected(1, w->dw_1->columnNumber("ms_qntty")));

    // Store after store: its rows and exactly 20 blank rows each time.
    for (int round = 0; round < 2; ++round) {
        d.choose(w->ddlb_1, 2);
        EXPECT_EQ(w->l_scid, "002");
        EXPECT_EQ(split(*w), std::make_pair(QStringList({"A00001|002|圆钢|3|1"}), 20));
        d.choose(w->ddlb_1, 3);
        EXPECT_EQ(split(*w), std::make_pair(QStringList(), 20));
    }
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(InitStore, LinesAreAddedChangedAndDeletedEachSavedAtOnce) {
    ui::testing::Driver d;
    auto* w = d.open<w_init_store>();
    d.typeCell(w->dw_1, 1, "mtrl_id", "A00001");
    EXPECT_EQ(stored(), QStringList({"A00001|001|0|0|0|0|0"}));
    EXPECT_EQ(split(*w), std::make_pair(QStringList({"A00001|001|圆钢|0|0"}), 20));
    // The second and the third new line, on the first blank row after the stored ones.
    d.typeCell(w->dw_1, 2, "mtrl_id", "P00001");
    d.typeCell(w->dw_1, 3, "mtrl_id", "A00002");
    EXPECT_EQ(split(*w).first,
              QStringList({"P00001|001|机床|0|0", "A00002|001|螺丝|0|0", "A00001|001|圆钢|0|0"}));
    EXPECT_EQ(split(*w).second, 20);

    d.typeCell(w->dw_1, 3, "ms_qntty", "1234.5");
    d.typeCell(w->dw_1, 3, "tg_qntty", "-2");
    d.typeCell(w->dw_1, 1, "ms_qntty", "0.25");
    EXPECT_EQ(d.shownCell(w->dw_1, 3, "ms_qntty").text, "1,234.50");
    EXPECT_EQ(d.shownCell(w->dw_1, 3, "tg_qntty").text, "-2");
    EXPECT_EQ(d.shownCell(w->dw_1, 2, "ms_qntty").text, "0");

    // Another code over a stored line keeps its quantities.
    d.typeCell(w->dw_1, 3, "mtrl_id", "A00003");
    EXPECT_EQ(stored(), QStringList({"A00002|001|0|0|0|0|0", "A00003|001|1234.5|-2|0|0|0",
                                     "P00001|001|0.25|0|0|0|0"}));
    // A cleared code deletes the line (垫圈, 机床, 螺丝 now).
    d.typeCell(w->dw_1, 2, "mtrl_id", "");
    EXPECT_EQ(stored(), QStringList({"A00002|001|0|0|0|0|0", "A00003|001|1234.5|-2|0|0|0"}));
    EXPECT_EQ(split(*w).second, 20);
    EXPECT_TRUE(d.boxes().empty());
}

// By keys alone: a code, Tab, its quantity. The lines sort again by name after each new code,
// and the cursor goes with the line just entered, so each quantity lands on its own goods.
TEST_F(InitStore, EachQuantityTypedAfterItsCodeLandsOnItsGoods) {
    ui::testing::Driver d;
    auto* w = d.open<w_init_store>();
    d.idle();
    d.pressKey(Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus == &w->dw_1 || w->dw_1.isAncestorOf(focus));
    // Each sorts before the ones entered earlier: 垫圈, 螺丝, 圆钢.
    const char* const entered[][2] = {{"A00001", "100"}, {"A00002", "200"}, {"A00003", "300"}};
    for (const auto& [code, quantity] : entered) {
        SCOPED_TRACE(code);
        // On through the lines to the first blank row's code.
        for (int i = 0;
             i < 20 && !(w->dw_1.getColumnName() == QLatin1String("mtrl_id") &&
                         d.shownCell(w->dw_1, w->dw_1.getRow(), "mtrl_id").text.isEmpty());
             ++i) {
            d.pressKey(Qt::Key_Tab);
        }
        d.typeAtFocus(QString::fromLatin1(code));
        d.pressKey(Qt::Key_Tab);
        ASSERT_EQ(w->dw_1.getColumnName(), "ms_qntty");
        d.typeAtFocus(QString::fromLatin1(quantity));
        d.pressKey(Qt::Key_Tab);
    }
    EXPECT_EQ(stored(), QStringList({"A00001|001|100|0|0|0|0", "A00002|001|200|0|0|0|0",
                                     "A00003|001|300|0|0|0|0"}));
    EXPECT_EQ(split(*w).first, QStringList({"A00003|001|垫圈|300|0", "A00002|001|螺丝|200|0",
                                            "A00001|001|圆钢|100|0"}));
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(d.shownCell(w->dw_1, row, "ms_qntty").text, QString::number(400 - 100 * row));
    }
    EXPECT_TRUE(d.boxes().empty());
}

// A paper list typed by keys alone, each line as `code Tab quantity Tab Tab`, every code sorting
// before the ones typed earlier: after the save that moves the line up, Tab past its last cell
// goes on to the first blank row, so no code typed next lands on a stored line and recodes it.
TEST_F(InitStore, APaperListTypedInReverseOrderKeepsEveryLine) {
    for (int i = 1; i <= 5; ++i) {
        exec(QStringLiteral("INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_units) VALUES "
                            "(?, ?, '件')"),
             {QStringLiteral("M0000%1").arg(i), QStringLiteral("材料%1").arg(i)});
    }
    ui::testing::Driver d;
    auto* w = d.open<w_init_store>();
    d.idle();
    d.pressKey(Qt::Key_Tab);  // from the store list into the grid, on the first blank row
    ASSERT_TRUE(w->dw_1.isAncestorOf(QApplication::focusWidget()));
    QStringList expected;
    for (int i = 5; i >= 1; --i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w->dw_1.getColumnName(), "mtrl_id");
        EXPECT_TRUE(d.shownCell(w->dw_1, w->dw_1.getRow(), "mtrl_id").text.isEmpty());
        d.typeAtFocus(QStringLiteral("M0000%1").arg(i));
        d.pressKey(Qt::Key_Tab);
        d.typeAtFocus(QString::number(100 * i));
        d.pressKey(Qt::Key_Tab);
        d.pressKey(Qt::Key_Tab);
        expected.prepend(QStringLiteral("M0000%1|001|%2|0|0|0|0").arg(i).arg(100 * i));
    }
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(split(*w),
              std::make_pair(QStringList({"M00001|001|材料1|100|0", "M00002|001|材料2|200|0",
                                          "M00003|001|材料3|300|0", "M00004|001|材料4|400|0",
                                          "M00005|001|材料5|500|0"}),
                             20));
    EXPECT_TRUE(d.boxes().empty());

    // The arrow keys reach a stored line; past a line that stayed put Tab goes on to the first
    // blank row all the same.
    for (int i = 0; i < 3; ++i) {
        d.pressKey(Qt::Key_Up);
    }
    ASSERT_EQ(w->dw_1.getRow(), 3);
    d.pressKey(Qt::Key_Tab);
    d.typeAtFocus(QStringLiteral("333"));
    d.pressKey(Qt::Key_Tab);
    d.pressKey(Qt::Key_Tab);
    EXPECT_EQ(QStringLiteral("%1/%2").arg(w->dw_1.getRow()).arg(w->dw_1.getColumnName()),
              "6/mtrl_id");
    EXPECT_EQ(d.shownCell(w->dw_1, 3, "ms_qntty").text, "333");
}

TEST_F(InitStore, RefusedCodesLeaveGridAndDatabaseAsTheyWere) {
    stock("A00001", "001", 5, 0);
    ui::testing::Driver d;
    auto* w = d.open<w_init_store>();
    const QStringList before = shown(*w);
    struct Case {
        int row;
        const char* code;
        const char* box;
    };
    const std::vector<Case> cases{
        {2, "X99999", "提示/输入的货品编码无效,在货品编码库中找不到此编码"},
        {2, "Z00001", "提示/输入的货品编码无效,在货品编码库中未设置此编码计量单位"},
        {1, "X99999", "提示/输入的货品编码无效,在货品编码库中找不到此编码"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        d.clearBoxes();
        d.answerBoxes({1});
        d.typeCell(w->dw_1, c.row, "mtrl_id", c.code);
        EXPECT_EQ(boxTexts(d), QStringList({QString::fromUtf8(c.box)}));
        EXPECT_EQ(shown(*w), before);
    }
    // A null code on a blank row is no deletion: it is tested like any code. No input brings
    // it (the grid raises itemchanged only for a text that differs from the cell's, and an
    // empty answer of the picker enters nothing), so the handler is called as the grid calls it.
    d.clearBoxes();
    d.answerBoxes({1});
    EXPECT_EQ(w->dw_1_itemchanged(2, QStringLiteral("mtrl_id"), QString()),
              ui::itemchanged::SetByHandler);
    EXPECT_EQ(boxTexts(d), QStringList({"提示/输入的货品编码无效,在货品编码库中找不到此编码"}));
    EXPECT_EQ(shown(*w), before);
    EXPECT_EQ(stored(), QStringList({"A00001|001|5|0|0|0|0"}));
}

TEST_F(InitStore, ASecondLineOfOneGoodsInAStoreIsRefusedByTheKey) {
    stock("A00001", "001", 5, 0);
    stock("A00002", "001", 7, 0);
    ui::testing::Driver d;
    auto* w = d.open<w_init_store>();
    const QString failed = QStringLiteral("提示/此仓库的同名商品编码已存在,更新失败!");
    d.answerBoxes({1, 1});
    d.typeCell(w->dw_1, 3, "mtrl_id", "A00001");  // a blank row
    d.typeCell(w->dw_1, 1, "mtrl_id", "A00001");  // 螺丝's line takes 圆钢's code
    EXPECT_EQ(boxTexts(d), QStringList({failed, failed}));
    EXPECT_EQ(stored(), QStringList({"A00001|001|5|0|0|0|0", "A00002|001|7|0|0|0|0"}));
    EXPECT_EQ(split(*w),
              std::make_pair(QStringList({"A00002|001|螺丝|7|0", "A00001|001|圆钢|5|0"}), 20));
    // The same goods in another store is another line.
    d.choose(w->ddlb_1, 2);
    d.typeCell(w->dw_1, 1, "mtrl_id", "A00001");
    EXPECT_EQ(stored().size(), 3);
}

TEST_F(InitStore, APostedBillStopsEverySaveInsideTheSameTransaction) {
    ui::testing::Driver d;
    auto* w = d.open<w_init_store>();
    d.typeCell(w->dw_1, 1, "mtrl_id", "A00001");
    // Another client posts a bill while the window is open.
    exec("INSERT INTO bill (bi_no, bt_id, bi_status) VALUES ('0100000001', '01', 1)");
    d.answerBoxes({1, 1});
    d.typeCell(w->dw_1, 2, "mtrl_id", "A00002");
    d.typeCell(w->dw_1, 1, "ms_qntty", "9");
    EXPECT_EQ(boxTexts(d), QStringList({"提示/已有单据过账,无法进行期初库存设置",
                                        "提示/已有单据过账,无法进行期初库存设置"}));
    EXPECT_EQ(stored(), QStringList({"A00001|001|0|0|0|0|0"}));
    EXPECT_EQ(split(*w), std::make_pair(QStringList({"A00001|001|圆钢|0|0"}), 20));
}

TEST_F(InitStore, OnlyTheAdministratorOpensAndSaves) {
    application->gc_current_user = QStringLiteral("张三");
    ui::testing::Driver d;
    d.answerBoxes({1});
    EXPECT_EQ(d.open<w_init_store>(), nullptr);
    EXPECT_EQ(boxTexts(d), QStringList({"提示/只有超级用户才能进行期初库存设置"}));

    application->gc_current_user = QStringLiteral("超级用户");
    auto* w = d.open<w_init_store>();
    ASSERT_NE(w, nullptr);
    application->gc_current_user = QStringLiteral("张三");  // another operator meanwhile
    d.clearBoxes();
    d.answerBoxes({1});
    d.typeCell(w->dw_1, 1, "mtrl_id", "A00001");
    EXPECT_EQ(boxTexts(d), QStringList({"提示/只有超级用户才能进行期初库存设置"}));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(InitStore, WithoutStoresTheGridTakesNoInput) {
    exec("DELETE FROM store_coding");
    ui::testing::Driver d;
    d.answerBoxes({1});
    auto* w = d.open<w_init_store>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(boxTexts(d), QStringList({"提示/请先在基本资料中建立仓库编码"}));
    EXPECT_FALSE(w->ddlb_1.isEnabled());
    EXPECT_FALSE(w->dw_1.isEnabled());
    EXPECT_EQ(w->dw_1->rowCount(), 0);
}

TEST_F(InitStore, TheGoodsPickerFillsTheCodeOfTheRowDoubleClicked) {
    stock("A00001", "001", 5, 0);
    ui::testing::Driver d;
    auto* w = d.open<w_init_store>();
    d.answerResponse<w_mtrl_choose>(QStringLiteral("A00002"));
    d.doubleClickCell(w->dw_1, 2, "mtrl_id");
    d.answerResponse<w_mtrl_choose>(QStringLiteral("P00001"));
    d.doubleClickCell(w->dw_1, 1, "mtrl_id");  // 螺丝's stored line takes another code
    d.onResponse<w_mtrl_choose>([](w_mtrl_choose& p) { ui::close(&p); });
    d.doubleClickCell(w->dw_1, 1, "mtrl_id");    // closed without a choice
    d.doubleClickCell(w->dw_1, 1, "mtrl_name");  // not the code: no picker
    EXPECT_EQ(stored(), QStringList({"A00001|001|5|0|0|0|0", "P00001|001|0|0|0|0|0"}));
    EXPECT_EQ(d.responsesSeen().size(), 3u);
}

// Every way of ending a line and of correcting a stored one, by keys alone: Tab and Return never
// take the cursor onto another goods' line, so each holds the quantity typed for it.
TEST_F(InitStore, KeysNeverTakeTheCursorOntoAnotherLine) {
    using dulo::testing::Rhythm;
    exec(dulo::testing::kTenGoods);
    dulo::testing::forEveryRhythmAndOrder([this](Rhythm rhythm, const std::vector<int>& order) {
        exec("DELETE FROM mtrl_store");
        ui::testing::Driver d;
        auto* w = d.open<w_init_store>();
        d.idle();
        d.pressKey(Qt::Key_Tab);  // from the store list into the grid
        const auto typed = dulo::testing::typeLines(d, {&w->dw_1, "mtrl_id", "ms_qntty", 2}, rhythm,
                                                    dulo::testing::numberedCodes("M", 5), order);
        EXPECT_EQ(stored(), dulo::testing::typedLines(typed, "|001|", "|0|0|0|0"));
        ui::close(w);
    });
}

// A save that the database cannot do for a passing cause (busy with another client's write) is
// told by that cause, and the typed line stays to be saved with the next change.
TEST_F(InitStore, ABusySaveIsToldByItsCauseAndKeepsTheTypedLine) {
    const int busy = tx.busyTimeout();
    tx.setBusyTimeout(200);
    ui::testing::Driver d;
    auto* w = d.open<w_init_store>();
    d.idle();
    d.pressKey(Qt::Key_Tab);  // from the store list into the grid
    {
        const auto other = holdingWrites(QStringLiteral("mtrl_store"));
        d.answerBoxes({1});
        d.typeAtFocus(QStringLiteral("A00001"));
        d.pressKey(Qt::Key_Tab);
        expectToldBusyAndKept(d);
        EXPECT_EQ(stored(), QStringList());
        EXPECT_EQ(d.shownCell(w->dw_1, 1, "mtrl_id").text, "A00001");
        EXPECT_EQ(w->dw_1.getColumnName(), "ms_qntty");
        other->rollback();
    }
    d.clearBoxes();
    d.typeAtFocus(QStringLiteral("5"));
    d.pressKey(Qt::Key_Tab);
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_EQ(stored(), QStringList({"A00001|001|5|0|0|0|0"}));
    EXPECT_EQ(split(*w), std::make_pair(QStringList({"A00001|001|圆钢|5|0"}), 20));
    tx.setBusyTimeout(busy);
}

// The line is written, then its commit fails (the journal cannot grow): the line counts as saved
// in the grid since the write, so the grid is read again and shows that nothing is stored, and the
// line typed once more is stored.
TEST_F(InitStore, ACommitThatFailsAfterTheWriteShowsWhatIsStored) {
    if (dulo::testing::onServer()) {
        GTEST_SKIP() << "about the embedded database's journal";
    }
    ui::testing::Driver d;
    auto* w = d.open<w_init_store>();
    d.idle();
    d.pressKey(Qt::Key_Tab);                  // from the store list into the grid
    exec("PRAGMA wal_checkpoint(TRUNCATE)");  // the next commit writes the journal from its start
    d.answerBoxes({1});
    {
        const dulo::testing::FullDisk full(1024);
        d.typeAtFocus(QStringLiteral("A00001"));
        d.pressKey(Qt::Key_Tab);
    }
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_TRUE(
        d.boxes()[0].text.startsWith(QStringLiteral("更新失败!表格重新显示数据库中保存的内容。\n")))
        << qPrintable(d.boxes()[0].text);
    EXPECT_EQ(stored(), QStringList());
    EXPECT_EQ(d.shownCell(w->dw_1, 1, "mtrl_id").text, "");
    d.clearBoxes();
    d.typeAtFocus(QStringLiteral("A00001"));
    d.pressKey(Qt::Key_Tab);
    d.typeAtFocus(QStringLiteral("5"));
    d.pressKey(Qt::Key_Tab);
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_EQ(stored(), QStringList({"A00001|001|5|0|0|0|0"}));
}

}  // namespace
}  // namespace dulo::client::testing
