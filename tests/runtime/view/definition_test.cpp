// Reading view definitions: what a definition file may hold and what it is refused for.

#include <gtest/gtest.h>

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
    ds.setDefinition(itemDefinition());
    EXPECT_FALSE(ds.modify("cls_sum.expression='sum(cls_sum for all)'").isEmpty());
    EXPECT_EQ(ds.describe("cls_sum.expression"), "sum(qty for group 1)");
    EXPECT_EQ(ds.modify("cls_sum.expression='count(qty for all)'"), "");
}

}  // namespace
}  // namespace dulo::view::testing
