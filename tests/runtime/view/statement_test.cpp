// The generated INSERT, UPDATE and DELETE, checked as text and bound values.

#include <gtest/gtest.h>

#include "runtime/view/statement.h"

namespace dulo::view {
namespace {

// The fifth flag puts a column in the WHERE key and the sixth lets it be written: mtrl_name has
// both false, so no statement ever names it.
QList<Column> columns() {
    // A two-part key (line, bill), one written column, one read-only joined column.
    return {
        {QStringLiteral("bd_item"), QStringLiteral("bd_item"), ColumnType::Long, 0, true, true},
        {QStringLiteral("bi_no"), QStringLiteral("bi_no"), ColumnType::Char, 10, true, true},
        {QStringLiteral("bd_qntty"), QStringLiteral("bd_qntty"), ColumnType::Number, 0, false,
         true},
        {QStringLiteral("mtrl_name"), QStringLiteral("mtrl_name"), ColumnType::Char, 12, false,
         false},
    };
}

// Builds a dirty mask sized to the four columns, so each index must be 0 to 3; for example
// bits({0, 2}) marks bd_item and bd_qntty.
QBitArray bits(std::initializer_list<int> set) {
    QBitArray b(4);
    for (int i : set) {
        b.setBit(i);
    }
    return b;
}

// One table row: the row's values now and as fetched, which columns are dirty, and the SQL text
// and bound values expected back.
struct Case {
    const char* name;
    StatementKind kind;
    QVector<QVariant> current;
    QVector<QVariant> fetched;
    QBitArray dirty;
    QString sql;
    QVariantList values;
};

TEST(Statement, BuildsEachKindFromDirtyColumnsAndFetchedKey) {
    // moved differs from row only in bd_item (3 against 2), so the key-change cases can show SET
    // binding 3 while WHERE binds the fetched 2.
    const QVector<QVariant> row{2, QStringLiteral("0100000001"), 5.5, QStringLiteral("螺钉")};
    const QVector<QVariant> moved{3, QStringLiteral("0100000001"), 5.5, QStringLiteral("螺钉")};
    // Bound values follow placeholder order, SET values first and then key values. An insert
    // passes no fetched row, and an empty SQL with no values means nothing is to be written.
    const std::vector<Case> cases{
        {"insert writes only the updatable columns that were given a value",
         StatementKind::Insert,
         row,
         row,
         bits({0, 1, 2, 3}),
         R"(INSERT INTO "curr_bill_detail" ("bd_item", "bi_no", "bd_qntty") VALUES (?, ?, ?))",
         {2, QStringLiteral("0100000001"), 5.5}},
        {"insert of a row with a null value binds the null",
         StatementKind::Insert,
         {1, QStringLiteral("b"), QVariant(), QVariant()},
         {},
         bits({0, 1, 2}),
         R"(INSERT INTO "curr_bill_detail" ("bd_item", "bi_no", "bd_qntty") VALUES (?, ?, ?))",
         {1, QStringLiteral("b"), QVariant()}},
        {"update sets the dirty columns only",
         StatementKind::Update,
         row,
         row,
         bits({2}),
         R"(UPDATE "curr_bill_detail" SET "bd_qntty" = ? WHERE "bd_item" = ? AND "bi_no" = ?)",
         {5.5, 2, QStringLiteral("0100000001")}},
        {"a changed key is found by its fetched value",
         StatementKind::Update,
         moved,
         row,
         bits({0}),
         R"(UPDATE "curr_bill_detail" SET "bd_item" = ? WHERE "bd_item" = ? AND "bi_no" = ?)",
         {3, 2, QStringLiteral("0100000001")}},
        {"delete finds the row by its fetched key",
         StatementKind::Delete,
         moved,
         row,
         bits({0}),
         R"(DELETE FROM "curr_bill_detail" WHERE "bd_item" = ? AND "bi_no" = ?)",
         {2, QStringLiteral("0100000001")}},
        {"a change of a read-only column writes nothing",
         StatementKind::Update,
         row,
         row,
         bits({3}),
         QString(),
         {}},
    };
    for (const Case& c : cases) {
        // Every case uses the same table name and column list, so only kind, values and mask vary.
        const Statement s = buildStatement(c.kind, QStringLiteral("curr_bill_detail"), columns(),
                                           c.current, c.fetched, c.dirty);
        // Streaming the case name labels which case failed, since all cases share one test.
        EXPECT_EQ(s.sql, c.sql) << c.name;
        EXPECT_EQ(s.values, c.values) << c.name;
    }
}

}  // namespace
}  // namespace dulo::view
