// The store codes window, driven as the administrator uses it.

#include "client/codes/w_stcode_mng.h"

#include <QApplication>

#include <functional>

#include "client/codes/self_saving_grid.h"
#include "runtime/ui/testing/driver.h"
#include "tests/client/codes/fixture.h"
#include "tests/support/line_entry.h"

namespace dulo::client::testing {
namespace {

class StoreCodes : public CodesDatabase {
  protected:
    QStringList stores() { return rows("SELECT sc_id, sc_name FROM store_coding ORDER BY sc_id"); }
    QStringList boxTexts(const ui::testing::Driver& d) {
        QStringList texts;
        for (const auto& b : d.boxes()) {
            texts << b.title + QLatin1Char('/') + b.text;
        }
        return texts;
    }
};

TEST_F(StoreCodes, ACodeTypedIntoABlankRowAddsANamedStore) {
    ui::testing::Driver d;
    auto* w = d.open<w_stcode_mng>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->dw_1->rowCount(), 20);

    d.typeCell(w->dw_1, 1, "sc_id", "007");
    EXPECT_EQ(stores(), QStringList({"007|007新仓库"}));
    EXPECT_EQ(w->dw_1->rowCount(), 21);
    EXPECT_EQ(w->dw_1->getItemString(1, "sc_name"), "007新仓库");
    EXPECT_TRUE(d.boxes().empty());
}

// The blank rows go in with the grid's drawing held and show when it comes back; a caller that
// holds the drawing itself keeps holding it.
TEST_F(StoreCodes, BlankRowsShowOnceTheDrawingComesBack) {
    ui::testing::Driver d;
    auto* w = d.open<w_stcode_mng>();
    ui::DataWindow& dw = w->dw_1;
    EXPECT_TRUE(dw.redraw());
    EXPECT_FALSE(dw.cellRect(20, "sc_id").isEmpty());
    ASSERT_NE(dw.editor(), nullptr);
    EXPECT_EQ(dw.editor()->geometry(), dw.cellRect(1, "sc_id").adjusted(1, 1, -1, -1));

    dw.setRedraw(false);
    appendBlankRows(dw, 2);
    EXPECT_FALSE(dw.redraw());
    dw.setRedraw(true);
    appendBlankRows(dw, 1);
    EXPECT_TRUE(dw.redraw());
    EXPECT_EQ(dw->rowCount(), 23);
    EXPECT_EQ(dw.cellRect(23, "sc_id").top(),
              dw.cellRect(20, "sc_id").top() + 3 * dw.cellRect(20, "sc_id").height());
}

TEST_F(StoreCodes, CodesOtherThanThreeDigitsAreRefused) {
    ui::testing::Driver d;
    auto* w = d.open<w_stcode_mng>();
    for (const char* code : {"07", "A07", "-07", "7"}) {
        SCOPED_TRACE(code);
        d.clearBoxes();
        d.answerBoxes({1});
        d.typeCell(w->dw_1, 1, "sc_id", code);
        EXPECT_EQ(boxTexts(d), QStringList({"提示/仓库编码必须为三位数"}));
        EXPECT_TRUE(w->dw_1->getItem(1, "sc_id").isNull());
    }
    EXPECT_EQ(count("store_coding"), 0);
}

TEST_F(StoreCodes, ASecondStoreWithTheSameCodeIsDropped) {
    ui::testing::Driver d;
    auto* w = d.open<w_stcode_mng>();
    d.typeCell(w->dw_1, 1, "sc_id", "007");
    d.answerBoxes({1});
    d.typeCell(w->dw_1, 2, "sc_id", "007");
    EXPECT_EQ(boxTexts(d), QStringList({"提示/此仓库编码已存在,更新失败!"}));
    EXPECT_EQ(stores(), QStringList({"007|007新仓库"}));
    EXPECT_EQ(w->dw_1->rowCount(), 21);
}

TEST_F(StoreCodes, ClearingTheCodeDeletesAStoreNothingRefersTo) {
    exec("INSERT INTO store_coding (sc_id, sc_name) VALUES ('001', '总库'), ('002', '分库')");
    exec("INSERT INTO oprt_power (oprt_id, op_id, sc_id) VALUES (1, 0, '002')");
    ui::testing::Driver d;
    auto* w = d.open<w_stcode_mng>();
    d.typeCell(w->dw_1, 2, "sc_id", "");
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_EQ(stores(), QStringList({"001|总库"}));
    EXPECT_EQ(w->dw_1->rowCount(), 21);
    EXPECT_EQ(count("oprt_power"), 1);  // rights stay
    // A blank row's cleared code changes nothing.
    d.typeCell(w->dw_1, 5, "sc_id", "");
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_EQ(stores(), QStringList({"001|总库"}));
}

TEST_F(StoreCodes, AReferencedStoreCanBeNeitherDeletedNorRenamed) {
    const char* referring[] = {
        "INSERT INTO curr_bill (bi_no, sc_id, bi_status) VALUES ('0100000001', '001', 0)",
        "INSERT INTO curr_bill (bi_no, sc_deptid, bi_status) VALUES ('0800000001', '001', 0)",
        "INSERT INTO bill (bi_no, sc_id, bi_status) VALUES ('0100000001', '001', 1)",
        "INSERT INTO bill (bi_no, sc_deptid, bi_status) VALUES ('0800000001', '001', 1)",
        "INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty) VALUES ('A00001', '001', 0)",
    };
    exec("INSERT INTO store_coding (sc_id, sc_name) VALUES ('001', '总库')");
    for (const char* insert : referring) {
        withRow(insert, [&] {
            ui::testing::Driver d;
            auto* w = d.open<w_stcode_mng>();
            d.answerBoxes({1, 1});
            d.typeCell(w->dw_1, 1, "sc_id", "");
            d.typeCell(w->dw_1, 1, "sc_name", "新名");
            EXPECT_EQ(boxTexts(d),
                      QStringList({"提示/此仓库名称已被单据引用或此仓库存在库存商品,删除无效",
                                   "提示/此仓库名称已被单据引用或此仓库存在库存商品,修改无效"}));
            // Address, telephone and remark stay editable.
            d.typeCell(w->dw_1, 1, "sc_tele", "12345");
            EXPECT_EQ(rows("SELECT sc_id, sc_name, sc_tele FROM store_coding"),
                      QStringList({"001|总库|12345"}));
        });
    }
}

TEST_F(StoreCodes, ACountThatCannotBeTakenRefusesDeleteAndRename) {
    exec("INSERT INTO store_coding (sc_id, sc_name) VALUES ('001', '总库')");
    ui::testing::Driver d;
    auto* w = d.open<w_stcode_mng>();
    exec("ALTER TABLE mtrl_store RENAME TO mtrl_store_away");
    d.answerBoxes({1, 1});
    d.typeCell(w->dw_1, 1, "sc_id", "");
    d.typeCell(w->dw_1, 1, "sc_name", "新名");
    EXPECT_EQ(boxTexts(d), QStringList({"提示/无法查询此仓库的引用情况,操作无效",
                                        "提示/无法查询此仓库的引用情况,操作无效"}));
    EXPECT_EQ(stores(), QStringList({"001|总库"}));
    exec("ALTER TABLE mtrl_store_away RENAME TO mtrl_store");
}

TEST_F(StoreCodes, NamesAndCodesOfStoredStores) {
    exec("INSERT INTO store_coding (sc_id, sc_name) VALUES ('001', '总库'), ('002', '分库')");
    ui::testing::Driver d;
    auto* w = d.open<w_stcode_mng>();
    d.answerBoxes({1});
    d.typeCell(w->dw_1, 1, "sc_name", "   ");
    EXPECT_EQ(boxTexts(d), QStringList({"提示/仓库名称不能是空值,修改失败"}));
    // Names need not be unique.
    d.typeCell(w->dw_1, 1, "sc_name", "分库");
    // A stored store keeps its code, and the operator is told.
    d.answerBoxes({1});
    d.typeCell(w->dw_1, 2, "sc_id", "009");
    EXPECT_EQ(stores(), QStringList({"001|分库", "002|分库"}));
    EXPECT_EQ(w->dw_1->getItemString(2, "sc_id"), "002");
    EXPECT_EQ(boxTexts(d), QStringList({"提示/仓库名称不能是空值,修改失败",
                                        "提示/已保存的仓库编码不能修改,输入无效"}));
}

// The grid by the keyboard alone: a refused code leaves the keys with the grid, a new line takes
// the cursor with it where it sorts, Shift+Tab goes back cell by cell within a line and before
// its first cell on to the window's previous control, never onto another line.
TEST_F(StoreCodes, TheGridKeepsTheKeysAfterARefusalAndShiftTabGoesBackCellByCell) {
    ui::testing::Driver d;
    auto* w = d.open<w_stcode_mng>();
    ASSERT_NE(w, nullptr);
    d.idle();
    ui::DataWindow& dw = w->dw_1;
    auto at = [&dw] { return QStringLiteral("%1/%2").arg(dw.getRow()).arg(dw.getColumnName()); };
    d.answerBoxes({1});
    d.typeAtFocus(QStringLiteral("07"));
    d.pressKey(Qt::Key_Tab);
    EXPECT_EQ(boxTexts(d), QStringList({"提示/仓库编码必须为三位数"}));
    EXPECT_EQ(at(), "2/sc_id");  // the code's row has no other cell that takes input yet
    d.typeAtFocus(QStringLiteral("007"));
    d.pressKey(Qt::Key_Tab);
    EXPECT_EQ(stores(), QStringList({"007|007新仓库"}));
    // The new line sorts to the top: the cursor goes with it, to the cell after its code.
    EXPECT_EQ(at(), "1/sc_name");
    for (const char* expected : {"1/sc_addr", "1/sc_tele", "1/sc_rmk", "2/sc_id", "3/sc_id"}) {
        d.pressKey(Qt::Key_Tab);
        EXPECT_EQ(at(), expected);
    }

    d.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), &w->cb_exit);
    d.pressKey(Qt::Key_Tab);
    EXPECT_EQ(at(), "3/sc_id");
    d.pressKey(Qt::Key_Up);
    d.pressKey(Qt::Key_Up);
    for (int i = 0; i < 4; ++i) {
        d.pressKey(Qt::Key_Tab);
    }
    EXPECT_EQ(at(), "1/sc_rmk");
    const QStringList back[] = {{"1/sc_tele"}, {"1/sc_addr"}, {"1/sc_name"}, {"1/sc_id"}};
    for (const QStringList& expected : back) {
        d.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(at(), expected.first());
        EXPECT_TRUE(dw.isAncestorOf(QApplication::focusWidget()));
    }
    d.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), &w->cb_exit);
    d.pressKey(Qt::Key_Tab);
    EXPECT_TRUE(dw.isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(at(), "1/sc_id");
}

// A list of stores typed by keys alone, each as `code Tab name` and Tab past its last cell, every
// code sorting before the ones typed earlier: Tab past the line that moved up goes on to the first
// blank row, so no code lands on a stored store and no name renames it.
TEST_F(StoreCodes, StoresTypedInReverseOrderAreEachStoredWithTheirNames) {
    ui::testing::Driver d;
    auto* w = d.open<w_stcode_mng>();
    // Past the name, the address, the phone and the remark.
    const QStringList typed = typeCodesInReverseOrder(d, w->dw_1, "sc_id", "仓库", 4);
    EXPECT_EQ(stores(), typed);
    EXPECT_TRUE(d.boxes().empty());
}

// Every way of ending a line and of correcting a stored store, by keys alone: Tab and Return
// never take the cursor onto another store, so each store holds the name typed for it.
TEST_F(StoreCodes, KeysNeverTakeTheCursorOntoAnotherStore) {
    using dulo::testing::Rhythm;
    dulo::testing::forEveryRhythmAndOrder([this](Rhythm rhythm, const std::vector<int>& order) {
        exec("DELETE FROM store_coding");
        ui::testing::Driver d;
        auto* w = d.open<w_stcode_mng>();
        d.idle();
        const auto typed = dulo::testing::typeLines(d, {&w->dw_1, "sc_id", "sc_name", 4}, rhythm,
                                                    dulo::testing::numberedCodes({}, 3), order);
        EXPECT_EQ(stores(), dulo::testing::typedLines(typed));
        ui::close(w);
    });
}

// Every key, event and path that takes the cursor past a line, as one table: stores 002, 004 and
// 006 stored (rows 1 to 3), the blank rows after them, the cursor on 002's code. Neither Tab nor
// Return nor keypad Enter ever ends on another stored line; Shift+Tab goes back within a line
// and before its first cell leaves the grid; a click that saves the cell it leaves ends on the
// store clicked, wherever the save put it.
TEST_F(StoreCodes, EveryWayPastALineEndsOnItOrOnABlankRow) {
    using Keys = std::function<void(ui::testing::Driver&, w_stcode_mng&)>;
    const auto press = [](std::initializer_list<int> list) {
        return [keys = std::vector<int>(list)](ui::testing::Driver& d, w_stcode_mng&) {
            for (const int key : keys) {
                if (key == Qt::Key_Backtab) {
                    d.pressKey(key, Qt::ShiftModifier);
                } else if (key == Qt::Key_Enter) {
                    d.pressKey(key, Qt::KeypadModifier);
                } else {
                    d.pressKey(key);
                }
            }
        };
    };
    const int tab = Qt::Key_Tab;
    const int ret = Qt::Key_Return;
    struct Case {
        const char* path;
        Keys keys;
        const char* at;  // row/column, or the control that has the focus
        QStringList stores;
    };
    const QStringList stored{"002|二号库", "004|四号库", "006|六号库"};
    const std::vector<Case> cases{
        {"Return inside a line", press({ret}), "1/sc_name", stored},
        {"Tab past a stored line", press({tab, tab, tab, tab, tab}), "4/sc_id", stored},
        {"Return past a stored line", press({ret, ret, ret, ret, ret}), "4/sc_id", stored},
        {"keypad Enter past a corrected line",
         [](ui::testing::Driver& d, w_stcode_mng&) {
             d.pressKey(Qt::Key_Tab);
             d.typeAtFocus(QStringLiteral("总库"));
             for (int i = 0; i < 4; ++i) {
                 d.pressKey(Qt::Key_Enter, Qt::KeypadModifier);
             }
         },
         "4/sc_id",
         {"002|总库", "004|四号库", "006|六号库"}},
        {"Shift+Tab inside a line", press({tab, tab, Qt::Key_Backtab}), "1/sc_name", stored},
        {"Shift+Tab before a line's first cell", press({Qt::Key_Down, Qt::Key_Backtab}), "cb_exit",
         stored},
        {"Shift+Tab before a blank row's first cell",
         press({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Backtab}), "cb_exit", stored},
        {"a new line that the save moves, Tab past it",
         [](ui::testing::Driver& d, w_stcode_mng&) {
             for (int i = 0; i < 3; ++i) {
                 d.pressKey(Qt::Key_Down);
             }
             d.typeAtFocus(QStringLiteral("001"));
             for (int i = 0; i < 5; ++i) {
                 d.pressKey(Qt::Key_Tab);
             }
         },
         "5/sc_id",
         {"001|001新仓库", "002|二号库", "004|四号库", "006|六号库"}},
        {"a line deleted, Tab",
         [](ui::testing::Driver& d, w_stcode_mng&) {
             d.pressKey(Qt::Key_Down);
             d.pressKey(Qt::Key_Backspace);
             d.pressKey(Qt::Key_Tab);
         },
         "3/sc_id",
         {"002|二号库", "006|六号库"}},
        {"a code refused as a duplicate, Return",
         [](ui::testing::Driver& d, w_stcode_mng&) {
             for (int i = 0; i < 3; ++i) {
                 d.pressKey(Qt::Key_Down);
             }
             d.answerBoxes({1});
             d.typeAtFocus(QStringLiteral("004"));
             d.pressKey(Qt::Key_Return);
         },
         "4/sc_id", stored},
        {"a blank row's Tab with nothing typed",
         press({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, tab}), "5/sc_id", stored},
        {"Return on the last row",
         [](ui::testing::Driver& d, w_stcode_mng& w) {
             while (w.dw_1.getRow() < w.dw_1->rowCount()) {
                 d.pressKey(Qt::Key_Down);
             }
             d.pressKey(Qt::Key_Return);
         },
         "23/sc_id", stored},
        {"Tab on the last row",
         [](ui::testing::Driver& d, w_stcode_mng& w) {
             while (w.dw_1.getRow() < w.dw_1->rowCount()) {
                 d.pressKey(Qt::Key_Down);
             }
             d.pressKey(Qt::Key_Tab);
         },
         "cb_help", stored},
        {"a click that saves a new line sorting first, on 006's name",
         [](ui::testing::Driver& d, w_stcode_mng& w) {
             for (int i = 0; i < 3; ++i) {
                 d.pressKey(Qt::Key_Down);
             }
             d.typeAtFocus(QStringLiteral("001"));
             d.clickCell(w.dw_1, 3, QStringLiteral("sc_name"));
             d.typeAtFocus(QStringLiteral("新六号库"));
             d.pressKey(Qt::Key_Tab);
         },
         "4/sc_addr",
         {"001|001新仓库", "002|二号库", "004|四号库", "006|新六号库"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        exec("DELETE FROM store_coding");
        exec(
            "INSERT INTO store_coding (sc_id, sc_name) VALUES ('002', '二号库'), "
            "('004', '四号库'), ('006', '六号库')");
        ui::testing::Driver d;
        auto* w = d.open<w_stcode_mng>();
        d.idle();
        ASSERT_TRUE(w->dw_1.isAncestorOf(QApplication::focusWidget()));
        c.keys(d, *w);
        QWidget* focus = QApplication::focusWidget();
        const QString at =
            focus == &w->cb_exit ? QStringLiteral("cb_exit")
            : focus == &w->cb_help
                ? QStringLiteral("cb_help")
                : QStringLiteral("%1/%2").arg(w->dw_1.getRow()).arg(w->dw_1.getColumnName());
        EXPECT_EQ(at, c.at);
        EXPECT_EQ(stores(), c.stores);
        ui::close(w);
    }
}

// A save that fails for another cause than a duplicate (here the database busy with another
// client's write) is told by its cause and keeps the typed line, which the next change saves; a
// real duplicate keeps its own sentence alone, and the re-read drops it.
TEST_F(StoreCodes, AFailedSaveIsToldByItsCauseAndABusyOneKeepsTheTypedLine) {
    exec("INSERT INTO store_coding (sc_id, sc_name) VALUES ('002', '二号库')");
    const int busy = tx.busyTimeout();
    tx.setBusyTimeout(200);
    ui::testing::Driver d;
    auto* w = d.open<w_stcode_mng>();
    d.idle();
    ui::DataWindow& dw = w->dw_1;
    d.pressKey(Qt::Key_Down);
    {
        const auto other = holdingWrites(QStringLiteral("store_coding"));
        d.answerBoxes({1});
        d.typeAtFocus(QStringLiteral("005"));
        d.pressKey(Qt::Key_Tab);
        expectToldBusyAndKept(d);
        EXPECT_EQ(stores(), QStringList({"002|二号库"}));
        // The typed line stays where it was typed, and the keys go on along it.
        EXPECT_EQ(d.shownCell(dw, 2, "sc_id").text, "005");
        EXPECT_EQ(QStringLiteral("%1/%2").arg(dw.getRow()).arg(dw.getColumnName()), "2/sc_name");
        other->rollback();
    }
    d.clearBoxes();
    d.typeAtFocus(QStringLiteral("五号库"));
    d.pressKey(Qt::Key_Tab);
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_EQ(stores(), QStringList({"002|二号库", "005|五号库"}));

    // A real duplicate: its sentence alone, and the row goes.
    d.clickCell(dw, 3, QStringLiteral("sc_id"));
    d.answerBoxes({1});
    d.typeAtFocus(QStringLiteral("005"));
    d.pressKey(Qt::Key_Tab);
    EXPECT_EQ(boxTexts(d), QStringList({"提示/此仓库编码已存在,更新失败!"}));
    EXPECT_EQ(stores(), QStringList({"002|二号库", "005|五号库"}));
    EXPECT_TRUE(d.shownCell(dw, 3, "sc_id").text.isEmpty());
    tx.setBusyTimeout(busy);
}

}  // namespace
}  // namespace dulo::client::testing
