/*
 * Turns a view definition written as JSON into a ViewDefinition, or refuses it with one error text
 * when a key, value, type, band, name or expression is wrong, and answers lookups over a loaded
 * definition. An anonymous Reader walks the JSON and keeps only its first failure while every
 * later step still runs, so fromJson reports the earliest problem it met. DefinitionNames resolves
 * names without any rows, so the filter, sort and computed expressions can be compiled and checked
 * at load time. selfReferringCompute uses it to find computed fields that depend on themselves.
 * load reads one file, and byName serves definitions from resource paths through a mutex-guarded
 * cache for the whole process, which registerView can also fill.
 */
#include "runtime/view/definition.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <functional>
#include <vector>

#include "runtime/view/expression.h"

namespace dulo::view {

namespace {

// Collects the first error of a parse; later steps still run but the result is dropped.
struct Reader {
    // The first failure text, empty while everything read so far is valid; fromJson refuses the
    // definition when it is not empty.
    QString error;

    // Later failures are often caused by the first one, so only the first message is kept.
    void fail(const QString& what) {
        if (error.isEmpty()) {
            error = what;
        }
    }

    // A key the engine does not know is a typo ("updat") that would otherwise be dropped
    // without a word: the definition is refused, naming it.
    void onlyKeys(const QJsonObject& o, const char* allowed, const QString& where) {
        // The allowed keys come as one blank-separated list and compare case-sensitively, so
        // "Name" is refused where "name" is allowed. With an empty `where` the message stands
        // alone, as it does for the root object.
        const QStringList known = QString::fromLatin1(allowed).split(QLatin1Char(' '));
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!known.contains(it.key())) {
                const QString what = QStringLiteral("unknown key \"%1\"").arg(it.key());
                fail(where.isEmpty() ? what : where + QStringLiteral(": ") + what);
            }
        }
    }

    // Lower-cases the JSON text and looks it up in the table. An absent value or JSON null gives
    // the fallback with no error. A non-text value reads as an empty text, so it fails like any
    // text missing from the table, and the fallback is answered.
    template <typename E>
    E pick(const QJsonValue& v, const QList<QPair<const char*, E>>& names, E fallback,
           const QString& where) {
        if (v.isUndefined() || v.isNull()) {
            return fallback;
        }
        const QString s = v.toString().toLower();
        for (const auto& [name, value] : names) {
            if (s == QLatin1String(name)) {
                return value;
            }
        }
        fail(QStringLiteral("%1: unknown value \"%2\"").arg(where, v.toString()));
        return fallback;
    }

    // An absent key gives the fallback. A present value that is not a JSON number, such as the
    // text "12", true or null, fails and also answers the fallback. A number is taken through
    // QJsonValue::toInt.
    int integer(const QJsonObject& o, const char* key, int fallback) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) {
            return fallback;
        }
        if (!v.isDouble()) {
            fail(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
            return fallback;
        }
        return v.toInt();
    }

    // There are three outcomes. An absent key gives the fallback, for example black for an
    // object's text colour. JSON null or an empty text gives an invalid QColor, meaning no colour,
    // so "color": "" does not fall back to black. A text QColor cannot parse fails and answers the
    // fallback.
    QColor color(const QJsonValue& v, const QColor& fallback, const QString& where) {
        if (v.isUndefined()) {
            return fallback;
        }
        if (v.isNull() || v.toString().isEmpty()) {
            return QColor();
        }
        QColor c(v.toString());
        if (!c.isValid()) {
            fail(where + QStringLiteral(": bad colour ") + v.toString());
            return fallback;
        }
        return c;
    }

    // Accepts "char(n)" in any case and with blanks around its parts: " CHAR ( 20 ) " gives Char
    // with width 20. Every other type must match exactly after trimming and lower-casing, and its
    // width is 0. An unknown or empty text fails and answers nullopt, so the caller's default type
    // stays.
    std::optional<std::pair<ColumnType, int>> type(const QString& text) {
        static const QRegularExpression charRe(QStringLiteral(R"(^\s*char\s*\(\s*(\d+)\s*\)\s*$)"),
                                               QRegularExpression::CaseInsensitiveOption);
        const QString t = text.trimmed().toLower();
        if (auto m = charRe.match(t); m.hasMatch()) {
            return std::pair{ColumnType::Char, m.captured(1).toInt()};
        }
        if (t == QLatin1String("longtext")) {
            return std::pair{ColumnType::LongText, 0};
        }
        if (t == QLatin1String("long")) {
            return std::pair{ColumnType::Long, 0};
        }
        if (t == QLatin1String("number")) {
            return std::pair{ColumnType::Number, 0};
        }
        if (t == QLatin1String("date")) {
            return std::pair{ColumnType::Date, 0};
        }
        if (t == QLatin1String("datetime")) {
            return std::pair{ColumnType::DateTime, 0};
        }
        fail(QStringLiteral("unknown type \"%1\"").arg(text));
        return std::nullopt;
    }

    // An empty text means detail, so an object without a "band" key lies in the detail band.
    // Because the text is lower-cased, "Header.1" is accepted.
    Band band(const QString& text, int groups, const QString& where) {
        const QString t = text.toLower();
        if (t.isEmpty() || t == QLatin1String("detail")) {
            return {BandKind::Detail, 0};
        }
        if (t == QLatin1String("header")) {
            return {BandKind::Header, 0};
        }
        if (t == QLatin1String("summary")) {
            return {BandKind::Summary, 0};
        }
        if (t == QLatin1String("footer")) {
            return {BandKind::Footer, 0};
        }
        // Group bands are "header.N" or "trailer.N", with N from 1 to the group count. With two
        // groups, "trailer.2" gives GroupTrailer level 2, while "header.3" falls through to the
        // failure and answers a default Band.
        static const QRegularExpression groupRe(QStringLiteral(R"(^(header|trailer)\.(\d+)$)"));
        if (auto m = groupRe.match(t); m.hasMatch()) {
            const int level = m.captured(2).toInt();
            if (level >= 1 && level <= groups) {
                return {m.captured(1) == QLatin1String("header") ? BandKind::GroupHeader
                                                                 : BandKind::GroupTrailer,
                        level};
            }
        }
        fail(where + QStringLiteral(": unknown band \"") + text + QLatin1Char('"'));
        return {};
    }

    // A value that is not an object (absent, or a text) keeps the fallback without error. Each key
    // present overrides one field of the fallback, so an object's font inherits every field it
    // does not name from the presentation font.
    Font font(const QJsonValue& v, const Font& fallback) {
        if (!v.isObject()) {
            return fallback;
        }
        const QJsonObject o = v.toObject();
        onlyKeys(o, "face size weight italic underline", QStringLiteral("font"));
        Font f = fallback;
        // toString and toBool with a default keep the fallback's field when the value is missing
        // or of another JSON type, and no failure is recorded for it.
        f.face = o.value(QLatin1String("face")).toString(f.face);
        f.size = integer(o, "size", f.size);
        f.weight = integer(o, "weight", f.weight);
        f.italic = o.value(QLatin1String("italic")).toBool(f.italic);
        f.underline = o.value(QLatin1String("underline")).toBool(f.underline);
        return f;
    }

    // An absent or non-object edit gives a default EditStyle without error. Inside an edit object,
    // a missing "style" means a plain edit and a missing "limit" means 0.
    EditStyle edit(const QJsonValue& v, const QString& where) {
        EditStyle e;
        if (!v.isObject()) {
            return e;
        }
        const QJsonObject o = v.toObject();
        onlyKeys(
            o,
            "style limit case displayonly nilisnull password values view display data allowedit on "
            "off text mask",
            where + QStringLiteral(" edit"));
        e.kind = pick<EditKind>(o.value(QLatin1String("style")),
                                {{"edit", EditKind::Edit},
                                 {"ddlb", EditKind::DropDownList},
                                 {"dddw", EditKind::DropDownView},
                                 {"checkbox", EditKind::CheckBox},
                                 {"editmask", EditKind::EditMask}},
                                EditKind::Edit, where);
        e.limit = integer(o, "limit", 0);
        e.letterCase = pick<LetterCase>(
            o.value(QLatin1String("case")),
            {{"any", LetterCase::Any}, {"upper", LetterCase::Upper}, {"lower", LetterCase::Lower}},
            LetterCase::Any, where);
        e.displayOnly = o.value(QLatin1String("displayonly")).toBool(false);
        e.emptyIsNull = o.value(QLatin1String("nilisnull")).toBool(false);
        e.password = o.value(QLatin1String("password")).toBool(false);
        // Each entry must be a two-element [display, data] array; a wrong entry fails and is
        // skipped. The data keeps its JSON type through toVariant, so a number stays a number. A
        // "values" key that is not an array gives an empty list.
        for (const QJsonValue& pair : o.value(QLatin1String("values")).toArray()) {
            const QJsonArray a = pair.toArray();
            if (a.size() != 2) {
                fail(where + QStringLiteral(": a list value is a [display, data] pair"));
                continue;
            }
            e.values.append({a.at(0).toString(), a.at(1).toVariant()});
        }
        e.view = o.value(QLatin1String("view")).toString();
        e.displayColumn = o.value(QLatin1String("display")).toString();
        e.dataColumn = o.value(QLatin1String("data")).toString();
        e.allowEdit = o.value(QLatin1String("allowedit")).toBool(false);
        e.on = o.value(QLatin1String("on")).toVariant();
        e.off = o.value(QLatin1String("off")).toVariant();
        e.checkText = o.value(QLatin1String("text")).toString();
        e.mask = o.value(QLatin1String("mask")).toString();
        // A drop-down view is useless without its lookup view and both column names, so it is
        // refused here instead of failing when it is used.
        if (e.kind == EditKind::DropDownView &&
            (e.view.isEmpty() || e.displayColumn.isEmpty() || e.dataColumn.isEmpty())) {
            fail(where + QStringLiteral(": a dddw names its view, display and data columns"));
        }
        return e;
    }

    // `where` names the object in every message. For an object without a name it reads "object "
    // followed by nothing, and the missing name has already been reported.
    ViewObject object(const QJsonObject& o, int groups, const Font& defaultFont) {
        ViewObject obj;
        obj.name = o.value(QLatin1String("name")).toString();
        const QString where = QStringLiteral("object ") + obj.name;
        if (obj.name.isEmpty()) {
            fail(QStringLiteral("an object without a name"));
        }
        onlyKeys(o,
                 "name kind band x y w h visible visibleexpr font color background align border "
                 "pen text column expression format formatexpr colorexpr backgroundexpr protect "
                 "tab edit report args autoheight picture",
                 where);
        obj.kind = pick<ObjectKind>(o.value(QLatin1String("kind")),
                                    {{"column", ObjectKind::Column},
                                     {"text", ObjectKind::Text},
                                     {"compute", ObjectKind::Compute},
                                     {"report", ObjectKind::Report},
                                     {"rectangle", ObjectKind::Rectangle},
                                     {"line", ObjectKind::Line},
                                     {"picture", ObjectKind::Picture}},
                                    ObjectKind::Text, where);
        // The band is checked against the group count passed in, which is why fromJson reads the
        // groups before the objects.
        obj.band = band(o.value(QLatin1String("band")).toString(), groups, where);
        obj.x = integer(o, "x", 0);
        obj.y = integer(o, "y", 0);
        obj.width = integer(o, "w", 0);
        obj.height = integer(o, "h", 0);
        obj.visible = o.value(QLatin1String("visible")).toBool(true);
        obj.visibleExpression = o.value(QLatin1String("visibleexpr")).toString();
        // The presentation's font is the base, so an object font that names only "size" keeps the
        // face, weight and styles of the presentation font.
        obj.font = font(o.value(QLatin1String("font")), defaultFont);
        obj.color = color(o.value(QLatin1String("color")), Qt::black, where);
        // The background defaults to an invalid colour, meaning none, not white.
        obj.background = color(o.value(QLatin1String("background")), QColor(), where);
        obj.alignment = pick<Alignment>(
            o.value(QLatin1String("align")),
            {{"left", Alignment::Left}, {"center", Alignment::Center}, {"right", Alignment::Right}},
            Alignment::Left, where);
        obj.border = pick<Border>(o.value(QLatin1String("border")),
                                  {{"none", Border::None},
                                   {"box", Border::Box},
                                   {"shadow", Border::Shadow},
                                   {"lowered", Border::Lowered},
                                   {"raised", Border::Raised},
                                   {"underline", Border::Underline}},
                                  Border::None, where);
        obj.penWidth = integer(o, "pen", 1);
        obj.text = o.value(QLatin1String("text")).toString();
        obj.column = o.value(QLatin1String("column")).toString();
        // A column object without "column" shows the column named like the object itself.
        if (obj.kind == ObjectKind::Column && obj.column.isEmpty()) {
            obj.column = obj.name;
        }
        obj.expression = o.value(QLatin1String("expression")).toString();
        obj.format = o.value(QLatin1String("format")).toString();
        obj.formatExpression = o.value(QLatin1String("formatexpr")).toString();
        obj.colorExpression = o.value(QLatin1String("colorexpr")).toString();
        obj.backgroundExpression = o.value(QLatin1String("backgroundexpr")).toString();
        obj.protectExpression = o.value(QLatin1String("protect")).toString();
        obj.tabOrder = integer(o, "tab", 0);
        obj.edit = edit(o.value(QLatin1String("edit")), where);
        obj.report = o.value(QLatin1String("report")).toString();
        for (const QJsonValue& a : o.value(QLatin1String("args")).toArray()) {
            const QJsonObject ao = a.toObject();
            onlyKeys(ao, "name expression", where + QStringLiteral(" args"));
            obj.reportArguments.append({ao.value(QLatin1String("name")).toString(),
                                        ao.value(QLatin1String("expression")).toString()});
        }
        obj.autoHeight = o.value(QLatin1String("autoheight")).toBool(false);
        obj.picture = o.value(QLatin1String("picture")).toString();
        // These checks run after every field is read, so a bad expression-less object still
        // reports its unknown keys first if it had any.
        if (obj.kind == ObjectKind::Compute && obj.expression.isEmpty()) {
            fail(where + QStringLiteral(": a computed field needs an expression"));
        }
        if (obj.kind == ObjectKind::Report && obj.report.isEmpty()) {
            fail(where + QStringLiteral(": a nested report names its view"));
        }
        return obj;
    }
};

// Every name lookup in this file goes through this comparison, so view, column, argument and
// object names all ignore case.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The names a view's expressions may use (columns, then arguments, then computed fields),
// without rows: enough to see what an expression refers to.
class DefinitionNames : public ExprContext {
  public:
    // Numbers columns 0 to ncol-1 and computed fields from ncol on, so callers tell the two apart
    // by comparing with the column count. With 3 columns and computed fields ["total", "tax"],
    // "tax" is 4.
    DefinitionNames(const ViewDefinition& def, const QStringList& computed)
        : def_(def), computed_(computed) {}
    // The order gives precedence: a column name wins over an argument name, and an argument name
    // wins over a computed field name.
    int columnIndex(const QString& name) const override {
        const int column = def_.columnIndex(name);
        if (column >= 0) {
            return column;
        }
        // As on rows: a computed field named like an argument shows the argument.
        if (std::any_of(def_.arguments.begin(), def_.arguments.end(),
                        [&](const Argument& a) { return sameName(a.name, name); })) {
            return -1;
        }
        for (int k = 0; k < computed_.size(); ++k) {
            if (sameName(computed_[k], name)) {
                return static_cast<int>(def_.columns.size()) + k;
            }
        }
        return -1;
    }
    // There are no rows: every value is null and the row count is 0. Compiling an expression only
    // needs its names resolved.
    QVariant value(int /*row*/, int /*column*/) const override { return {}; }
    int rowCount() const override { return 0; }
    int columnCount() const override {
        return static_cast<int>(def_.columns.size() + computed_.size());
    }
    // Only reports whether the name is a declared argument; the value itself is always null here.
    QVariant argument(const QString& name, bool* found) const override {
        *found = std::any_of(def_.arguments.begin(), def_.arguments.end(),
                             [&](const Argument& a) { return sameName(a.name, name); });
        return {};
    }

  private:
    const ViewDefinition& def_;
    const QStringList& computed_;
};

}  // namespace

// Compute objects are collected in presentation order, and each expression is compiled against
// names without rows. Every referenced index at or past the column count becomes an edge to
// another computed field. Answers an empty name when no computed field reaches a loop.
QString ViewDefinition::selfReferringCompute() const {
    QStringList computed;
    QStringList expressions;
    for (const ViewObject& o : presentation.objects) {
        if (o.kind == ObjectKind::Compute) {
            computed << o.name;
            expressions << o.expression;
        }
    }
    const int ncol = static_cast<int>(columns.size());
    const DefinitionNames names(*this, computed);
    std::vector<std::vector<int>> uses(computed.size());
    for (int k = 0; k < computed.size(); ++k) {
        for (int c : Expression::compile(expressions[k], names).columns()) {
            if (c >= ncol) {
                uses[k].push_back(c - ncol);
            }
        }
    }
    // Depth-first through the fields each one uses; one met again on the way is a loop.
    enum Mark { Unseen, OnPath, Done };
    std::vector<Mark> mark(computed.size(), Unseen);
    // Depth-first search with three marks. Meeting a field still OnPath means a cycle, and Done
    // fields are not walked again. A field that refers to itself directly finds itself OnPath at
    // once. The answer is the field the walk started from. With computed order c, a, b, where c
    // uses a, a uses b and b uses a, the walk from c finds the loop and answers "c", even though c
    // is not on it.
    std::function<bool(int)> loops = [&](int k) {
        mark[k] = OnPath;
        for (int used : uses[k]) {
            if (mark[used] == OnPath || (mark[used] == Unseen && loops(used))) {
                return true;
            }
        }
        mark[k] = Done;
        return false;
    };
    for (int k = 0; k < computed.size(); ++k) {
        if (mark[k] == Unseen && loops(k)) {
            return computed[k];
        }
    }
    return {};
}

// A JSON syntax error, or a document that is not an object, answers before any Reader check runs,
// and its message carries no definition name.
std::optional<ViewDefinition> ViewDefinition::fromJson(const QByteArray& json, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (doc.isNull() || !doc.isObject()) {
        if (error) {
            *error = parseError.errorString();
        }
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    Reader r;
    // The root gets an empty `where`, so an unknown top-level key is named without a prefix.
    r.onlyKeys(root, "name sql arguments update columns sort filter readonly presentation", {});
    ViewDefinition def;
    def.name = root.value(QLatin1String("name")).toString();
    def.sql = root.value(QLatin1String("sql")).toString();
    def.sort = root.value(QLatin1String("sort")).toString();
    def.filter = root.value(QLatin1String("filter")).toString();
    def.readOnly = root.value(QLatin1String("readonly")).toBool(false);
    // The update table is given as a plain text key, not as an object.
    def.update.table = root.value(QLatin1String("update")).toString();

    for (const QJsonValue& v : root.value(QLatin1String("arguments")).toArray()) {
        const QJsonObject o = v.toObject();
        r.onlyKeys(o, "name type", QStringLiteral("an argument"));
        Argument a;
        a.name = o.value(QLatin1String("name")).toString();
        // An argument without a type reads as char(0). A bad type fails and keeps Argument's
        // default type. An argument's width is dropped.
        if (auto t = r.type(o.value(QLatin1String("type")).toString(QStringLiteral("char(0)")))) {
            a.type = t->first;
        }
        def.arguments.append(a);
    }
    for (const QJsonValue& v : root.value(QLatin1String("columns")).toArray()) {
        const QJsonObject o = v.toObject();
        Column c;
        c.name = o.value(QLatin1String("name")).toString();
        r.onlyKeys(o, "name dbname type key update", QStringLiteral("column ") + c.name);
        // The database name defaults to the column's own name.
        c.dbName = o.value(QLatin1String("dbname")).toString(c.name);
        // A column without "type" reads as an empty text, which fails as an unknown type, so every
        // column must state its type.
        if (auto t = r.type(o.value(QLatin1String("type")).toString())) {
            c.type = t->first;
            c.width = t->second;
        }
        c.key = o.value(QLatin1String("key")).toBool(false);
        c.updatable = o.value(QLatin1String("update")).toBool(false);
        // The duplicate check runs before the append, so each column is compared only with earlier
        // ones and case is ignored: "ID" after "id" fails.
        if (c.name.isEmpty()) {
            r.fail(QStringLiteral("a column without a name"));
        } else if (def.columnIndex(c.name) >= 0) {
            r.fail(QStringLiteral("column ") + c.name + QStringLiteral(" appears twice"));
        }
        def.columns.append(c);
    }
    // Update writes rows by key, so a view that names an update table must have at least one key
    // column.
    if (def.hasUpdateTable()) {
        const bool hasKey = std::any_of(def.columns.begin(), def.columns.end(),
                                        [](const Column& c) { return c.key; });
        if (!hasKey) {
            r.fail(QStringLiteral("an update table needs key columns"));
        }
    }

    // A missing presentation reads as an empty object, and every default applies: grid style, a
    // detail band 72 high, other bands 0 high, a white background.
    const QJsonObject p = root.value(QLatin1String("presentation")).toObject();
    Presentation& pr = def.presentation;
    r.onlyKeys(p, "style header detail summary footer groups font background print objects",
               QStringLiteral("presentation"));
    pr.style = r.pick<Style>(p.value(QLatin1String("style")),
                             {{"grid", Style::Grid},
                              {"tabular", Style::Tabular},
                              {"freeform", Style::Freeform},
                              {"composite", Style::Composite}},
                             Style::Grid, QStringLiteral("presentation"));
    pr.headerHeight = r.integer(p, "header", 0);
    pr.detailHeight = r.integer(p, "detail", 72);
    pr.summaryHeight = r.integer(p, "summary", 0);
    pr.footerHeight = r.integer(p, "footer", 0);
    pr.background =
        r.color(p.value(QLatin1String("background")), Qt::white, QStringLiteral("presentation"));
    // Groups are read before objects because each object's band level is checked against the group
    // count.
    for (const QJsonValue& v : p.value(QLatin1String("groups")).toArray()) {
        const QJsonObject o = v.toObject();
        r.onlyKeys(o, "by header trailer newpage", QStringLiteral("a group"));
        Group g;
        for (const QJsonValue& b : o.value(QLatin1String("by")).toArray()) {
            g.by.append(b.toString());
        }
        g.headerHeight = r.integer(o, "header", 0);
        g.trailerHeight = r.integer(o, "trailer", 0);
        g.newPage = o.value(QLatin1String("newpage")).toBool(false);
        if (g.by.isEmpty()) {
            r.fail(QStringLiteral("a group names the columns it breaks on"));
        }
        pr.groups.append(g);
    }
    const QJsonObject printObj = p.value(QLatin1String("print")).toObject();
    r.onlyKeys(printObj, "documentname orientation paper margins rowsperpage",
               QStringLiteral("print"));
    pr.print.documentName = printObj.value(QLatin1String("documentname")).toString();
    pr.print.orientation = r.pick<Orientation>(printObj.value(QLatin1String("orientation")),
                                               {{"default", Orientation::Default},
                                                {"landscape", Orientation::Landscape},
                                                {"portrait", Orientation::Portrait}},
                                               Orientation::Default, QStringLiteral("print"));
    pr.print.paperSize = r.integer(printObj, "paper", 0);
    pr.print.rowsPerPage = r.integer(printObj, "rowsperpage", 0);
    // Margins must be exactly four numbers in the order [left, right, top, bottom]. An absent or
    // empty array keeps the default margins; any other length fails.
    const QJsonArray m = printObj.value(QLatin1String("margins")).toArray();
    if (m.size() == 4) {
        pr.print.margins = {m.at(0).toInt(), m.at(1).toInt(), m.at(2).toInt(), m.at(3).toInt()};
    } else if (!m.isEmpty()) {
        r.fail(QStringLiteral("margins are [left, right, top, bottom]"));
    }
    // The presentation font is read once and passed to every object as the base of its own font.
    const Font defaultFont = r.font(p.value(QLatin1String("font")), Font{});
    for (const QJsonValue& v : p.value(QLatin1String("objects")).toArray()) {
        ViewObject obj = r.object(v.toObject(), static_cast<int>(pr.groups.size()), defaultFont);
        // def.object searches the objects appended so far, so a second object with a
        // case-insensitively equal name is refused.
        if (def.object(obj.name)) {
            r.fail(QStringLiteral("object ") + obj.name + QStringLiteral(" appears twice"));
        }
        // Objects come after every column has been read, so a column object may show any column of
        // the definition.
        if (obj.kind == ObjectKind::Column && def.columnIndex(obj.column) < 0) {
            r.fail(QStringLiteral("object ") + obj.name +
                   QStringLiteral(" shows an unknown column"));
        }
        pr.objects.append(obj);
    }
    {
        // The view's own criteria must mean something: a filter that does not compile would
        // otherwise show every row.
        QStringList computed;
        // The computed names are gathered from all objects so that the filter and sort may refer
        // to computed fields declared anywhere in the presentation.
        for (const ViewObject& o : pr.objects) {
            if (o.kind == ObjectKind::Compute) {
                computed << o.name;
            }
        }
        const DefinitionNames names(def, computed);
        if (!def.filter.isEmpty()) {
            const Expression e = Expression::compile(def.filter, names);
            if (!e.isValid()) {
                r.fail(QStringLiteral("filter: ") + e.errorText());
            }
        }
        QString sortError;
        if (!parseSort(def.sort, names, &sortError)) {
            r.fail(QStringLiteral("sort: ") + sortError);
        }
    }
    // A computed field that depends on itself, directly or through others, could never be worked
    // out, so the definition is refused.
    if (const QString looping = def.selfReferringCompute(); !looping.isEmpty()) {
        r.fail(QStringLiteral("object ") + looping + QStringLiteral(" refers to itself"));
    }
    // Every step above has run; only the first failure is reported, prefixed by the definition's
    // name, which may be empty.
    if (!r.error.isEmpty()) {
        if (error) {
            *error = def.name + QStringLiteral(": ") + r.error;
        }
        return std::nullopt;
    }
    return def;
}

// A file that cannot be opened is reported with its path and the system's reason.
std::optional<ViewDefinition> ViewDefinition::load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = path + QStringLiteral(": ") + file.errorString();
        }
        return std::nullopt;
    }
    auto def = fromJson(file.readAll(), error);
    // Parse failures are prefixed with the path too, so a message reads as path, then definition
    // name, then the first error.
    if (!def && error) {
        *error = path + QStringLiteral(": ") + *error;  // the file to mend
    }
    return def;
}

namespace {

// Lookups and nested reports load the same few definitions again and again.
struct Registry {
    // The mutex guards `views`, and the function-local static below creates the registry once, on
    // first use.
    QMutex mutex;
    QHash<QString, ViewDefinition> views;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

// Replaces any entry of the same name, after which byName answers it without reading a file. The
// key is case-sensitive here, unlike the name comparisons elsewhere in this file.
void ViewDefinition::registerView(const ViewDefinition& definition) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.views.insert(definition.name, definition);
}

// The lock is held through the file read, so concurrent callers wait for one load and then share
// the cached copy. Failures are not cached, so a missing view is looked for again on every call.
// byName("orders") reads ":/views/orders.json", and a file without its own "name" takes "orders".
std::optional<ViewDefinition> ViewDefinition::byName(const QString& name, QString* error) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    QHash<QString, ViewDefinition>& cache = r.views;
    if (auto it = cache.constFind(name); it != cache.constEnd()) {
        return *it;
    }
    auto def = load(QStringLiteral(":/views/") + name + QStringLiteral(".json"), error);
    if (def) {
        if (def->name.isEmpty()) {
            def->name = name;
        }
        cache.insert(name, *def);
    }
    return def;
}

// The index is 0-based, and the first case-insensitive match wins; -1 means there is none.
// DataStore's 1-based column numbers are a separate numbering.
int ViewDefinition::columnIndex(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i) {
        if (sameName(columns[i].name, name)) {
            return i;
        }
    }
    return -1;
}

const Column* ViewDefinition::column(const QString& name) const {
    const int i = columnIndex(name);
    return i < 0 ? nullptr : &columns[i];
}

const ViewObject* ViewDefinition::object(const QString& name) const {
    for (const ViewObject& o : presentation.objects) {
        if (sameName(o.name, name)) {
            return &o;
        }
    }
    return nullptr;
}

// The pointer stays valid only until the object list is changed or the definition is reassigned.
ViewObject* ViewDefinition::object(const QString& name) {
    // Index through the non-const list so that a definition shared with a copy detaches first.
    for (qsizetype i = 0; i < presentation.objects.size(); ++i) {
        if (sameName(presentation.objects.at(i).name, name)) {
            return &presentation.objects[i];
        }
    }
    return nullptr;
}

// Answers the first column object showing that column; another object showing the same column is
// never answered here.
const ViewObject* ViewDefinition::columnObject(const QString& column) const {
    for (const ViewObject& o : presentation.objects) {
        if (o.kind == ObjectKind::Column && sameName(o.column, column)) {
            return &o;
        }
    }
    return nullptr;
}

// The fixed bands read their heights from the presentation. Group bands use their 1-based level,
// and a level outside the defined groups answers 0 instead of indexing past the list.
int ViewDefinition::bandHeight(const Band& band) const {
    const Presentation& p = presentation;
    switch (band.kind) {
        case BandKind::Header:
            return p.headerHeight;
        case BandKind::Detail:
            return p.detailHeight;
        case BandKind::Summary:
            return p.summaryHeight;
        case BandKind::Footer:
            return p.footerHeight;
        case BandKind::GroupHeader:
        case BandKind::GroupTrailer:
            if (band.group < 1 || band.group > p.groups.size()) {
                return 0;
            }
            return band.kind == BandKind::GroupHeader ? p.groups[band.group - 1].headerHeight
                                                      : p.groups[band.group - 1].trailerHeight;
    }
    return 0;
}

}  // namespace dulo::view
