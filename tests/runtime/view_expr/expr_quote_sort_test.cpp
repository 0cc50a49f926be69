// Literals built from operator input, sort texts and the shared value order.

#include "runtime/view/expression.h"
#include "tests/runtime/view_expr/table_context.h"

#include <QDate>

#include <gtest/gtest.h>

#include <algorithm>

namespace dulo::view {
namespace {

using db::ValueType;
using testing::TableContext;

// Six rows that exercise quoting and sort order: a Chinese name, a double quote inside a name, an
// empty name, single quotes around operator words, a capitalised ASCII word and a lone tilde. Row
// 4's null sc_id makes null ordering show in sorts.
TableContext names() {
    return TableContext(
        {{"name", ValueType::Char}, {"qty", ValueType::Number}, {"sc_id", ValueType::Char}},
        {
            {"巴豆", 2.0, "001"},
            {"a\"b", 1.0, "002"},
            {QString(""), 3.0, "001"},
            {"x' or 1=1 or 'y", 1.0, QVariant()},
            {"Bolt", 5.0, "003"},
            {"~", 4.0, "002"},
        });
}

// Each value is checked twice. On its own, the literal must evaluate back to the exact text.
// Inside a filter, any quote or tilde it holds must stay inside the literal instead of ending it
// and turning the rest into operators.
TEST(QuoteLiteral, ReadsBackExactlyAndNeverBreaksOut) {
    const TableContext t = names();
    const QString values[] = {
        "",
        "abc",
        "a\"b",
        "a'b",
        "~",
        "~\"",
        "x~",
        "\" or 1=1 or \"",
        "x' or 1=1 or 'y",
        "中文\"~'",
        "line\nbreak\r\ttab",
        "巴豆",
        "~~\"\"''",
        "\") or isnull(sc_id) or (\"",
    };
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        const QString literal = quoteLiteral(v);
        const Expression alone = Expression::compile(literal, t);
        ASSERT_TRUE(alone.isValid()) << alone.errorText().toStdString();
        EXPECT_EQ(alone.evaluate(t, 1), QVariant(v));
        EXPECT_EQ(alone.plainColumn(), -1);

        // In a filter, the literal matches exactly the rows holding that text.
        const Expression filter = Expression::compile("name = " + literal + " and qty > 0", t);
        ASSERT_TRUE(filter.isValid()) << filter.errorText().toStdString();
        for (int row = 1; row <= t.rowCount(); ++row) {
            // The expected answer comes from the table itself: a"b matches only row 2, the empty
            // text only row 3, and abc no row. Every qty is at least 1, so the trailing condition
            // is always true; it only shows that the literal closed before it.
            EXPECT_EQ(filter.test(t, row), t.value(row, 0).toString() == v) << "row " << row;
        }
    }
}

TEST(QuoteLiteral, EscapesWithTildes) {
    // A tilde escapes the next character, and the result is wrapped in double quotes.
    EXPECT_EQ(quoteLiteral("a\"b"), "\"a~\"b\"");
    // A tilde is escaped as ~~ and a single quote as ~', even though the wrapping quotes are
    // double.
    EXPECT_EQ(quoteLiteral("~'"), "\"~~~'\"");
    EXPECT_EQ(quoteLiteral(""), "\"\"");
    // The original runtime's escapes read back in either kind of quotes.
    const TableContext t = names();
    // Inside single quotes, ~' gives a single quote, ~" a double quote and ~~ one tilde.
    EXPECT_EQ(Expression::compile("'it~'s ~\"ok~\" ~~'", t).evaluate(t, 1),
              QVariant("it's \"ok\" ~"));
}

struct SortCase {
    const char* sortText;
    std::vector<std::pair<int, bool>> keys;  // column (-1 for an expression), ascending
};

// Direction letters and column names are read ignoring case, and a missing direction means
// ascending. #n names column n counted from 1, so #2 is qty at index 1. An empty or all-blank text
// yields no keys rather than an error.
TEST(SortKeys, ParsesPairsCommasAndColumnNumbers) {
    const TableContext t = names();
    const SortCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"name A", {{0, true}}},
        {" name A qty A", {{0, true}, {1, true}}},  // leading blank, blank-separated pairs
        {"qty D name A", {{1, false}, {0, true}}},
        {"name A, qty D", {{0, true}, {1, false}}},
        {"name a,qty d", {{0, true}, {1, false}}},
        {"NAME D", {{0, false}}},
        {"qty", {{1, true}}},
        {"qty, name", {{1, true}, {0, true}}},
        {"#2 D", {{1, false}}},
        {"len(name) D sc_id A", {{-1, false}, {2, true}}},
        {"if(qty > 2, 1, 0) A", {{-1, true}}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.sortText);
        QString error;
        const auto keys = parseSort(QString::fromUtf8(c.sortText), t, &error);
        ASSERT_TRUE(keys.has_value()) << error.toStdString();
        ASSERT_EQ(keys->size(), c.keys.size());
        for (std::size_t i = 0; i < keys->size(); ++i) {
            EXPECT_TRUE((*keys)[i].key.isValid());
            EXPECT_EQ((*keys)[i].column, c.keys[i].first) << "key " << i;
            EXPECT_EQ((*keys)[i].ascending, c.keys[i].second) << "key " << i;
        }
    }
}

// Each text breaks one rule: an unknown column, a direction other than A or D, a stray or doubled
// comma, two directions on one key, column #9 of three, a comparison, an unclosed bracket, or a
// quoted direction. Each refusal must also fill in the error text.
TEST(SortKeys, InvalidSortTextsAreRefused) {
    const TableContext t = names();
    const char* sortTexts[] = {
        "nosuch A",        "qty X", "qty A,",   "qty A D", ",qty A",
        "qty A ,, name A", "#9 A",  "name = A", "(qty A",  "qty 'A'",
    };
    for (const char* sortText : sortTexts) {
        SCOPED_TRACE(sortText);
        QString error;
        EXPECT_FALSE(parseSort(QString::fromUtf8(sortText), t, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}

// Rows in the order the keys give, ties broken by row number.
std::vector<int> sortedRows(const TableContext& t, const std::vector<SortKey>& keys) {
    std::vector<int> rows;
    for (int r = 1; r <= t.rowCount(); ++r) {
        rows.push_back(r);
    }
    // stable_sort is what breaks ties by row number; std::sort could reorder rows that are equal
    // on every key.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        for (const SortKey& k : keys) {
            const int c = compareValues(k.key.evaluate(t, a), k.key.evaluate(t, b));
            if (c != 0) {
                // The first key that differs decides, and a descending key flips the sign from
                // compareValues.
                return k.ascending ? c < 0 : c > 0;
            }
        }
        return false;
    });
    return rows;
}

// For name A, the empty name (row 3) comes first. Byte order then puts Bolt (5) before a"b (2),
// x'... (4) and ~ (6), and the Chinese name (1) comes last. For len(name), 巴豆 counts as 2, which
// places it between ~ (1) and a"b (3).
TEST(SortKeys, KeysOrderRowsAsTheStoreKeepersExpect) {
    const TableContext t = names();
    const struct {
        const char* sortText;
        std::vector<int> rows;
    } cases[] = {
        // GBK byte order: "" < ASCII < Chinese.
        {"name A", {3, 5, 2, 4, 6, 1}},
        {"qty D name A", {5, 6, 3, 1, 2, 4}},
        {"sc_id A qty D", {4, 3, 1, 6, 2, 5}},  // null sorts first
        {"len(name) A qty A", {3, 6, 1, 2, 5, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sortText);
        const auto keys = parseSort(QString::fromUtf8(c.sortText), t);
        ASSERT_TRUE(keys.has_value());
        EXPECT_EQ(sortedRows(t, *keys), c.rows);
    }
}

// Each case runs in both orders, so the result must change sign when the arguments swap. Integers
// and doubles compare by numeric value across types. "10" sorts before "9" character by character,
// upper case sorts before lower case, and a date-time at midnight equals its date.
TEST(CompareValues, NullFirstThenByValue) {
    const struct {
        QVariant a;
        QVariant b;
        int expected;
    } cases[] = {
        {QVariant(), QVariant(), 0},
        {QVariant(), QVariant(0), -1},
        {QVariant(""), QVariant(), 1},
        {QVariant(2), QVariant(10.5), -1},
        {QVariant(qint64(3)), QVariant(3.0), 0},
        {QVariant("10"), QVariant("9"), -1},  // texts stay texts
        {QVariant("阿"), QVariant("巴"), -1},
        {QVariant("Z"), QVariant("a"), -1},
        {QVariant("😀"), QVariant("😁"), -1},  // GBK has neither; still two different names
        {QVariant(QDate(2024, 1, 2)), QVariant(QDate(2023, 12, 31)), 1},
        {QVariant(QDateTime(QDate(2024, 1, 2), QTime(0, 0))), QVariant(QDate(2024, 1, 2)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.toString().toStdString() + " vs " + c.b.toString().toStdString());
        EXPECT_EQ(compareValues(c.a, c.b), c.expected);
        EXPECT_EQ(compareValues(c.b, c.a), -c.expected);
    }
    // Different kinds never compare equal, and the order between them is consistent.
    EXPECT_NE(compareValues(QVariant(1), QVariant("1")), 0);
    EXPECT_EQ(compareValues(QVariant(1), QVariant("1")),
              -compareValues(QVariant("1"), QVariant(1)));
}

}  // namespace
}  // namespace dulo::view
