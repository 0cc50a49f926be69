// The composition of a product as an operator keeps it: materials typed and picked into blank
// rows one after another, quantities typed, codes changed and cleared, the refusals and their
// boxes, and the print in pages of 45 lines.

#include "client/products/w_prd_detail.h"

#include <QApplication>

#include "client/codes/w_mtrl_choose.h"
#include "client/printing/w_dw_print_preview.h"
#include "tests/client/products/products_fixture.h"
#include "tests/support/line_entry.h"

namespace dulo::client::testing {
namespace {

// Box texts are compared as "title/message", the form boxTexts returns.
const QString kMaterial = QStringLiteral("mtrl_id");
const QString kQuantity = QStringLiteral("mtrl_qntty");
const QString kNotFound = QStringLiteral("提示/输入的产品编码无效,在商品编码库中找不到此编码");
// Raised both for a null unit (A00004) and for an empty one (A00005).
const QString kNoUnit = QStringLiteral("提示/输入的材料编码无效,在商品编码库中未设置计量单位");
const QString kTwice = QStringLiteral("提示/此产品材料编码已存在,修改无效!");
// Shown when the database refuses the save, as distinct from kTwice, which comes from the window's
// own check.
const QString kFailed = QStringLiteral("提示/此产品材料编码已存在,更新失败!");

class Composition : public ProductsDatabase {
  protected:
    void SetUp() override {
        ProductsDatabase::SetUp();
        addProduct("P00001");
        addProduct("P00002");
    }
    // One line per row that holds a material. The blank rows are skipped, so the result mirrors
    // the saved composition.
    static QStringList shown(w_prd_detail& w) {
        return filled(w.dw_1.store(), kMaterial,
                      {"mtrl_id", "mtrl_name", "mtrl_fj1", "mtrl_units", "mtrl_qntty"});
    }
    // rowWith with a null code matches the first row whose material is empty; it returns 0 if
    // there is none.
    static int firstBlank(w_prd_detail& w) { return rowWith(w.dw_1.store(), kMaterial, QString()); }
    static int rowOf(w_prd_detail& w, const char* code) {
        return rowWith(w.dw_1.store(), kMaterial, QString::fromLatin1(code));
    }
    // The grid ends in 20 blank rows, each carrying the product code.
    static void expectBlankRows(w_prd_detail& w) {
        view::DataStore& dw = w.dw_1.store();
        ASSERT_GE(dw.rowCount(), 20);
        for (int row = dw.rowCount() - 19; row <= dw.rowCount(); ++row) {
            EXPECT_TRUE(dw.getItem(row, kMaterial).isNull()) << row;
            EXPECT_EQ(dw.getItemString(row, QStringLiteral("prd_id")), w.lprdid) << row;
        }
        EXPECT_EQ(blankRows(dw, kMaterial), 20);
    }
};

// Two lines plus 20 blank rows gives 22. The lines show in material order, not insertion order,
// and P00002's line does not appear.
TEST_F(Composition, OpensTitledWithTheProductAndTwentyBlankRows) {
    addLine("P00001", "A00002", 4);
    addLine("P00001", "A00001", 0.5);
    addLine("P00002", "A00003", 1);
    ui::testing::Driver d;
    auto* w = d.open<w_prd_detail>(QStringLiteral("P00001"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind(), ui::WindowKind::Response);
    EXPECT_EQ(w->title(), QStringLiteral("机床--产品材料定额表"));
    EXPECT_EQ(shown(*w), QStringList({"A00001|圆钢|φ20|根|0.5", "A00002|螺丝|M6×20|个|4"}));
    EXPECT_EQ(w->dw_1->rowCount(), 22);
    expectBlankRows(*w);
    // A blank row's quantity takes no input; a line's does.
    const int quantity = w->dw_1->columnNumber(kQuantity);
    // Row 3 is the first blank row after the two lines.
    EXPECT_TRUE(w->dw_1->isProtected(3, quantity));
    EXPECT_FALSE(w->dw_1->isProtected(1, quantity));
    ui::close(w);

    // A code absent from the goods table leaves the name part of the title empty and gives no
    // lines, only the 20 blank rows.
    w = d.open<w_prd_detail>(QStringLiteral("Q00009"));  // no goods name
    EXPECT_EQ(w->title(), QStringLiteral("--产品材料定额表"));
    EXPECT_EQ(w->dw_1->rowCount(), 20);
}

// Each step types a code into the first blank row. Valid codes are saved at once with quantity 0,
// and refused ones leave the saved lines and the 20 blank rows unchanged. P00001 is accepted as a
// material of itself because it has a unit.
TEST_F(Composition, MaterialsAndQuantitiesTypedOneAfterAnother) {
    addLine("P00002", "A00002", 7);
    ui::testing::Driver d;
    auto* w = d.open<w_prd_detail>(QStringLiteral("P00001"));
    struct Step {
        const char* code;
        const char* quantity;  // typed in the new line's row after the code
        QStringList boxes;
        QStringList saved;
    };
    const std::vector<Step> steps{
        {"A00003", "3", {}, {"A00003|3"}},
        {"A00001", "0.25", {}, {"A00001|0.25", "A00003|3"}},
        {"A00002", "-2", {}, {"A00001|0.25", "A00002|-2", "A00003|3"}},  // stored as typed
        {"P00001", nullptr, {}, {"A00001|0.25", "A00002|-2", "A00003|3", "P00001|0"}},
        {"A00003", nullptr, {kTwice}, {"A00001|0.25", "A00002|-2", "A00003|3", "P00001|0"}},
        {"ZZZZZZ", nullptr, {kNotFound}, {"A00001|0.25", "A00002|-2", "A00003|3", "P00001|0"}},
        {"A00004", nullptr, {kNoUnit}, {"A00001|0.25", "A00002|-2", "A00003|3", "P00001|0"}},
        {"A00005", nullptr, {kNoUnit}, {"A00001|0.25", "A00002|-2", "A00003|3", "P00001|0"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.code);
        d.clearBoxes();
        // One OK is queued for each expected box so that no box blocks the typing.
        answerOk(d, s.boxes.size());
        d.typeCell(w->dw_1, firstBlank(*w), kMaterial, QString::fromLatin1(s.code));
        if (s.quantity) {
            EXPECT_EQ(composition("P00001").filter(QString::fromLatin1(s.code)),
                      QStringList({QString::fromLatin1(s.code) + "|0"}))
                << "saved with quantity 0 first";
            // The quantity is typed on the row where the code now sits, because saving re-sorts
            // the lines.
            d.typeCell(w->dw_1, rowOf(*w, s.code), kQuantity, QString::fromLatin1(s.quantity));
        }
        EXPECT_EQ(boxTexts(d), s.boxes);
        EXPECT_EQ(composition("P00001"), s.saved);
        // Equal sizes show that the grid holds exactly the saved lines and no refused code is left
        // in a row.
        EXPECT_EQ(shown(*w).size(), s.saved.size());
        expectBlankRows(*w);
    }
    EXPECT_EQ(shown(*w), QStringList({"A00001|圆钢|φ20|根|0.25", "A00002|螺丝|M6×20|个|-2",
                                      "A00003|机油|5L|桶|3", "P00001|机床|C6140|台|0"}));
    EXPECT_EQ(composition("P00002"), QStringList({"A00002|7"})) << "another product untouched";
}

// By keys alone: the quantity typed after a new code lands on that material, though its line
// sorts before the lines entered earlier.
TEST_F(Composition, EachQuantityTypedAfterItsCodeLandsOnItsMaterial) {
    ui::testing::Driver d;
    auto* w = d.open<w_prd_detail>(QStringLiteral("P00001"));
    d.idle();
    // Keys reach the grid only if focus starts inside it.
    const QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus == &w->dw_1 || w->dw_1.isAncestorOf(focus));
    const char* const entered[][2] = {{"A00003", "3"}, {"A00002", "2"}, {"A00001", "1"}};
    for (const auto& [code, quantity] : entered) {
        SCOPED_TRACE(code);
        // On through the lines to the first blank row's code.
        for (int i = 0;
             i < 20 && !(w->dw_1.getColumnName() == kMaterial &&
                         d.shownCell(w->dw_1, w->dw_1.getRow(), "mtrl_id").text.isEmpty());
             ++i) {
            d.pressKey(Qt::Key_Tab);
        }
        d.typeAtFocus(QString::fromLatin1(code));
        d.pressKey(Qt::Key_Tab);
        // After the code, Tab must reach the quantity of the same line, even though that line has
        // just moved above the earlier ones.
        ASSERT_EQ(w->dw_1.getColumnName(), kQuantity);
        d.typeAtFocus(QString::fromLatin1(quantity));
        d.pressKey(Qt::Key_Tab);
    }
    EXPECT_EQ(composition("P00001"), QStringList({"A00001|1", "A00002|2", "A00003|3"}));
    EXPECT_TRUE(d.boxes().empty());
}

// A paper list typed by keys alone, each line as `code Tab quantity Tab Tab`, every code sorting
// before the ones typed earlier: Tab past the line that moved up goes on to the blank rows, never
// onto a stored line whose code the next code typed would change.
TEST_F(Composition, APaperListTypedInReverseOrderKeepsEveryLine) {
    for (int i = 1; i <= 5; ++i) {
        exec("INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_units) VALUES (?, ?, '件')",
             {QStringLiteral("M0000%1").arg(i), QStringLiteral("材料%1").arg(i)});
    }
    ui::testing::Driver d;
    auto* w = d.open<w_prd_detail>(QStringLiteral("P00001"));
    d.idle();
    ASSERT_TRUE(w->dw_1.isAncestorOf(QApplication::focusWidget()));
    QStringList expected;
    // Codes are typed from M00005 down, so each new line sorts first. Prepending keeps the
    // expected list in code order.
    for (int i = 5; i >= 1; --i) {
        SCOPED_TRACE(i);
        // After "Tab Tab" the cursor must already rest on an empty material cell, never on a
        // stored line.
        EXPECT_EQ(w->dw_1.getColumnName(), kMaterial);
        EXPECT_TRUE(d.shownCell(w->dw_1, w->dw_1.getRow(), "mtrl_id").text.isEmpty());
        d.typeAtFocus(QStringLiteral("M0000%1").arg(i));
        d.pressKey(Qt::Key_Tab);
        d.typeAtFocus(QString::number(i));
        d.pressKey(Qt::Key_Tab);
        d.pressKey(Qt::Key_Tab);
        expected.prepend(QStringLiteral("M0000%1|%1").arg(i));
    }
    EXPECT_EQ(composition("P00001"), expected);
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(Composition, ALineChangesItsMaterialOrGoesWhenItsCodeIsCleared) {
    addLine("P00001", "A00001", 2.5);
    addLine("P00001", "A00002", 4);
    addLine("P00001", "A00003", 6);
    ui::testing::Driver d;
    auto* w = d.open<w_prd_detail>(QStringLiteral("P00001"));

    // Changing a code moves the line to the new material and keeps its quantity of 2.5.
    d.typeCell(w->dw_1, rowOf(*w, "A00001"), kMaterial, QStringLiteral("A00006"));
    EXPECT_EQ(composition("P00001"), QStringList({"A00002|4", "A00003|6", "A00006|2.5"}))
        << "the new code keeps the quantity";
    d.answerBoxes({1});
    // Changing A00002 to a code the product already has is refused with kTwice, and nothing is
    // written.
    d.typeCell(w->dw_1, rowOf(*w, "A00002"), kMaterial, QStringLiteral("A00003"));
    EXPECT_EQ(boxTexts(d), QStringList({kTwice}));
    d.clearBoxes();

    // Text in a quantity is refused by the cell with a word; nothing is written, and the
    // number typed over it then is.
    d.answerBoxes({1});
    d.typeCell(w->dw_1, rowOf(*w, "A00002"), kQuantity, QStringLiteral("abc"));
    EXPECT_EQ(boxTexts(d), QStringList({"提示/此处只能输入数字,“abc”输入无效"}));
    d.clearBoxes();
    EXPECT_EQ(composition("P00001"), QStringList({"A00002|4", "A00003|6", "A00006|2.5"}));
    d.typeCell(w->dw_1, rowOf(*w, "A00002"), kQuantity, QStringLiteral("8"));
    EXPECT_EQ(composition("P00001"), QStringList({"A00002|8", "A00003|6", "A00006|2.5"}));
    // Clearing a code deletes its line without a box. After all three are cleared, only the 20
    // blank rows remain.
    d.typeCell(w->dw_1, rowOf(*w, "A00003"), kMaterial, QString());
    EXPECT_EQ(composition("P00001"), QStringList({"A00002|8", "A00006|2.5"}));
    d.typeCell(w->dw_1, rowOf(*w, "A00006"), kMaterial, QString());
    d.typeCell(w->dw_1, rowOf(*w, "A00002"), kMaterial, QString());
    EXPECT_EQ(boxTexts(d), QStringList()) << "cleared without a question";
    EXPECT_EQ(composition("P00001"), QStringList());
    EXPECT_EQ(w->dw_1->rowCount(), 20);
    expectBlankRows(*w);
}

// Double-clicking a material cell opens the picker as a response window. Its answer passes the
// same checks as typed codes: no choice and blanks change nothing, the row's own code gives
// kTwice, and a code without a unit gives kNoUnit.
TEST_F(Composition, ThePickerFeedsItsAnswerThroughTheSameChecks) {
    addLine("P00001", "A00001", 2);
    ui::testing::Driver d;
    auto* w = d.open<w_prd_detail>(QStringLiteral("P00001"));
    struct Pick {
        const char* label;
        bool onBlank;                   // else on the line of A00001
        std::optional<QString> answer;  // none: the picker closed without a choice
        QStringList boxes;
        QStringList saved;
    };
    const std::vector<Pick> picks{
        {"closed", true, std::nullopt, {}, {"A00001|2"}},
        {"blanks", true, QStringLiteral("   "), {}, {"A00001|2"}},
        {"a new material", true, QStringLiteral("A00003"), {}, {"A00001|2", "A00003|0"}},
        {"a second one", true, QStringLiteral("A00002"), {}, {"A00001|2", "A00002|0", "A00003|0"}},
        {"the row's own",
         false,
         QStringLiteral("A00001"),
         {kTwice},
         {"A00001|2", "A00002|0", "A00003|0"}},
        {"another for the row",
         false,
         QStringLiteral("A00006"),
         {},
         {"A00002|0", "A00003|0", "A00006|2"}},
        {"one without a unit",
         true,
         QStringLiteral("A00004"),
         {kNoUnit},
         {"A00002|0", "A00003|0", "A00006|2"}},
    };
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.label);
        d.clearBoxes();
        answerOk(d, p.boxes.size());
        if (p.answer) {
            d.answerResponse<w_mtrl_choose>(*p.answer);
        } else {
            d.onResponse<w_mtrl_choose>([](w_mtrl_choose& c) { ui::close(&c); });
        }
        // This falls back to row 1 when no row holds A00001, since rowWith returns 0 in that case.
        const int row = p.onBlank ? firstBlank(*w) : std::max(rowOf(*w, "A00001"), 1);
        d.doubleClickCell(w->dw_1, row, kMaterial);
        EXPECT_EQ(boxTexts(d), p.boxes);
        EXPECT_EQ(composition("P00001"), p.saved);
        expectBlankRows(*w);
    }
    // Every pick opened the picker exactly once.
    EXPECT_EQ(d.responsesSeen().size(), picks.size());
}

TEST_F(Composition, AFailedSaveReadsTheSavedLinesAgain) {
    addLine("P00001", "A00001", 2);
    ui::testing::Driver d;
    auto* w = d.open<w_prd_detail>(QStringLiteral("P00001"));
    // Another client saves the same material between the check and the save.
    for (const char* event : {"INSERT", "UPDATE"}) {
        // This stands in for another client saving A00002 between the window's check and its save.
        // Both the insert for a new line and the update of an existing one are refused as a key
        // clash would refuse them.
        addKeyRefusal(QStringLiteral("other_client_") + event, QStringLiteral("BEFORE ") + event,
                      "product_detail", "NEW.mtrl_id = 'A00002'");
    }
    // Two OKs are queued, one for each kFailed box.
    d.answerBoxes({1, 1});
    d.typeCell(w->dw_1, firstBlank(*w), kMaterial, QStringLiteral("A00002"));
    d.typeCell(w->dw_1, rowOf(*w, "A00001"), kMaterial, QStringLiteral("A00002"));
    // The triggers are removed before the state is inspected, so the later quantity edit meets
    // none.
    dropTrigger("other_client_INSERT", "product_detail");
    dropTrigger("other_client_UPDATE", "product_detail");
    EXPECT_EQ(boxTexts(d), QStringList({kFailed, kFailed}));
    // After each refusal the grid reads the saved lines again. Only A00001 with quantity 2
    // remains, with 21 rows in all, and the edit that follows still saves normally.
    EXPECT_EQ(shown(*w), QStringList({"A00001|圆钢|φ20|根|2"}));
    EXPECT_EQ(w->dw_1->rowCount(), 21);
    expectBlankRows(*w);
    d.clearBoxes();
    d.typeCell(w->dw_1, rowOf(*w, "A00001"), kQuantity, QStringLiteral("3"));
    EXPECT_EQ(boxTexts(d), QStringList());
    EXPECT_EQ(composition("P00001"), QStringList({"A00001|3"}));
}

// Clicks print and reads the preview: the row count of its copy and the page count. It can also
// write the pages as a PDF and read back the text of each page.
class CompositionPrint : public Composition {
  protected:
    struct Printed {
        int rows = 0;
        int pages = 0;
        QStringList pageTexts;
    };
    Printed print(ui::testing::Driver& d, w_prd_detail& w, bool readPdf) {
        Printed out;
        const QString pdf = dir.filePath(QStringLiteral("composition.pdf"));
        d.onResponse<w_dw_print_preview>([&](w_dw_print_preview& p) {
            out.rows = p.copy()->rowCount();
            out.pages = p.pages()->pageCount();
            if (readPdf) {
                EXPECT_TRUE(writePdf(*p.pages(), pdf));
            }
            ui::close(&p);
        });
        d.click(w.cb_print);
        if (readPdf) {
            for (int page = 1; page <= pdfPageCount(pdf); ++page) {
                out.pageTexts << pdfPageText(pdf, page);
            }
        }
        return out;
    }
};

// The print copy is padded with blank lines to whole pages of 45 lines, with at least one page: 0
// → 45, 1 → 45, 45 → 90, 46 → 90. Printing twice must give the same counts, so padding does not
// build up.
TEST_F(CompositionPrint, BlankLinesFillTheLastPageOfFortyFiveLines) {
    struct Case {
        int lines;
        int rows;
        int pages;
    };
    // No line still prints a page of empty boxes; a full page gets a second one.
    for (const Case& c : {Case{0, 45, 1}, Case{1, 45, 1}, Case{45, 90, 2}, Case{46, 90, 2}}) {
        SCOPED_TRACE(c.lines);
        exec("DELETE FROM product_detail");
        // The C goods are removed so that addManyLines can insert C00001 onward again for the next
        // case.
        exec("DELETE FROM mtrl_coding WHERE mtrl_id LIKE 'C%'");
        addManyLines("P00001", c.lines);
        ui::testing::Driver d;
        auto* w = d.open<w_prd_detail>(QStringLiteral("P00001"));
        for (int round = 0; round < 2; ++round) {
            const Printed p = print(d, *w, false);
            EXPECT_EQ(p.rows, c.rows) << "round " << round;
            EXPECT_EQ(p.pages, c.pages) << "round " << round;
        }
        // The padding goes only into the print copy; the grid keeps its lines plus the 20 blank
        // rows.
        EXPECT_EQ(w->dw_1->rowCount(), c.lines + 20) << "the grid is not printed from";
        ui::close(w);
    }
}

TEST_F(CompositionPrint, EveryPageCarriesTitleDateAndHeadings) {
    addManyLines("P00001", 46);
    ui::testing::Driver d;
    auto* w = d.open<w_prd_detail>(QStringLiteral("P00001"));
    const Printed p = print(d, *w, true);
    ASSERT_EQ(p.pageTexts.size(), 2);
    // The expected date is the machine's current date, not the work date the fixture stores.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (const QString& page : p.pageTexts) {
        for (const QString& text :
             {QStringLiteral("机床--产品材料定额表"), QStringLiteral("报表日期:"), today,
              QStringLiteral("材料编号"), QStringLiteral("材料名称"), QStringLiteral("规格型号"),
              QStringLiteral("单位产品数量")}) {
            EXPECT_TRUE(page.contains(text)) << text.toStdString();
        }
    }
    EXPECT_TRUE(p.pageTexts[0].contains(QStringLiteral("零件045")));
    EXPECT_FALSE(p.pageTexts[0].contains(QStringLiteral("零件046")));
    EXPECT_TRUE(p.pageTexts[1].contains(QStringLiteral("零件046")));
}

// Every way of ending a line and of correcting a stored one, by keys alone: Tab and Return never
// take the cursor onto another material, so each holds the quantity typed for it.
TEST_F(Composition, KeysNeverTakeTheCursorOntoAnotherLine) {
    using dulo::testing::Rhythm;
    exec(dulo::testing::kTenGoods);
    // For each rhythm and order the helper yields, the table is emptied and a fresh window is
    // opened. Five numbered M codes are typed with their quantities, and the saved composition
    // must equal the lines the helper reports as typed.
    dulo::testing::forEveryRhythmAndOrder([this](Rhythm rhythm, const std::vector<int>& order) {
        exec("DELETE FROM product_detail");
        ui::testing::Driver d;
        auto* w = d.open<w_prd_detail>(QStringLiteral("P00001"));
        d.idle();
        const auto typed = dulo::testing::typeLines(d, {&w->dw_1, kMaterial, kQuantity, 1}, rhythm,
                                                    dulo::testing::numberedCodes("M", 5), order);
        EXPECT_EQ(composition("P00001"), dulo::testing::typedLines(typed));
        ui::close(w);
    });
}

}  // namespace
}  // namespace dulo::client::testing
