/*
 * Checks the two conversions between host values and stored values. toEngine turns a QVariant
 * bound by the host into the form the engine stores. fromEngine reads a stored value back as the
 * host type that a ValueType asks for. In the cases shown, dates and datetimes are stored as texts
 * with milliseconds, null and invalid inputs give an invalid QVariant, and text that does not
 * fully parse as the requested type reads back as null.
 */
#include "runtime/db/value.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <ctime>

using namespace dulo::db;

namespace {

TEST(Value, HostValuesTakeTheirStoredForm) {
    struct Case {
        const char* what;
        QVariant host;
        QVariant stored;
    };
    const Case cases[] = {
        {"null", QVariant(), QVariant()},
        {"null text is null", QVariant(QString()), QVariant()},
        {"empty text stays a text", QVariant(QStringLiteral("")), QVariant(QStringLiteral(""))},
        {"date", QVariant(QDate(2024, 3, 5)), QVariant(QStringLiteral("2024-03-05"))},
        {"datetime keeps milliseconds", QVariant(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 45))),
         QVariant(QStringLiteral("2024-03-05 07:08:09.045"))},
        {"invalid date is null", QVariant(QDate()), QVariant()},
        {"bool", QVariant(true), QVariant(1)},
        {"number", QVariant(2.5), QVariant(2.5)},
    };
    for (const Case& c : cases) {
        // Comparing isValid first keeps a null result apart from an empty text in the failure
        // message.
        const QVariant v = toEngine(c.host);
        EXPECT_EQ(v.isValid(), c.stored.isValid()) << c.what;
        EXPECT_EQ(v, c.stored) << c.what;
    }
}

TEST(Value, StoredValuesReadBackAsTheirType) {
    struct Case {
        const char* what;
        QVariant raw;
        ValueType type;
        QVariant host;
    };
    const Case cases[] = {
        {"null", QVariant(), ValueType::Date, QVariant()},
        {"date", QStringLiteral("2024-02-29"), ValueType::Date, QDate(2024, 2, 29)},
        {"date of a datetime", QStringLiteral("2024-02-29 10:00:00.000"), ValueType::Date,
         QDate(2024, 2, 29)},
        {"no such day", QStringLiteral("2023-02-29"), ValueType::Date, QVariant()},
        {"not a date", QStringLiteral("29.02.2024"), ValueType::Date, QVariant()},
        {"datetime", QStringLiteral("2024-01-02 03:04:05.678"), ValueType::DateTime,
         QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678))},
        {"datetime without fraction", QStringLiteral("2024-01-02 03:04:05"), ValueType::DateTime,
         QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))},
        {"datetime with microseconds", QStringLiteral("2024-01-02 03:04:05.678901"),
         ValueType::DateTime, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678))},
        {"datetime of a date", QStringLiteral("2024-01-02"), ValueType::DateTime,
         QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
        {"bad time", QStringLiteral("2024-01-02 25:00:00"), ValueType::DateTime, QVariant()},
        {"long", QVariant(qlonglong(7)), ValueType::Long, QVariant(qlonglong(7))},
        {"long from text", QStringLiteral("12"), ValueType::Long, QVariant(qlonglong(12))},
        // All 64 bits, never wrapped to 32 nor rounded through a double.
        {"long beyond 32 bits", QVariant(qlonglong(5000000000)), ValueType::Long,
         QVariant(qlonglong(5000000000))},
        {"long beyond 2^53 from text", QStringLiteral("9007199254740993"), ValueType::Long,
         QVariant(qlonglong(9007199254740993))},
        {"long from a double too large", QVariant(1e300), ValueType::Long, QVariant()},
        {"long from junk", QStringLiteral("12a"), ValueType::Long, QVariant()},
        {"number from long", QVariant(qlonglong(3)), ValueType::Number, QVariant(3.0)},
        {"text from long", QVariant(qlonglong(3)), ValueType::Char, QVariant(QStringLiteral("3"))},
        {"empty text", QStringLiteral(""), ValueType::Char, QVariant(QStringLiteral(""))},
    };
    for (const Case& c : cases) {
        const QVariant v = fromEngine(c.raw, c.type);
        EXPECT_EQ(v.isValid(), c.host.isValid()) << c.what;
        // typeId is compared as well, because QVariant equality alone can match numbers of
        // different types, such as 3 and 3.0.
        EXPECT_EQ(v.typeId(), c.host.typeId()) << c.what;
        EXPECT_EQ(v, c.host) << c.what;
    }
}

// A day whose local midnight does not exist (the clocks went from 00:00 to 01:00 in São Paulo)
// is still a day: a date never goes through a local datetime.
TEST(Value, ADateIsReadWhateverTheLocalClockDidThatDay) {
    // TZ is saved so that it can be put back as it was, including unset, once both reads are done.
    const QByteArray savedZone = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    // tzset makes the C runtime read the new TZ before the conversions run.
    tzset();
    const QVariant date = fromEngine(QStringLiteral("2018-11-04"), ValueType::Date);
    const QVariant stamped = fromEngine(QStringLiteral("2018-11-04 10:30:00.000"), ValueType::Date);
    if (savedZone.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", savedZone);
    }
    tzset();
    EXPECT_EQ(date, QVariant(QDate(2018, 11, 4)));
    EXPECT_EQ(stamped, QVariant(QDate(2018, 11, 4)));
}

}  // namespace
