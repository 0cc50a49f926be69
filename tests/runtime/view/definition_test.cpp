// Reading view definitions: what a definition file may hold and what it is refused for.

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "fixture.h"

namespace dulo::view::testing {
namespace {

const QByteArray kLastObject = R"j("expression": "sum(qty for group 1)"})j";

// The test view with more objects after its last one, given as JSON text.
QByteArray withObjects(const QByteArray& objects) {
    QByteArray json(kItemView);
    const int at = json.indexOf(kLastObject);
    EXPECT_GE(at, 0);
    json.insert(at + kLastObject.size(), ",\n" + objects);
    return json;
}

TEST(Definition, AComputedFieldThatNeedsItsOwnValueIsRefused) {
    const struct {
        const char* objects;
        const char* error;  // "" = accepted
    } cases[] = {
        {R"j({"name": "c", "kind": "compute", "expression": "sum(c for all)"})j",
         "dw_test_item: object c refers to itself"},
        {R"j({"name": "c", "kind": "compute", "expression": "C + 1"})j",
         "dw_test_item: object c refers to itself"},
        {R"j({"name": "a", "kind": "compute", "expression": "b * 2"},
             {"name": "b", "kind": "compute", "expression": "count(a for group 1)"})j",
         "dw_test_item: object a refers to itself"},
        {R"j({"name": "c", "kind": "compute", "expression": "cls_sum * 2"})j", ""},
        {R"j({"name": "c", "kind": "compute", "expression": "qty / sum(qty for all)"})j", ""},
    };
    for (const auto& c : cases) {
        QString error;
        const auto def = ViewDefinition::fromJson(withObjects(c.objects), &error);
        EXPECT_EQ(def.has_value(), *c.error == '\0') << c.objects;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.objects;
    }
    // A change that would close a loop is refused and leaves the field as it was.
    DataStore ds;
    ASSERT_TRUE(ds.setDefinition(itemDefinition()));
    EXPECT_FALSE(ds.modify("cls_sum.expression='sum(cls_sum for all)'").isEmpty());
    EXPECT_EQ(ds.describe("cls_sum.expression"), "sum(qty for group 1)");
    EXPECT_EQ(ds.modify("cls_sum.expression='count(qty for all)'"), "");
}

// A definition built in code reaches the store without being read: the store refuses a loop
// itself, or working out `c + c + c` on a row would take 3^16 evaluations and hang the window.
TEST(Definition, AStoreRefusesADefinitionWhoseFieldNeedsItsOwnValue) {
    const struct {
        const char* what;
        QList<QPair<QString, QString>> fields;  // computed fields added: name, expression
        const char* refusal;                    // "" = taken
    } cases[] = {
        {"itself, three times", {{"c", "c + c + c"}}, "dw_test_item: object c refers to itself"},
        {"through another field",
         {{"a", "b * 2"}, {"b", "sum(a for all) + a"}},
         "dw_test_item: object a refers to itself"},
        {"through a sum of another field",
         {{"a", "cls_sum + a"}},
         "dw_test_item: object a refers to itself"},
        {"a chain without a loop", {{"a", "b * 2"}, {"b", "cls_sum + qty"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataStore ds;
        ASSERT_TRUE(ds.setDefinition(itemDefinition()));
        for (const double qty : {2.0, 5.0}) {
            const int row = ds.insertRow(0);
            ASSERT_EQ(ds.setItem(row, "qty", qty), 1);
        }
        ViewDefinition def = itemDefinition();
        for (const auto& [name, expression] : c.fields) {
            ViewObject field;
            field.name = name;
            field.kind = ObjectKind::Compute;
            field.expression = expression;
            def.presentation.objects.append(field);
        }
        const bool taken = ds.setDefinition(def);
        EXPECT_EQ(taken, *c.refusal == '\0');
        if (taken) {
            EXPECT_EQ(ds.rowCount(), 0);  // a new definition drops the rows
            const int row = ds.insertRow(0);
            ASSERT_EQ(ds.setItem(row, "qty", 3.0), 1);
            EXPECT_EQ(ds.objectValue(row, "a"), QVariant(12.0));  // (sum 3 + qty 3) * 2
            continue;
        }
        EXPECT_EQ(ds.lastError().sqlErrText, QString::fromUtf8(c.refusal));
        // Nothing changed: the rows, the fields and what they show.
        EXPECT_EQ(ds.rowCount(), 2);
        EXPECT_EQ(ds.definition().object("a"), nullptr);
        EXPECT_EQ(ds.definition().object("c"), nullptr);
        EXPECT_EQ(ds.objectValue(2, "cls_sum"), QVariant(7.0));
    }
}

// A misspelt key would otherwise be dropped without a word (a view without its update table
// saves nothing): the definition is refused, naming the view, the place and the key.
TEST(Definition, AnUnknownKeyIsRefusedByName) {
    const struct {
        const char* from;
        const char* to;
        const char* error;
    } cases[] = {
        {R"j("update": "item")j", R"j("updat": "item")j", R"j(dw_test_item: unknown key "updat")j"},
        {R"j("key": true, "update": true)j", R"j("kee": true, "update": true)j",
         R"j(dw_test_item: column id: unknown key "kee")j"},
        {R"j("style": "grid")j", R"j("styel": "grid")j",
         R"j(dw_test_item: presentation: unknown key "styel")j"},
        {R"j("trailer": 0)j", R"j("trailr": 0)j",
         R"j(dw_test_item: a group: unknown key "trailr")j"},
        {R"j("limit": 6)j", R"j("limt": 6)j",
         R"j(dw_test_item: object id edit: unknown key "limt")j"},
        {R"j("protect": "if)j", R"j("protec": "if)j",
         R"j(dw_test_item: object name: unknown key "protec")j"},
    };
    for (const auto& c : cases) {
        QByteArray json(kItemView);
        ASSERT_GE(json.indexOf(c.from), 0) << c.from;
        json.replace(json.indexOf(c.from), qstrlen(c.from), c.to);
        QString error;
        EXPECT_FALSE(ViewDefinition::fromJson(json, &error).has_value()) << c.to;
        EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
    // Read from a file, the error names the file.
    QTemporaryDir dir;
    const QString path = dir.filePath("dw_test_item.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(kItemView).replace(R"j("update": "item")j",
                                             R"j("update": "item", "sortt": "")j"));
    file.close();
    QString error;
    EXPECT_FALSE(ViewDefinition::load(path, &error).has_value());
    EXPECT_EQ(error, path + R"j(: dw_test_item: unknown key "sortt")j");
    EXPECT_TRUE(ViewDefinition::fromJson(kItemView).has_value());
}

// The view's own filter and sort are in force from the start: one that means nothing would show
// every row, or none in order, without a word.
TEST(Definition, ItsOwnFilterAndSortMustCompile) {
    const struct {
        const char* criteria;
        const char* error;  // how the error begins; "" = accepted
    } cases[] = {
        {R"j("filter": "qty > 0 and cls_sum > 1", "sort": "cls A qty D")j", ""},
        {R"j("filter": "qty >")j", "dw_test_item: filter: "},
        {R"j("filter": "nosuch = 1")j", "dw_test_item: filter: "},
        {R"j("sort": "nosuch A")j", "dw_test_item: sort: "},
        {R"j("sort": "qty X")j", "dw_test_item: sort: "},
    };
    for (const auto& c : cases) {
        QByteArray json(kItemView);
        json.replace(R"j("update": "item")j", QByteArray(R"j("update": "item", )j") + c.criteria);
        QString error;
        const auto def = ViewDefinition::fromJson(json, &error);
        EXPECT_EQ(def.has_value(), *c.error == '\0') << c.criteria;
        if (*c.error == '\0') {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
            EXPECT_GT(error.size(), qstrlen(c.error)) << "the reason follows";
        }
    }
}

}  // namespace
}  // namespace dulo::view::testing
