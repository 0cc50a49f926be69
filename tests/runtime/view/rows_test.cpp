// Retrieve, items, filter, sort, find and groups of a DataStore over a small table.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "fixture.h"
#include "runtime/view/expression.h"

namespace dulo::view::testing {
namespace {

class Rows : public Database {
  protected:
    void SetUp() override {
        Database::SetUp();
        // Names whose GBK order (啊 B0A1 < 阿 B0A2 < 埃 B0A3) differs from their Unicode order.
        exec(QStringLiteral("INSERT INTO item VALUES ('A1', '啊', 5, 1, '2024-03-01')"));
        exec(QStringLiteral("INSERT INTO item VALUES ('A2', '阿', NULL, 2, NULL)"));
        exec(QStringLiteral("INSERT INTO item VALUES ('A3', '埃', 12, 1, '2024-01-15')"));
        exec(QStringLiteral("INSERT INTO item VALUES ('A4', NULL, 0, NULL, NULL)"));
        ds = store();
        ASSERT_EQ(ds->retrieve(), 4);
    }
    std::unique_ptr<DataStore> ds;
};

TEST_F(Rows, RetrieveReadsTypedValuesAndNulls) {
    EXPECT_EQ(ids(*ds), QStringList({"A1", "A2", "A3", "A4"}));
    EXPECT_EQ(ds->getItemNumber(3, "qty"), 12.0);
    EXPECT_EQ(ds->getItemLong(1, "cls"), 1);
    EXPECT_EQ(ds->getItemDate(3, "made"), QDate(2024, 1, 15));
    EXPECT_EQ(ds->getItemNumber(2, "qty"), std::nullopt);
    EXPECT_TRUE(ds->getItemString(4, "name").isNull());
    EXPECT_EQ(ds->getItemStatus(1, 0), ItemStatus::NotModified);
    EXPECT_EQ(ds->setItem(1, "qty", 0.1), 1);
    EXPECT_EQ(ds->getItemString(1, "qty"), "0.1");  // a number as its shortest exact text
    // Out of range rows and unknown columns read as null, never crash.
    for (auto [row, column] : {std::pair{0, "id"}, {5, "id"}, {-1, "id"}, {1, "nosuch"}}) {
        EXPECT_FALSE(ds->getItem(row, QString::fromUtf8(column)).isValid()) << row << column;
    }
    EXPECT_EQ(ds->setItem(9, "id", "x"), -1);
    EXPECT_EQ(ds->setItem(1, "qty", "not a number"), -1);
    EXPECT_EQ(ds->getItemNumber(1, "qty"), 0.1);
}

TEST_F(Rows, RetrieveDropsEverythingHeldAndReadsAnew) {
    ds->insertRow(0);
    EXPECT_EQ(ds->setItem(1, "name", "changed"), 1);
    EXPECT_EQ(ds->deleteRow(2), 1);
    ASSERT_EQ(ds->setFilter("qty > 4"), 1);
    EXPECT_EQ(ds->retrieve(), 2);  // the filter in force applies to the new rows
    EXPECT_EQ(ids(*ds), QStringList({"A1", "A3"}));
    EXPECT_EQ(ds->filteredCount(), 2);
    EXPECT_EQ(ds->deletedCount(), 0);
    EXPECT_EQ(ds->getItemString(1, "name"), "啊");
}

TEST_F(Rows, RetrieveBindsArgumentsAsValues) {
    ViewDefinition def = itemDefinition();
    // A quoted ':p_name' and a comment are left alone.
    def.sql =
        "SELECT id, name, qty, cls, made FROM item -- isn't :p_other\n"
        "WHERE (name = :p_name OR qty >= :p_min) AND id <> ':p_name'";
    def.arguments = {{"p_name", ColumnType::Char}, {"p_min", ColumnType::Number}};
    DataStore byArgs;
    ASSERT_TRUE(byArgs.setDefinition(def));
    byArgs.setTransObject(tx);
    EXPECT_EQ(byArgs.retrieve({QStringLiteral("阿"), 10}), 2);
    EXPECT_EQ(ids(byArgs), QStringList({"A2", "A3"}));
    // Text that would break spliced SQL is only a value here.
    EXPECT_EQ(byArgs.retrieve({QStringLiteral("x' OR '1'='1"), 1000}), 0);
    EXPECT_EQ(byArgs.retrieve({QStringLiteral("'; DROP TABLE item; --"), 1000}), 0);
    EXPECT_EQ(items().size(), 4);
    EXPECT_EQ(byArgs.retrieve({QStringLiteral("only one")}), -1);
}

TEST_F(Rows, AComputedFieldNamedLikeAnArgumentShowsTheArgument) {
    ViewDefinition def = itemDefinition();
    def.arguments = {{"p_title", ColumnType::Char}};
    ViewObject title;
    title.name = QStringLiteral("p_title");
    title.kind = ObjectKind::Compute;
    title.band = {BandKind::Header, 0};
    title.expression = QStringLiteral("p_title");
    ViewObject twice = title;
    twice.name = QStringLiteral("twice");
    twice.expression = QStringLiteral("p_title + p_title");
    def.presentation.objects = {title, twice};
    EXPECT_EQ(def.selfReferringCompute(), "") << "the field names the argument, not itself";
    DataStore titled;
    ASSERT_TRUE(titled.setDefinition(def));
    titled.setTransObject(tx);
    ASSERT_EQ(titled.retrieve({QStringLiteral("全部仓库")}), 4);
    EXPECT_EQ(titled.displayText(1, "p_title"), "全部仓库");
    EXPECT_EQ(titled.displayText(4, "twice"), "全部仓库全部仓库");
}

TEST_F(Rows, FilterCases) {
    struct Case {
        const char* filter;
        QStringList shown;
    };
    const Case cases[] = {
        {"qty > 4", {"A1", "A3"}},  // a comparison with null is false: A2 stays out
        {"isnull(qty)", {"A2"}},
        {"cls = 1 and qty >= 12", {"A3"}},
        {"name = \"阿\" or qty = 0", {"A2", "A4"}},
        {"(cls = 1 or cls = 2) and not isnull(made)", {"A1", "A3"}},
        {"", {"A1", "A2", "A3", "A4"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ds->setFilter(c.filter), 1) << c.filter;
        ds->filter();
        EXPECT_EQ(ids(*ds), c.shown) << c.filter;
        EXPECT_EQ(ds->rowCount() + ds->filteredCount(), 4) << c.filter;
    }
}

TEST_F(Rows, FilteredOutRowsKeepReadingOrderWhateverTheOrderShown) {
    const auto filteredIds = [&] {
        QStringList out;
        for (int r = 1; r <= ds->filteredCount(); ++r) {
            out << ds->getItemString(r, "id", Buffer::Filter);
        }
        return out;
    };
    struct Case {
        const char* sortFirst;  // how the rows stand before the filter ("" = as read)
        QStringList shown;
    };
    const Case cases[] = {
        {"", {"A1", "A3"}}, {"qty D", {"A1", "A3"}},  // a sort no longer in force leaves no trace
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ds->retrieve(), 4);
        ASSERT_EQ(ds->setSort(c.sortFirst), 1);
        ds->sort();
        ASSERT_EQ(ds->setSort(""), 1);
        ASSERT_EQ(ds->setFilter("cls = 1"), 1);
        ds->filter();
        EXPECT_EQ(ids(*ds), c.shown) << c.sortFirst;
        EXPECT_EQ(filteredIds(), QStringList({"A2", "A4"})) << c.sortFirst;
        EXPECT_EQ(ds->setItem(1, "qty", 7),
                  1);  // a changed row keeps its change through the buffers
        ASSERT_EQ(ds->setFilter(""), 1);
        ds->filter();
        EXPECT_EQ(ids(*ds), QStringList({"A1", "A2", "A3", "A4"})) << c.sortFirst;
        EXPECT_EQ(ds->getItemNumber(1, "qty"), 7.0) << c.sortFirst;
        EXPECT_EQ(ds->getItemStatus(1, 0), ItemStatus::DataModified) << c.sortFirst;
        EXPECT_EQ(ds->filteredCount(), 0) << c.sortFirst;
    }
}

TEST_F(Rows, FilterThatDoesNotParseKeepsThePreviousOne) {
    ASSERT_EQ(ds->setFilter("qty > 4"), 1);
    for (const char* bad : {"qty >", "nosuch = 1", "qty > 4 and (", "name = \"x"}) {
        EXPECT_EQ(ds->setFilter(bad), -1) << bad;
    }
    EXPECT_EQ(ds->describe("DataWindow.Table.Filter"), "qty > 4");
    ds->filter();
    EXPECT_EQ(ids(*ds), QStringList({"A1", "A3"}));
}

TEST_F(Rows, AppendedRowsStayVisibleUntilTheNextFilter) {
    EXPECT_EQ(ds->setFilter("qty > 4"), 1);
    ds->filter();
    EXPECT_EQ(ds->insertRow(0), 3);
    EXPECT_EQ(ds->rowCount(), 3);
    ds->filter();  // the blank row fails "qty > 4" now
    EXPECT_EQ(ids(*ds), QStringList({"A1", "A3"}));
    EXPECT_EQ(ds->filteredCount(), 3);
}

TEST_F(Rows, SortCases) {
    struct Case {
        const char* sort;
        QStringList order;
    };
    const Case cases[] = {
        {"name A", {"A4", "A1", "A2", "A3"}},  // null first, then GBK byte order
        {"name D", {"A3", "A2", "A1", "A4"}}, {" cls A qty D", {"A4", "A3", "A1", "A2"}},
        {"cls A", {"A4", "A1", "A3", "A2"}},  // stable: A1 before A3 as they were
        {"made A", {"A2", "A4", "A3", "A1"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ds->setSort(""), 1);
        ds->retrieve();  // in id order again
        ASSERT_EQ(ds->setSort(c.sort), 1) << c.sort;
        ds->sort();
        EXPECT_EQ(ids(*ds), c.order) << c.sort;
    }
    EXPECT_EQ(ds->setSort("nosuch A"), -1);
    EXPECT_EQ(ds->setSort("name X"), -1);
    EXPECT_EQ(ds->describe("DataWindow.Table.Sort"), "made A");
    ASSERT_EQ(ds->setSort(""), 1);  // no sort: the order stays as it is
    ds->sort();
    EXPECT_EQ(ids(*ds), QStringList({"A2", "A4", "A3", "A1"}));
}

// Rows already in the sort's order stay as they are; one row out of place, by a first or a
// later key, is sorted in. Texts compare as GBK bytes: Ä is no GBK character and sorts as '?'.
TEST_F(Rows, ASortAfterAChangeOrdersWhatIsOutOfPlaceAndKeepsTies) {
    struct Step {
        const char* id;  // the row changed first ("" = none)
        const char* column;
        QVariant value;
        const char* sort;
        QStringList order;
    };
    const Step steps[] = {
        {"", "", {}, "name A", {"A4", "A1", "A2", "A3"}},
        {"A3", "name", "", "name A", {"A4", "A3", "A1", "A2"}},      // the last row first
        {"A2", "name", "Ä", "name A", {"A4", "A3", "A2", "A1"}},     // '?' before every GBK text
        {"A1", "name", "?", "name A", {"A4", "A3", "A2", "A1"}},     // a tie keeps its order
        {"", "", {}, "cls A qty D", {"A4", "A3", "A1", "A2"}},       // from the order before
        {"A1", "qty", 20, "cls A qty D", {"A4", "A1", "A3", "A2"}},  // the second key
        {"", "", {}, "name D", {"A1", "A2", "A3", "A4"}},            // ties in the order before
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sort);
        if (*s.id != '\0') {
            const int row = ds->find(QStringLiteral("id = '%1'").arg(s.id), 1, ds->rowCount());
            ASSERT_EQ(ds->setItem(row, s.column, s.value), 1);
        }
        ASSERT_EQ(ds->setSort(s.sort), 1);
        ASSERT_EQ(ds->sort(), 1);
        EXPECT_EQ(ids(*ds), s.order);
    }
}

// Many rows in a scrambled order: every row lands where a stable sort of the same values puts
// it, whatever the cycles of the permutation between the two orders, and none is lost. The names
// come in runs, as rows read goods by goods do, and change where the runs end.
TEST_F(Rows, AScrambledListSortsAsAStableSortOfItsValues) {
    constexpr int kRows = 997;
    // In GBK order 啊 < 阿 < 埃; a null name before all.
    const QString names[] = {QStringLiteral("埃"), QStringLiteral("啊"), QStringLiteral("阿")};
    const int gbkRank[] = {2, 0, 1};
    struct Expected {
        int name;
        int cls;
        QString id;
    };
    std::vector<Expected> expected = {
        {0, 1, "A1"}, {1, 2, "A2"}, {2, 1, "A3"}, {-1, -1, "A4"}};  // the fixture's rows
    unsigned lcg = 7;
    for (int i = 0; i < kRows; ++i) {
        lcg = lcg * 1103515245u + 12345u;
        const int cls = int((lcg >> 8) % 37);
        const int name = (i / 3) % 3;
        const int row = ds->insertRow(0);
        const QString id = QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0'));
        ASSERT_EQ(ds->setItem(row, "id", id), 1);
        ASSERT_EQ(ds->setItem(row, "name", names[name]), 1);
        ASSERT_EQ(ds->setItem(row, "cls", cls), 1);
        expected.push_back({gbkRank[name], cls, id});
    }
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return std::pair(a.name, a.cls) < std::pair(b.name, b.cls);
    });
    QStringList order;
    for (const auto& e : expected) {
        order << e.id;
    }
    for (int pass = 0; pass < 2; ++pass) {  // the second sort finds them in order already
        ASSERT_EQ(ds->setSort("name A cls A"), 1);
        ASSERT_EQ(ds->sort(), 1);
        EXPECT_EQ(ids(*ds), order);
    }
}

TEST_F(Rows, FindSearchesARangeInEitherDirection) {
    EXPECT_EQ(ds->find("qty > 4", 0, 99), 1);
    EXPECT_EQ(ds->find("qty > 4", 2, 4), 3);
    EXPECT_EQ(ds->find("qty > 4", 4, 1), 3);
    EXPECT_EQ(ds->find("qty > 100", 1, 4), 0);
    EXPECT_EQ(ds->find("qty >", 1, 4), -1);
    EXPECT_EQ(ds->find("name = " + quoteLiteral("阿\" or \"1\" = \"1"), 1, 4), 0);
    EXPECT_EQ(ds->find("name = " + quoteLiteral("埃"), 1, 4), 3);
    DataStore empty;
    ASSERT_TRUE(empty.setDefinition(itemDefinition()));
    EXPECT_EQ(empty.find("qty > 4", 0, 0), 0);
}

TEST_F(Rows, GroupsFollowTheSortedRows) {
    EXPECT_EQ(ds->setSort("cls A id A"), 1);
    ds->sort();  // A4 | A1 A3 | A2
    const QList<QPair<int, int>> groups{{1, 1}, {2, 3}, {4, 4}};
    EXPECT_EQ(ds->groupRanges(1), groups);
    EXPECT_EQ(ds->objectValue(2, "cls_sum"), QVariant(17.0));
    EXPECT_EQ(ds->evaluate("sum(qty for all)", 1), QVariant(17.0));
}

TEST_F(Rows, InsertAndDeleteKeepStatusesAndCurrentRow) {
    EXPECT_EQ(ds->getRow(), 1);
    EXPECT_EQ(ds->setRow(3), 1);
    EXPECT_EQ(ds->insertRow(1), 1);
    EXPECT_EQ(ds->getRow(), 4);  // still on A3
    EXPECT_EQ(ds->getItemStatus(1, 0), ItemStatus::New);
    EXPECT_EQ(ds->setItem(1, "id", "N1"), 1);
    EXPECT_EQ(ds->getItemStatus(1, 0), ItemStatus::NewModified);
    EXPECT_EQ(ds->deleteRow(0), 1);  // the current row, A3
    EXPECT_EQ(ids(*ds, Buffer::Delete), QStringList({"A3"}));
    EXPECT_EQ(ds->deleteRow(1), 1);  // a new row leaves no trace
    EXPECT_EQ(ds->deletedCount(), 1);
    EXPECT_EQ(ds->deleteRow(9), -1);
    EXPECT_EQ(ds->setItem(1, "qty", 6), 1);
    EXPECT_EQ(ds->getItemStatus(1, 0), ItemStatus::DataModified);
    EXPECT_EQ(ds->getItemStatus(1, 3), ItemStatus::DataModified);
    EXPECT_EQ(ds->getItemStatus(1, 2), ItemStatus::NotModified);
    EXPECT_EQ(ds->getItem(1, "qty", Buffer::Primary, true), QVariant(5.0));
}

TEST_F(Rows, TypedTextConvertsOrTakesTheItemErrorPath) {
    struct Case {
        const char* column;
        QString text;
        bool ok;
        QVariant value;
    };
    const Case cases[] = {
        {"qty", "12.5", true, 12.5},
        {"qty", "", true, QVariant()},  // an emptied number cell is null
        {"qty", "12a", false, {}},
        {"cls", "7", true, qint64(7)},
        {"made", "2024-02-30", false, {}},
        {"made", "2024-02-29", true, QDate(2024, 2, 29)},
        {"id", "ab12", true, QStringLiteral("AB12")},  // the edit style's capitals
        {"id", "ABCDEFG", false, {}},                  // over the edit limit of 6
        {"name", "", true, QStringLiteral("")},        // a text column keeps ""
        // A NUL ends no number and belongs in no text; half a character is no character.
        {"cls", QStringLiteral("1") + QChar(0) + QStringLiteral("2"), false, {}},
        {"qty", QStringLiteral("1") + QChar(0) + QStringLiteral(" 2"), false, {}},
        {"name", QStringLiteral("x") + QChar(0) + QStringLiteral("y"), false, {}},
        {"name", QStringLiteral("a") + QChar(0xD83D), false, {}},
        {"name", QString(QChar(0xDE00)) + QStringLiteral("a"), false, {}},
        {"name", QStringLiteral("😀"), true, QStringLiteral("😀")},  // a whole pair is a character
    };
    for (const Case& c : cases) {
        QVariant v;
        EXPECT_EQ(ds->textToValue(ds->columnNumber(c.column), c.text, &v), c.ok) << c.column;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.column << " " << c.text.toStdString();
            EXPECT_EQ(v.isNull(), c.value.isNull()) << c.column;
        }
    }
    // Set by the program or read from a file, such a text is no number either.
    const QVariant before = ds->getItem(2, "cls");
    ASSERT_NE(before, QVariant(qint64(1)));
    EXPECT_EQ(ds->setItem(2, "cls", QStringLiteral("1") + QChar(0) + QStringLiteral("2")), -1);
    EXPECT_EQ(ds->getItem(2, "cls"), before);
}

TEST_F(Rows, ProtectAndDisplayFollowTheDefinition) {
    const int name = ds->columnNumber("name");
    ds->insertRow(0);
    EXPECT_TRUE(ds->isProtected(5, name));  // no code yet
    EXPECT_FALSE(ds->isProtected(1, name));
    EXPECT_TRUE(ds->isProtected(1, ds->columnNumber("made")));  // tab order 0
    EXPECT_EQ(ds->setItem(1, "qty", 1500), 1);
    EXPECT_EQ(ds->displayText(1, "qty"), "1,500.00");
    EXPECT_EQ(ds->displayText(2, "cls"), "乙");
    EXPECT_EQ(ds->displayText(1, "id_t"), "编码");
}

// Header, footer and summary objects are painted at row 0, also of a view without rows; a
// filter holding an aggregate works it out once for all rows.
TEST_F(Rows, AggregatesOutsideTheRowsAndInFilters) {
    const struct {
        const char* expression;
        int row;
        QVariant expected;
    } cases[] = {
        {"sum(qty for group 1)", 2, 17.0},       {"sum(qty for group 1)", 0, QVariant()},
        {"sum(qty for group 1)", 9, QVariant()}, {"count(qty for all)", 0, qint64(3)},
        {"sum(qty for all)", 0, 17.0},
    };
    ASSERT_EQ(ds->setSort("cls A id A"), 1);
    ds->sort();
    for (const auto& c : cases) {
        EXPECT_EQ(ds->evaluate(c.expression, c.row), c.expected) << c.expression << " " << c.row;
    }
    auto empty = store();
    for (const char* e : {"sum(qty for group 1)", "count(qty for group 1)", "sum(qty for all)"}) {
        for (int row : {0, 1}) {
            const QVariant v = empty->evaluate(e, row);
            EXPECT_TRUE(v.isNull() || v == QVariant(qint64(0))) << e << " " << row;
        }
    }
    ASSERT_EQ(ds->setFilter("qty * 3 > sum(qty for all)"), 1);
    ds->filter();
    EXPECT_EQ(ids(*ds), QStringList({"A3"}));
    ASSERT_EQ(ds->setFilter("qty * 4 > sum(qty for all)"), 1);  // the held-out rows count too
    ds->filter();
    EXPECT_EQ(ids(*ds), QStringList({"A1", "A3"}));
}

}  // namespace
}  // namespace dulo::view::testing
