// The DataWindow control driven as an operator would: typing into cells, the edit protocol
// (itemerror, itemchanged 0/1/2, empty as null, protect), drop-downs, check boxes, headings,
// row focus, saving to the database; and pictures of the sample window.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "runtime/ui/paintrecorder.h"
#include "runtime/ui/testing/driver.h"
#include "tests/runtime/ui/sample_window.h"
#include "tests/support/screenshots.h"

using namespace dulo::ui;
using dulo::ui::testing::Driver;
using dulo::ui::testing::Shown;
using sample::w_sample;

namespace {

class DataWindowTest : public sample::Database {
  protected:
    w_sample* openSample() {
        auto* w = d.open<w_sample>();
        w->dw_1->setTransObject(tx);
        w->dw_2->setTransObject(tx);
        EXPECT_EQ(w->dw_1->retrieve({QStringLiteral("A00001")}), 1);
        EXPECT_EQ(w->dw_2->retrieve(), 3);
        w->dw_2->insertRow(0);  // a blank row at the end, as the code grids keep them
        w->dw_2.itemChanged = [this](int row, const QString& col, const QString& data) {
            log << QStringLiteral("itemchanged(%1,%2,%3)").arg(row).arg(col, data);
            return answer ? answer(row, col, data) : 0;
        };
        QObject::connect(&w->dw_2, &DataWindow::rowfocuschanged, [this](int row) {
            log << QStringLiteral("rowfocuschanged(%1)").arg(row);
        });
        return w;
    }

    QString dbValue(const QString& id, const QString& column) {
        QString out = QStringLiteral("<none>");
        tx.select(QStringLiteral("SELECT %1 FROM item WHERE id = :id").arg(column), {id},
                  [&](const dulo::db::Row& r) {
                      out = r.raw(0).isNull() ? QStringLiteral("<null>") : r.raw(0).toString();
                      return false;
                  });
        return out;
    }

    Driver d;
    QStringList log;
    std::function<int(int, const QString&, const QString&)> answer;
};

TEST_F(DataWindowTest, GridShowsHeadingsWidthsAndDisplayValuesFromTheDefinition) {
    w_sample* w = openSample();
    EXPECT_EQ(w->dw_2.gridColumns(), QStringList({"id", "name", "qty", "cls", "made", "ok"}));
    QHeaderView* h = w->dw_2.heading();
    EXPECT_EQ(h->model()->headerData(2, Qt::Horizontal).toString(), "数量");
    EXPECT_EQ(h->sectionSize(1), unitsToPixelsX(400));
    EXPECT_EQ(w->dw_2->displayText(2, "qty"), "250.50");
    EXPECT_EQ(w->dw_2->displayText(2, "cls"), "成品");

    // The operator drags a border: the definition keeps the new width.
    const int border = h->sectionViewportPosition(1) + h->sectionSize(1) - 1;
    const int y = h->height() / 2;
    d.drag(*h->viewport(), {border, y}, {border + 150 - h->sectionSize(1), y});
    EXPECT_EQ(h->sectionSize(1), 150);
    EXPECT_EQ(w->dw_2->describe("name.width"), QString::number(pixelsToUnitsX(150)));
    // ... and moves a column: the order of x follows.
    d.drag(*h->viewport(), {h->sectionViewportPosition(2) + h->sectionSize(2) / 2, y},
           {h->sectionViewportPosition(0) + 2, y});
    EXPECT_EQ(w->dw_2.gridColumns(), QStringList({"qty", "id", "name", "cls", "made", "ok"}));
    EXPECT_LT(w->dw_2->describe("qty.x").toInt(), w->dw_2->describe("id.x").toInt());
}

TEST_F(DataWindowTest, ItemChangedAnswersDecideWhatIsStored) {
    struct Case {
        const char* what;
        int answer;
        bool handlerWrites;
        bool handlerRereads;
        QString stored;      // qty of row 2 afterwards
        QString column;      // where the cursor is afterwards
        QString editorText;  // what the editor of that cell shows
        QStringList events;
    } cases[] = {
        {"0 stores the typed value", 0, false, false, "7", "cls", "2", {"itemchanged(2,qty,7)"}},
        {"1 rejects: itemerror, the text stays and so does the cursor",
         1,
         false,
         false,
         "250.5",
         "qty",
         "7",
         {"itemchanged(2,qty,7)", "itemerror(2,qty,7)"}},
        {"2 keeps what the handler wrote",
         2,
         true,
         false,
         "99",
         "cls",
         "2",
         {"itemchanged(2,qty,7)"}},
        {"2 after the handler read the rows anew",
         2,
         false,
         true,
         "250.5",
         "cls",
         "2",
         {"itemchanged(2,qty,7)"}},
    };
    for (const auto& c : cases) {
        Driver local;
        log.clear();
        w_sample* w = openSample();
        answer = [&, w](int row, const QString&, const QString&) {
            if (c.handlerWrites) {
                w->dw_2->setItem(row, "qty", 99.0);
            }
            if (c.handlerRereads) {
                w->dw_2->retrieve();
            }
            return c.answer;
        };
        w->dw_2.itemError = [this](int row, const QString& col, const QString& data) {
            log << QStringLiteral("itemerror(%1,%2,%3)").arg(row).arg(col, data);
            return itemerror::Reject;
        };
        d.typeCell(w->dw_2, 2, "qty", "7");
        EXPECT_EQ(log.filter("item"), c.events) << c.what;
        EXPECT_EQ(w->dw_2->getItem(2, "qty").toString(), c.stored) << c.what;
        EXPECT_EQ(w->dw_2.getColumnName(), c.column) << c.what;
        EXPECT_EQ(w->dw_2.getText(), c.editorText) << c.what;
        answer = nullptr;
        close(w);
        d.idle();
    }
}

TEST_F(DataWindowTest, TypeFailuresGoToItemErrorBeforeItemChanged) {
    w_sample* w = openSample();
    QStringList errors;
    w->dw_2.itemError = [&](int row, const QString& col, const QString& data) {
        errors << QStringLiteral("itemerror(%1,%2,%3)").arg(row).arg(col, data);
        return 1;
    };
    d.typeCell(w->dw_2, 1, "qty", "abc");
    EXPECT_EQ(errors, QStringList({"itemerror(1,qty,abc)"}));
    EXPECT_TRUE(log.filter("itemchanged").isEmpty());
    EXPECT_EQ(w->dw_2.getColumnName(), "qty");  // refused silently, the cursor stays
    EXPECT_EQ(w->dw_2.getText(), "abc");
    EXPECT_EQ(w->dw_2.acceptText(), -1);
    EXPECT_TRUE(d.boxes().empty());

    // Esc drops the typed text; the value stays.
    d.pressKey(*w->dw_2.editor(), Qt::Key_Escape);
    EXPECT_EQ(w->dw_2.getText(), "10");

    // A code takes no key past its six bytes, also when a Chinese character would pass them.
    w->dw_2.itemError = nullptr;
    d.typeCell(w->dw_2, 1, "id", "A000001");
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_EQ(w->dw_2->getItem(1, "id").toString(), "A00000");
    d.typeCell(w->dw_2, 1, "id", "AB螺丝钉");
    EXPECT_EQ(w->dw_2->getItem(1, "id").toString(), "AB螺丝");
    d.typeCell(w->dw_2, 1, "id", "A00001");
    EXPECT_EQ(w->dw_2->getItem(1, "id").toString(), "A00001");
    // A text set from code past the limit fails as a wrong type does; without a handler the
    // engine says so and the cursor stays.
    d.clickCell(w->dw_2, 1, "id");
    d.answerBoxes({1});
    ASSERT_EQ(w->dw_2.setText("A000001"), 1);
    EXPECT_EQ(w->dw_2.acceptText(), -1);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Item 'A000001' does not pass validation test.");
    EXPECT_EQ(w->dw_2.getColumnName(), "id");
    d.pressKey(*w->dw_2.editor(), Qt::Key_Escape);
    EXPECT_EQ(w->dw_2->getItem(1, "id").toString(), "A00001");

    d.answerBoxes({1});
    d.typeCell(w->dw_2, 1, "made", "2026-13-45");  // an impossible date in the mask
    EXPECT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(w->dw_2.getColumnName(), "made");
    d.pressKey(*w->dw_2.editor(), Qt::Key_Escape);
    EXPECT_EQ(w->dw_2->getItem(1, "made").toDate(), QDate(2026, 1, 5));
}

// A check box takes its new value at a click or at Space, through the same protocol as a typed
// text: a value the window refuses goes to itemerror (the engine's message where it has no
// handler), the box keeps its value and the focus comes back to the grid, even when the
// window's script put it elsewhere.
TEST_F(DataWindowTest, ACheckBoxValueTheWindowRefusesGoesToItemErrorAndKeepsTheFocus) {
    struct Case {
        const char* what;
        bool byMouse;
        bool quietItemError;  // an itemerror handler answers 1
        QStringList events;
        size_t boxes;  // the engine's message
    } cases[] = {
        {"a click, itemerror answers 1",
         true,
         true,
         {"itemchanged(2,ok,Y)", "itemerror(2,ok,Y)"},
         0},
        {"Space, itemerror answers 1",
         false,
         true,
         {"itemchanged(2,ok,Y)", "itemerror(2,ok,Y)"},
         0},
        {"a click, no itemerror handler", true, false, {"itemchanged(2,ok,Y)"}, 1},
        {"Space, no itemerror handler", false, false, {"itemchanged(2,ok,Y)"}, 1},
    };
    for (const auto& c : cases) {
        Driver local;
        log.clear();
        w_sample* w = openSample();
        if (c.quietItemError) {
            w->dw_2.itemError = [this](int row, const QString& col, const QString& data) {
                log << QStringLiteral("itemerror(%1,%2,%3)").arg(row).arg(col, data);
                return itemerror::Reject;
            };
        }
        if (!c.byMouse) {
            // Tab from the quantity to the check box, past the class and the date.
            local.clickCell(w->dw_2, 2, "qty");
            for (int i = 0; i < 3; ++i) {
                local.pressKey(Qt::Key_Tab);
            }
            ASSERT_EQ(w->dw_2.getColumnName(), "ok") << c.what;
        }
        answer = [w](int, const QString&, const QString&) {
            w->dw_1.setFocus();  // the script looks elsewhere before it refuses
            return itemchanged::Reject;
        };
        if (c.boxes > 0) {
            local.answerBoxes({1});
        }
        if (c.byMouse) {
            local.clickCell(w->dw_2, 2, "ok");
        } else {
            local.pressKey(Qt::Key_Space);
        }
        EXPECT_EQ(log.filter("item"), c.events) << c.what;
        ASSERT_EQ(local.boxes().size(), c.boxes) << c.what;
        if (c.boxes > 0) {
            EXPECT_EQ(local.boxes()[0].text, "Item 'Y' does not pass validation test.") << c.what;
        }
        EXPECT_EQ(w->dw_2->getItem(2, "ok").toString(), "N") << c.what;
        EXPECT_EQ(w->dw_2.getColumnName(), "ok") << c.what;
        // Where the keys go once the window is active again (a box took the activation).
        QWidget* focus = w->dw_2.window()->focusWidget();
        EXPECT_TRUE(focus == &w->dw_2 || w->dw_2.isAncestorOf(focus))
            << c.what << ": the focus is on " << (focus ? focus->metaObject()->className() : "-");
        answer = nullptr;
        close(w);
        local.idle();
    }
}

TEST_F(DataWindowTest, EmptiedCellStoresNullAndProtectedCellsTakeNoInput) {
    w_sample* w = openSample();
    d.typeCell(w->dw_2, 3, "name", "");
    EXPECT_TRUE(w->dw_2->getItem(3, "name").isNull());
    EXPECT_EQ(log.filter("itemchanged"), QStringList({"itemchanged(3,name,)"}));

    // The blank row has no code, so its name is protected; a code opens it.
    d.clickCell(w->dw_2, 4, "name");
    EXPECT_EQ(w->dw_2.editor(), nullptr);
    d.typeCell(w->dw_2, 4, "id", "c00009");
    EXPECT_EQ(w->dw_2->getItem(4, "id").toString(), "C00009");  // the column's capitals
    d.typeCell(w->dw_2, 4, "name", "新货");
    EXPECT_EQ(w->dw_2->getItem(4, "name").toString(), "新货");
    EXPECT_EQ(w->dw_2->update(), 1);
    EXPECT_EQ(dbValue("C00009", "name"), "新货");
    EXPECT_EQ(dbValue("B00001", "name"), "<null>");
}

// Tab and Shift+Tab pass over a cell that its protect expression closes (a blank row's name,
// until a code is typed there) both ways, and stop on it once the code has opened it: a cell
// that takes typing, and a display-only one (which takes the cursor, not typing).
TEST_F(DataWindowTest, TabPassesOverAProtectedCellBothWays) {
    w_sample* w = openSample();
    DataWindow& dw = w->dw_2;
    const struct {
        const char* modify;  // what the name cell is made first
        int row;             // the blank row
        const char* code;
    } cases[] = {{"", 4, "c00010"}, {"name.edit.displayonly=yes", 5, "c00011"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modify);
        if (*c.modify) {
            ASSERT_EQ(dw->modify(QString::fromLatin1(c.modify)), QString());
            dw->insertRow(0);
        }
        d.clickCell(dw, c.row - 1, "ok");
        const struct {
            const char* typed;  // before the key
            Qt::KeyboardModifiers mods;
            const char* column;  // where the cursor lands, on the blank row
        } steps[] = {
            {"", Qt::NoModifier, "id"},    {"", Qt::NoModifier, "qty"},
            {"", Qt::ShiftModifier, "id"}, {"", Qt::NoModifier, "qty"},
            {"", Qt::ShiftModifier, "id"}, {c.code, Qt::NoModifier, "name"},
            {"", Qt::ShiftModifier, "id"}, {"", Qt::NoModifier, "name"},
            {"", Qt::NoModifier, "qty"},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(step.typed) + " then " + step.column);
            if (*step.typed) {
                d.typeAtFocus(QString::fromUtf8(step.typed));
            }
            d.pressKey(Qt::Key_Tab, step.mods);
            EXPECT_EQ(dw.getRow(), c.row);
            ASSERT_EQ(dw.getColumnName(), step.column);
        }
        EXPECT_EQ(dw->getItem(c.row, "id").toString(), QString::fromLatin1(c.code).toUpper());
    }
}

TEST_F(DataWindowTest, DropDownsCheckBoxesAndMasksEditByTheirDataValues) {
    w_sample* w = openSample();
    d.chooseCell(w->dw_2, 1, "cls", "成品");
    EXPECT_EQ(w->dw_2->getItem(1, "cls").toInt(), 2);
    d.clickCell(w->dw_2, 2, "ok");  // N -> Y at the click
    EXPECT_EQ(w->dw_2->getItem(2, "ok").toString(), "Y");
    d.typeCell(w->dw_2, 2, "made", "2026-02-28");
    EXPECT_EQ(w->dw_2->getItem(2, "made").toDate(), QDate(2026, 2, 28));
    EXPECT_EQ(log.filter("itemchanged"), QStringList({"itemchanged(1,cls,2)", "itemchanged(2,ok,Y)",
                                                      "itemchanged(2,made,2026-02-28)"}));
    ASSERT_EQ(w->dw_2->update(), 1);
    EXPECT_EQ(dbValue("A00001", "cls"), "2");
    EXPECT_EQ(dbValue("A00002", "ok"), "Y");
}

// A drop-down that allows editing takes a typed text as the data value, an entry's display as
// that entry's data value, without the blanks around it (blanks alone are no value); one that
// does not takes no text. Keys alone, from the cell before.
TEST_F(DataWindowTest, ADropDownTakesTypedTextOnlyWhereItAllowsEditing) {
    struct Case {
        const char* allowEdit;
        const char* typed;
        const char* stored;  // row 1 holds 1 (原料) before
        const char* log;
    } cases[] = {
        {"yes", "3", "3", "itemchanged(1,cls,3)"},
        {"yes", "成品", "2", "itemchanged(1,cls,2)"},
        {"yes", " 成品  ", "2", "itemchanged(1,cls,2)"},
        {"yes", "   ", "<null>", "itemchanged(1,cls,)"},
        {"no", "3", "1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.allowEdit) + " " + c.typed);
        log.clear();
        w_sample* w = openSample();
        ASSERT_EQ(w->dw_2->modify(QStringLiteral("cls.ddlb.allowedit=") + c.allowEdit), "");
        EXPECT_EQ(w->dw_2->describe("cls.ddlb.allowedit"), c.allowEdit);
        d.clickCell(w->dw_2, 1, "qty");
        d.pressKey(Qt::Key_Tab);
        ASSERT_EQ(w->dw_2.getColumnName(), "cls");
        d.typeAtFocus(QString::fromUtf8(c.typed));
        d.pressKey(Qt::Key_Tab);
        EXPECT_EQ(w->dw_2.getColumnName(), "made");
        const QVariant stored = w->dw_2->getItem(1, "cls");
        EXPECT_EQ(stored.isNull() ? QStringLiteral("<null>") : stored.toString(), c.stored);
        EXPECT_EQ(log.filter("itemchanged"), c.log ? QStringList{c.log} : QStringList{});
        close(w);
        d.idle();
    }
}

// Typing leaves the list's keys and mouse as they were: Alt+Down and Return choose an entry, a
// click on the text puts the caret there, a click on the arrow opens the list; a text that is
// no number is refused as in a line editor.
TEST_F(DataWindowTest, ADropDownThatTakesTextStillChoosesByKeysAndMouse) {
    w_sample* w = openSample();
    DataWindow& dw = w->dw_2;
    ASSERT_EQ(dw->modify("cls.ddlb.allowedit=yes"), "");
    d.clickCell(dw, 2, "cls");
    auto* box = qobject_cast<QComboBox*>(dw.editor());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEditable());
    EXPECT_FALSE(box->view()->isVisible());
    EXPECT_TRUE(box->hasFocus());
    EXPECT_FALSE(box->lineEdit()->hasSelectedText());
    d.pressKey(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(box->view()->isVisible());
    d.pressKey(Qt::Key_Up);
    d.pressKey(Qt::Key_Return);
    d.pressKey(Qt::Key_Tab);
    EXPECT_EQ(dw->getItem(2, "cls").toInt(), 1);

    d.chooseCell(dw, 3, "cls", "成品");
    EXPECT_EQ(dw->getItem(3, "cls").toInt(), 2);

    d.answerBoxes({1});
    d.typeCell(dw, 1, "cls", "abc");
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Item 'abc' does not pass validation test.");
    EXPECT_EQ(dw.getColumnName(), "cls");
    EXPECT_EQ(dw->getItem(1, "cls").toInt(), 1);
    EXPECT_EQ(log.filter("itemchanged"),
              QStringList({"itemchanged(2,cls,1)", "itemchanged(3,cls,2)"}));
}

// A window with the grid whose classes come from a lookup view.
class w_byclass : public Window {
  public:
    w_byclass() : Window({.kind = WindowKind::Popup, .width = 1200, .height = 800}) {}
    DataWindow dw_1{this, {20, 20, 1100, 700}, "dw_sample_byclass", 10};
};

TEST_F(DataWindowTest, DropDownViewsShowAndStoreThroughTheirLookup) {
    auto* w = d.open<w_byclass>();
    w->dw_1->setTransObject(tx);
    ASSERT_EQ(w->dw_1->retrieve(), 3);
    EXPECT_EQ(w->dw_1->displayText(2, "cls"), "产成品");
    d.chooseCell(w->dw_1, 1, "cls", "产成品");
    EXPECT_EQ(w->dw_1->getItem(1, "cls").toInt(), 2);

    // Read-only, the list still shows names, and no cell takes input.
    w->dw_1->modify("DataWindow.ReadOnly=yes");
    EXPECT_EQ(w->dw_1->displayText(1, "cls"), "产成品");
    d.clickCell(w->dw_1, 3, "cls");
    EXPECT_EQ(w->dw_1.editor(), nullptr);
}

TEST_F(DataWindowTest, DbErrorAnsweringOneSuppressesTheEnginesMessage) {
    w_sample* w = openSample();
    int errors = 0;
    w->dw_2.dbError = [&](const dulo::view::DbError& e) {
        ++errors;
        EXPECT_LT(e.sqlCode, 0);
        return 1;
    };
    d.typeCell(w->dw_2, 2, "id", "A00001");  // the key of row 1: the database refuses it
    EXPECT_EQ(w->dw_2->update(), -1);
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(d.boxes().empty());

    w->dw_2.dbError = nullptr;  // no handler: the engine shows its own message
    d.answerBoxes({1});
    EXPECT_EQ(w->dw_2->update(), -1);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_FALSE(d.boxes()[0].text.isEmpty());
}

TEST_F(DataWindowTest, ClicksRowFocusAndHeadingsRaiseTheirEvents) {
    w_sample* w = openSample();
    QStringList events;
    QObject::connect(&w->dw_2, &DataWindow::doubleclicked,
                     [&](int row, const QString& n, const QString& t) {
                         events << QStringLiteral("doubleclicked(%1,%2,%3)").arg(row).arg(n, t);
                     });
    QObject::connect(&w->dw_2, &DataWindow::clicked,
                     [&](int row, const QString& n, const QString& t) {
                         events << QStringLiteral("clicked(%1,%2,%3)").arg(row).arg(n, t);
                     });
    d.clickCell(w->dw_2, 2, "name");
    d.doubleClickHeading(w->dw_2, "qty");
    d.doubleClickCell(w->dw_2, 3, "id");
    EXPECT_EQ(events, QStringList({"clicked(2,name,column)", "doubleclicked(0,qty_t,text)",
                                   "clicked(3,id,column)", "doubleclicked(3,id,column)"}));
    EXPECT_EQ(log.filter("rowfocuschanged"),
              QStringList({"rowfocuschanged(2)", "rowfocuschanged(3)"}));

    // The heading hook sorts, as the bill lists do.
    w->dw_2->setSort("qty D");
    w->dw_2->sort();
    EXPECT_EQ(w->dw_2->getItemString(1, "id"), "A00002");
}

// A double-click lands on the cell's editor when its first click opened one there: the
// control still reports the double-click on that cell, whatever takes the cell's input.
TEST_F(DataWindowTest, DoubleClickOnACellReachesTheWindowWhateverCoversTheCell) {
    struct Case {
        const char* what;
        int row;
        const char* column;
        bool editorAfter;  // an editor stands over the cell afterwards
    } cases[] = {
        {"a cell that takes typing (the second click meets its editor)", 2, "qty", true},
        {"the same cell again, its editor already open", 2, "qty", true},
        {"a cell of another row", 3, "id", true},
        {"a check box (no editor)", 1, "ok", false},
        {"a protected cell (no editor)", 4, "name", false},
    };
    w_sample* w = openSample();
    QStringList events;
    QObject::connect(&w->dw_2, &DataWindow::doubleclicked,
                     [&](int row, const QString& n, const QString& t) {
                         events << QStringLiteral("doubleclicked(%1,%2,%3)").arg(row).arg(n, t);
                     });
    for (const auto& c : cases) {
        events.clear();
        d.doubleClickCell(w->dw_2, c.row, c.column);
        EXPECT_EQ(
            events,
            QStringList({QStringLiteral("doubleclicked(%1,%2,column)").arg(c.row).arg(c.column)}))
            << c.what;
        EXPECT_EQ(w->dw_2.editor() != nullptr, c.editorAfter) << c.what;
    }
}

// What the operator sees, read from the screen: the painted cells and headings in their display
// formats, an open editor's text over its cell, nothing for a column that is hidden.
TEST_F(DataWindowTest, ShownCellsAreReadFromWhatIsPaintedOrTheEditorOverThem) {
    w_sample* w = openSample();
    struct Case {
        int row;
        const char* column;
        QString text;
    } painted[] = {
        {2, "qty", "250.50"},  // the display format, not the stored 250.5
        {2, "cls", "成品"},    // the drop-down's display value of 2
        {1, "made", "2026-01-05"},
        {0, "qty", "数量"},  // the heading
        {4, "id", ""},       // the blank row
    };
    for (const auto& c : painted) {
        const Shown s = d.shownCell(w->dw_2, c.row, c.column);
        EXPECT_EQ(s.text, c.text) << c.row << "/" << c.column;
        EXPECT_EQ(s.widgetClass, "dulo::ui::DataWindow") << c.row << "/" << c.column;
    }
    EXPECT_EQ(d.shownCell(w->dw_1, 1, "name").text, "钢板");

    // The editor covers its cell: what is typed shows before the store holds it.
    d.clickCell(w->dw_2, 3, "name");
    d.typeKeys(*w->dw_2.editor(), "铜管");
    const Shown editing = d.shownCell(w->dw_2, 3, "name");
    EXPECT_EQ(editing.text, "铜管");
    EXPECT_EQ(editing.widgetClass, "QLineEdit");
    EXPECT_EQ(w->dw_2->getItemString(3, "name"), "油漆");
    // A value written by the program shows once painted, in the next cell as in the first.
    w->dw_2->setItem(1, "qty", 7.0);
    w->dw_2->setItem(2, "qty", 8.0);
    EXPECT_EQ(d.shownCell(w->dw_2, 1, "qty").text, "7.00");
    EXPECT_EQ(d.shownCell(w->dw_2, 2, "qty").text, "8.00");
    // A hidden column shows nothing, a disabled control shows its state.
    w->dw_2->modify("qty.visible=0");
    EXPECT_EQ(d.shownCell(w->dw_2, 1, "qty").text, "");
    w->dw_2.setEnabled(false);
    EXPECT_FALSE(d.shownCell(w->dw_2, 1, "id").enabled);
    EXPECT_EQ(d.shownField(w->cb_exit).text, "退出");
}

// A number wider than its cell shows as marks across the cell, never a part of it that reads as
// another number; one that fits shows whole.
TEST_F(DataWindowTest, ANumberWiderThanItsCellShowsThatItDoesNotFit) {
    w_sample* w = openSample();
    const struct {
        const char* typed;
        const char* shown;  // nullptr: marks alone
    } cases[] = {
        {"1e200", nullptr}, {"-123456789012", nullptr}, {"1234", "1,234.00"}, {"250.5", "250.50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        d.typeCell(w->dw_2, 2, "qty", QString::fromLatin1(c.typed));
        ASSERT_EQ(w->dw_2.getColumnName(), "cls");
        const QString shown = d.shownCell(w->dw_2, 2, "qty").text;
        if (c.shown) {
            EXPECT_EQ(shown, c.shown);
        } else {
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_EQ(shown, QString(shown.size(), u'#'));
        }
    }
    // A text that does not fit is cut as before: it is no number.
    d.typeCell(w->dw_2, 2, "name", QStringLiteral("ABCDEFGHIJKL"));
    EXPECT_TRUE(d.shownCell(w->dw_2, 2, "name").text.startsWith(QStringLiteral("ABC")));
}

// The strongest ink of a region, as "red", "black" or "none" (against a light ground).
QString inkIn(const QImage& image, const QRect& r) {
    QColor ink = Qt::white;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.value() * 3 - c.saturation() < ink.value() * 3 - ink.saturation()) {
                ink = c;
            }
        }
    }
    if (ink.value() > 200 && ink.saturation() < 60) {
        return QStringLiteral("none");
    }
    if (ink.red() > 180 && ink.green() < 90 && ink.blue() < 90) {
        return QStringLiteral("red");
    }
    return ink.value() < 90 ? QStringLiteral("black") : ink.name();
}

TEST_F(DataWindowTest, HeadingsAndCellsPaintTheirColoursRowByRow) {
    w_sample* w = openSample();
    // The quantities above 100 in red, and the quantity's heading in red.
    ASSERT_EQ(w->dw_2->modify("qty.color='0~tif(qty > 100, 255, 0)' qty_t.color='255'"), "");
    d.clickCell(w->dw_2, 4, "id");  // the editor stands away from the cells looked at
    const QImage body = w->dw_2.viewport()->grab().toImage();
    const QStringList expected{"black", "red", "black"};  // 10, 250.50, 0.00
    for (int row = 1; row <= 3; ++row) {
        const QRect cell = w->dw_2.cellRect(row, "qty").adjusted(2, 2, -2, -2);
        ASSERT_FALSE(cell.isEmpty()) << "row " << row;
        EXPECT_EQ(inkIn(body, cell), expected[row - 1]) << "row " << row;
    }
    const QImage heading = w->dw_2.heading()->grab().toImage();
    EXPECT_EQ(inkIn(heading, w->dw_2.cellRect(0, "qty").adjusted(2, 2, -2, -2)), "red");
    EXPECT_EQ(inkIn(heading, w->dw_2.cellRect(0, "name").adjusted(2, 2, -2, -2)), "black");
}

// A DataWindow added to a window already on show edits like the designed ones, row after row.
TEST_F(DataWindowTest, AGridAddedToAnOpenWindowEditsEveryRow) {
    w_sample* w = openSample();
    DataWindow extra(w, {20, 380, 1950, 760}, "dw_sample_grid", 40);
    extra->setTransObject(tx);
    ASSERT_EQ(extra->retrieve(), 3);
    const QStringList typed{"11", "12", "13"};
    for (int row = 1; row <= 3; ++row) {
        d.typeCell(extra, row, "qty", typed[row - 1]);
        EXPECT_EQ(extra->getItem(row, "qty").toDouble(), typed[row - 1].toDouble())
            << "row " << row;
    }
    EXPECT_EQ(extra->update(), 1);
    EXPECT_EQ(dbValue("B00001", "qty"), "13");
}

// Tab into a column out of sight scrolls the grid across to it: what is typed there shows.
TEST_F(DataWindowTest, TabIntoAColumnOutOfSightScrollsToIt) {
    w_sample* w = openSample();
    DataWindow narrow(w, {20, 380, 700, 400}, "dw_sample_grid", 40);
    narrow->setTransObject(tx);
    ASSERT_EQ(narrow->retrieve(), 3);
    d.clickCell(narrow, 1, "id");
    // Forward to 日期 at the right end, then back to the first column.
    const struct {
        Qt::KeyboardModifiers mods;
        const char* column;
    } steps[] = {{Qt::NoModifier, "name"},    {Qt::NoModifier, "qty"},
                 {Qt::NoModifier, "cls"},     {Qt::NoModifier, "made"},
                 {Qt::ShiftModifier, "cls"},  {Qt::ShiftModifier, "qty"},
                 {Qt::ShiftModifier, "name"}, {Qt::ShiftModifier, "id"}};
    for (const auto& step : steps) {
        d.pressKey(Qt::Key_Tab, step.mods);
        ASSERT_EQ(narrow.getColumnName(), step.column);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        const QRect at(editor->mapTo(narrow.viewport(), QPoint(0, 0)), editor->size());
        EXPECT_TRUE(narrow.viewport()->rect().contains(at))
            << step.column << ": the editor stands at " << at.x() << ".." << at.right()
            << " in a view " << narrow.viewport()->width() << " wide";
    }
}

// A column out of the tab order (its objects without a height, as in the sample grid) is left
// by Tab to the tab column on its right, by Shift+Tab to the one on its left; from the last
// column on to the next row.
TEST_F(DataWindowTest, TabFromAColumnOutOfTheTabOrderGoesByItsPlace) {
    const struct {
        const char* from;
        Qt::KeyboardModifiers mods;
        int row;
        const char* to;
    } cases[] = {
        {"qty", Qt::NoModifier, 2, "cls"},
        {"qty", Qt::ShiftModifier, 2, "name"},
        {"ok", Qt::NoModifier, 3, "id"},
        {"ok", Qt::ShiftModifier, 2, "made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.mods ? " back" : ""));
        w_sample* w = openSample();
        DataWindow& dw = w->dw_2;
        ASSERT_EQ(dw->modify(QStringLiteral("%1.tabsequence=0").arg(c.from)), "");
        d.clickCell(dw, 2, c.from);
        ASSERT_EQ(dw.getColumnName(), c.from);
        d.pressKey(Qt::Key_Tab, c.mods);
        EXPECT_EQ(dw.getRow(), c.row);
        EXPECT_EQ(dw.getColumnName(), c.to);
        close(w);
        d.idle();
    }
}

// Rows that come while the redraw is off are laid out when it comes back, or when a cell's place
// is asked for first: every row shows where it belongs and the editor sits on its cell.
TEST_F(DataWindowTest, RowsChangedWhileTheRedrawIsOffShowWhenItComesBack) {
    w_sample* w = openSample();
    DataWindow& dw = w->dw_2;
    d.clickCell(dw, 2, "name");
    const QRect second = dw.cellRect(2, "name");
    dw.setRedraw(false);
    ASSERT_EQ(dw->retrieve(), 3);
    dw->insertRow(0);
    dw->insertRow(0);
    // Asked for while the redraw is off: the new rows have their places below the others.
    EXPECT_EQ(dw.cellRect(2, "name"), second);
    EXPECT_EQ(dw.cellRect(5, "name").top(), second.top() + 3 * second.height());
    dw.setRedraw(true);
    EXPECT_EQ(d.shownCell(dw, 2, "qty").text, "250.50");
    EXPECT_EQ(d.shownCell(dw, 5, "id").text, "");
    ASSERT_NE(dw.editor(), nullptr);
    EXPECT_EQ(dw.editor()->geometry(),
              dw.cellRect(dw.getRow(), dw.getColumnName()).adjusted(1, 1, -1, -1));

    // The second time the same: fewer rows than before leave no line of the old ones.
    dw.setRedraw(false);
    dw->retrieve();
    dw.setRedraw(true);
    EXPECT_TRUE(dw.cellRect(5, "name").isEmpty());
    EXPECT_EQ(d.shownCell(dw, 3, "qty").text, dw->displayText(3, "qty"));
}

// The double-click's key, for a keyboard user: Return on a list box item or on a row of a grid
// that takes no typing, Ctrl+Return in a grid that takes typing (its editor open, the typed
// value taken first); there plain Return moves on to the next row.
TEST_F(DataWindowTest, TheDoubleClicksKeyRaisesItOnTheCurrentRow) {
    w_sample* w = openSample();
    w->dw_1.hide();  // room for a list and a grid that takes no typing
    ListBox list(w, {20, 20, 900, 340}, 50);
    for (const char* item : {"总库", "备件库", "空库"}) {
        list.addItem(QString::fromUtf8(item));
    }
    DataWindow classes(w, {1000, 20, 900, 340}, "dw_sample_cls", 60);
    classes->setTransObject(tx);
    ASSERT_EQ(classes->retrieve(), 2);
    QStringList events;
    QObject::connect(&list, &ListBox::doubleclicked,
                     [&](int index) { events << QStringLiteral("list(%1)").arg(index); });
    QObject::connect(&classes, &DataWindow::doubleclicked,
                     [&](int row, const QString&, const QString&) {
                         events << QStringLiteral("classes(%1)").arg(row);
                     });
    QObject::connect(&w->dw_2, &DataWindow::doubleclicked,
                     [&](int row, const QString& n, const QString&) {
                         events << QStringLiteral("grid(%1,%2)").arg(row).arg(n);
                     });
    const struct Case {
        const char* what;
        std::function<void()> keys;
        const char* event;  // empty: none
    } cases[] = {
        {"Return on the second item of a list box",
         [&] {
             d.focus(list);
             d.pressKey(Qt::Key_Home);
             d.pressKey(Qt::Key_Down);
             d.pressKey(Qt::Key_Return);
         },
         "list(2)"},
        {"Enter of the keypad on the last item",
         [&] {
             d.pressKey(Qt::Key_End);
             d.pressKey(Qt::Key_Enter, Qt::KeypadModifier);
         },
         "list(3)"},
        {"Return on the second row of a grid that takes no typing",
         [&] {
             d.focus(classes);
             d.pressKey(Qt::Key_Down);
             d.pressKey(Qt::Key_Return);
         },
         "classes(2)"},
        {"Ctrl+Return in the open editor of a grid that takes typing",
         [&] {
             d.clickCell(w->dw_2, 2, "qty");
             d.typeAtFocus(QStringLiteral("7"));
             d.pressKey(Qt::Key_Return, Qt::ControlModifier);
         },
         "grid(2,qty)"},
        {"plain Return there moves to the next row", [&] { d.pressKey(Qt::Key_Return); }, ""},
    };
    for (const Case& c : cases) {
        events.clear();
        c.keys();
        EXPECT_EQ(events.join(QLatin1Char(' ')), QString::fromUtf8(c.event)) << c.what;
    }
    EXPECT_EQ(w->dw_2->getItem(2, "qty").toDouble(), 7) << "the typed value was taken first";
    EXPECT_EQ(w->dw_2.getRow(), 3);
}

bool isEditor(const Shown& s) {
    return s.widgetClass == "QLineEdit" || s.widgetClass == "QComboBox";
}

// A Modify that hides, moves or resizes the column being edited takes the editor with it: it
// never stays over a hidden column's place (where another column may show), and the current
// cell goes to the next column that takes input.
TEST_F(DataWindowTest, AModifyOfTheEditedColumnTakesTheEditorAlong) {
    struct Case {
        const char* what;
        const char* view;  // dw_1 the form, dw_2 the grid
        const char* column;
        const char* modify;
        const char* current;  // the current column afterwards
        QString oldPlace;     // what the old place of `column` shows afterwards
        bool editorOverOld;   // ... in an editor
    } cases[] = {
        {"a form hides its field", "dw_1", "id", "id.visible=0", "name", "", false},
        {"a form moves its field", "dw_1", "name", "name.x=900 name.y=150", "name", "", false},
        {"a form widens its field", "dw_1", "name", "name.width=800", "name", "钢板", true},
        {"a grid hides its column", "dw_2", "qty", "qty.visible=0", "id", "原料", false},
        {"a grid narrows its column", "dw_2", "qty", "qty.width=120", "qty", "10", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Driver local;
        w_sample* w = openSample();
        DataWindow& dw = QString::fromLatin1(c.view) == "dw_1" ? w->dw_1 : w->dw_2;
        d.clickCell(dw, 1, c.column);
        ASSERT_TRUE(isEditor(d.shownCell(dw, 1, c.column)));
        const QPoint oldPlace = dw.cellRect(1, c.column).adjusted(3, 3, -3, -3).topLeft();
        ASSERT_EQ(dw->modify(QString::fromLatin1(c.modify)), "");
        d.idle();
        EXPECT_EQ(dw.getColumnName(), c.current);
        // The editor covers the current cell where it stands now.
        EXPECT_TRUE(isEditor(d.shownCell(dw, 1, c.current)));
        ASSERT_NE(dw.editor(), nullptr);
        EXPECT_EQ(dw.editor()->geometry(), dw.cellRect(1, c.current).adjusted(1, 1, -1, -1));
        const Shown old = d.shownAt(*dw.viewport(), oldPlace);
        EXPECT_EQ(old.text, c.oldPlace);
        EXPECT_EQ(isEditor(old), c.editorOverOld);
        // The next row still edits the current column.
        d.clickCell(w->dw_2, 2, "name");
        EXPECT_TRUE(isEditor(d.shownCell(w->dw_2, 2, "name")));
        close(w);
        d.idle();
    }
}

// A disabled DataWindow opens no editor: its cells show as painted, a drop-down its display
// value, also one whose value is not among its entries. Enabled again, the current cell takes
// input again.
TEST_F(DataWindowTest, ADisabledFormShowsItsDropDownsDisplayValue) {
    w_sample* w = openSample();
    struct Case {
        QVariant value;
        QString shown;
    } cases[] = {{2, "成品"}, {3, "3"}};
    for (const Case& c : cases) {
        w->dw_1->setItem(1, "cls", c.value);
        d.clickCell(w->dw_1, 1, "cls");
        for (const bool enabled : {false, true, false}) {
            SCOPED_TRACE(c.shown.toStdString() + (enabled ? " enabled" : " disabled"));
            w->dw_1.setEnabled(enabled);
            d.idle();
            const Shown s = d.shownCell(w->dw_1, 1, "cls");
            EXPECT_EQ(isEditor(s), enabled);
            EXPECT_EQ(s.enabled, enabled);
            if (!enabled) {
                EXPECT_EQ(s.text, c.shown);
            }
        }
        w->dw_1.setEnabled(true);
    }
}

// How many rows of pixels of `r` carry dark ink: the height of a text as drawn.
int inkRows(const QImage& image, const QRect& r) {
    int rows = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (image.pixelColor(x, y).value() < 100) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

// The editor shows its cell's text whole, as tall as the cell paints it: a field one line high
// leaves the text no room for an inner margin of the editor.
TEST_F(DataWindowTest, AnEditorShowsItsTextAsWholeAsTheCellPaintsIt) {
    w_sample* w = openSample();
    for (const char* column : {"name", "cls", "id"}) {
        SCOPED_TRACE(column);
        // The text's part of the cell, clear of its border and of a list's arrow.
        const QRect cell = w->dw_1.cellRect(1, column);
        const QRect text(cell.left() + 2, cell.top() + 1, cell.width() / 2, cell.height() - 2);
        d.clickCell(w->dw_1, 1, column);
        d.clickCell(w->dw_2, 1, "name");  // the editor stays, its text no longer selected
        ASSERT_NE(w->dw_1.editor(), nullptr);
        const int editing = inkRows(w->dw_1.viewport()->grab().toImage(), text);
        w->dw_1.setEnabled(false);  // the cell as painted, no editor over it
        d.idle();
        const int painted = inkRows(w->dw_1.viewport()->grab().toImage(), text);
        w->dw_1.setEnabled(true);
        EXPECT_GT(painted, 6);
        EXPECT_GE(editing, painted);
    }
}

// A Chinese text in a field one line high stands in the middle of the field's border, as the
// cell paints it and in the drop-down opened over it: it neither rides up into the border nor
// moves when the editor opens. A character as tall as 库 needs all the room there is: its ink
// may touch the border by half a pixel, as much at the top as at the foot. Fields of 16 and of
// 15 pixels (a bill's header), read from what is painted, for a first choice and a second.
TEST_F(DataWindowTest, AChineseTextInAFieldOneLineHighStandsInItsMiddle) {
    w_sample* w = openSample();
    const auto inkOf = [](const std::vector<PaintedText>& texts, const QString& text,
                          QPoint at) -> QRectF {
        for (const PaintedText& t : texts) {
            if (t.text == text) {
                return t.ink.translated(at);
            }
        }
        ADD_FAILURE() << text.toStdString() << " is not painted";
        return {};
    };
    const auto expectWithin = [](const QRectF& ink, const QRectF& room, const char* what) {
        EXPECT_LE(room.top() - ink.top(), 0.5) << what << ": ink from " << ink.top();
        EXPECT_LE(ink.bottom() - room.bottom(), 0.5) << what << ": ink to " << ink.bottom();
    };
    for (const int units : {64, 60}) {
        EXPECT_EQ(w->dw_1->modify(QStringLiteral("cls.height=%1").arg(units)), "");
        d.idle();
        const QRectF cell = w->dw_1.cellRect(1, "cls");
        for (const char* choice : {"仓库", "成品"}) {
            SCOPED_TRACE(QStringLiteral("%1 in %2 pixels from %3")
                             .arg(choice)
                             .arg(cell.height())
                             .arg(cell.top())
                             .toStdString());
            d.chooseCell(w->dw_1, 1, "cls", choice);
            d.clickCell(w->dw_1, 1, "name");
            const QRectF closed = inkOf(paintedTexts(*w->dw_1.viewport()), choice, {});
            expectWithin(closed, cell.adjusted(1, 1, -1, -1), "the cell");
            d.clickCell(w->dw_1, 1, "cls");
            QWidget* editor = w->dw_1.editor();
            ASSERT_NE(editor, nullptr);
            const QRectF open = inkOf(paintedTexts(*editor), choice, editor->pos());
            expectWithin(open, QRectF(editor->geometry()), "the open drop-down");
            EXPECT_EQ(open.top(), closed.top()) << "the text moved as the drop-down opened";
        }
    }
}

TEST_F(DataWindowTest, FreeformHeaderEditsItsRowAndPicturesAreWritten) {
    w_sample* w = openSample();
    w->dw_1.itemChanged = [&](int, const QString& col, const QString& data) {
        log << "head:" + col + "=" + data;
        return 0;
    };
    d.typeCell(w->dw_1, 1, "name", "厚钢板");
    d.chooseCell(w->dw_1, 1, "cls", "成品");
    EXPECT_EQ(log.filter("head:"), QStringList({"head:name=厚钢板", "head:cls=2"}));
    EXPECT_EQ(w->dw_1->update(), 1);
    EXPECT_EQ(dbValue("A00001", "name"), "厚钢板");

    // A build folder may belong to someone else than the one who runs the tests.
    const QString out = dulo::testing::screenshotFolder();
    d.clickCell(w->dw_2, 2, "qty");
    EXPECT_TRUE(d.grab(*w, out + "/w_sample.png"));
    w->dw_2->setItem(2, "ok", QStringLiteral("Y"));
    w->dw_1->modify("t_title.text='货品资料(已修改)'");
    EXPECT_TRUE(d.grab(w->dw_1, out + "/dw_sample_head.png"));
}

}  // namespace

// Tab and Shift+Tab out of a grid pass over a button that is greyed, to the next control that
// takes the focus (the bill window greys its posting buttons by mode).
TEST_F(DataWindowTest, TabOutOfAGridPassesOverAGreyedButton) {
    struct w_buttons : w_sample {
        Button cb_before{this, {1100, 1160, 250, 92}, "之前", 15};
        Button cb_after{this, {1400, 1160, 250, 92}, "之后", 25};
    };
    auto* w = d.open<w_buttons>();
    w->dw_1->setTransObject(tx);
    w->dw_2->setTransObject(tx);
    ASSERT_EQ(w->dw_1->retrieve({QStringLiteral("A00001")}), 1);
    ASSERT_EQ(w->dw_2->retrieve(), 3);
    w->cb_before.setEnabled(false);
    w->cb_after.setEnabled(false);
    const struct {
        const char* from;  // the cell of dw_2 the key is pressed in
        int row;
        Qt::KeyboardModifiers mods;
        const char* to;
    } cases[] = {
        {"ok", 3, Qt::NoModifier, "cb_exit"},
        {"id", 1, Qt::ShiftModifier, "dw_1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        d.clickCell(w->dw_2, c.row, "made");
        while (w->dw_2.getColumnName() != QLatin1String(c.from)) {
            d.pressKey(Qt::Key_Tab, c.mods);
            ASSERT_EQ(w->dw_2.getRow(), c.row);
        }
        d.pressKey(Qt::Key_Tab, c.mods);
        const QWidget* focus = QApplication::focusWidget();
        const auto in = [focus](const QWidget& control) {
            return focus && (focus == &control || control.isAncestorOf(focus));
        };
        EXPECT_EQ(in(w->cb_exit) ? "cb_exit"
                  : in(w->dw_1)  ? "dw_1"
                  : in(w->dw_2)  ? "dw_2"
                                 : "?",
                  std::string(c.to));
    }
}
