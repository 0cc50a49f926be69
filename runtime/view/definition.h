#pragma once
// The in-memory definition of a view (`dw_…`): what it reads, what it writes back, and how it
// looks. A definition is a plain value: a DataStore owns its own copy, so Modify on one view
// never shows in another view of the same name. Definitions are written as JSON files (see
// README.md in this folder) and loaded from Qt resources by name.

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

#include "runtime/db/value.h"

namespace dulo::view {

// The column types a view knows are the value types of the database layer, one enumeration for
// both. char(n) carries its GBK byte width in Column::width.
using ColumnType = db::ValueType;

struct Argument {
    QString name;
    ColumnType type = ColumnType::Char;
};

struct Column {
    QString name;    // the view's name for the column (`bd_qntty`)
    QString dbName;  // the name in the update table (`line.qty` → `qty`)
    ColumnType type = ColumnType::Char;
    int width = 0;           // char(n): n GBK bytes; 0 = no limit (long text, numbers, dates)
    bool key = false;        // part of the update key
    bool updatable = false;  // written by Update
};

// Where the view writes: one table, by key. An empty table means the view is read-only.
struct UpdateRules {
    QString table;
    bool isEmpty() const { return table.isEmpty(); }
};

enum class Style { Grid, Tabular, Freeform, Composite };

enum class BandKind { Header, Detail, GroupHeader, GroupTrailer, Summary, Footer };

// A band: kind plus, for group bands, the group level (1-based).
struct Band {
    BandKind kind = BandKind::Detail;
    int group = 0;
    friend bool operator==(const Band&, const Band&) = default;
};

struct Group {
    QStringList by;  // columns or computed fields whose change starts a new group
    int headerHeight = 0;
    int trailerHeight = 0;
    bool newPage = false;  // a new page at every group change
};

enum class ObjectKind { Column, Text, Compute, Report, Rectangle, Line, Picture };
enum class Alignment { Left, Center, Right };
enum class Border { None, Box, Shadow, Lowered, Raised, Underline };

struct Font {
    QString face = QStringLiteral("宋体");
    int size = 10;     // points
    int weight = 400;  // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    friend bool operator==(const Font&, const Font&) = default;
};

enum class EditKind { Edit, DropDownList, DropDownView, CheckBox, EditMask };
enum class LetterCase { Any, Upper, Lower };

struct EditStyle {
    EditKind kind = EditKind::Edit;
    int limit = 0;  // characters the cell accepts; 0 = none
    LetterCase letterCase = LetterCase::Any;
    bool displayOnly = false;
    bool emptyIsNull = false;  // an emptied cell stores null, not ""
    bool password = false;     // typed characters show as asterisks; the stored value never shows
    // DropDownList: display text → data value, in list order.
    QList<QPair<QString, QVariant>> values;
    // DropDownView: the lookup view and which of its columns show and store.
    QString view;
    QString displayColumn;
    QString dataColumn;
    // DropDownList, DropDownView: the text field takes typed text besides the list's entries.
    bool allowEdit = false;
    // CheckBox
    QVariant on;
    QVariant off;
    QString checkText;
    // EditMask
    QString mask;
};

// An argument handed to a nested report: an expression evaluated on the parent row.
struct ReportArgument {
    QString name;
    QString expression;
};

struct ViewObject {
    QString name;
    ObjectKind kind = ObjectKind::Text;
    Band band;
    int x = 0;  // layout units; a line runs from (x, y) to (x + width, y + height)
    int y = 0;
    int width = 0;
    int height = 0;
    bool visible = true;
    QString visibleExpression;  // shown per row where it answers true; empty = `visible`
    Font font;
    QColor color = Qt::black;
    QColor background;  // invalid = transparent
    Alignment alignment = Alignment::Left;
    Border border = Border::None;
    int penWidth = 1;  // rectangle/line

    QString text;                  // Text: its text
    QString column;                // Column: the view column it shows
    QString expression;            // Compute: the expression
    QString format;                // display format (Column, Compute)
    QString formatExpression;      // per-row display format
    QString colorExpression;       // per-row text colour (an RGB long)
    QString backgroundExpression;  // per-row background colour (an RGB long)
    QString protectExpression;     // Column: per-row, non-zero = no input
    int tabOrder = 0;              // Column: 0 = takes no input
    EditStyle edit;                // Column
    QString report;                // Report: the nested view's name
    QList<ReportArgument> reportArguments;
    bool autoHeight = false;  // Report: grows with its rows
    QString picture;          // Picture: file name
};

struct Margins {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    friend bool operator==(const Margins&, const Margins&) = default;
};

enum class Orientation { Default, Landscape, Portrait };

struct Print {
    QString documentName;
    Orientation orientation = Orientation::Default;
    int paperSize = 0;  // 0 = the printer's default; else a QPageSize::PageSizeId
    Margins margins;
    int rowsPerPage = 0;  // 0 = as many as fit
};

struct Presentation {
    Style style = Style::Grid;
    int headerHeight = 0;
    int detailHeight = 72;
    int summaryHeight = 0;
    int footerHeight = 0;
    QList<Group> groups;
    QList<ViewObject> objects;  // drawing order; a grid shows its column objects in this order
    QColor background = Qt::white;
    Print print;
};

class ViewDefinition {
  public:
    QString name;
    QString sql;  // retrieve SQL; arguments appear as :name and are bound, never spliced
    QList<Argument> arguments;
    QList<Column> columns;
    UpdateRules update;
    Presentation presentation;
    QString sort;    // the view's own sort criteria ("id A")
    QString filter;  // the view's own filter
    bool readOnly = false;

    // Parses a JSON definition. On failure answers nullopt and puts the reason into *error.
    static std::optional<ViewDefinition> fromJson(const QByteArray& json, QString* error = nullptr);
    // Loads a definition file (a resource path such as ":/views/dw_sc_edit.json").
    static std::optional<ViewDefinition> load(const QString& path, QString* error = nullptr);
    // Loads the view `name` from ":/views/<name>.json"; loaded files are cached.
    static std::optional<ViewDefinition> byName(const QString& name, QString* error = nullptr);
    // Makes a definition known by its name without a file (views built in code, tests); it then
    // serves byName, nested reports and drop-down views.
    static void registerView(const ViewDefinition& definition);

    // Index of a column by name (case-insensitive), -1 when none.
    int columnIndex(const QString& name) const;
    const Column* column(const QString& name) const;
    // An object by name (case-insensitive), nullptr when none.
    const ViewObject* object(const QString& name) const;
    ViewObject* object(const QString& name);
    // The column object showing `column`, nullptr when none.
    const ViewObject* columnObject(const QString& column) const;
    // The band's height (group bands by their group level).
    int bandHeight(const Band& band) const;
    bool hasUpdateTable() const { return !update.isEmpty(); }
    // The first computed field whose expression needs its own value, directly or through other
    // computed fields (`c = sum(c for all)`); empty when none. Such a field has no value.
    QString selfReferringCompute() const;
};

}  // namespace dulo::view
