// Display formats and edit masks.

#include "runtime/view/format.h"
#include "runtime/view/expression.h"
#include "runtime/view/rounding.h"
#include "tests/runtime/view_expr/table_context.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

namespace dulo::view {
namespace {

using db::ValueType;
using testing::TableContext;

// One value shown through one format under a declared column type, with the exact text expected.
struct FormatCase {
    QVariant value;
    const char* format;
    ValueType type;
    const char* expected;
};

// Compares std::string rather than QString so that a mismatch prints as UTF-8 text, and traces the
// value and format of each case.
void checkFormats(const std::vector<FormatCase>& cases) {
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.value.toString().toStdString() << " in '" << c.format << "'");
        EXPECT_EQ(formatValue(c.value, QString::fromUtf8(c.format), c.type).toStdString(),
                  std::string(c.expected));
    }
}

// A null QVariant, shared by the cases that expect an empty display or a null section.
const QVariant Null;

// In a picture, # is an optional digit place, 0 is a required one and a comma groups thousands;
// the whole part is never cut to the picture's places. Rounding is half away from zero on the
// value as written in decimal, so 2.675 shows 2.68 although its double lies just below 2.675.
// Quoted text and a backslash-escaped character are shown literally.
TEST(FormatNumber, Pictures) {
    const ValueType N = ValueType::Number;
    checkFormats({
        {1500.0, "###,###", N, "1,500"},
        {1500.0, "###,##0.00", N, "1,500.00"},
        {2.5, "###,##0.00", N, "2.50"},
        {12.0, "###,##0.00", N, "12.00"},
        {1234.5, "###,###.00", N, "1,234.50"},
        {1234567.891, "###,##0.00", N, "1,234,567.89"},
        {123456.0, "###,###", N, "123,456"},
        {1234567.0, "###", N, "1234567"},  // more digits than places: all shown
        {0.0, "###,###", N, ""},           // no required digit: zero shows nothing
        {0.0, "###,##0.00", N, "0.00"},
        {0.5, "###,###.00 ", N, ".50 "},  // a total below 1 has no leading zero
        {0.0, "0", N, "0"},
        {7.0, "###", N, "7"},
        {12.345, "######0.00", N, "12.35"},  // half away from zero on the decimal value
        {2.675, "0.00", N, "2.68"},
        {1.0005, "#,##0.000", N, "1.001"},
        {999.995, "0.00", N, "1000.00"},  // the carry runs into the whole part
        {9999.5, "#,###", N, "10,000"},
        {-1234.5, "#,##0.00", N, "-1,234.50"},
        {-0.001, "0.00", N, "0.00"},  // nothing left to be negative
        {-0.5, "0", N, "-1"},
        {3 * 0.155, "###,##0.00", N, "0.47"},  // 0.46499999… in binary, 0.465 as shown
        {2.675 * 3, "###,##0.00", N, "8.03"},
        {1.15 * 3 * 1000, "###,##0.0", N, "3,450.0"},
        {-1.15 * 3, "0.0", N, "-3.5"},
        {1e15 / 3, "0.00", N, "333333333333333.00"},  // 15 digits shown as they are
        {1.5, "0.0#", N, "1.5"},                      // optional decimals drop trailing zeros
        {1.25, "0.0#", N, "1.25"},
        {5.0, "'¥'0.00' 元'", N, "¥5.00 元"},
        {5.0, "\\#0", N, "#5"},
        {3, "###", ValueType::Long, "3"},
        {QVariant(qint64(1234567)), "#,##0", ValueType::Long, "1,234,567"},
        {QString("1500"), "###,###", N, "1,500"},  // a number held as text
        {QString("abc"), "###,###", N, "abc"},     // not a number: shown as it is
    });
}

// Semicolons split a format into positive, negative, zero and null sections. The negative section
// shows the magnitude, so -5 under (0.00) becomes (5.00) with no minus sign. [general] in any
// case, and an empty format, give up to 15 significant digits without trailing zeros. A null with
// no null section shows empty text under any picture.
TEST(FormatNumber, GeneralSectionsAndNull) {
    const ValueType N = ValueType::Number;
    checkFormats({
        {1234.5, "[general]", N, "1234.5"},
        {1234.5, "[GENERAL]", N, "1234.5"},
        {1234.5, "", N, "1234.5"},
        {0.1 + 0.2, "[general]", N, "0.3"},  // 15 significant digits
        {1.0 / 3, "[general]", N, "0.333333333333333"},
        {1500.0, "[general]", N, "1500"},
        {-0.0, "[general]", N, "0"},
        {-2.125, "[general]", N, "-2.125"},
        {123456789012345.0, "[general]", N, "123456789012345"},
        {1500, "[general]", ValueType::Long, "1500"},
        {-5.0, "0.00;(0.00)", N, "(5.00)"},
        {5.0, "0.00;(0.00)", N, "5.00"},
        {0.0, "0.00;-0.00;' '", N, " "},
        {0.0, "0.00;-0.00", N, "0.00"},  // no zero section: the positive one
        {Null, "0;-0;0;'无'", N, "无"},
        {Null, "###,##0.00", N, ""},
        {Null, "[general]", N, ""},
        {3.0, " ", N, " "},  // a format expression's blank shows a blank
    });
}

// The date fields are yyyy, yy, mm, m, dd and d, and hh and ss give time; mm means month unless it
// sits next to hh or ss. [general] or an empty format shows the date alone for a Date and the date
// with its time for a DateTime. A plain date shows midnight in time fields, and ISO text is parsed
// before it is formatted.
TEST(FormatDate, PicturesAndGeneral) {
    const QDate day(2024, 1, 5);
    const QDateTime stamp(day, QTime(8, 7, 9));
    const ValueType D = ValueType::Date;
    const ValueType DT = ValueType::DateTime;
    checkFormats({
        {day, "yyyy-mm-dd", D, "2024-01-05"},
        {day, "yyyy年mm月dd日", D, "2024年01月05日"},
        {day, "yyyy.mm.dd", D, "2024.01.05"},
        {day, "m/d/yy", D, "1/5/24"},
        {day, "[general]", D, "2024-01-05"},
        {day, "", D, "2024-01-05"},
        {stamp, "hh:mm:ss", DT, "08:07:09"},
        {stamp, "yyyy-mm-dd hh:mm", DT, "2024-01-05 08:07"},  // mm after hh is minutes
        {stamp, "mm:ss", DT, "07:09"},                        // mm before ss is minutes
        {stamp, "[shortdate] [time]", DT, "2024-01-05 08:07:09"},
        {stamp, "[general]", DT, "2024-01-05 08:07:09"},
        {stamp, "yyyy-mm-dd", DT, "2024-01-05"},
        {day, "hh:mm", D, "00:00"},
        {day, "'day' dd", D, "day 05"},
        {QString("2024-01-05"), "yyyy年mm月dd日", D, "2024年01月05日"},  // held as text
        {QString("2024-01-05 08:07:09.000"), "hh:mm", DT, "08:07"},
        {Null, "yyyy-mm-dd", D, ""},
        {Null, "yyyy-mm-dd;'无日期'", D, "无日期"},
    });
}

// A run of asterisks shows that many asterisks whatever the text's length. ! upper-cases each
// character and ^ lower-cases it. @ places one character, and other picture characters, such as
// the dash, are inserted between them. A number in a text column shows in its general form under
// [general].
TEST(FormatText, PicturesAndMasks) {
    const ValueType C = ValueType::Char;
    checkFormats({
        {QString("QJV"), "*********", C, "*********"},  // a password shows nine asterisks
        {QString("a much longer secret"), "*********", C, "*********"},
        {Null, "*********", C, ""},
        {QString("a01x"), "!!!!!!", C, "A01X"},
        {QString("ABC"), "^^^", C, "abc"},
        {QString("0101"), "@@-@@", C, "01-01"},
        {QString("abc"), "", C, "abc"},
        {QString("abc"), "[general]", C, "abc"},
        {QString(""), "[general]", C, ""},
        {QString("中文"), "[general]", C, "中文"},
        {1500.0, "[general]", C, "1500"},
    });
}

// A cell's display: its format expression picks the picture per row, the picture shows the value.
TEST(FormatExpression, QuantityAndLimitRules) {
    // The rows hold a whole number, a fraction, zero, a negative whole number and a null, so that
    // every branch of the three rules is reached.
    const TableContext t({{"bd_qntty", ValueType::Number}},
                         {{1500.0}, {2.5}, {0.0}, {12.0}, {1234.5}, {-40.0}, {Null}});
    const struct {
        const char* expression;
        std::vector<const char*> shown;  // rows 1..7
    } rules[] = {
        {"if( bd_qntty =0,' ',if(bd_qntty=int(bd_qntty),'###,###','###,##0.00'))",
         {"1,500", "2.50", " ", "12", "1,234.50", "-40", ""}},
        {"if(  bd_qntty  =0,' ',if( bd_qntty =int( bd_qntty ),'###,##0.00','###,##0.00'))",
         {"1,500.00", "2.50", " ", "12.00", "1,234.50", "-40.00", ""}},
        {"if(   bd_qntty    =0,'0',if(int(  bd_qntty  )=  bd_qntty  ,'###,###','###,###.00'))",
         {"1,500", "2.50", "0", "12", "1,234.50", "-40", ""}},
    };
    for (const auto& rule : rules) {
        SCOPED_TRACE(rule.expression);
        const Expression e = Expression::compile(QString::fromUtf8(rule.expression), t);
        ASSERT_TRUE(e.isValid()) << e.errorText().toStdString();
        for (int row = 1; row <= t.rowCount(); ++row) {
            // The rule yields a picture string per row, and that picture then formats the row's
            // value. Row 2 (2.5) differs from int(2.5) = 2, so the first rule picks ###,##0.00 and
            // shows 2.50, while row 6 (-40) equals its int and shows -40. Row 7 is null, and
            // whichever picture is chosen has no null section, so it shows empty.
            const QString format = e.evaluate(t, row).toString();
            EXPECT_EQ(formatValue(t.value(row, 0), format, ValueType::Number).toStdString(),
                      std::string(rule.shown[std::size_t(row - 1)]))
                << "row " << row;
        }
    }
}

// Unlike the display picture ###, which shows nothing for 0, an edit mask shows the zero. x places
// any character, Chinese included.
TEST(EditMask, ShowsValues) {
    const struct {
        QVariant value;
        const char* mask;
        ValueType type;
        const char* expected;
    } cases[] = {
        {QDate(2024, 1, 5), "yyyy-mm-dd", ValueType::Date, "2024-01-05"},
        {QDate(2024, 1, 5), "yyyy年mm月dd日", ValueType::Date, "2024年01月05日"},
        {100, "###", ValueType::Long, "100"},
        {0, "###", ValueType::Long, "0"},  // an edit shows the 0 it holds
        {QString("生产批号"), "xxxxxxxx", ValueType::Char, "生产批号"},
        {QString("abc"), "!!!", ValueType::Char, "ABC"},
        {Null, "yyyy-mm-dd", ValueType::Date, ""},
        {Null, "###", ValueType::Long, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(maskText(c.value, QString::fromUtf8(c.mask), c.type).toStdString(),
                  std::string(c.expected));
    }
}

// A date must match the mask's layout exactly, with full-width fields, and must exist in the
// calendar. An unfilled mask or empty text reads as null with ok true. Digit places cap the
// length, so 1000 under ### fails, while a leading blank is allowed. A mask's literal characters
// are not stored, so 12-34 under ##-## reads as 1234.
TEST(EditMask, ReadsTypedText) {
    const struct {
        const char* text;
        const char* mask;
        ValueType type;
        bool ok;
        QVariant expected;
    } cases[] = {
        {"2024-01-05", "yyyy-mm-dd", ValueType::Date, true, QDate(2024, 1, 5)},
        {"2024年02月29日", "yyyy年mm月dd日", ValueType::Date, true, QDate(2024, 2, 29)},
        {"2023年02月29日", "yyyy年mm月dd日", ValueType::Date, false, Null},  // no such day
        {"2024-1-05", "yyyy-mm-dd", ValueType::Date, false, Null},
        {"2024-01-05x", "yyyy-mm-dd", ValueType::Date, false, Null},
        {"2024/01/05", "yyyy-mm-dd", ValueType::Date, false, Null},
        {"    -  -  ", "yyyy-mm-dd", ValueType::Date, true, Null},  // left empty
        {"", "yyyy-mm-dd", ValueType::Date, true, Null},
        {"2024-01-05 08:07", "yyyy-mm-dd hh:mm", ValueType::DateTime, true,
         QDateTime(QDate(2024, 1, 5), QTime(8, 7))},
        {"100", "###", ValueType::Long, true, QVariant(qint64(100))},
        {" 7", "###", ValueType::Long, true, QVariant(qint64(7))},
        {"1000", "###", ValueType::Long, false, Null},  // three places
        {"12a", "###", ValueType::Long, false, Null},
        {"1.5", "###", ValueType::Number, false, Null},
        {"1,234.50", "#,##0.00", ValueType::Number, true, QVariant(1234.5)},
        {"-2", "###", ValueType::Number, true, QVariant(-2.0)},
        {"", "###", ValueType::Long, true, Null},
        {"abc", "xxxxxxxx", ValueType::Char, true, QVariant(QString("abc"))},
        {"生产日期", "xxxxxxxx", ValueType::Char, true, QVariant(QString("生产日期"))},
        {"abcdefghi", "xxxxxxxx", ValueType::Char, false, Null},  // longer than the mask
        {"a1", "##", ValueType::Char, false, Null},
        {"ab", "!!", ValueType::Char, true, QVariant(QString("AB"))},
        {"12-34", "##-##", ValueType::Char, true, QVariant(QString("1234"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " in " << c.mask);
        // ok starts opposite to the expected result, so the check fails unless parseMasked writes
        // it.
        bool ok = !c.ok;
        const QVariant v =
            parseMasked(QString::fromUtf8(c.text), QString::fromUtf8(c.mask), c.type, &ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(v, c.expected);
        // Qt compares numeric QVariants by value across types, so only this check tells a qint64
        // from a double; a null expected value checks that the result is invalid.
        EXPECT_EQ(v.typeId(), c.expected.typeId());
    }
}

// Each value shown by maskText under a mask must parse back under the same mask to an equal value,
// with ok set.
TEST(EditMask, WhatIsShownReadsBack) {
    const struct {
        QVariant value;
        const char* mask;
        ValueType type;
    } cases[] = {
        {QDate(1999, 12, 31), "yyyy-mm-dd", ValueType::Date},
        {QDate(2024, 3, 9), "yyyy年mm月dd日", ValueType::Date},
        {QVariant(qint64(999)), "###", ValueType::Long},
        {QVariant(QString("ABCD1234")), "xxxxxxxx", ValueType::Char},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        bool ok = false;
        const QString shown = maskText(c.value, QString::fromUtf8(c.mask), c.type);
        EXPECT_EQ(parseMasked(shown, QString::fromUtf8(c.mask), c.type, &ok), c.value);
        EXPECT_TRUE(ok);
    }
}

TEST(RoundHalfAway, OnTheDecimalValue) {
    const struct {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {2.675, 2, 2.68},
        {1.005, 2, 1.01},
        {-1.005, 2, -1.01},
        {0.125, 2, 0.13},
        {-0.125, 2, -0.13},
        {2.5, 0, 3},
        {-2.5, 0, -3},
        {0.4999999, 0, 0},
        {1234.5678, 3, 1234.568},
        {8.359375, 2, 8.36},
        {1250, -2, 1300},
        {-1249, -2, -1200},
        {0.0, 2, 0},
        {1e-20, 2, 0},
        {123456789.125, 2, 123456789.13},
        {3 * 0.155, 2, 0.47},
        {2.675 * 3, 2, 8.03},
        {1.15 * 3, 1, 3.5},
        {-2.675 * 3, 2, -8.03},
        {0.1 * 3, 1, 0.3},
        {1.0 / 3, 3, 0.333},
        {12.3456 * 0.5, 3, 6.173},
        {1e300, 2, 1e300},
        {-1e-300, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " to " << c.decimals);
        EXPECT_EQ(roundHalfAway(c.value, c.decimals), c.expected);
    }
}

}  // namespace
}  // namespace dulo::view
