// How a view keeps the cells it reads and is given: what the database file holds, in either of
// its encodings, reads as the database layer converts it, and a value set reads back as it was.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "runtime/db/transaction.h"
#include "runtime/view/datastore.h"

namespace dulo::view::testing {
namespace {

const char* kCellsView = R"json({
  "name": "dw_test_cells",
  "sql": "SELECT txt, made, stamp, qty, cls, id FROM cell ORDER BY id",
  "update": "cell",
  "columns": [
    {"name": "txt", "type": "char(40)", "update": true},
    {"name": "made", "type": "date", "update": true},
    {"name": "stamp", "type": "datetime", "update": true},
    {"name": "qty", "type": "number", "update": true},
    {"name": "cls", "type": "long", "update": true},
    {"name": "id", "type": "long", "key": true}
  ]
})json";

// What a cell may hold in the file: a text of any bytes (a UTF-8 file keeps even bytes that
// are no UTF-8), a whole number, a double or null, bound as such.
struct Stored {
    enum { Null, Text, Whole, Real } kind = Null;
    QByteArray text;  // UTF-8 bytes, or raw bytes in a UTF-8 file
    qint64 whole = 0;
    double real = 0;
};

Stored text(const QByteArray& bytes) {
    return {Stored::Text, bytes};
}
Stored whole(qint64 v) {
    return {Stored::Whole, {}, v};
}
Stored real(double v) {
    return {Stored::Real, {}, 0, v};
}

// Rows of (txt, made, stamp, qty, cls): the usual values and the ones that take the long way.
const std::vector<std::array<Stored, 5>>& storedRows() {
    static const std::vector<std::array<Stored, 5>> rows = {
        {{text("A01"), text("2024-10-15"), text("2024-10-15 08:30:00.123"), real(12.5), whole(3)}},
        {{text("螺钉 M6×20"), text("2024-02-30"), text("2024-10-15"), whole(7), real(2.6)}},
        {{text(""), text("2024-10-15 08:30:00"), text("no time"), text(" 1.5"), text(" 42")}},
        {{text("😀x"), text("2024/10/15"), {}, {}, {}}},
        {{text("\xEF\xBB\xBF"
               "bom"),
          text(""), text("2024-13-01 00:00:00"), text("x"), real(1e30)}},
        {{text("\xEF\xBF\xBE"
               "nonchar"),
          text("0000-01-01"),
          {},
          real(-0.0),
          whole(-1)}},
        // Bytes that are no UTF-8: cut short, a lone continuation, an overlong form, a
        // surrogate; only a UTF-8 file keeps them so.
        {{text("ab\xE8\x9E"), text("x024-10-15"), {}, {}, {}}},
        {{text("\x80z"), {}, {}, {}, {}}},
        {{text("\xC0\xAF"), {}, {}, {}, {}}},
        {{text("\xED\xA0\x80"
               "s"),
          {},
          {},
          {},
          {}}},
        {{{}, {}, {}, {}, {}}},
    };
    return rows;
}

// A database file `dulo.db` in `folder` in the encoding given, with the table `cell`.
void makeFile(const QString& folder, bool utf8) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + QStringLiteral("/dulo.db")).toUtf8().constData(), &db),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, utf8 ? "PRAGMA encoding = 'UTF-8'" : "PRAGMA encoding = 'UTF-16le'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE cell (id int PRIMARY KEY, txt char(40), made date,"
                           " stamp datetime, qty double, cls int)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "INSERT INTO cell VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr),
        SQLITE_OK);
    int id = 0;
    for (const auto& row : storedRows()) {
        sqlite3_bind_int(insert, 1, ++id);
        for (int c = 0; c < 5; ++c) {
            const Stored& s = row[size_t(c)];
            switch (s.kind) {
                case Stored::Null:
                    sqlite3_bind_null(insert, c + 2);
                    break;
                case Stored::Text:
                    sqlite3_bind_text(insert, c + 2, s.text.constData(), int(s.text.size()),
                                      SQLITE_TRANSIENT);
                    break;
                case Stored::Whole:
                    sqlite3_bind_int64(insert, c + 2, s.whole);
                    break;
                case Stored::Real:
                    sqlite3_bind_double(insert, c + 2, s.real);
                    break;
            }
        }
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

class StoredCells : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        makeFile(dir.path(), GetParam());
        tx.setWorkingFolder(dir.path());
        tx.setDbParm(QStringLiteral("ConnectString='DSN=dulo;UID=dba;PWD=sql'"));
        ASSERT_EQ(tx.connect(), 0) << tx.sqlErrText().toStdString();
        auto def = ViewDefinition::fromJson(kCellsView);
        ASSERT_TRUE(def.has_value());
        ASSERT_TRUE(ds.setDefinition(*def));
        ds.setTransObject(tx);
        ASSERT_EQ(ds.retrieve(), int(storedRows().size()));
    }

    QTemporaryDir dir;
    db::Transaction tx;
    DataStore ds;
};

void expectSame(const QVariant& got, const QVariant& want, const std::string& where) {
    EXPECT_EQ(got.isValid(), want.isValid()) << where;
    EXPECT_EQ(got.typeId(), want.typeId()) << where;
    EXPECT_EQ(got, want) << where;
    if (want.typeId() == QMetaType::QString) {
        EXPECT_EQ(got.toString().isNull(), want.toString().isNull()) << where;
    }
}

// Every cell reads as the database layer's own conversion gives it, texts and dates that are
// read straight from the file as much as those that take the long way.
TEST_P(StoredCells, RetrieveReadsEveryCellAsTheDatabaseLayerConvertsIt) {
    const db::ValueType types[] = {db::ValueType::Char, db::ValueType::Date,
                                   db::ValueType::DateTime, db::ValueType::Number,
                                   db::ValueType::Long};
    std::vector<std::array<QVariant, 5>> want;
    ASSERT_GE(
        tx.select(QStringLiteral("SELECT txt, made, stamp, qty, cls FROM cell ORDER BY id"), {},
                  [&](const db::Row& r) {
                      std::array<QVariant, 5> cells;
                      for (int c = 0; c < 5; ++c) {
                          cells[size_t(c)] = r.value(c, types[c]);
                      }
                      want.push_back(cells);
                      return true;
                  }),
        0);
    ASSERT_EQ(want.size(), storedRows().size());
    for (int r = 1; r <= ds.rowCount(); ++r) {
        for (int c = 1; c <= 5; ++c) {
            expectSame(ds.getItem(r, c), want[size_t(r - 1)][size_t(c - 1)],
                       "row " + std::to_string(r) + " column " + std::to_string(c));
        }
    }
    // The conversion itself, where the file's encoding makes no difference.
    EXPECT_EQ(ds.getItem(1, 1), QVariant(QStringLiteral("A01")));
    EXPECT_EQ(ds.getItem(2, 1), QVariant(QStringLiteral("螺钉 M6×20")));
    EXPECT_EQ(ds.getItem(4, 1), QVariant(QStringLiteral("😀x")));
    EXPECT_EQ(ds.getItem(3, 1).typeId(), QMetaType::QString);
    EXPECT_FALSE(ds.getItem(3, 1).toString().isNull());  // an empty text is no null
    EXPECT_EQ(ds.getItem(1, 2), QVariant(QDate(2024, 10, 15)));
    EXPECT_FALSE(ds.getItem(2, 2).isValid());  // no such day
    EXPECT_EQ(ds.getItem(3, 2), QVariant(QDate(2024, 10, 15)));
    EXPECT_EQ(ds.getItem(1, 3), QVariant(QDateTime(QDate(2024, 10, 15), QTime(8, 30, 0, 123))));
    EXPECT_EQ(ds.getItem(2, 4), QVariant(7.0));
    EXPECT_EQ(ds.getItem(2, 5), QVariant(qlonglong(3)));
    EXPECT_EQ(ds.getItem(3, 5), QVariant(qlonglong(42)));
    EXPECT_FALSE(ds.getItem(11, 1).isValid());
    // Filters and sorts read the same cells in place.
    ASSERT_EQ(ds.setFilter(QStringLiteral("txt + \"!\" = \"A01!\" or made = date(\"2024-10-15\")")),
              1);
    ds.filter();
    EXPECT_EQ(ds.rowCount(), 2);
    ASSERT_EQ(ds.setFilter(QString()), 1);
    ds.filter();
    ASSERT_EQ(ds.setSort(QStringLiteral("txt D")), 1);
    ds.sort();
    EXPECT_EQ(ds.getItem(1, 1), QVariant(QStringLiteral("螺钉 M6×20")));
    EXPECT_FALSE(ds.getItem(ds.rowCount(), 1).isValid());
}

// A value set reads back as it was given, also where the compact forms have no room for it
// (a null text, a datetime of another zone), and the value as read stays beside it.
TEST_P(StoredCells, AValueSetReadsBackAsGivenBesideTheOneRead) {
    const QDateTime local(QDate(2025, 1, 31), QTime(23, 59, 59, 999));
    const QDateTime utc(QDate(2025, 1, 31), QTime(12, 0), Qt::UTC);
    const QDateTime east(QDate(2025, 1, 31), QTime(12, 0), Qt::OffsetFromUTC, 28800);
    const struct {
        int column;
        QVariant value;
    } cases[] = {
        {1, QStringLiteral("一二三四五六七八九十")},
        {1, QString("")},
        {1, QString()},
        {1, QStringLiteral("a\U0001F600b")},
        {2, QDate(1, 1, 1)},
        {2, QDate(9999, 12, 31)},
        {3, local},
        {3, utc},
        {3, east},
        {4, -0.0},
        {4, 1e-300},
        {5, qlonglong(std::numeric_limits<qint64>::min())},
        {5, qlonglong(std::numeric_limits<qint64>::max())},
        {5, QVariant()},
    };
    for (const auto& c : cases) {
        const std::string where =
            "column " + std::to_string(c.column) + " value " + c.value.toString().toStdString();
        const QVariant before = ds.getItem(1, c.column);
        ASSERT_EQ(ds.setItem(1, c.column, c.value), 1) << where;
        // Twice, with another cell between: a row's cells are rebuilt on each change.
        ASSERT_EQ(ds.setItem(1, 6, qlonglong(99)), 1) << where;
        expectSame(ds.getItem(1, c.column), c.value, where);
        if (c.value.typeId() == QMetaType::QDateTime) {
            EXPECT_EQ(ds.getItem(1, c.column).toDateTime().timeSpec(),
                      c.value.toDateTime().timeSpec())
                << where;
        }
        expectSame(ds.getItem(1, c.column, Buffer::Primary, true), before, where);
        EXPECT_EQ(ds.getItemStatus(1, c.column), ItemStatus::DataModified) << where;
        EXPECT_EQ(ds.getItemStatus(1, 0), ItemStatus::DataModified) << where;
        // A copy keeps both, and a change to it leaves this one as it was.
        auto copy = ds.clone();
        expectSame(copy->getItem(1, c.column), c.value, where);
        expectSame(copy->getItem(1, c.column, Buffer::Primary, true), before, where);
        ASSERT_EQ(copy->setItem(1, 1, QStringLiteral("copy")), 1);
        expectSame(ds.getItem(1, c.column), c.value, where);
        ds.resetUpdate();
        expectSame(ds.getItem(1, c.column, Buffer::Primary, true), c.value, where);
        EXPECT_EQ(ds.getItemStatus(1, 0), ItemStatus::NotModified) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, StoredCells, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Utf8File" : "Utf16File"; });

}  // namespace
}  // namespace dulo::view::testing
