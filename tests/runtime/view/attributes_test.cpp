// Describe and Modify, the saved presentation, nested reports and deep copies.

#include <gtest/gtest.h>

#include "fixture.h"

namespace dulo::view::testing {
namespace {

class Attributes : public Database {
  protected:
    void SetUp() override {
        Database::SetUp();
        exec(QStringLiteral("INSERT INTO item VALUES ('A1', 'one', 1, 1, NULL)"));
        exec(QStringLiteral("INSERT INTO item VALUES ('A2', 'two', 2, 2, NULL)"));
        ds = store();
        ds->retrieve();
    }
    // Left edges of the grid's detail columns that are shown, left to right.
    QStringList shownColumns(const DataStore& s) {
        QList<QPair<int, QString>> cols;
        for (const char* c : {"id", "name", "qty", "cls", "made"}) {
            if (s.describe(QStringLiteral("%1.visible").arg(c)) == "1") {
                cols.append(
                    {s.describe(QStringLiteral("%1.x").arg(c)).toInt(), QString::fromUtf8(c)});
            }
        }
        std::sort(cols.begin(), cols.end());
        QStringList out;
        for (const auto& c : cols) {
            out << c.second;
        }
        return out;
    }
    std::unique_ptr<DataStore> ds;
};

TEST_F(Attributes, DescribeAnswersAttributesAndMarksUnknownOnes) {
    struct Case {
        const char* attribute;
        const char* answer;
    };
    const Case cases[] = {
        {"DataWindow.Table.Filter", "?"},
        {"DataWindow.Table.Sort", "?"},
        {"DataWindow.ReadOnly", "no"},
        {"DataWindow.Trailer.1.Height", "0"},
        {"datawindow.header.height", "72"},
        {"name_t.text", "名称"},
        {"qty.width", "200"},
        {"made.visible", "0"},
        {"qty.format", "###,##0.00"},
        {"cls_sum.type", "compute"},
        {"DataWindow.Trailer.2.Height", "!"},
        {"nosuch.text", "!"},
        {"qty.text", "!"},
        {"DataWindow.Nonsense", "!"},
        {"evaluate('qty * 10', 2)", "20"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ds->describe(c.attribute), QString::fromUtf8(c.answer)) << c.attribute;
    }
    EXPECT_EQ(ds->describe("name_t.text qty.width"), "名称\n200");
}

TEST_F(Attributes, ModifySetsAttributesAndRefusesBadOnes) {
    EXPECT_EQ(ds->modify("DataWindow.Trailer.1.Height='68' name_t.text='品名' "
                         "DataWindow.ReadOnly=yes DataWindow.Zoom =95"),
              "");
    EXPECT_EQ(ds->describe("DataWindow.Trailer.1.Height"), "68");
    EXPECT_EQ(ds->definition().presentation.groups[0].trailerHeight, 68);
    EXPECT_EQ(ds->describe("name_t.text"), "品名");
    EXPECT_EQ(ds->describe("DataWindow.Zoom"), "95");
    EXPECT_TRUE(ds->isProtected(1, ds->columnNumber("name")));  // read-only view
    for (const char* bad : {"nosuch.text='x'", "qty.width=wide", "DataWindow.Trailer.1.Height",
                            "name_t.text='unterminated", "DataWindow.Table.Filter='qty >'"}) {
        EXPECT_FALSE(ds->modify(bad).isEmpty()) << bad;
    }
    EXPECT_EQ(ds->describe("DataWindow.Table.Filter"), "?");
    EXPECT_EQ(ds->modify("name_t.text='it~'s ~\"quoted~\"'"), "");
    EXPECT_EQ(ds->describe("name_t.text"), "it's \"quoted\"");
}

// Whatever Modify can set, Describe reads back as it was set; what Describe reads and Modify
// cannot set is refused, not dropped.
TEST_F(Attributes, EveryAttributeThatCanBeSetReadsBack) {
    struct Case {
        const char* assignment;
        const char* attribute;
        const char* reads;
    };
    const Case cases[] = {
        {"id.edit.displayonly=0", "id.edit.displayonly", "no"},
        {"id.edit.displayonly=yes", "id.edit.displayonly", "yes"},
        {"name_t.x=33", "name_t.x", "33"},
        {"name.height=60", "name.height", "60"},
        {"name_t.text='品名'", "name_t.text", "品名"},
        {"qty.format='0.000'", "qty.format", "0.000"},
        {"qty.protect=1", "qty.protect", "0\t1"},
        {"qty.protect='0~tif(qty > 1, 1, 0)'", "qty.protect", "0\tif(qty > 1, 1, 0)"},
        {"qty.tabsequence=5", "qty.tabsequence", "5"},
        {"qty.color=255", "qty.color", "255"},
        {"qty.background.color=65280", "qty.background.color", "65280"},
        {"qty.alignment=1", "qty.alignment", "1"},
        {"qty.font.face='黑体'", "qty.font.face", "黑体"},
        {"qty.font.weight=700", "qty.font.weight", "700"},
        {"cls_sum.expression='count(qty for all)'", "cls_sum.expression", "count(qty for all)"},
        {"DataWindow.Print.DocumentName='货品'", "DataWindow.Print.DocumentName", "货品"},
        {"DataWindow.Print.Orientation=2", "DataWindow.Print.Orientation", "2"},
        {"DataWindow.Table.Sort='qty D'", "DataWindow.Table.Sort", "qty D"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ds->modify(c.assignment), "") << c.assignment;
        EXPECT_EQ(ds->describe(c.attribute), QString::fromUtf8(c.reads)) << c.assignment;
    }
    EXPECT_TRUE(ds->isProtected(1, ds->columnNumber("id")));  // display only
    for (const char* readOnly :
         {"qty.type=text", "qty.name=x", "qty.coltype=long", "DataWindow.Table.Select='x'",
          "DataWindow.Syntax='x'", "id_t.expression='1'", "qty.text='x'", "qty.edit.limit=3"}) {
        const QString attribute = QString::fromUtf8(readOnly).section('=', 0, 0);
        const QString before = ds->describe(attribute);
        EXPECT_FALSE(ds->modify(readOnly).isEmpty()) << readOnly;
        EXPECT_EQ(ds->describe(attribute), before) << readOnly;
    }
}

TEST_F(Attributes, PositionsMayBeNegativeAndSizesMayNot) {
    // A text centred on a window narrower than itself starts left of its band.
    struct Case {
        const char* assignment;
        const char* attribute;
        const char* after;  // what the attribute reads afterwards ("" = refused, unchanged)
    };
    const Case cases[] = {
        {"name_t.x=-40", "name_t.x", "-40"},
        {"cls_sum.y=-8", "cls_sum.y", "-8"},
        {"cls_sum.x=0", "cls_sum.x", "0"},
        {"name_t.width=-5", "name_t.width", ""},
        {"cls_sum.height=-1", "cls_sum.height", ""},
        {"name_t.x=-", "name_t.x", ""},
        // Beyond the largest size: a grid packed from it would overflow and never load again.
        {"name_t.width=100000", "name_t.width", "100000"},
        {"name_t.width=100001", "name_t.width", ""},
        {"cls_sum.x=-100001", "cls_sum.x", ""},
        {"cls_sum.y=2147483647", "cls_sum.y", ""},
    };
    for (const Case& c : cases) {
        const QString before = ds->describe(c.attribute);
        const QString error = ds->modify(c.assignment);
        if (*c.after == '\0') {
            EXPECT_FALSE(error.isEmpty()) << c.assignment;
            EXPECT_EQ(ds->describe(c.attribute), before) << c.assignment;
        } else {
            EXPECT_EQ(error, "") << c.assignment;
            EXPECT_EQ(ds->describe(c.attribute), QString::fromUtf8(c.after)) << c.assignment;
        }
    }
}

TEST_F(Attributes, VisibilityTakesTrueFalseAndPerRowExpressions) {
    EXPECT_EQ(ds->modify("qty.visible=false"), "");
    EXPECT_FALSE(ds->isObjectVisible("qty"));
    EXPECT_EQ(ds->modify("qty.visible='1~tif(qty > 1, 1, 0)'"), "");
    EXPECT_FALSE(ds->isObjectVisible("qty", 1));
    EXPECT_TRUE(ds->isObjectVisible("qty", 2));
}

TEST_F(Attributes, AGridColumnShownAgainJoinsRightOfTheShownColumns) {
    EXPECT_EQ(shownColumns(*ds), QStringList({"id", "name", "qty", "cls"}));
    ds->modify("name.visible=0");
    EXPECT_EQ(shownColumns(*ds), QStringList({"id", "qty", "cls"}));
    EXPECT_EQ(ds->describe("qty.x"), "210");  // the columns close up
    ds->modify("name.visible=1");
    EXPECT_EQ(shownColumns(*ds), QStringList({"id", "qty", "cls", "name"}));
    // Headings and band objects stay with their columns, also where a hidden column's old place
    // was taken by another one.
    for (const char* c : {"name", "qty", "cls"}) {
        const QString column = QString::fromUtf8(c);
        const QString heading = column + "_t";
        EXPECT_EQ(ds->describe(column + ".x"), ds->describe(heading + ".x")) << c;
        EXPECT_EQ(ds->describe(column + ".width"), ds->describe(heading + ".width")) << c;
    }
    EXPECT_EQ(ds->describe("cls_sum.x"), ds->describe("cls.x"));
    ds->modify("made.visible=1");
    EXPECT_EQ(shownColumns(*ds), QStringList({"id", "qty", "cls", "name", "made"}));
    // A width change moves the columns to its right.
    ds->modify("id.width=100");
    EXPECT_EQ(ds->describe("qty.x"), "110");
    EXPECT_EQ(ds->describe("qty_t.x"), "110");
}

// Every column as wide as it may be puts the last ones far past the largest width; what is saved
// then still loads back as itself.
TEST_F(Attributes, TheWidestGridSavesALayoutThatLoadsBack) {
    ASSERT_EQ(ds->modify("id.width=100000 name.width=100000 qty.width=100000"), "");
    EXPECT_EQ(ds->describe("cls.x"), "300010");  // the grid begins at 10
    const QString saved = ds->describe("DataWindow.Syntax");
    auto fresh = store();
    ASSERT_EQ(fresh->create(saved), 1);
    EXPECT_EQ(fresh->describe("DataWindow.Syntax"), saved);
    EXPECT_EQ(fresh->describe("cls.x"), "300010");
}

TEST_F(Attributes, SavedPresentationRoundTrip) {
    ds->modify("qty.width=333 name.visible=0 made.visible=1 name.visible=1");
    const QString saved = ds->describe("DataWindow.Syntax");
    auto fresh = store();
    ASSERT_EQ(fresh->create(saved), 1);
    EXPECT_EQ(shownColumns(*fresh), shownColumns(*ds));
    for (const char* a : {"qty.width", "name.x", "made.x", "made_t.x", "made.visible"}) {
        EXPECT_EQ(fresh->describe(a), ds->describe(a)) << a;
    }
    // The query and the update table come from the built-in definition, not from the text.
    EXPECT_EQ(fresh->definition().sql, itemDefinition().sql);
    fresh->setTransObject(tx);
    EXPECT_EQ(fresh->retrieve(), 2);
}

// A grid designed with room between its columns, as the system's grids are: every saved and
// restored layout, and every later one, must put the columns where they stood.
TEST_F(Attributes, ASavedLayoutKeepsTheDesignedRoomBetweenColumns) {
    ViewDefinition gapped = itemDefinition();
    gapped.name = QStringLiteral("dw_test_gapped");
    const QList<QPair<QString, int>> designedX = {
        {"id", 5}, {"name", 209}, {"qty", 513}, {"cls", 717}, {"made", 871}};  // 4 units apart
    for (const auto& [column, x] : designedX) {
        for (const QString& name : {column, column + "_t"}) {
            gapped.object(name)->x = x;
        }
    }
    gapped.object("cls_sum")->x = 717;
    auto make = [&] {
        auto s = std::make_unique<DataStore>();
        EXPECT_TRUE(s->setDefinition(gapped));
        return s;
    };
    const char* attributes[] = {"id.x",        "name.x",       "qty.x",        "cls.x",
                                "made.x",      "name_t.x",     "cls_sum.x",    "qty.width",
                                "qty_t.width", "made.visible", "cls_sum.width"};
    auto layout = [&](const DataStore& s) {
        QStringList out;
        for (const char* a : attributes) {
            out << QString::fromUtf8(a) + "=" + s.describe(a);
        }
        return out;
    };
    struct Case {
        const char* what;
        const char* changes;
        const char* qtyX;  // where the third column stands afterwards
    };
    const Case cases[] = {
        {"as designed", "", "513"},
        {"a wider first column", "id.width=300", "613"},
        {"a column hidden", "name.visible=0", "209"},
        {"a column hidden and shown again", "name.visible=0 name.visible=1", "209"},
        {"a column of no width", "name.width=0", "213"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto original = make();
        ASSERT_EQ(original->modify(QString::fromUtf8(c.changes)), "");
        EXPECT_EQ(original->describe("qty.x"), c.qtyX);
        // Closed and opened again, twice: the second opening reads what the first one saved.
        auto reopened = make();
        ASSERT_EQ(reopened->create(original->describe("DataWindow.Syntax")), 1);
        EXPECT_EQ(layout(*reopened), layout(*original));
        auto again = make();
        ASSERT_EQ(again->create(reopened->describe("DataWindow.Syntax")), 1);
        EXPECT_EQ(layout(*again), layout(*original));
    }
    // A layout saved without positions closes the columns up with the designed room.
    auto older = make();
    ASSERT_EQ(older->create("{\"layout\":1,\"view\":\"dw_test_gapped\",\"columns\":["
                            "{\"name\":\"id\",\"width\":300,\"visible\":true}]}"),
              1);
    EXPECT_EQ(older->describe("name.x"), "309");
    EXPECT_EQ(older->describe("qty.x"), "613");
    // Positions that are not whole numbers in range are garbage: the layout stays as it is.
    for (const char* x : {"\"x\":\"5\"", "\"x\":1.5", "\"x\":1e9"}) {
        auto fresh = make();
        ASSERT_EQ(fresh->modify("id.width=250"), "");
        QString text = make()->describe("DataWindow.Syntax");
        text.replace("\"x\":5}", QString::fromUtf8(x) + "}");  // the first column's
        ASSERT_NE(text, make()->describe("DataWindow.Syntax"));
        EXPECT_EQ(fresh->create(text), -1) << x;
        EXPECT_EQ(fresh->describe("name.x"), "259") << x;  // as it was before
    }
}

TEST_F(Attributes, AGarbledPresentationKeepsTheDesignedLayout) {
    const QString good = ds->describe("DataWindow.Syntax");
    QString otherView = good;
    otherView.replace("dw_test_item", "dw_other");
    QString unknownColumn = good;
    unknownColumn.replace("\"qty\"", "\"gone\"");
    QString badWidth = good;
    badWidth.replace("\"width\":200", "\"width\":-5");
    QString twice = good;
    twice.replace("\"name\":\"name\"", "\"name\":\"qty\"");
    // Shown columns that overlap (name ends at 560, qty begins at 510) or run backwards (qty
    // right of cls, though before it in the grid's order): cells would be drawn over cells.
    QString overlapping = good;
    overlapping.replace("\"width\":300", "\"width\":350");
    QString backwards = good;
    backwards.replace("\"x\":510", "\"x\":5000");
    for (const QString& text :
         {QStringLiteral("release 8 garbage"), QString(), otherView, unknownColumn, badWidth, twice,
          QStringLiteral("{\"layout\":2,\"view\":\"dw_test_item\"}"), overlapping, backwards}) {
        auto fresh = store();
        fresh->modify("qty.width=250");
        ASSERT_NE(text, good);
        EXPECT_EQ(fresh->create(text), -1) << text.toStdString();
        EXPECT_EQ(fresh->describe("qty.width"), "250") << text.toStdString();
    }
}

TEST_F(Attributes, ADeepCopyIsIndependentInEveryPart) {
    EXPECT_EQ(ds->setItem(1, "name", "pending"), 1);
    EXPECT_EQ(ds->deleteRow(2), 1);
    EXPECT_EQ(ds->setFilter("qty > 0"), 1);
    EXPECT_EQ(ds->setSort("id D"), 1);
    ds->modify("name_t.text='copy me'");
    auto copy = ds->clone();
    // The copy carries everything...
    EXPECT_EQ(ids(*copy), QStringList({"A1"}));
    EXPECT_EQ(ids(*copy, Buffer::Delete), QStringList({"A2"}));
    EXPECT_EQ(copy->getItemStatus(1, 0), ItemStatus::DataModified);
    EXPECT_EQ(copy->getItem(1, "name", Buffer::Primary, true), "one");
    EXPECT_EQ(copy->describe("DataWindow.Table.Filter DataWindow.Table.Sort name_t.text"),
              "qty > 0\nid D\ncopy me");
    // ...and changes on either side stay there.
    EXPECT_EQ(copy->setItem(1, "name", "in copy"), 1);
    copy->modify("name_t.text='copy only'");
    EXPECT_EQ(ds->setFilter(""), 1);
    EXPECT_EQ(ds->getItemString(1, "name"), "pending");
    EXPECT_EQ(ds->describe("name_t.text"), "copy me");
    EXPECT_EQ(copy->describe("DataWindow.Table.Filter"), "qty > 0");
    // Its pending changes are real changes: the copy can save them.
    copy->setDbErrorHandler([](const DbError&) { return 1; });
    EXPECT_EQ(copy->update(), 1);
    EXPECT_EQ(items(), QStringList({"A1:in copy:1"}));
    EXPECT_EQ(ds->getItemStatus(1, 0), ItemStatus::DataModified);
}

TEST_F(Attributes, NestedReportsKeepTheirStateAndTravelWithCopies) {
    ViewDefinition::registerView(itemDefinition());
    auto composite = ViewDefinition::fromJson(R"({
    "name": "dw_test_com",
    "presentation": {"style": "composite", "header": 100, "detail": 160, "footer": 88,
      "objects": [
        {"name": "dw_body", "kind": "report", "band": "detail", "report": "dw_test_item",
         "x": 46, "y": 20, "w": 3433, "h": 120, "autoheight": true},
        {"name": "t_1", "kind": "text", "band": "footer", "text": "盘点人:___________"}
      ]}})");
    ASSERT_TRUE(composite);
    DataStore com;
    ASSERT_TRUE(com.setDefinition(*composite));
    com.setTransObject(tx);
    EXPECT_EQ(com.getChild("nosuch"), nullptr);
    DataStore* body = com.getChild("dw_body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(com.getChild("DW_BODY"), body);  // the same child every time
    EXPECT_EQ(body->setFilter("qty > 1"), 1);
    body->modify("DataWindow.Trailer.1.Height='68'");
    EXPECT_EQ(body->retrieve(), 1);
    EXPECT_EQ(com.rowCount(), 1);  // a composite holds what its reports hold

    auto copy = com.clone();
    DataStore* copied = copy->getChild("dw_body");
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, body);
    EXPECT_EQ(ids(*copied), QStringList({"A2"}));
    EXPECT_EQ(copied->describe("DataWindow.Trailer.1.Height"), "68");
    EXPECT_EQ(copy->rowCount(), 1);
    copied->reset();
    EXPECT_EQ(body->rowCount(), 1);
}

}  // namespace
}  // namespace dulo::view::testing
