// The saved layout of the goods grid (the operator's column order, widths and visibility). A
// text that Create refuses changes nothing; one it takes is what the layout then says, drops the
// rows, and saves again as the same text; whatever Modify does to the grid still saves as a
// layout that loads back. Columns shown never overlap and headings stay over their columns.
//
// An input is lines: "create TEXT", "modify ASSIGNMENTS" or "rows N".

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "fuzz/driver.h"
#include "runtime/view/datastore.h"

namespace {

using dulo::fuzz::check;
using namespace dulo::view;

// Must name the view that LLVMFuzzerInitialize loads from dw_mtrl_grid_edit.json.
const QString kView = QStringLiteral("dw_mtrl_grid_edit");
// A copy of the grid as designed. setDefinition restores it at the start of every input, so one
// input's create or modify never carries into the next.
ViewDefinition* gDesigned = nullptr;
DataStore* gStore = nullptr;
// Filled once, in presentation order, from objects of kind Column in the detail band. checkGrid
// requires the saved layout to name exactly this many, and only these.
QStringList gColumns;  // the grid's columns as designed

// The answer is JSON text, which checkGrid and create read through its columns array of name,
// width and visible.
QString syntaxOf(const DataStore& ds) {
    return ds.describe(QStringLiteral("DataWindow.Syntax"));
}

// The geometry of every object: what a refused text must leave alone.
QString geometry(const DataStore& ds) {
    QStringList out;
    for (const ViewObject& o : ds.definition().presentation.objects) {
        out << ds.describe(o.name + QStringLiteral(".x ") + o.name + QStringLiteral(".width ") +
                           o.name + QStringLiteral(".visible"));
    }
    return out.join(QLatin1Char('|'));
}

// QString::toInt gives 0 for an answer that is not a number, so an unanswered attribute reads as
// 0.
int number(const DataStore& ds, const QString& object, const char* attr) {
    return ds.describe(object + QLatin1Char('.') + QLatin1String(attr)).toInt();
}

// Shown columns are walked in saved order and each must start at or after the end of the previous
// shown one. For example, x 10 and width 100 end at 110, so the next shown column needs x >= 110.
// Hidden columns neither check nor move that end.
void checkGrid(const DataStore& ds, const std::string& input) {
    const QJsonArray saved = QJsonDocument::fromJson(syntaxOf(ds).toUtf8())
                                 .object()
                                 .value(QLatin1String("columns"))
                                 .toArray();
    check(saved.size() == gColumns.size(), "the saved layout lost columns", input);
    // Starting at the lowest int lets the first shown column sit at any x.
    int end = std::numeric_limits<int>::min();
    for (const QJsonValue& v : saved) {
        const QString name = v.toObject().value(QLatin1String("name")).toString();
        check(gColumns.contains(name), "the saved layout names a stranger", input);
        if (number(ds, name, "visible") == 0) {
            continue;
        }
        const int x = number(ds, name, "x");
        check(x >= end, "columns shown overlap", input + " at " + name.toStdString());
        end = x + number(ds, name, "width");
        // Each column's heading is the object named <column>_t, and it must share the column's x
        // and width.
        const QString heading = name + QStringLiteral("_t");
        check(number(ds, heading, "x") == x &&
                  number(ds, heading, "width") == number(ds, name, "width"),
              "a heading left its column", input + " at " + name.toStdString());
    }
    // What is saved loads back as itself.
    const QString text = syntaxOf(ds);
    // The text is loaded into a clone so that the store under test is not touched. Loading must
    // succeed, and saving again must give identical text.
    std::unique_ptr<DataStore> other = ds.clone();
    check(other->create(text) == 1, "a saved layout does not load back", text.toStdString());
    check(syntaxOf(*other) == text, "a saved layout loads back otherwise",
          text.toStdString() + " became " + syntaxOf(*other).toStdString());
}

// The saved text, geometry and row count are taken before create, so a refusal (-1) can be checked
// to have changed none of them.
void create(DataStore& ds, const QString& text, const std::string& input) {
    const QString syntax = syntaxOf(ds);
    const QString shape = geometry(ds);
    const int rows = ds.rowCount();
    const int r = ds.create(text);
    check(r == 1 || r == -1, "create answers neither 1 nor -1", input);
    if (r == -1) {
        check(syntaxOf(ds) == syntax && geometry(ds) == shape && ds.rowCount() == rows,
              "a refused layout changed the grid", input);
        return;
    }
    // An accepted layout drops the rows, which is why each input adds rows first.
    check(ds.rowCount() == 0, "create kept the rows", input);
    // The columns the text names lead, in its order, with its widths and visibility.
    const QJsonArray asked =
        QJsonDocument::fromJson(text.toUtf8()).object().value(QLatin1String("columns")).toArray();
    const QJsonArray saved = QJsonDocument::fromJson(syntaxOf(ds).toUtf8())
                                 .object()
                                 .value(QLatin1String("columns"))
                                 .toArray();
    // The saved list may hold more columns than the text names, but the named ones come first, in
    // the text's order. Names compare without case, so "MTRL_ID" matches "mtrl_id". Widths compare
    // as ints and visibility as bools.
    check(saved.size() >= asked.size(), "the layout lost columns", input);
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const QJsonObject a = asked[i].toObject();
        const QJsonObject s = saved[i].toObject();
        check(a.value(QLatin1String("name"))
                          .toString()
                          .compare(s.value(QLatin1String("name")).toString(),
                                   Qt::CaseInsensitive) == 0 &&
                  a.value(QLatin1String("width")).toInt() ==
                      s.value(QLatin1String("width")).toInt() &&
                  a.value(QLatin1String("visible")).toBool() ==
                      s.value(QLatin1String("visible")).toBool(),
              "the layout is not what the text said", input);
    }
}

// Each row is appended with column 1 set to "A<row>". A row number of 0 or less fails the check.
void addRows(DataStore& ds, int n) {
    for (int i = 0; i < n; ++i) {
        const int row = ds.insertRow(0);
        check(row > 0 && ds.setItem(row, 1, QStringLiteral("A%1").arg(row)) == 1, "insertRow");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    QString error;
    const auto def = ViewDefinition::load(
        QStringLiteral(DULO_SOURCE_DIR "/client/codes/views/dw_mtrl_grid_edit.json"), &error);
    check(def.has_value(), "the goods grid does not load", error.toStdString());
    ViewDefinition::registerView(*def);
    // Kept apart from the registered view so that every input can be reset to it.
    gDesigned = new ViewDefinition(*def);
    for (const ViewObject& o : def->presentation.objects) {
        if (o.kind == ObjectKind::Column && o.band.kind == BandKind::Detail) {
            gColumns << o.name;
        }
    }
    gStore = new DataStore(kView);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DataStore& ds = *gStore;
    // Restores the designed grid, then adds two rows so that an accepted create has rows to drop.
    check(ds.setDefinition(*gDesigned), "the goods grid is refused");
    addRows(ds, 2);
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (const QString& line :
         QString::fromUtf8(input.data(), static_cast<qsizetype>(size)).split(QLatin1Char('\n'))) {
        // The verb runs up to the first space and the rest follows it. An unknown verb, or an
        // empty line, skips checkGrid.
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString verb = blank < 0 ? line : line.left(blank);
        const QString rest = blank < 0 ? QString() : line.mid(blank + 1);
        if (verb == QLatin1String("create")) {
            create(ds, rest, input);
        } else if (verb == QLatin1String("modify")) {
            // What modify answers is not checked. The grid must only still keep checkGrid's rules
            // afterwards.
            ds.modify(rest);
        } else if (verb == QLatin1String("rows")) {
            // The count is clamped to 0..5: "rows 9" adds 5 and "rows x" adds 0.
            addRows(ds, std::clamp(rest.toInt(), 0, 5));
        } else {
            continue;
        }
        checkGrid(ds, input);
    }
    return 0;
}

namespace dulo::fuzz {

std::vector<std::string> corpus() {
    // This runs after LLVMFuzzerInitialize, while gStore still holds the designed grid, so
    // designed is the grid's own saved text.
    const std::string designed = syntaxOf(*gStore).toStdString();
    // Positions a grid never saves: the class column over the extra unit, the extra unit right
    // of the factor after it.
    const auto changed = [&](const char* from, const char* to) {
        // The replacement is literal. If `from` does not occur in the text, the seed is the
        // designed text unchanged.
        return QString::fromStdString(designed)
            .replace(QLatin1String(from), QLatin1String(to))
            .toStdString();
    };
    // Further seeds cover a reordered two-column subset with one hidden, an empty column list
    // followed by rows and the designed text, chains of modify, layout 2, another view's name, and
    // one name given twice in different case.
    return {
        "create " + changed("\"width\":384", "\"width\":1384") + "\nmodify mtrl_id.width=100000",
        "create " + changed("\"x\":1818", "\"x\":5818"),
        "create " + designed,
        "create {\"layout\":1,\"view\":\"dw_mtrl_grid_edit\",\"columns\":[{\"name\":\"mtrl_name\","
        "\"width\":300,\"visible\":true},{\"name\":\"mtrl_id\",\"width\":1,\"visible\":false}]}",
        "create {\"layout\":1,\"view\":\"dw_mtrl_grid_edit\",\"columns\":[]}\nrows 2\ncreate " +
            designed,
        "modify mtrl_id.width=50 mtrl_name.visible=0\nmodify mtrl_name.visible=1\nmodify "
        "mtrl_units.x=1",
        "modify mtrl_convdig.visible=0\ncreate " + designed + "\nmodify mtrl_id.width=100000",
        "create {\"layout\":2,\"view\":\"dw_mtrl_grid_edit\",\"columns\":[]}",
        "create {\"layout\":1,\"view\":\"dw_other\",\"columns\":[]}",
        "create {\"layout\":1,\"view\":\"dw_mtrl_grid_edit\",\"columns\":[{\"name\":\"MTRL_ID\","
        "\"width\":10,\"visible\":true},{\"name\":\"mtrl_id\",\"width\":10,\"visible\":true}]}",
    };
}

std::vector<std::string> dictionary() {
    std::vector<std::string> words = {
        "\ncreate ",
        "\nmodify ",
        "\nrows 3",
        "{",
        "}",
        "[",
        "]",
        ",",
        ":",
        "\"",
        "true",
        "false",
        "null",
        "1.5",
        "0",
        "-1",
        "100000",
        "100001",
        "1e9",
        "\"layout\":1",
        "\"view\":\"dw_mtrl_grid_edit\"",
        "\"columns\":",
        "\"width\":",
        "\"visible\":",
        "\"name\":",
        ".width=",
        ".visible=",
        ".x=",
        "=0 ",
        "=1 ",
        "mtrl_id_t",
        "datawindow.header.height=",
    };
    // Every designed column name is added, so mutations can aim at real objects.
    for (const QString& c : gColumns) {
        words.push_back(c.toStdString());
    }
    return words;
}

}  // namespace dulo::fuzz
