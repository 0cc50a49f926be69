// One-line cases of the expression language: text, row, expected value or expected error.

#include "runtime/view/expression.h"
#include "tests/runtime/view_expr/table_context.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

namespace dulo::view {
namespace {

using db::ValueType;
using testing::TableContext;

// Four goods lines in two groups (grp). Row 3 is the row of nulls and zeros; row 4 carries
// quotes and tildes. The names 巴豆 and 阿胶 order differently in GBK (阿 B0A2 < 巴 B0CD) and
// in Unicode (巴 U+5DF4 < 阿 U+963F).
TableContext goods() {
    const QVariant null;
    TableContext t({{"qty", ValueType::Number},
                    {"price", ValueType::Number},
                    {"cnt", ValueType::Long},
                    {"name", ValueType::Char},
                    {"code", ValueType::Char},
                    {"day", ValueType::Date},
                    {"stamp", ValueType::DateTime},
                    {"nothing", ValueType::Number},
                    {"grp", ValueType::Char}},
                   {
                       {1500.0, 12.0, 3, "巴豆", "A01", QDate(2024, 1, 5),
                        QDateTime(QDate(2024, 1, 5), QTime(8, 30)), null, "A"},
                       {2.5, 0.1, 0, "阿胶", "a01", QDate(2024, 2, 29), null, null, "A"},
                       {0.0, null, -8, "", null, null, null, null, "B"},
                       {-3.125, 2.675, 10, "Bolt", "B~\"x'", QDate(2023, 12, 31), null, null, "B"},
                   });
    t.groupBy("grp");
    t.setArgument("p_title", "库存");
    t.setPages(2, 5);
    t.setCurrentRow(4);
    return t;
}

// Expected values, typed as the evaluator must answer them.
QVariant L(qint64 v) {
    return QVariant(v);
}
QVariant N(double v) {
    return QVariant(v);
}
QVariant T(const char* v) {
    return QVariant(QString::fromUtf8(v));
}
QVariant B(bool v) {
    return QVariant(v);
}
QVariant D(int y, int m, int d) {
    return QVariant(QDate(y, m, d));
}
const QVariant Null;

bool isWhole(const QVariant& v) {
    return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
}

// Same kind (whole numbers of any width count as one kind) and same value.
::testing::AssertionResult same(const QVariant& actual, const QVariant& expected) {
    const auto describe = [](const QVariant& v) {
        return v.isValid()
                   ? QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName()), v.toString())
                   : QStringLiteral("null");
    };
    bool ok = false;
    if (!expected.isValid()) {
        ok = !actual.isValid();
    } else if (isWhole(expected)) {
        ok = isWhole(actual) && actual.toLongLong() == expected.toLongLong();
    } else if (expected.typeId() == QMetaType::Double) {
        ok = actual.typeId() == QMetaType::Double &&
             std::fabs(actual.toDouble() - expected.toDouble()) <=
                 1e-12 * std::max(1.0, std::fabs(expected.toDouble()));
    } else {
        ok = actual.typeId() == expected.typeId() && actual == expected;
    }
    if (ok) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << describe(actual).toStdString()
                                         << ", expected " << describe(expected).toStdString();
}

struct ValueCase {
    const char* text;
    int row;
    QVariant expected;
};

// Each case is read twice: with cells copied out of the rows and with cells read in place.
void checkValues(const std::vector<ValueCase>& cases) {
    TableContext t = goods();
    for (const bool inPlace : {false, true}) {
        t.readInPlace(inPlace);
        for (const ValueCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << (inPlace ? "in place, " : "copied, ") << "row "
                                              << c.row << ": " << c.text);
            const Expression e = Expression::compile(QString::fromUtf8(c.text), t);
            ASSERT_TRUE(e.isValid()) << e.errorText().toStdString() << " at " << e.errorPosition();
            EXPECT_TRUE(same(e.evaluate(t, c.row), c.expected));
            // As a condition: true or a non-zero number passes; null, false and texts fail.
            const bool truth = (c.expected.typeId() == QMetaType::Bool && c.expected.toBool()) ||
                               ((isWhole(c.expected) || c.expected.typeId() == QMetaType::Double) &&
                                c.expected.toDouble() != 0);
            EXPECT_EQ(e.test(t, c.row), truth);
        }
    }
}

TEST(ExprArithmetic, OperatorsPrecedenceAndNull) {
    checkValues({
        {"1 + 2", 1, L(3)},
        {"2 + 3 * 4", 1, L(14)},
        {"(2 + 3) * 4", 1, L(20)},
        {"2 * 3 - 4 - 1", 1, L(1)},  // left to right
        {"7 / 2", 1, N(3.5)},        // division is never whole
        {"8 / 2 / 2", 1, N(2)},
        {"-qty", 1, N(-1500)},
        {"- -cnt", 3, L(-8)},
        {"-(1 - 3)", 1, L(2)},
        {"+cnt", 1, L(3)},
        {".5 + 1.25", 1, N(1.75)},
        {"qty * price", 1, N(18000)},
        {"qty * cnt", 2, N(0)},
        {"9223372036854775807 + 1", 1, N(9223372036854775808.0)},  // a long overflows to number
        {"1 / 0", 1, Null},
        {"qty / cnt", 2, Null},
        {"qty + nothing", 1, Null},
        {"-nothing", 1, Null},
        {"price * 2", 3, Null},
        {"'ab' + 'cd'", 1, T("abcd")},
        {"name + '/' + code", 1, T("巴豆/A01")},
        {"name + code", 3, Null},
    });
}

TEST(ExprComparison, NumbersTextsDatesAndNull) {
    checkValues({
        {"qty = 1500", 1, B(true)},
        {"qty <> 1500", 1, B(false)},
        {"qty > 2.5", 2, B(false)},
        {"qty >= 2.5", 2, B(true)},
        {"qty < 0", 4, B(true)},
        {"cnt <= -8", 3, B(true)},
        {"cnt = 3.0", 1, B(true)},  // long and number compare by value
        {"qty = nothing", 1, Null},
        {"nothing = nothing", 1, Null},
        {"code = 'A01'", 1, B(true)},
        {"code = 'A01'", 2, B(false)},  // case counts
        {"code = \"A01\"", 3, Null},
        {"name = ''", 3, B(true)},  // the empty text is a value, not null
        {"isnull(name)", 3, B(false)},
        {"'Z' < 'a'", 1, B(true)},  // byte order, not dictionary order
        {"'ab' < 'abc'", 1, B(true)},
        {"'abd' > 'abc'", 1, B(true)},
        {"'中' > 'z'", 1, B(true)},
        {"'阿' < '巴'", 1, B(true)},  // GBK order; Unicode would say the opposite
        {"'😀' = '😁'", 1, B(false)},
        {"'😀' < '😁'", 1, B(true)},  // GBK has neither: told apart all the same
        {"name < '巴豆'", 2, B(true)},
        {"name > 'Bolt'", 2, B(true)},
        {"day < date('2024-02-01')", 1, B(true)},
        {"day = date('2024-02-29')", 2, B(true)},
        {"stamp > day", 1, B(true)},  // 08:30 that day is after its midnight
        {"stamp = date('2024-01-05')", 1, B(false)},
        {"day >= day", 3, Null},
    });
}

TEST(ExprLogic, ThreeValuedAndOrNot) {
    checkValues({
        {"qty > 1000 and price < 20", 1, B(true)},
        {"qty > 1000 and price > 20", 1, B(false)},
        {"qty > 1000 or price > 20", 2, B(false)},
        {"qty < 1000 or price > 20", 2, B(true)},
        {"not qty > 1000", 1, B(false)},  // not binds looser than the comparison
        {"not (qty > 1000)", 2, B(true)},
        {"nothing > 1 or qty > 0", 1, B(true)},
        {"nothing > 1 or qty < 0", 1, Null},
        {"nothing > 1 and qty < 0", 1, B(false)},
        {"nothing > 1 and qty > 0", 1, Null},
        {"not nothing > 1", 1, Null},
        {"not not qty = 1500", 1, B(true)},
        {"qty > 0 AND Not isnull(price) Or cnt = 99", 1, B(true)},
        {"QTY = 1500", 1, B(true)},                         // names are case-insensitive
        {"qty = 0 or qty = 2.5 and cnt = 99", 3, B(true)},  // and before or
        {"isnull(nothing)", 1, B(true)},
        {"not isnull(qty)", 1, B(true)},
        {"isnull(code) or code = 'x'", 3, B(true)},
    });
}

// A filter compiles its condition once and tests every row with it, pass after pass, from
// copies of the expression that outlive the original and its text.
TEST(ExprLogic, OneConditionTestsEveryRowPassAfterPass) {
    struct Case {
        const char* text;
        std::vector<int> passing;
    };
    const Case cases[] = {
        {"'A01' = code", {1}},
        {"code <> 'A01' and qty >= 0", {2}},         // row 3: a null code leaves it unknown
        {"(qty > 1) = (price > 1)", {1}},            // conditions compared as values
        {"not (isnull(price) or cnt > 5)", {1, 2}},  // not over a function
        {"if(name = '' or isnull(day), 1, 0) = 1", {3}},
        {"nothing > 1 or day < date('2024-02-01')", {1, 4}},
        {"qty * 2 > price + 10", {1}},  // worked-out operands on both sides
        {"name > '阿' and len(name) = 2", {1, 2}},
    };
    TableContext t = goods();
    std::vector<Expression> filters;
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const Expression e = Expression::compile(text, t);
        ASSERT_TRUE(e.isValid()) << c.text << ": " << e.errorText().toStdString();
        filters.push_back(e);
    }
    for (const bool inPlace : {false, true, false}) {
        t.readInPlace(inPlace);
        for (std::size_t k = 0; k < filters.size(); ++k) {
            std::vector<int> passing;
            for (int row = 1; row <= t.rowCount(); ++row) {
                if (filters[k].test(t, row)) {
                    passing.push_back(row);
                }
            }
            EXPECT_EQ(passing, cases[k].passing) << cases[k].text << (inPlace ? ", in place" : "");
        }
    }
}

TEST(ExprFunctions, ConditionalAndNumeric) {
    checkValues({
        {"if(qty = 0, ' ', 'x')", 3, T(" ")},
        {"if(qty = 0, ' ', 'x')", 1, T("x")},
        {"if(nothing > 0, 1, 2)", 1, L(2)},  // a null condition takes the else branch
        {"if(isnull(code), 1, 0)", 3, L(1)},
        {"if(qty = int(qty), '###,###', '###,##0.00')", 2, T("###,##0.00")},
        {"if(qty = int(qty), '###,###', '###,##0.00')", 1, T("###,###")},
        {"int(2.5)", 1, L(2)},
        {"int(-2.5)", 1, L(-3)},  // rounded down, not towards zero
        {"int(qty)", 1, L(1500)},
        {"int(getrow() / 40)", 39, L(0)},
        {"int(getrow() / 40)", 40, L(1)},
        {"int(nothing)", 1, Null},
        {"round(2.675, 2)", 1, N(2.68)},  // the decimal value, not the binary 2.67499…
        {"round(1.005, 2)", 1, N(1.01)},
        {"round(-0.5, 0)", 1, N(-1)},
        {"round(-2.5, 0)", 1, N(-3)},
        {"round(1234.5678, 3)", 1, N(1234.568)},
        {"round(1250, -2)", 1, N(1300)},
        {"round(cnt, 0)", 1, L(3)},              // a whole number stays whole
        {"round(qty * price, 2)", 4, N(-8.36)},  // -8.359375
        {"round(nothing, 2)", 1, Null},
        // Products whose binary value lies just under the half that the decimal value shows.
        {"round(3 * 0.155, 2)", 1, N(0.47)},
        {"round(2.675 * 3, 2)", 1, N(8.03)},
        {"round(1.15 * 3, 1)", 1, N(3.5)},
        {"round(-3 * 0.155, 2)", 1, N(-0.47)},
        {"round(0.1 + 0.2, 16)", 1, N(0.3)},  // past 15 digits nothing is left to round
        {"rgb(128, 0, 0)", 1, L(128)},
        {"rgb(0, 0, 200000000000000)", 1, L(255 * 65536)},  // each part is held to a byte
        {"rgb(-5, 300, 0)", 1, L(255 * 256)},
        {"number('nan')", 1, Null},
        {"number('-inf')", 1, Null},
        {"if(int(getrow()/2)=getrow()/2, rgb(255,255,230), rgb(255,255,255))", 2,
         L(255 + 255 * 256 + 230 * 65536)},
        {"if(int(getrow()/2)=getrow()/2, rgb(255,255,230), rgb(255,255,255))", 3,
         L(255 + 255 * 256 + 255 * 65536)},
        {"number('12.5') * 2", 1, N(25)},
        {"number(' 7 ')", 1, N(7)},
        {"number('abc')", 1, Null},
        {"number('１２３')", 1, Null},
        {"number(qty)", 1, N(1500)},
    });
}

TEST(ExprFunctions, TextsAndDates) {
    checkValues({
        {"left('abcdef', 3)", 1, T("abc")},
        {"left(code, 0)", 1, T("")},
        {"left(code, 10)", 1, T("A01")},
        {"left(code, 1)", 3, Null},
        {"left(name, 1)", 1, T("巴")},  // counts characters, never half a character
        {"left('abc', number('nan'))", 1, Null},
        {"mid('abc', 2, number('nan'))", 1, Null},
        {"right('abcdef', 2)", 1, T("ef")},
        {"right(name, 1)", 1, T("豆")},
        {"mid('abcdef', 2, 3)", 1, T("bcd")},
        {"mid('abcdef', 5)", 1, T("ef")},
        {"mid('abc', 9)", 1, T("")},
        {"mid('abc', 0, 2)", 1, T("")},
        {"len(name)", 1, L(2)},
        {"len(name)", 3, L(0)},
        {"len(code)", 3, Null},
        {"trim('  a b  ')", 1, T("a b")},
        {"trim(name) = ''", 3, B(true)},
        {"string(day, 'yyyy-mm-dd')", 1, T("2024-01-05")},
        {"left(string(day, 'yyyy-mm-dd'), 7) = '2024-01'", 1, B(true)},
        {"left(string(day, 'yyyy-mm-dd'), 7) = '2024-01'", 2, B(false)},
        {"string(qty, '###,###')", 1, T("1,500")},
        {"string(qty)", 2, T("2.5")},
        {"string(cnt)", 3, T("-8")},
        {"string(day)", 1, T("2024-01-05")},
        {"string(stamp, 'hh:mm')", 1, T("08:30")},
        {"string(qty > 0)", 1, T("true")},
        {"string(nothing, '0.00')", 1, Null},
        {"'报表日期:' + string(date('2024-03-09'), 'yyyy年mm月dd日')", 1,
         T("报表日期:2024年03月09日")},
        {"date('2024-02-29')", 1, D(2024, 2, 29)},
        {"date('2024/3/9')", 1, D(2024, 3, 9)},
        {"date('2023-02-29')", 1, Null},
        {"date('soon')", 1, Null},
        {"date(stamp)", 1, D(2024, 1, 5)},
        {"date('2000-01-01') < today()", 1, B(true)},
    });
}

TEST(ExprFunctions, RowsPagesGroupsAndArguments) {
    checkValues({
        {"getrow()", 3, L(3)},
        {"currentrow()", 1, L(4)},
        {"'单据页号:' + string(page()) + ' / ' + string(pageCount())", 1, T("单据页号:2 / 5")},
        {"sum(qty for all)", 3, N(1500 + 2.5 + 0 - 3.125)},
        {"sum(qty)", 1, N(1500 + 2.5 + 0 - 3.125)},
        {"sum(cnt for group 1)", 1, L(3 + 0)},
        {"sum(cnt for group 1)", 4, L(-8 + 10)},
        {"sum(price for group 1)", 3, N(2.675)},  // nulls are left out
        {"sum(nothing for all)", 1, Null},
        {"sum(round(qty * price, 2) for all)", 1, N(18000 + 0.25 - 8.36)},
        {"count(price for all)", 1, L(3)},
        {"count(code for group 1)", 3, L(1)},
        {"count(nothing for all)", 1, L(0)},
        {"p_title + '报表'", 1, T("库存报表")},
        {"#1 = qty", 2, B(true)},
        {"#5", 1, T("A01")},
    });
}

struct ErrorCase {
    const char* text;
    const char* message;
    int position;
};

// Dates at the ends of the calendar have no millisecond count: a date compared with a datetime
// goes day by day.
TEST(ExprComparison, FarDatesAgainstDatetimes) {
    const QDate far = QDate::fromJulianDay(700'000'000'000);
    const QDate early = QDate::fromJulianDay(-700'000'000'000);
    ASSERT_TRUE(far.isValid() && early.isValid());
    TableContext t({{"far", ValueType::Date},
                    {"early", ValueType::Date},
                    {"stamp", ValueType::DateTime},
                    {"day", ValueType::Date}},
                   {{far, early, QDateTime(QDate(2024, 1, 5), QTime(8, 30)), QDate(2024, 1, 5)},
                    {far, early, QDateTime(QDate(2024, 1, 4), QTime(23, 59)), QDate(2024, 1, 5)}});
    const struct {
        const char* text;
        int row;
        bool expected;
    } cases[] = {
        {"far > stamp", 1, true},   {"stamp < far", 1, true},       {"early < stamp", 1, true},
        {"stamp > early", 1, true}, {"far = stamp", 1, false},      {"day < stamp", 1, true},
        {"day > stamp", 2, true},   {"day = date(stamp)", 1, true}, {"far > early", 1, true},
    };
    for (const auto& c : cases) {
        const Expression e = Expression::compile(QString::fromUtf8(c.text), t);
        ASSERT_TRUE(e.isValid()) << c.text;
        EXPECT_EQ(e.test(t, c.row), c.expected) << c.text << " on row " << c.row;
    }
}

// A context that counts the cells it is asked for and keeps aggregates as a view's pass does.
class CountingContext : public TableContext {
  public:
    using TableContext::TableContext;
    QVariant value(int row, int column) const override {
        ++reads;
        return TableContext::value(row, column);
    }
    AggregateCache* aggregates() const override { return cache; }
    mutable int reads = 0;
    AggregateCache* cache = nullptr;
};

// An aggregate in a filter is the same for every row of one pass: asked for once, not per row.
TEST(ExprAggregates, OnePassWorksEachAggregateOutOnce) {
    std::vector<std::vector<QVariant>> rows;
    for (int r = 1; r <= 400; ++r) {
        rows.push_back({double(r), QString(r <= 100 ? "A" : "B")});
    }
    CountingContext t({{"qty", ValueType::Number}, {"grp", ValueType::Char}}, rows);
    for (const char* text :
         {"qty * 400 > sum(qty for all)", "qty > sum(qty for all) / count(qty for all) + 10"}) {
        SCOPED_TRACE(text);
        const Expression e = Expression::compile(QString::fromUtf8(text), t);
        ASSERT_TRUE(e.isValid()) << e.errorText().toStdString();
        std::vector<int> passing[2];
        for (const bool kept : {false, true}) {
            AggregateCache cache;
            t.cache = kept ? &cache : nullptr;
            t.reads = 0;
            for (int r = 1; r <= t.rowCount(); ++r) {
                if (e.test(t, r)) {
                    passing[kept].push_back(r);
                }
            }
            if (kept) {
                EXPECT_LT(t.reads, 10 * t.rowCount());  // a few cells a row, not all rows a row
            } else {
                EXPECT_GT(t.reads, 100 * t.rowCount());
            }
        }
        EXPECT_EQ(passing[true], passing[false]);
        EXPECT_FALSE(passing[true].empty());
    }
}

TEST(ExprErrors, SyntaxAndNamesAreCompileErrorsWithPositions) {
    const ErrorCase cases[] = {
        {"", "empty expression", 0},
        {"   ", "empty expression", 0},
        {"qty >", "unexpected end of expression", 5},
        {"(qty > 1", "unexpected end of expression", 8},
        {"qty > > 1", "syntax error near '>'", 6},
        {"qty 1", "syntax error near '1'", 4},
        {"qty = 1)", "syntax error near ')'", 7},
        {"left(code 1)", "syntax error near '1'", 10},
        {"f(,)", "syntax error near ','", 2},
        {"and = 1", "syntax error near 'and'", 0},
        {"qty $ 1", "unexpected character '$'", 4},
        // Digits of other scripts are no number, alone or after ASCII ones (they read as 0).
        {"１２３", "unexpected character '１'", 0},
        {"qty > １", "unexpected character '１'", 6},
        {"12３ = 12", "unexpected character '３'", 2},
        {"0.５ > 0", "unexpected character '５'", 2},
        {"#２ = 1", "unexpected character '#'", 0},
        {"qty = ٣", "unexpected character '٣'", 6},
        {"'abc", "unterminated text", 0},
        {"name = \"a~\"", "unterminated text", 7},
        {"nosuch = 1", "unknown name 'nosuch'", 0},
        {"prd_mtrl_qntty = 0", "unknown name 'prd_mtrl_qntty'", 0},
        {"qty > 0 and bt_id = '01'", "unknown name 'bt_id'", 12},
        {"frob(qty)", "unknown function 'frob'", 0},
        {"left('a')", "wrong number of arguments to 'left'", 0},
        {"1 + today(1)", "wrong number of arguments to 'today'", 4},
        {"rgb(1, 2, 3, 4)", "wrong number of arguments to 'rgb'", 0},
        {"left(name, 2 for all)", "'for' is allowed only in sum and count", 13},
        {"sum(qty for group 0)", "syntax error near '0'", 18},
        {"sum(qty for page)", "syntax error near 'page'", 12},
        {"#99 = 1", "column number 99 out of range", 0},
        {"qty = 'x'", "incompatible types for '='", 4},
        {"day > 5", "incompatible types for '>'", 4},
        {"name + 1", "incompatible types for '+'", 5},
        {"name * 2", "incompatible types for '*'", 5},
        {"-name", "incompatible types for '-'", 0},
        {"name and qty > 0", "incompatible types for 'and'", 5},
        {"if(qty > 0, 'a', 1)", "incompatible types for 'if'", 0},
        {"left(qty, 2)", "incompatible types for 'left'", 0},
        {"string(qty, 2)", "incompatible types for 'string'", 0},
    };
    const TableContext t = goods();
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Expression e = Expression::compile(QString::fromUtf8(c.text), t);
        EXPECT_FALSE(e.isValid());
        EXPECT_EQ(e.errorText().toStdString(), c.message);
        EXPECT_EQ(e.errorPosition(), c.position);
        // An invalid expression answers null and fails as a condition, whatever the row.
        EXPECT_FALSE(e.evaluate(t, 1).isValid());
        EXPECT_FALSE(e.test(t, 1));
    }
}

TEST(ExprErrors, HostileNestingIsRefusedNotACrash) {
    const TableContext t = goods();
    const auto repeat = [](const char* piece, int n) {
        return QString::fromUtf8(piece).repeated(n);
    };
    const QString refused[] = {
        repeat("(", 100000) + "1" + repeat(")", 100000),
        repeat("-", 100000) + "1",
        repeat("not ", 100000) + "qty > 0",
        "1" + repeat(" + 1", 100000),
        repeat("int(", 5000) + "1" + repeat(")", 5000),
    };
    for (const QString& text : refused) {
        const Expression e = Expression::compile(text, t);
        EXPECT_FALSE(e.isValid());
        EXPECT_EQ(e.errorText(), "expression too deeply nested");
    }
    // Depths a person writes are nowhere near the bound.
    const Expression parens = Expression::compile(repeat("(", 150) + "1" + repeat(")", 150), t);
    EXPECT_TRUE(same(parens.evaluate(t, 1), L(1)));
    const Expression chain = Expression::compile("1" + repeat(" + 1", 150), t);
    EXPECT_TRUE(same(chain.evaluate(t, 1), L(151)));
}

TEST(ExprNames, UntypedColumnsAreCheckedPerRow) {
    // Where the view does not tell its column types, mismatches compile and give null.
    TableContext t = goods();
    t.hideTypes();
    const Expression e = Expression::compile("qty = 'x' or name + 1 = 2", t);
    ASSERT_TRUE(e.isValid()) << e.errorText().toStdString();
    for (int row = 1; row <= t.rowCount(); ++row) {
        EXPECT_FALSE(e.evaluate(t, row).isValid());
    }
    const Expression mixed = Expression::compile("if(qty > 0, name, cnt)", t);
    ASSERT_TRUE(mixed.isValid());
    EXPECT_TRUE(same(mixed.evaluate(t, 1), T("巴豆")));
    EXPECT_TRUE(same(mixed.evaluate(t, 3), L(-8)));
}

TEST(ExprNames, ResultTypeAndPlainColumn) {
    const TableContext t = goods();
    const struct {
        const char* text;
        std::optional<ValueType> type;
        int column;
    } cases[] = {
        {"qty", ValueType::Number, 0},
        {"NAME", ValueType::Char, 3},
        {"#6", ValueType::Date, 5},
        {"round(qty * price, 2)", ValueType::Number, -1},
        {"if(qty = 0, ' ', '###')", ValueType::Char, -1},
        {"date(name)", ValueType::Date, -1},
        {"qty > 0", std::nullopt, -1},  // a condition has no column type
        {"p_title", std::nullopt, -1},  // arguments are known by value only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Expression e = Expression::compile(QString::fromUtf8(c.text), t);
        ASSERT_TRUE(e.isValid());
        EXPECT_EQ(e.resultType(), c.type);
        EXPECT_EQ(e.plainColumn(), c.column);
        EXPECT_EQ(e.text(), QString::fromUtf8(c.text));
    }
}

}  // namespace
}  // namespace dulo::view
