// Describe, Modify and the saved presentation (DataWindow.Syntax / Create) of a DataStore, and
// the grid's column order that they change.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "runtime/view/datastore.h"
#include "runtime/view/datastore_p.h"

namespace dulo::view {

namespace {

// The largest position or size a saved layout may give a column, in layout units.
constexpr int kLargestSize = 100000;

// Grid columns are the detail-band columns and computes; only these enter gridOrder, while
// headings and objects of other bands follow them as companions.
bool isGridColumn(const ViewObject& o) {
    return o.band.kind == BandKind::Detail &&
           (o.kind == ObjectKind::Column || o.kind == ObjectKind::Compute);
}

// Describe answers boolean attributes such as readonly and edit.displayonly in this form, and
// toBool reads it back, so a value read can be written again.
QString yesNo(bool b) {
    return b ? QStringLiteral("yes") : QStringLiteral("no");
}

// Blanks are trimmed and case is ignored: 1/yes/true and 0/no/false are accepted. Anything else,
// the empty string included, gives nullopt, so the attribute writer refuses the value and leaves
// the slot as it was.
std::optional<bool> toBool(const QString& value) {
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("1") || v == QLatin1String("yes") || v == QLatin1String("true")) {
        return true;
    }
    if (v == QLatin1String("0") || v == QLatin1String("no") || v == QLatin1String("false")) {
        return false;
    }
    return std::nullopt;
}

// A base-10 int after trimming. "12abc", "" and values beyond int range give nullopt rather than a
// partial number.
std::optional<int> toInt(const QString& value) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Attributes that only travel with the view, with what they read before anyone sets them.
const QMap<QString, QString>& freeAttributes() {
    // Modify stores these keys in d->attributes without checking the value. Describe answers the
    // stored text, or this default when the key was never set. The keys are lower case because
    // both callers lower the key first.
    static const QMap<QString, QString> defaults{
        {QStringLiteral("datawindow.zoom"), QStringLiteral("100")},
        {QStringLiteral("datawindow.print.copies"), QStringLiteral("1")},
        {QStringLiteral("datawindow.print.page.range"), QString()},
        {QStringLiteral("datawindow.print.preview"), QStringLiteral("no")},
        {QStringLiteral("datawindow.print.preview.rulers"), QStringLiteral("no")},
        {QStringLiteral("datawindow.print.preview.zoom"), QStringLiteral("100")},
        {QStringLiteral("datawindow.print.collate"), QStringLiteral("yes")},
    };
    return defaults;
}

// A colour as the platform writes it: an RGB long (red + 256 green + 65536 blue).
QString colorText(const QColor& c) {
    // Alpha is dropped. Example: red 255, green 0, blue 0 gives 255; pure blue gives 65536 * 255 =
    // 16711680.
    return QString::number(c.red() + 256 * c.green() + 65536 * c.blue());
}

// A number is split back into bytes, the inverse of colorText: 16711680 gives (0, 0, 255), and
// bits above the third byte are ignored. Any other text goes to QColor's own parser (names,
// #rrggbb), and text it rejects gives nullopt.
std::optional<QColor> parseColor(const QString& v) {
    if (auto n = toInt(v)) {
        return QColor(*n & 0xff, (*n >> 8) & 0xff, (*n >> 16) & 0xff);
    }
    QColor c(v.trimmed());
    return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
}

// The alignment writer compares its trimmed input with these same strings, so only "0", "1" and
// "2" can be written.
QString alignmentText(Alignment a) {
    switch (a) {
        case Alignment::Left:
            return QStringLiteral("0");
        case Alignment::Right:
            return QStringLiteral("1");
        case Alignment::Center:
            return QStringLiteral("2");
    }
    return QStringLiteral("0");
}

// Answers the read-only "type" attribute; a picture reads as "bitmap".
QString kindText(ObjectKind k) {
    switch (k) {
        case ObjectKind::Column:
            return QStringLiteral("column");
        case ObjectKind::Text:
            return QStringLiteral("text");
        case ObjectKind::Compute:
            return QStringLiteral("compute");
        case ObjectKind::Report:
            return QStringLiteral("report");
        case ObjectKind::Rectangle:
            return QStringLiteral("rectangle");
        case ObjectKind::Line:
            return QStringLiteral("line");
        case ObjectKind::Picture:
            return QStringLiteral("bitmap");
    }
    return {};
}

// Answers the read-only "band" attribute. Group bands carry their level: the header of group 2
// reads "header.2".
QString bandText(const Band& b) {
    switch (b.kind) {
        case BandKind::Header:
            return QStringLiteral("header");
        case BandKind::Detail:
            return QStringLiteral("detail");
        case BandKind::Summary:
            return QStringLiteral("summary");
        case BandKind::Footer:
            return QStringLiteral("footer");
        case BandKind::GroupHeader:
            return QStringLiteral("header.%1").arg(b.group);
        case BandKind::GroupTrailer:
            return QStringLiteral("trailer.%1").arg(b.group);
    }
    return {};
}

// The band a "datawindow.<band>.height" names; nullopt when none.
std::optional<Band> bandOf(const QString& key, int groups) {
    // Callers pass the key already lower-cased. Example: "datawindow.trailer.2.height" captures
    // kind "trailer" and level "2".
    static const QRegularExpression re(QStringLiteral(
        R"(^datawindow\.(header|detail|summary|footer|trailer)(?:\.(\d+))?\.height$)"));
    const auto m = re.match(key);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const QString kind = m.captured(1);
    const QString level = m.captured(2);
    // With a level, only header and trailer qualify, and only for an existing group 1..groups.
    // With one group, "datawindow.header.2.height" gives nullopt, and the key then falls through
    // to the other lookups, ending as "!" in Describe or a refusal in Modify.
    if (!level.isEmpty()) {
        const int g = level.toInt();
        if (g < 1 || g > groups || kind == QLatin1String("detail") ||
            kind == QLatin1String("summary") || kind == QLatin1String("footer")) {
            return std::nullopt;
        }
        return Band{
            kind == QLatin1String("header") ? BandKind::GroupHeader : BandKind::GroupTrailer, g};
    }
    // The trailer exists only per group, so a plain "datawindow.trailer.height" names no band.
    if (kind == QLatin1String("trailer")) {
        return std::nullopt;
    }
    static const QMap<QString, BandKind> kinds{{QStringLiteral("header"), BandKind::Header},
                                               {QStringLiteral("detail"), BandKind::Detail},
                                               {QStringLiteral("summary"), BandKind::Summary},
                                               {QStringLiteral("footer"), BandKind::Footer}};
    // Here kind can only be header, detail, summary or footer, because trailer has already
    // returned.
    return Band{kinds.value(kind), 0};
}

// Band.group counts from 1, while the groups vector counts from 0. bandOf only yields levels
// 1..groups, so the index stays inside the vector.
int* bandHeightSlot(Presentation& p, const Band& b) {
    switch (b.kind) {
        case BandKind::Header:
            return &p.headerHeight;
        case BandKind::Detail:
            return &p.detailHeight;
        case BandKind::Summary:
            return &p.summaryHeight;
        case BandKind::Footer:
            return &p.footerHeight;
        case BandKind::GroupHeader:
            return &p.groups[b.group - 1].headerHeight;
        case BandKind::GroupTrailer:
            return &p.groups[b.group - 1].trailerHeight;
    }
    return nullptr;
}

// Splits "a.b=value c.d='quoted value'" into pairs; values lose their quotes and the
// platform's escapes (~t tab, ~' ~" ~~).
std::optional<QList<QPair<QString, QString>>> parseAssignments(const QString& text,
                                                               QString* error) {
    // Scans pairs of key, optional blanks, '=', optional blanks and value, one after another. An
    // error is reported at the 1-based column where the failing key began, and no pair is returned
    // at all, so Modify changes nothing.
    QList<QPair<QString, QString>> out;
    int i = 0;
    const int n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text[i].isSpace()) {
            ++i;
        }
    };
    while (true) {
        skipBlanks();
        if (i >= n) {
            break;
        }
        const int keyStart = i;
        // A key ends at '=' or at a blank, which allows blanks before the '='.
        while (i < n && text[i] != QLatin1Char('=') && !text[i].isSpace()) {
            ++i;
        }
        const QString key = text.mid(keyStart, i - keyStart);
        skipBlanks();
        // This also catches text that starts with '=' (an empty key) and a key left without a
        // value.
        if (i >= n || text[i] != QLatin1Char('=') || key.isEmpty()) {
            *error = QStringLiteral("Line 1 Column %1: incorrect syntax.").arg(keyStart + 1);
            return std::nullopt;
        }
        ++i;
        skipBlanks();
        QString value;
        // Either quote character opens a value, and only the same character closes it. A tilde
        // takes the next character literally, except that ~t becomes a tab: 'a~tb' yields
        // "a<TAB>b". A tilde that is the last character stays as it is.
        if (i < n && (text[i] == QLatin1Char('\'') || text[i] == QLatin1Char('"'))) {
            const QChar quote = text[i++];
            bool closed = false;
            while (i < n) {
                const QChar c = text[i];
                if (c == QLatin1Char('~') && i + 1 < n) {
                    const QChar e = text[i + 1];
                    value += e == QLatin1Char('t') ? QChar(QLatin1Char('\t')) : e;
                    i += 2;
                    continue;
                }
                if (c == quote) {
                    ++i;
                    closed = true;
                    break;
                }
                value += c;
                ++i;
            }
            // Reaching the end of the text inside the quotes fails the whole text.
            if (!closed) {
                *error = QStringLiteral("Line 1 Column %1: unterminated string.").arg(keyStart + 1);
                return std::nullopt;
            }
        } else {
            // An unquoted value runs to the next blank, and its tildes are kept as written. Only
            // quoted values get escapes, so only they can carry a tab and an expression.
            while (i < n && !text[i].isSpace()) {
                value += text[i++];
            }
        }
        // Duplicate keys are kept in order, so Modify applies the later one last.
        out.append({key, value});
    }
    return out;
}

// A value "default<TAB>expression": the default and, after the tab, a per-row expression
// (which may itself stand in double quotes).
QPair<QString, QString> splitExpression(const QString& value) {
    // Only the first tab splits, and only the expression part is trimmed. Example: "0<TAB> \"qty >
    // 0\"" gives {"0", "qty > 0"}. Without a tab, the expression is empty.
    const int tab = value.indexOf(QLatin1Char('\t'));
    if (tab < 0) {
        return {value, QString()};
    }
    QString expr = value.mid(tab + 1).trimmed();
    if (expr.size() >= 2 && expr.startsWith(QLatin1Char('"')) && expr.endsWith(QLatin1Char('"'))) {
        expr = expr.mid(1, expr.size() - 2);
    }
    return {value.left(tab), expr};
}

}  // namespace

// --- grid layout --------------------------------------------------------------------------

void DataStoreData::initGridOrder() {
    // Rebuilt from def. For a non-grid style, gridOrder stays empty, which makes packGrid and the
    // grid handling in Modify do nothing, and makes syntax fall back to definition order.
    gridOrder.clear();
    if (def.presentation.style != Style::Grid) {
        return;
    }
    QList<const ViewObject*> cols;
    for (const ViewObject& o : def.presentation.objects) {
        if (isGridColumn(o)) {
            cols << &o;
        }
    }
    // Columns are ordered by designed x; the stable sort keeps definition order for equal x.
    std::stable_sort(cols.begin(), cols.end(),
                     [](const ViewObject* a, const ViewObject* b) { return a->x < b->x; });
    gridCompanionNames.clear();
    gridGaps.clear();
    const ViewObject* previous = nullptr;
    for (const ViewObject* o : cols) {
        gridOrder << o->name;
        // The room designed between a column and the one left of it stays with the column.
        gridGaps.insert(o->name,
                        previous ? std::max(0, o->x - (previous->x + previous->width)) : 0);
        previous = o;
        // The heading `<column>_t` and the objects of other bands designed in the same grid column.
        QStringList companions;
        const QString heading = o->name + QStringLiteral("_t");
        // Companions are the objects outside the detail band that are named `<column>_t` (case
        // ignored) or start at the column's x. Only their names are kept; they are resolved again
        // on each use.
        for (const ViewObject& other : def.presentation.objects) {
            if (other.band.kind != BandKind::Detail &&
                (other.name.compare(heading, Qt::CaseInsensitive) == 0 || other.x == o->x)) {
                companions << other.name;
            }
        }
        gridCompanionNames.insert(o->name, companions);
    }
}

// Names that no longer resolve in def are skipped.
QList<ViewObject*> DataStoreData::gridCompanions(const ViewObject& detail) {
    QList<ViewObject*> out;
    for (const QString& name : gridCompanionNames.value(detail.name)) {
        if (ViewObject* o = def.object(name)) {
            out << o;
        }
    }
    return out;
}

// The origin is the smallest x over all grid columns, hidden ones included. Example: origin 10, A
// of width 100, B hidden, C of width 50 with gap 5: A lands at 10, B keeps its place, and C lands
// at 10 + 100 + 5 = 115. Every name in gridOrder is expected to name an object of def.
void DataStoreData::packGrid() {
    if (gridOrder.isEmpty()) {
        return;
    }
    // Columns follow each other from where the designed grid begins, hidden ones taking no room.
    int origin = std::numeric_limits<int>::max();
    for (const QString& name : gridOrder) {
        origin = std::min(origin, def.object(name)->x);
    }
    int cursor = origin;
    bool first = true;
    for (const QString& name : gridOrder) {
        ViewObject* o = def.object(name);
        if (!o->visible) {
            continue;
        }
        if (!first) {
            cursor += gridGaps.value(name);
        }
        first = false;
        placeGridColumn(*o, cursor);
        cursor += o->width;
    }
}

// Headings and other companions take the column's x and width, so they stay over its cells.
void DataStoreData::placeGridColumn(ViewObject& column, int x) {
    column.x = x;
    for (ViewObject* c : gridCompanions(column)) {
        c->x = x;
        c->width = column.width;
    }
}

// --- the attributes -----------------------------------------------------------------------

namespace {

// A value given to Modify: as written, and split into its plain part and the per-row
// expression after a tab ("1~tif(qty > 0, 1, 0)").
struct Assigned {
    // `whole` keeps the tab and the expression; the text and expression attributes store it
    // unchanged.
    QString whole;
    QString plain;
    QString expression;
};

Assigned assigned(const QString& value) {
    const auto [plain, expression] = splitExpression(value);
    return {value, plain, expression};
}

// Which objects have an attribute: any object, or only those of one kind.
enum class Kinds { All, Column, Text, Compute, Report };

// Decides which objects a row of the attribute table applies to, together with the name.
bool hasKind(const ViewObject& o, Kinds kinds) {
    switch (kinds) {
        case Kinds::All:
            return true;
        case Kinds::Column:
            return o.kind == ObjectKind::Column;
        case Kinds::Text:
            return o.kind == ObjectKind::Text;
        case Kinds::Compute:
            return o.kind == ObjectKind::Compute;
        case Kinds::Report:
            return o.kind == ObjectKind::Report;
    }
    return false;
}

// One attribute of a view object, read by Describe and written by Modify from this one row:
// what can be set can be read back. `write` answers false for a value that does not fit;
// without `write` the attribute is read-only.
struct ObjectAttribute {
    // Lower case, compared exactly with the attribute part of the lowered key.
    const char* name;
    Kinds kinds;
    QString (*read)(const ViewDefinition& def, const ViewObject& o);
    bool (*write)(ViewObject& o, const Assigned& v);
    bool compiled;  // holds an expression: compiled expressions are dropped when it changes
};

// Shortens the table's read functions.
QString number(int n) {
    return QString::number(n);
}

// A position may be negative (an object partly left of or above its band, such as a text
// centred on a narrow window); a size may not.
// Both stay within the largest size, so that a grid packed from them adds up without overflow
// and saves as a layout that loads again.
bool setPosition(int& slot, const Assigned& v) {
    // Example: -5 and 100000 are accepted, 100001 is refused. A refused or non-numeric value
    // leaves the slot unchanged.
    const auto n = toInt(v.plain);
    const bool ok = n && std::abs(*n) <= kLargestSize;
    if (ok) {
        slot = *n;
    }
    return ok;
}

// Zero is accepted. tabsequence and font.weight also go through this check, so they too are
// limited to 0..kLargestSize.
bool setSize(int& slot, const Assigned& v) {
    const auto n = toInt(v.plain);
    const bool ok = n && *n >= 0 && *n <= kLargestSize;
    if (ok) {
        slot = *n;
    }
    return ok;
}

// Only the plain part counts; the visible writer keeps the expression itself.
bool setBool(bool& slot, const Assigned& v) {
    const auto b = toBool(v.plain);
    if (b) {
        slot = *b;
    }
    return b.has_value();
}

// The part before any tab must be a colour. An empty expression leaves an earlier per-row
// expression in place, and only a non-empty one replaces it.
bool setColor(QColor& color, QString& expression, const Assigned& v) {
    const auto c = parseColor(v.plain);
    if (!c) {
        return false;
    }
    color = *c;
    if (!v.expression.isEmpty()) {
        expression = v.expression;
    }
    return true;
}

// The first row whose name and kind match wins. dddw.allowedit and ddlb.allowedit read and write
// the same edit.allowEdit flag.
const std::vector<ObjectAttribute>& objectAttributes() {
    using D = const ViewDefinition&;
    using O = const ViewObject&;
    static const std::vector<ObjectAttribute> table{
        {"name", Kinds::All, [](D, O o) { return o.name; }, nullptr, false},
        {"type", Kinds::All, [](D, O o) { return kindText(o.kind); }, nullptr, false},
        {"band", Kinds::All, [](D, O o) { return bandText(o.band); }, nullptr, false},
        {"x", Kinds::All, [](D, O o) { return number(o.x); },
         [](ViewObject& o, const Assigned& v) { return setPosition(o.x, v); }, false},
        {"y", Kinds::All, [](D, O o) { return number(o.y); },
         [](ViewObject& o, const Assigned& v) { return setPosition(o.y, v); }, false},
        {"width", Kinds::All, [](D, O o) { return number(o.width); },
         [](ViewObject& o, const Assigned& v) { return setSize(o.width, v); }, false},
        {"height", Kinds::All, [](D, O o) { return number(o.height); },
         [](ViewObject& o, const Assigned& v) { return setSize(o.height, v); }, false},
        {"visible", Kinds::All,
         [](D, O o) { return o.visible ? QStringLiteral("1") : QStringLiteral("0"); },
         [](ViewObject& o, const Assigned& v) {
             // A refused value changes nothing. An accepted one also replaces the per-row
             // expression, so "1" alone clears an earlier one.
             if (!setBool(o.visible, v)) {
                 return false;
             }
             o.visibleExpression = v.expression;
             return true;
         },
         true},
        {"text", Kinds::Text, [](D, O o) { return o.text; },
         [](ViewObject& o, const Assigned& v) {
             // The whole value, tab and expression included, becomes the text.
             o.text = v.whole;
             return true;
         },
         false},
        {"expression", Kinds::Compute, [](D, O o) { return o.expression; },
         [](ViewObject& o, const Assigned& v) {
             // Modify checks the new expression for self-reference afterwards and puts the old one
             // back when it refers to itself.
             o.expression = v.whole;
             return true;
         },
         true},
        {"format", Kinds::All,
         [](D, O o) { return o.format.isEmpty() ? QStringLiteral("[general]") : o.format; },
         [](ViewObject& o, const Assigned& v) {
             // Reading an empty format answers "[general]".
             o.format = v.plain;
             o.formatExpression = v.expression;
             return true;
         },
         true},
        {"protect", Kinds::Column,
         [](D, O o) {
             // Reads as "0", or "0<TAB>" followed by the stored expression; protection set to "1"
             // reads "0<TAB>1".
             return o.protectExpression.isEmpty() ? QStringLiteral("0")
                                                  : QStringLiteral("0\t") + o.protectExpression;
         },
         [](ViewObject& o, const Assigned& v) {
             const auto b = toBool(v.plain);
             if (!b && v.expression.isEmpty()) {
                 return false;
             }
             o.protectExpression = !v.expression.isEmpty() ? v.expression
                                   : *b                    ? QStringLiteral("1")
                                                           : QString();
             return true;
         },
         true},
        {"tabsequence", Kinds::Column, [](D, O o) { return number(o.tabOrder); },
         [](ViewObject& o, const Assigned& v) { return setSize(o.tabOrder, v); }, false},
        {"edit.displayonly", Kinds::Column, [](D, O o) { return yesNo(o.edit.displayOnly); },
         [](ViewObject& o, const Assigned& v) { return setBool(o.edit.displayOnly, v); }, false},
        {"dddw.allowedit", Kinds::Column, [](D, O o) { return yesNo(o.edit.allowEdit); },
         [](ViewObject& o, const Assigned& v) { return setBool(o.edit.allowEdit, v); }, false},
        {"ddlb.allowedit", Kinds::Column, [](D, O o) { return yesNo(o.edit.allowEdit); },
         [](ViewObject& o, const Assigned& v) { return setBool(o.edit.allowEdit, v); }, false},
        {"color", Kinds::All, [](D, O o) { return colorText(o.color); },
         [](ViewObject& o, const Assigned& v) { return setColor(o.color, o.colorExpression, v); },
         true},
        {"background.color", Kinds::All,
         [](D, O o) {
             // An invalid (unset) background reads as a fixed code rather than as a colour.
             return o.background.isValid() ? colorText(o.background) : QStringLiteral("536870912");
         },
         [](ViewObject& o, const Assigned& v) {
             return setColor(o.background, o.backgroundExpression, v);
         },
         true},
        {"alignment", Kinds::All, [](D, O o) { return alignmentText(o.alignment); },
         [](ViewObject& o, const Assigned& v) {
             // Accepts only "0", "1" or "2" after trimming.
             const QString t = v.plain.trimmed();
             for (Alignment a : {Alignment::Left, Alignment::Right, Alignment::Center}) {
                 if (t == alignmentText(a)) {
                     o.alignment = a;
                     return true;
                 }
             }
             return false;
         },
         false},
        {"font.face", Kinds::All, [](D, O o) { return o.font.face; },
         [](ViewObject& o, const Assigned& v) {
             // Any text is stored, an empty one included.
             o.font.face = v.plain;
             return true;
         },
         false},
        {"font.weight", Kinds::All, [](D, O o) { return number(o.font.weight); },
         [](ViewObject& o, const Assigned& v) { return setSize(o.font.weight, v); }, false},
        {"coltype", Kinds::Column,
         [](D def, O o) {
             // Answers "!", the same as an unknown attribute, when the object's column is not in
             // the definition.
             const Column* c = def.column(o.column);
             return c ? typeName(*c) : QStringLiteral("!");
         },
         nullptr, false},
        {"dataobject", Kinds::Report, [](D, O o) { return o.report; }, nullptr, false},
    };
    return table;
}

// The attribute `attr` (lower case) of object `o`; nullptr when the object has none.
const ObjectAttribute* objectAttribute(const ViewObject& o, const QString& attr) {
    // A linear search of the table; the object's kind picks between rows of the same name.
    for (const ObjectAttribute& a : objectAttributes()) {
        if (attr == QLatin1String(a.name) && hasKind(o, a.kinds)) {
            return &a;
        }
    }
    return nullptr;
}

// One attribute of the view as a whole ("datawindow.…"), read by Describe and written by
// Modify. `write` answers false for a value that does not fit; without it the attribute is
// read-only.
struct ViewAttribute {
    // Lower case, compared exactly with the whole lowered key.
    const char* name;
    QString (*read)(const DataStoreData& d);
    bool (*write)(DataStore& store, ViewDefinition& def, const QString& value);
    bool layout;  // a change shows on the screen
};

const std::vector<ViewAttribute>& viewAttributes() {
    using D = const DataStoreData&;
    // Filter and sort read "?" when empty. Writing them delegates to setFilter or setSort, and
    // only an answer of 1 counts as success.
    static const std::vector<ViewAttribute> table{
        {"datawindow.table.filter",
         [](D d) { return d.filterText.isEmpty() ? QStringLiteral("?") : d.filterText; },
         [](DataStore& s, ViewDefinition&, const QString& v) { return s.setFilter(v) == 1; },
         false},
        {"datawindow.table.sort",
         [](D d) { return d.sortText.isEmpty() ? QStringLiteral("?") : d.sortText; },
         [](DataStore& s, ViewDefinition&, const QString& v) { return s.setSort(v) == 1; }, false},
        {"datawindow.table.select", [](D d) { return d.def.sql; }, nullptr, false},
        {"datawindow.table.updatetable",
         [](D d) { return d.def.update.isEmpty() ? QStringLiteral("?") : d.def.update.table; },
         nullptr, false},
        {"datawindow.readonly", [](D d) { return yesNo(d.def.readOnly); },
         [](DataStore&, ViewDefinition& def, const QString& v) {
             // Goes through assigned, so a value with a tab sets readOnly from its part before the
             // tab.
             return setBool(def.readOnly, assigned(v));
         },
         true},
        {"datawindow.syntax", [](D d) { return d.syntax(); }, nullptr, false},
        {"datawindow.processing",
         [](D d) {
             // Answers a numeric code for the presentation style: grid, composite, or any other.
             const Style style = d.def.presentation.style;
             return style == Style::Grid        ? QStringLiteral("1")
                    : style == Style::Composite ? QStringLiteral("5")
                                                : QStringLiteral("0");
         },
         nullptr, false},
        {"datawindow.print.documentname", [](D d) { return d.def.presentation.print.documentName; },
         [](DataStore&, ViewDefinition& def, const QString& v) {
             // Any text is taken, an empty one included.
             def.presentation.print.documentName = v;
             return true;
         },
         false},
        {"datawindow.print.orientation",
         [](D d) { return number(static_cast<int>(d.def.presentation.print.orientation)); },
         [](DataStore&, ViewDefinition& def, const QString& v) {
             // Only 0, 1 or 2 are taken; anything else is refused and the orientation stays as it
             // was.
             const auto n = toInt(v);
             if (!n || *n < 0 || *n > 2) {
                 return false;
             }
             def.presentation.print.orientation = static_cast<Orientation>(*n);
             return true;
         },
         false},
    };
    return table;
}

// Looked up before bands, free attributes and objects, in Describe and Modify alike.
const ViewAttribute* viewAttribute(const QString& key) {
    for (const ViewAttribute& a : viewAttributes()) {
        if (key == QLatin1String(a.name)) {
            return &a;
        }
    }
    return nullptr;
}

}  // namespace

// --- describe -----------------------------------------------------------------------------

QString DataStore::describe(const QString& attributes) const {
    // Handles the form Evaluate('expr', row), with case ignored. A bare quote inside must be
    // written ~'. Example: "evaluate('qty * 2', 3)" evaluates "qty * 2" on row 3. Only ~' is
    // unescaped, and other tildes reach evaluate as written. The result is converted to text, and
    // a failed conversion answers an empty string.
    static const QRegularExpression evaluateRe(
        QStringLiteral(R"(^\s*evaluate\s*\(\s*'((?:[^'~]|~.)*)'\s*,\s*(\d+)\s*\)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    if (auto m = evaluateRe.match(attributes); m.hasMatch()) {
        QString expr = m.captured(1);
        expr.replace(QStringLiteral("~'"), QStringLiteral("'"));
        const QVariant v = evaluate(expr, m.captured(2).toInt());
        QVariant s;
        return coerce(v, ColumnType::Char, &s) ? s.toString() : QString();
    }
    // Otherwise the keys are separated by blanks and answered one per line, in order, with "!" for
    // each unknown key. The lookup order is view attribute, band height, free attribute, then
    // object.attribute. Example: "datawindow.zoom nosuch" gives "100\n!" when zoom was never set.
    // Empty input gives an empty string.
    QStringList answers;
    for (const QString& item :
         attributes.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const QString key = item.toLower();
        const ViewDefinition& def = d->def;
        QString answer = QStringLiteral("!");
        if (const ViewAttribute* a = viewAttribute(key)) {
            answer = a->read(*d);
        } else if (auto band = bandOf(key, static_cast<int>(def.presentation.groups.size()))) {
            answer = QString::number(def.bandHeight(*band));
        } else if (freeAttributes().contains(key)) {
            answer = d->attributes.value(key, freeAttributes().value(key));
        } else if (const int dot = key.indexOf(QLatin1Char('.')); dot > 0) {
            if (const ViewObject* o = def.object(key.left(dot))) {
                if (const ObjectAttribute* a = objectAttribute(*o, key.mid(dot + 1))) {
                    answer = a->read(def, *o);
                }
            }
        }
        answers << answer;
    }
    return answers.join(QLatin1Char('\n'));
}

// --- modify -------------------------------------------------------------------------------

QString DataStore::modify(const QString& assignments) {
    // An empty answer means success, and any other text is the error. A syntax error returns
    // before any change. Otherwise the pairs apply in order, and the first refused pair returns
    // its error, while the pairs before it stay applied.
    QString error;
    const auto pairs = parseAssignments(assignments, &error);
    if (!pairs) {
        return error;
    }
    ViewDefinition& def = d->def;
    bool layout = false;
    bool definition = false;
    for (const auto& assignment : *pairs) {
        // Not a structured binding: clang 14 lets no lambda capture one.
        const QString& rawKey = assignment.first;
        const QString& value = assignment.second;
        // Lowered to match the tables; the refusal quotes the key as written.
        const QString key = rawKey.toLower();
        // A named reference: clang does not capture structured bindings.
        auto refuse = [&name = rawKey] {
            return QStringLiteral("Unknown attribute or bad value: ") + name;
        };
        // A read-only attribute (no write) is refused like a bad value.
        if (const ViewAttribute* a = viewAttribute(key)) {
            if (!a->write || !a->write(*this, def, value)) {
                return refuse();
            }
            layout = layout || a->layout;
        } else if (auto band = bandOf(key, static_cast<int>(def.presentation.groups.size()))) {
            // Any non-negative int is taken, with no upper limit; bandOf has already checked the
            // group level.
            const auto n = toInt(value);
            if (!n || *n < 0) {
                return refuse();
            }
            *bandHeightSlot(def.presentation, *band) = *n;
            layout = true;
        } else if (freeAttributes().contains(key)) {
            // The value is stored unchecked, after parseAssignments has removed its quotes and
            // escapes.
            d->attributes.insert(key, value);
        } else if (const int dot = key.indexOf(QLatin1Char('.'));
                   dot > 0 && def.object(key.left(dot))) {
            ViewObject* o = def.object(key.left(dot));
            const QString attr = key.mid(dot + 1);
            const ObjectAttribute* a = objectAttribute(*o, attr);
            // These are kept to detect a hidden column being shown and to restore the expression.
            const bool wasVisible = o->visible;
            const QString oldExpression = o->expression;
            if (!a || !a->write || !a->write(*o, assigned(value))) {
                return refuse();
            }
            // Only the expression attribute changes o->expression. When the definition now holds a
            // compute that refers to itself, the old expression is restored and the pair is
            // refused.
            if (o->expression != oldExpression && !def.selfReferringCompute().isEmpty()) {
                o->expression = oldExpression;  // it would never finish working itself out
                return refuse();
            }
            // Compiled expressions are rebuilt once, after all pairs, rather than per pair.
            definition = definition || a->compiled;
            layout = true;
            // Applies only to grid columns; names are compared without case.
            if (d->gridOrder.contains(o->name, Qt::CaseInsensitive)) {
                if (attr == QLatin1String("visible") && o->visible && !wasVisible) {
                    // A column shown again joins the grid right of the columns already shown.
                    d->gridOrder.removeAll(o->name);
                    // at is the index just after the last shown column. Example: [A, B hidden, C]
                    // with B shown again becomes [A, C] and then at = 2, giving [A, C, B].
                    int at = 0;
                    for (int i = 0; i < d->gridOrder.size(); ++i) {
                        if (def.object(d->gridOrder[i])->visible) {
                            at = i + 1;
                        }
                    }
                    d->gridOrder.insert(at, o->name);
                } else if (attr == QLatin1String("x")) {
                    // A new x only reorders the grid (stably, so equal x keep their order).
                    // packGrid then sets the actual positions, starting from the smallest x, which
                    // may be the new one.
                    std::stable_sort(d->gridOrder.begin(), d->gridOrder.end(),
                                     [&](const QString& left, const QString& right) {
                                         return def.object(left)->x < def.object(right)->x;
                                     });
                }
                // Changes to x, width or visibility repack the grid; other attributes leave
                // positions alone.
                if (attr == QLatin1String("x") || attr == QLatin1String("width") ||
                    attr == QLatin1String("visible")) {
                    d->packGrid();
                }
            }
        } else {
            return refuse();
        }
    }
    // Runs once, after every pair has been applied.
    if (definition) {
        d->definitionChanged();
    }
    if (layout) {
        emit layoutChanged();
    }
    return {};
}

// --- saved presentation -------------------------------------------------------------------

QString DataStoreData::syntax() const {
    // Answers JSON holding the layout version 1, the view name and, for each grid column in grid
    // order, its name, x, width and visibility. With an empty gridOrder (a non-grid style), the
    // detail columns and computes are listed in definition order.
    QJsonArray columns;
    QStringList names = gridOrder;
    if (names.isEmpty()) {
        for (const ViewObject& o : def.presentation.objects) {
            if (isGridColumn(o)) {
                names << o.name;
            }
        }
    }
    for (const QString& name : names) {
        const ViewObject* o = def.object(name);
        columns.append(QJsonObject{{QStringLiteral("name"), o->name},
                                   {QStringLiteral("x"), o->x},
                                   {QStringLiteral("width"), o->width},
                                   {QStringLiteral("visible"), o->visible}});
    }
    const QJsonObject root{{QStringLiteral("layout"), 1},
                           {QStringLiteral("view"), def.name},
                           {QStringLiteral("columns"), columns}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

// Answers 1 on success and -1 on any rejected text. Every check runs before the definition is
// touched, so a rejected text changes nothing.
int DataStore::create(const QString& syntax) {
    const QJsonDocument doc = QJsonDocument::fromJson(syntax.toUtf8());
    const QJsonObject root = doc.object();
    // The version must be 1, the view name must equal the designed view's, and columns must be an
    // array.
    if (!doc.isObject() || root.value(QLatin1String("layout")).toInt() != 1 ||
        root.value(QLatin1String("view")).toString() != d->designed.name ||
        !root.value(QLatin1String("columns")).isArray()) {
        return -1;
    }
    // JSON numbers are doubles: 300.5, "300", values out of range and a missing value are all
    // refused.
    auto wholeIn = [](const QJsonValue& v, double low, double high) {
        return v.isDouble() && v.toDouble() >= low && v.toDouble() <= high &&
               v.toDouble() == std::floor(v.toDouble());
    };
    struct Saved {
        QString name;
        int width;
        bool visible;
        std::optional<int> x;  // layouts saved before positions were kept have none
    };
    QList<Saved> saved;
    QStringList order;
    const QJsonArray savedColumns = root.value(QLatin1String("columns")).toArray();
    // Packed columns follow each other, so the last one of a grid of wide columns lies as far
    // right as all the others are wide together.
    const double largestX = kLargestSize * (double(savedColumns.size()) + 1);
    for (const QJsonValue& v : savedColumns) {
        const QJsonObject c = v.toObject();
        const QString name = c.value(QLatin1String("name")).toString();
        const QJsonValue width = c.value(QLatin1String("width"));
        const QJsonValue visible = c.value(QLatin1String("visible"));
        const QJsonValue x = c.value(QLatin1String("x"));
        const ViewObject* o = d->designed.object(name);
        // Any width Modify takes, none included, so that whatever a grid saves loads back.
        if (!o || !isGridColumn(*o) || order.contains(name, Qt::CaseInsensitive) ||
            !wholeIn(width, 0, kLargestSize) || !visible.isBool() ||
            (!x.isUndefined() && !wholeIn(x, -kLargestSize, largestX))) {
            return -1;
        }
        // Keeps the designed object's own spelling of the name, not the text's.
        saved.append({o->name, width.toInt(), visible.toBool(),
                      x.isUndefined() ? std::nullopt : std::optional<int>(x.toInt())});
        order << o->name;
    }
    // A grid shows its columns side by side, left to right: positions that overlap or run
    // backwards were never saved by a grid, and would show cells over each other.
    std::optional<int> shownEnd;
    // Only shown columns with an x are checked, in saved order. Example: A at x 0 with width 100,
    // then B at x 90: 90 < 100, so -1. Hidden columns and columns without an x are skipped.
    for (const Saved& c : saved) {
        if (!c.visible || !c.x) {
            continue;
        }
        if (shownEnd && *c.x < *shownEnd) {
            return -1;
        }
        shownEnd = *c.x + c.width;
    }
    // Built on the designed view: the query, the update table and keys never come from the text.
    const ViewDefinition designed = d->designed;
    // Resets from the copy, so anything Modify changed before is dropped; saved widths and
    // visibility then go on top.
    setDefinition(designed);  // taken once already, so taken again
    for (const Saved& c : saved) {
        ViewObject* o = d->def.object(c.name);
        o->width = c.width;
        o->visible = c.visible;
    }
    // For a grid: the saved names come first, in saved order, followed by the remaining columns in
    // their current order.
    if (!d->gridOrder.isEmpty()) {
        // Columns the text does not know (a later version of the view) keep their designed order.
        QStringList rest = d->gridOrder;
        for (const QString& name : order) {
            rest.removeAll(name);
        }
        d->gridOrder = order + rest;
        // Exact positions are used only when the text names every grid column and each entry has
        // an x; otherwise the grid is packed from the saved order.
        const bool placed = rest.isEmpty() && std::all_of(saved.begin(), saved.end(),
                                                          [](const Saved& c) { return c.x; });
        if (placed) {
            // Where the columns stood when the layout was saved, to the unit.
            for (const Saved& c : saved) {
                // Companions move with the column, as in packing.
                d->placeGridColumn(*d->def.object(c.name), *c.x);
            }
        } else {
            d->packGrid();
        }
    }
    // Emitted on every success, for non-grid views too.
    emit layoutChanged();
    return 1;
}

}  // namespace dulo::view
