// The expression language: compile and evaluate any text against a table of its own, and drive
// a view's filter, sort, find, computed fields and aggregates with it. Nothing may crash or
// hang; errors carry a position inside the text; a quoted literal reads back as itself; the
// rows of a view are neither lost nor doubled by a filter or a sort; find answers the first row.
//
// An input is lines; a line "rows N", "filter X", "sort X", "find X", "compute1 X" or
// "compute2 X" works on the view, any other line is an expression to evaluate.

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>

#include <memory>

#include "fuzz/driver.h"
#include "runtime/view/datastore.h"
#include "runtime/view/expression.h"

namespace {

using dulo::fuzz::check;
using namespace dulo::view;
namespace db = dulo::db;

// The view that the view-side lines drive: six typed columns, grouped by code, with two computed
// fields c1 and c2 whose expressions the compute1 and compute2 lines replace.
const char* const kView = R"json({
  "name": "fz_expr",
  "columns": [
    {"name": "code", "type": "char(6)"
},
    {"name": "qty", "type": "number"},
    {"name": "cnt", "type": "long"},
    {"name": "day", "type": "date"},
    {"name": "stamp", "type": "datetime"},
    {"name": "note", "type": "longtext"}
  ],
  "presentation": {
    "style" : "grid", "groups" : [ {"by" : ["code"]} ], "objects" : [
        {"name" : "code", "kind" : "column"}, {"name" : "qty", "kind" : "column"},
        {"name" : "c1", "kind" : "compute", "expression" : "qty * 2"},
        {"name" : "c2", "kind" : "compute", "expression" : "sum(qty for group 1)"}
    ]
}
})json";

// The value of row r, column c of every table here: some nulls, repeats for groups, edges.
QVariant cell(int r, int c) {
    // Cells where (r*7+c)%5 is 0 are null; for example row 1, column 3 (10) and row 2, column 1
    // (15).
    if ((r * 7 + c) % 5 == 0) {
        return {};
    }
    switch (c) {
        case 1:
            // r/2 gives A0, A1, A1, A2, A2, so neighbouring rows share a code and groups hold more
            // than one row.
            return QStringLiteral("A%1").arg(r / 2);
        case 2:
            // Rows divisible by 3 get small negative halves; the others get 1e15/r, which for r=7
            // is a long fraction.
            return r % 3 == 0 ? -0.5 * r : 1e15 / r;
        case 3:
            // Every fourth row holds 2^53+1, which a double cannot hold exactly, so it exercises
            // integer and number mixing.
            return r % 4 == 0 ? qint64(9007199254740993) : qint64(-r);
        case 4:
            // Counting starts from a leap day and moves in steps of 31 days.
            return QDate(2024, 2, 29).addDays(r * 31);
        case 5:
            return QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)).addSecs(r * 3600);
        default:
            // Notes hold a tilde and both kinds of quotes, so literals must escape all three.
            return QStringLiteral("%1 ~\"'").arg(r);
    }
}

// A table independent of the view engine's own, so compile and evaluate are driven alone.
class Table : public ExprContext {
  public:
    // Column indexes here start at 0, but cell() is called with column + 1 so that it matches the
    // view's 1-based columns.
    static constexpr int kColumns = 6;
    int rows = 5;
    bool typed = true;

    int columnIndex(const QString& name) const override {
        static const char* const names[] = {"code", "qty", "cnt", "day", "stamp", "note"};
        for (int c = 0; c < kColumns; ++c) {
            // Column names match without regard to case.
            if (name.compare(QLatin1String(names[c]), Qt::CaseInsensitive) == 0) {
                return c;
            }
        }
        return -1;
    }
    QVariant value(int row, int column) const override {
        // Rows outside 1..rows and columns out of range answer null, so evaluating row 0 or rows+1
        // reaches this branch.
        return row >= 1 && row <= rows && column >= 0 && column < kColumns ? cell(row, column + 1)
                                                                           : QVariant();
    }
    int rowCount() const override { return rows; }
    int columnCount() const override { return kColumns; }
    std::optional<db::ValueType> columnType(int column) const override {
        static const db::ValueType types[] = {db::ValueType::Char,     db::ValueType::Number,
                                              db::ValueType::Long,     db::ValueType::Date,
                                              db::ValueType::DateTime, db::ValueType::LongText};
        // With typed false every column type is unknown, so compile must also work without types.
        if (!typed || column < 0 || column >= kColumns) {
            return std::nullopt;
        }
        return types[column];
    }
    QVariant argument(const QString& name, bool* found) const override {
        *found = name.compare(QLatin1String("p_day"), Qt::CaseInsensitive) == 0;
        return *found ? QVariant(QDate(2024, 1, 1)) : QVariant();
    }
    std::pair<int, int> groupRange(int row, int level) const override {
        if (level <= 0 || row < 1) {
            return {1, rows};
        }
        // Groups hold level+1 rows: at level 1, row 4 gives first = (3/2)*2+1 = 3 and the range
        // 3..4; at level 2, row 4 gives 4..min(rows, 6). A level of 0 or less, or row 0, gives the
        // whole table.
        const int first = ((row - 1) / (level + 1)) * (level + 1) + 1;
        return {first, std::min(rows, first + level)};
    }
    // Fixed page 2 of 3, and current row 1 unless the table is empty.
    int page() const override { return 2; }
    int pageCount() const override { return 3; }
    int currentRow() const override { return rows > 0 ? 1 : 0; }
};

// The one DataStore used for every input; gDesigned is the definition each input starts from, and
// gRows is the row count that fill uses again after a compute line.
DataStore* gStore = nullptr;
ViewDefinition* gDesigned = nullptr;
int gRows = 5;

void fill(DataStore& ds, int rows) {
    ds.reset();
    for (int r = 1; r <= rows; ++r) {
        // Rows are inserted at 0, and the check requires the call to answer r, so each new row
        // lands at the end as row r.
        check(ds.insertRow(0) == r, "insertRow");
        for (int c = 1; c <= ds.columnCount(); ++c) {
            // Columns start at 1, and setItem must answer 1 for every cell.
            check(ds.setItem(r, c, cell(r, c)) == 1, "setItem");
        }
    }
}

std::string where(const QString& text) {
    return "'" + text.toStdString() + "'";
}

void checkErrors(const Expression& e, const QString& text) {
    check(e.text() == text, "the text is not kept", where(text));
    if (e.isValid()) {
        // A valid expression has no error text, a position of -1 and no negative column index.
        check(e.errorText().isEmpty() && e.errorPosition() == -1, "a valid expression has an error",
              where(text));
        for (int c : e.columns()) {
            check(c >= 0, "a column out of range", where(text));
        }
    } else {
        check(!e.errorText().isEmpty(), "an error without a message", where(text));
        // The position may equal the text's length, which points just past its last character.
        check(e.errorPosition() >= 0 && e.errorPosition() <= text.size(),
              "an error outside the text",
              where(text) + " at " + std::to_string(e.errorPosition()));
    }
}

void evaluateAlone(const QString& text) {
    Table table;
    // Rows (1 to 7) and typing follow from the text's length, so the same text always meets the
    // same table; length 10 gives 4 rows, typed.
    table.rows = 1 + static_cast<int>(text.size() % 7);
    table.typed = text.size() % 2 == 0;
    const Expression e = Expression::compile(text, table);
    checkErrors(e, text);
    // test runs on a copy, so a copied expression is exercised as well.
    const Expression copy = e;
    std::vector<QVariant> values;
    // Rows 0 and rows+1 lie outside the table on purpose.
    for (int row = 0; row <= table.rows + 1; ++row) {
        values.push_back(e.evaluate(table, row));
        (void)copy.test(table, row);
        (void)e.resultType();
    }
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        // Neighbouring results must compare consistently: if a is above b then b is below a, and
        // they are equal only if equal both ways.
        const int ab = compareValues(values[i], values[i + 1]);
        const int ba = compareValues(values[i + 1], values[i]);
        check((ab > 0) == (ba < 0) && (ab == 0) == (ba == 0), "an order that is not one",
              where(values[i].toString()) + " vs " + where(values[i + 1].toString()));
    }
    // Whatever the operator typed, quoted, reads back as exactly that.
    const Expression literal = Expression::compile(quoteLiteral(text), table);
    check(literal.isValid() && literal.evaluate(table, 1).toString() == text,
          "a quoted literal does not read back", where(text));
    (void)parseSort(text, table);
}

void onView(DataStore& ds, const QString& verb, const QString& rest) {
    // Visible plus filtered rows is the count that filter and sort must keep.
    const int total = ds.rowCount() + ds.filteredCount();
    if (verb == QLatin1String("rows")) {
        // Clamped to 0..12; text that is not a number reads as 0 rows.
        gRows = std::clamp(rest.trimmed().toInt(), 0, 12);
        fill(ds, gRows);
    } else if (verb == QLatin1String("compute1") || verb == QLatin1String("compute2")) {
        // On the present definition, so that two lines can close a loop between the fields.
        ViewDefinition def = ds.definition();
        // compute1 replaces c1's expression and compute2 replaces c2's, each starting from the
        // view's present definition.
        def.object(verb == QLatin1String("compute1") ? QStringLiteral("c1") : QStringLiteral("c2"))
            ->expression = rest;
        // Both expressions are kept as text to prove that a refused definition left them alone.
        const QString before = ds.describe(QStringLiteral("c1.expression c2.expression"));
        if (ds.setDefinition(def)) {
            // An accepted definition is followed by a refill with gRows rows.
            fill(ds, gRows);
        } else {
            // A field that needs its own value is refused, and the view stays as it was.
            check(ds.describe(QStringLiteral("c1.expression c2.expression")) == before &&
                      ds.rowCount() + ds.filteredCount() == total,
                  "a refused definition changed the view", where(rest));
        }
        // Rows 0 and rowCount+1 are included, so out-of-range rows are asked for as well.
        for (int row = 0; row <= ds.rowCount() + 1; ++row) {
            ds.objectValue(row, QStringLiteral("c1"));
            ds.objectValue(row, QStringLiteral("c2"));
            ds.displayText(row, QStringLiteral("c1"));
        }
    } else if (verb == QLatin1String("filter")) {
        // Only a filter that setFilter answers 1 for is applied; a refused one is skipped.
        if (ds.setFilter(rest) == 1) {
            ds.filter();
            check(ds.rowCount() + ds.filteredCount() == total, "a filter lost rows", where(rest));
            // Clearing the filter must make every row visible again.
            ds.setFilter(QString());
            ds.filter();
            check(ds.rowCount() == total, "rows did not come back", where(rest));
        }
    } else if (verb == QLatin1String("sort")) {
        if (ds.setSort(rest) == 1) {
            ds.sort();
            check(ds.rowCount() + ds.filteredCount() == total, "a sort lost rows", where(rest));
            // After a sort, group computation and the group ranges at level 1 are run to prove
            // they come back.
            ds.groupCalc();
            ds.groupRanges(1);
        }
    } else if (verb == QLatin1String("find")) {
        const int n = ds.rowCount();
        // Searching forward from 1 to n and backward from n to 1.
        const int first = ds.find(rest, 1, n);
        const int last = ds.find(rest, n, 1);
        check(first >= -1 && first <= n && last >= -1 && last <= n, "find out of range",
              where(rest));
        // A match found in one direction must also be found in the other.
        check((first <= 0) == (last <= 0), "found one way only", where(rest));
        if (first > 1) {
            // The forward answer is the first match, so rows 1..first-1 must hold none.
            check(ds.find(rest, 1, first - 1) == 0, "find skipped a row", where(rest));
        }
        if (first > 0) {
            // The backward search finds the last match, which cannot come before the first.
            check(last >= first, "found backwards before forwards", where(rest));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    // Registering the view by name lets DataStore("fz_expr") find it; gDesigned keeps a copy that
    // compute lines never touch.
    const auto def = ViewDefinition::fromJson(kView);
    check(def.has_value(), "the view does not load");
    ViewDefinition::registerView(*def);
    gDesigned = new ViewDefinition(*def);
    gStore = new DataStore(QStringLiteral("fz_expr"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DataStore& ds = *gStore;
    gRows = 5;
    // Each input starts from the designed definition and 5 rows, so compute lines from one input
    // do not carry into the next.
    check(ds.setDefinition(*gDesigned), "the view is refused");
    fill(ds, gRows);
    const QString input =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& line : input.split(QLatin1Char('\n'))) {
        // The verb runs up to the first space: "sort code D, qty A" gives the verb sort and the
        // rest "code D, qty A"; a line without a space is all verb, with an empty rest.
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString verb = blank < 0 ? line : line.left(blank);
        const QString rest = blank < 0 ? QString() : line.mid(blank + 1);
        static const char* const verbs[] = {"rows", "filter",   "sort",
                                            "find", "compute1", "compute2"};
        // A line whose first word is not a verb is evaluated whole as an expression, once on its
        // own and once against each row of the view.
        if (std::any_of(std::begin(verbs), std::end(verbs),
                        [&](const char* v) { return verb == QLatin1String(v); })) {
            onView(ds, verb, rest);
            continue;
        }
        evaluateAlone(line);
        for (int row = 0; row <= ds.rowCount() + 1; ++row) {
            // Evaluated for rows 0 to rowCount+1 of the view as it stands after the earlier lines.
            ds.evaluate(line, row);
        }
    }
    return 0;
}

namespace dulo::fuzz {

std::vector<std::string> corpus() {
    // Multi-line entries chain view work: "compute1 c2" followed by "compute2 c1 * 2" makes c1 and
    // c2 need each other, so the second definition must be refused, and "compute1 c1 +c1 +c1"
    // needs its own value.
    return {
        "qty * 2 + cnt / 3",
        "if(isnull(code), 'none', left(code, 2) + mid(note, 2, 3))",
        "round(qty, 2) > 0.47 and not (cnt <> -1 or day < date('2024-03-01'))",
        "string(stamp, 'yyyy-mm-dd hh:mm:ss') + string(qty, '#,##0.00')",
        "sum(qty for all) / count(code for group 1)",
        "rows 0\nsum(qty for all)\ncount(code for all)\nc2",
        "compute1 c1 + 1\nc1",
        "compute1 c2\ncompute2 c1 * 2\nc2",
        "compute1 c1 +c1 +c1",
        "compute2 sum(c1 for group 1)\nc2\ncompute1 c2 / count(qty for all)\nc1",
        "filter qty > 0\nsort code D, qty A\nfind cnt = -3",
        "sort #2 A #1 D\nfind day > date('2024-05-01')\nrows 12\nfilter isnull(code)",
        "int(number('1e300') * 1e300) + len(trim('  x  ')) + rgb(255, 0, 256)",
        "getrow() + currentrow() + page() + pagecount() - today() = today()",
        "'~'~\"~~~n' + \"t~t\" + right(:p_day, 3)",
        "((((((((((qty))))))))))",
        "- - - - not not 1",
        "cnt / 0 + qty / 0 + int(-9.2e18) + round(qty, 400) + round(qty, -400)",
    };
}

std::vector<std::string> dictionary() {
    // Column names, #n column numbers, a known and an unknown argument, operators, function heads,
    // the verbs after a line break, numeric limits and digits outside ASCII.
    return {"qty",         "cnt",
            "code",        "day",
            "stamp",       "note",
            "c1",          "c2",
            "#0",          "#7",
            ":p_day",      ":nope",
            "(",           ")",
            ",",           "'",
            "\"",          "~",
            "+",           "-",
            "*",           "/",
            "=",           "<>",
            "<=",          ">=",
            " and ",       " or ",
            " not ",       "if(",
            "sum(",        "count(",
            " for all",    " for group ",
            "round(",      "mid(",
            "left(",       "right(",
            "string(",     "number(",
            "date(",       "int(",
            "len(",        "trim(",
            "isnull(",     "rgb(",
            "getrow()",    "today()",
            "page()",      "\nrows ",
            "\nfilter ",   "\nsort ",
            "\nfind ",     "\ncompute1 ",
            "\ncompute2 ", " A",
            " D",          "99999999999999999999",
            "1e308",       "-9223372036854775808",
            "１２",        "٣",
            "0.000"};
}

}  // namespace dulo::fuzz
