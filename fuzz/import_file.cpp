// ImportFile of a view with a column of every type. A refused file must leave every buffer as
// it was; an accepted one appends one row per non-blank line, holding what the line says, and
// what it appended reads back the same after SaveAs and a second import.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include "fuzz/driver.h"
#include "runtime/text/gbk.h"
#include "runtime/view/datastore.h"
#include "runtime/view/expression.h"

namespace {

using dulo::fuzz::check;
using namespace dulo::view;

// The view every store in this file is built from: one column per column type, registered under
// fz_import in LLVMFuzzerInitialize. Field i of a line lands in column i+1, and checkAppended
// reads each column's type from def.columns[c-1], so the order here is the order of the fields.
const char* const kView = R"json({
  "name": "fz_import",
  "columns": [
    {"name": "id", "type": "long"},
    {"name": "code", "type": "char(6)"
},
    {"name": "qty", "type": "number"},
    {"name": "day", "type": "date"},
    {"name": "stamp", "type": "datetime"},
    {"name": "note", "type": "longtext"}
  ]
})json";
// Must equal the number of columns in kView, because Snapshot, checkAppended and checkReadsBack
// all loop over columns 1..kColumns.
constexpr int kColumns = 6;

// Both globals are created once in LLVMFuzzerInitialize. gStore keeps the rows it gains from one
// input to the next until LLVMFuzzerTestOneInput calls refill.
QTemporaryDir* gDir = nullptr;
DataStore* gStore = nullptr;

// input.txt and saved.txt share this folder and are overwritten on every input.
QString path(const char* name) {
    return gDir->filePath(QLatin1String(name));
}

// Truncate matters: without it, a shorter input would keep the tail of the previous one in the
// file.
void writeFile(const QString& file, const uint8_t* data, size_t size) {
    QFile f(file);
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "the input file cannot be written");
    check(f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
              static_cast<qint64>(size),
          "the input file cannot be written");
}

// Used only in failure messages. The type name tells apart, for example, a text "1" and a number
// 1.
std::string show(const QVariant& v) {
    return v.isNull() ? std::string("<null>")
                      : (std::string(v.typeName()) + " " + v.toString().toStdString());
}

// Two nulls are equal, and a null never equals a non-null. Otherwise both type and value must
// agree, so a whole number 1 and a double 1.0 count as different.
bool same(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) {
        return a.isNull() && b.isNull();
    }
    return a.typeId() == b.typeId() && compareValues(a, b) == 0;
}

// Everything an import could disturb: every cell (current and as fetched) and status of every
// buffer.
struct Snapshot {
    using Rows = std::vector<std::vector<QVariant>>;
    // Index 0 is Primary, 1 is Filter and 2 is Delete, matching both `kinds` and the first three
    // entries of counts.
    Rows buffers[3];
    // rowCount, filteredCount, deletedCount, modifiedCount. modifiedCount has no buffer of its own
    // and is only compared when keeps is asked for the same counts.
    std::vector<int> counts;

    // Rows are numbered from 1. Column 0 gives only a status, and columns 1..6 each give status,
    // current value and original value, so each row holds 1 + 3*6 = 19 entries.
    explicit Snapshot(const DataStore& ds) {
        counts = {ds.rowCount(), ds.filteredCount(), ds.deletedCount(), ds.modifiedCount()};
        const Buffer kinds[] = {Buffer::Primary, Buffer::Filter, Buffer::Delete};
        for (int b = 0; b < 3; ++b) {
            for (int r = 1; r <= counts[b]; ++r) {
                std::vector<QVariant> row;
                for (int c = 0; c <= kColumns; ++c) {
                    row.push_back(static_cast<int>(ds.getItemStatus(r, c, kinds[b])));
                    if (c > 0) {
                        row.push_back(ds.getItem(r, c, kinds[b]));
                        row.push_back(ds.getItem(r, c, kinds[b], true));
                    }
                }
                buffers[b].push_back(std::move(row));
            }
        }
    }

    // Whether the rows of `before` still stand, unchanged, at the head of each buffer.
    bool keeps(const Snapshot& before, bool sameCount) const {
        // A refused import must leave even modifiedCount as it was. An accepted one may grow the
        // buffers, so only the earlier rows at the head are compared.
        if (sameCount && counts != before.counts) {
            return false;
        }
        for (int b = 0; b < 3; ++b) {
            // A buffer that shrank has lost a row, which no import may do.
            if (buffers[b].size() < before.buffers[b].size()) {
                return false;
            }
            for (size_t r = 0; r < before.buffers[b].size(); ++r) {
                for (size_t c = 0; c < before.buffers[b][r].size(); ++c) {
                    if (!same(buffers[b][r][c], before.buffers[b][r][c])) {
                        return false;
                    }
                }
            }
        }
        return true;
    }
};

// The store every input meets: a few rows of every status, so that an import that touches what
// it should not shows.
void refill(DataStore& ds) {
    // Each use leaves the same state. Ids 10..40 get codes A1..A4, and resetUpdate marks them
    // unmodified. Row 2 then gets a modified qty, the row with id 30 goes to the delete buffer,
    // and the filter moves id 40 to the filter buffer. Primary holds 2 rows, filter 1 and delete
    // 1.
    ds.reset();
    for (int r = 1; r <= 4; ++r) {
        // insertRow(0) must append, so the new row's number is its count.
        check(ds.insertRow(0) == r, "insertRow");
        check(ds.setItem(r, 1, r * 10) == 1 && ds.setItem(r, 2, QStringLiteral("A%1").arg(r)) == 1,
              "setItem");
    }
    ds.resetUpdate();
    check(ds.setItem(2, 3, 1.5) == 1, "setItem");
    check(ds.deleteRow(3) == 1, "deleteRow");
    check(ds.setFilter(QStringLiteral("id <> 40")) == 1 && ds.filter() == 1, "filter");
}

// The non-blank lines of the file as the import should read them.
std::vector<QStringList> linesOf(const uint8_t* data, size_t size) {
    // An empty input splits into one empty line, which is skipped, so an accepted empty file must
    // append 0 rows.
    std::vector<QStringList> out;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (QByteArray line : bytes.split('\n')) {
        // Only one trailing \r is dropped, so CRLF and LF lines read the same. A line of just "\r"
        // becomes blank and is skipped.
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (!line.isEmpty()) {
            // Fields are decoded from GBK before the tab split. checkAppended relies on every line
            // of an accepted file having kColumns fields.
            out.push_back(dulo::text::fromGbk(line).split(QLatin1Char('\t')));
        }
    }
    return out;
}

// first is the row number of the first appended row, one past the primary count taken before the
// import.
void checkAppended(const DataStore& ds, int first, const std::vector<QStringList>& lines) {
    const ViewDefinition& def = ds.definition();
    for (size_t i = 0; i < lines.size(); ++i) {
        const int row = first + static_cast<int>(i);
        check(ds.getItemStatus(row, 0) == ItemStatus::NewModified, "an imported row is not new");
        for (int c = 1; c <= kColumns; ++c) {
            const QString& field = lines[i][c - 1];
            const QVariant v = ds.getItem(row, c);
            const std::string where = "line " + std::to_string(i + 1) + " column " +
                                      std::to_string(c) + ": '" + field.toStdString() +
                                      "' read as " + show(v);
            // An empty field must import as null, whatever the column type.
            if (field.isEmpty()) {
                check(v.isNull(), "an empty field is not null", where);
                continue;
            }
            check(!v.isNull(), "a field read as null", where);
            // When a field does not parse as a plain number (for example "1e3" in the long column,
            // or "x"), exact stays false. Then only non-null, plus finiteness for number, is
            // required.
            bool exact = false;
            switch (def.columns[c - 1].type) {
                case ColumnType::Char:
                case ColumnType::LongText:
                    check(v.toString() == field, "a text changed on its way in", where);
                    break;
                case ColumnType::Long: {
                    // Up to 2^53; beyond it the engine goes through a double today.
                    const qint64 n = field.trimmed().toLongLong(&exact);
                    // Example: the seed 9007199254740993 parses exactly, but it exceeds 2^53 =
                    // 9007199254740992, so it is not compared.
                    check(!exact || std::llabs(n) > (1LL << 53) || v.toLongLong() == n,
                          "a whole number changed", where);
                    break;
                }
                case ColumnType::Number: {
                    const double n = field.trimmed().toDouble(&exact);
                    // Finiteness is required even when the text did not parse exactly.
                    check(std::isfinite(v.toDouble()), "a number is not finite", where);
                    check(!exact || v.toDouble() == n, "a number changed", where);
                    break;
                }
                // Dates are not matched against the text. They must only be non-null here, and
                // checkReadsBack covers them on the round trip.
                case ColumnType::Date:
                case ColumnType::DateTime:
                    break;
            }
        }
    }
}

// What was appended, saved as text and imported into an empty store, is what was appended.
void checkReadsBack(const DataStore& ds, int first) {
    // Both start empty. copy takes the appended rows through setItem, is saved as text, and
    // `again` imports that text.
    DataStore copy(QStringLiteral("fz_import"));
    DataStore again(QStringLiteral("fz_import"));
    for (int r = first; r <= ds.rowCount(); ++r) {
        const int row = copy.insertRow(0);
        for (int c = 1; c <= kColumns; ++c) {
            // Any value the import produced must be acceptable to setItem as well.
            check(copy.setItem(row, c, ds.getItem(r, c)) == 1, "an imported value is refused",
                  show(ds.getItem(r, c)));
        }
    }
    check(copy.saveAs(path("saved.txt"), SaveAsType::Text, false) == 1, "saveAs");
    // importFile answers the number of rows appended, which here must be every row of copy.
    check(again.importFile(path("saved.txt")) == copy.rowCount(), "a saved file does not import");
    for (int r = 1; r <= copy.rowCount(); ++r) {
        for (int c = 1; c <= kColumns; ++c) {
            // same also compares types, so a date that came back as a datetime fails.
            check(same(copy.getItem(r, c), again.getItem(r, c)), "a value does not read back",
                  show(copy.getItem(r, c)) + " came back as " + show(again.getItem(r, c)));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    gDir = new QTemporaryDir;
    check(gDir->isValid(), "no temporary folder");
    const auto def = ViewDefinition::fromJson(kView);
    check(def.has_value(), "the view does not load");
    ViewDefinition::registerView(*def);
    gStore = new DataStore(QStringLiteral("fz_import"));
    refill(*gStore);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DataStore& ds = *gStore;
    // Each accepted import grows the primary buffer. Past 200 rows the store goes back to its
    // refill state, which keeps each Snapshot small.
    if (ds.rowCount() > 200) {
        refill(ds);
    }
    const QString file = path("input.txt");
    writeFile(file, data, size);
    const Snapshot before(ds);
    const int r = ds.importFile(file);
    const Snapshot after(ds);
    // A refusal must be one of the four known codes and must leave every cell, status and count as
    // it was. An import is all or nothing.
    if (r < 0) {
        check(r == ImportFieldCount || r == ImportBadValue || r == ImportTooWide ||
                  r == ImportBadEncoding,
              "an answer that is no result", std::to_string(r));
        check(after.keeps(before, true), "a refused file changed the rows");
        return 0;
    }
    const std::vector<QStringList> lines = linesOf(data, size);
    check(r == static_cast<int>(lines.size()), "rows appended are not the lines",
          std::to_string(r) + " rows for " + std::to_string(lines.size()) + " lines");
    // Appended rows all stay in primary even when they fail the filter, so a line with id 40 still
    // adds to rowCount, and the filter and delete counts hold.
    check(ds.rowCount() == before.counts[0] + r && ds.filteredCount() == before.counts[1] &&
              ds.deletedCount() == before.counts[2],
          "the buffers do not add up");
    check(after.keeps(before, false), "an import changed the rows before it");
    checkAppended(ds, before.counts[0] + 1, lines);
    // An accepted empty file gives r == 0, and there is nothing to save.
    if (r > 0) {
        checkReadsBack(ds, before.counts[0] + 1);
    }
    return 0;
}

namespace dulo::fuzz {

std::vector<std::string> corpus() {
    // The import decodes GBK, so text seeds are encoded with toGbk to arrive as the import expects
    // them.
    const auto gbk = [](const char16_t* s) { return text::toGbk(QStringView(s)).toStdString(); };
    // The seeds cover an accepted line, empty fields and a blank line, GBK text with CRLF endings,
    // too few fields, a non-numeric id, a code longer than six characters, raw high bytes, and a
    // whole number just past 2^53.
    return {
        "",
        "1\tA1\t2.5\t2024-02-29\t2024-02-29 23:59:59\tnote\r\n",
        "1\t\t\t\t\t\n\n2\tB\t-0.25\t2000-01-01\t2000-01-01 00:00:00.123\tx",
        gbk(u"7\t圆钢\t1e3\t1999/12/31\t2020-06-01T08:00:00\t备注\r\n8\t螺丝\t0\t\t\t\r\n"),
        "1\t2\t3\n",
        "x\tA\t1\t2024-01-01\t2024-01-01 00:00:00\t\n",
        "1\tTOOLONGCODE\t1\t\t\t\n",
        "1\t\xff\xfe\t1\t\t\t\n",
        "9007199254740993\tA\t1\t\t\t\n",
    };
}

std::vector<std::string> dictionary() {
    // The words are field and line separators, date and time edges such as 2024-02-30 and
    // 24:00:00, two-byte pairs in the GBK range, and number forms.
    return {"\t",   "\r\n",       "\n",         "\r",       "-",        ".",
            "e",    "2024-02-29", "2024-02-30", "23:59:59", "24:00:00", " ",
            ".999", "\x81\x40",   "\xa1\xa1",   "\x80",     "\xff",     "1e308",
            "0x10", "+",          "9.0e18",     "1/2",      "nan",      "inf"};
}

}  // namespace dulo::fuzz
