// Retrieve's arguments: each :name of the view's query is bound as a value, wherever it stands in
// the query's code, and never inside a quoted text or name or a comment.

#include <gtest/gtest.h>

#include "fixture.h"

namespace dulo::view::testing {
namespace {

class Arguments : public Database {
  protected:
    void SetUp() override {
        Database::SetUp();
        exec(QStringLiteral("INSERT INTO item VALUES ('A1', '啊', 5, 1, NULL)"));
        exec(QStringLiteral("INSERT INTO item VALUES ('A2', '阿', NULL, 2, NULL)"));
        exec(QStringLiteral("INSERT INTO item VALUES ('A3', ':p_name', 12, 1, NULL)"));
    }
};

TEST_F(Arguments, BoundInTheCodeOnly) {
    const struct {
        const char* what;
        const char* where;
        QStringList ids;
    } cases[] = {
        {"twice, in any case", "name = :p_name OR qty >= :P_MIN OR name = :p_Name", {"A2", "A3"}},
        {"not in a text", "name = ':p_name'", {"A3"}},
        {"not in a comment of either kind, even with a quote in it",
         "/* isn't :p_none */ name = :p_name -- nor :p_none\n",
         {"A2"}},
        {"a doubled quote leaves the text open", "name <> 'it'':p_name' AND qty < :p_min", {"A1"}},
    };
    for (const auto& c : cases) {
        ViewDefinition def = itemDefinition();
        def.sql = QStringLiteral("SELECT id, name, qty, cls, made FROM item WHERE ") +
                  QString::fromUtf8(c.where) + QStringLiteral("\nORDER BY id");
        def.arguments = {{"p_name", ColumnType::Char}, {"p_min", ColumnType::Number}};
        DataStore ds;
        ASSERT_TRUE(ds.setDefinition(def));
        ds.setTransObject(tx);
        EXPECT_EQ(ds.retrieve({QStringLiteral("阿"), 10}), c.ids.size()) << c.what;
        EXPECT_EQ(ids(ds), c.ids) << c.what;
    }
}

}  // namespace
}  // namespace dulo::view::testing
