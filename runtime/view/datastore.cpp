#include "runtime/view/datastore.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "runtime/db/transaction.h"
#include "runtime/text/gbk.h"
#include "runtime/view/datastore_p.h"
#include "runtime/view/format.h"
#include "runtime/view/number_type.h"
#include "runtime/view/statement.h"

namespace dulo::view {

// --- values -------------------------------------------------------------------------------

void RowData::set(int column, const QVariant& value) {
    if (!isNew && fetched.isEmpty()) {
        fetched = values;
    }
    if (dirty.size() < values.size()) {
        dirty.resize(values.size());
    }
    values[column] = value;
    dirty.setBit(column);
    modified = true;
}

void RowData::settle() {
    fetched.clear();
    dirty.clear();
    // A row inserted and never given a value was not written: it is still a new row, so the
    // value it gets later is inserted, not updated by a key it never had.
    isNew = isNew && !modified;
    modified = false;
}

db::ValueType valueType(ColumnType type) {
    switch (type) {
        case ColumnType::Char:
            return db::ValueType::Char;
        case ColumnType::LongText:
            return db::ValueType::LongText;
        case ColumnType::Long:
            return db::ValueType::Long;
        case ColumnType::Number:
            return db::ValueType::Number;
        case ColumnType::Date:
            return db::ValueType::Date;
        case ColumnType::DateTime:
            return db::ValueType::DateTime;
    }
    return db::ValueType::Char;
}

QString shortestNumber(double v) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

QString typeName(const Column& column) {
    switch (column.type) {
        case ColumnType::Char:
            return QStringLiteral("char(%1)").arg(column.width);
        case ColumnType::LongText:
            return QStringLiteral("longtext");
        case ColumnType::Long:
            return QStringLiteral("long");
        case ColumnType::Number:
            return QStringLiteral("number");
        case ColumnType::Date:
            return QStringLiteral("date");
        case ColumnType::DateTime:
            return QStringLiteral("datetime");
    }
    return {};
}

namespace {

std::optional<double> toNumber(const QVariant& v) {
    if (detail::isNumber(v)) {
        return v.toDouble();
    }
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) {
            return d;
        }
    }
    return std::nullopt;
}

QDateTime toDateTime(const QVariant& v) {
    if (v.typeId() == QMetaType::QDateTime) {
        return v.toDateTime();
    }
    if (v.typeId() == QMetaType::QDate) {
        return v.toDate().startOfDay();
    }
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        for (const char* f :
             {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
              "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd", "yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd"}) {
            const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
            if (dt.isValid()) {
                return dt;
            }
        }
    }
    return {};
}

}  // namespace

bool coerce(const QVariant& value, ColumnType type, QVariant* out) {
    if (!value.isValid() || value.isNull()) {
        *out = QVariant();
        return true;
    }
    switch (type) {
        case ColumnType::Char:
        case ColumnType::LongText:
            if (value.typeId() == QMetaType::QDate) {
                *out = value.toDate().toString(QLatin1String(db::kDateFormat));
            } else if (value.typeId() == QMetaType::QDateTime) {
                *out = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            } else if (value.typeId() == QMetaType::Double) {
                *out = shortestNumber(value.toDouble());
            } else if (value.canConvert<QString>()) {
                *out = value.toString();
            } else {
                return false;
            }
            return true;
        case ColumnType::Long: {
            const auto n = toNumber(value);
            if (!n || std::fabs(*n) > 9.0e18) {
                return false;
            }
            *out = static_cast<qint64>(std::llround(*n));
            return true;
        }
        case ColumnType::Number: {
            const auto n = toNumber(value);
            if (!n) {
                return false;
            }
            *out = *n;
            return true;
        }
        case ColumnType::Date: {
            const QDateTime dt = toDateTime(value);
            if (!dt.isValid()) {
                return false;
            }
            *out = dt.date();
            return true;
        }
        case ColumnType::DateTime: {
            const QDateTime dt = toDateTime(value);
            if (!dt.isValid()) {
                return false;
            }
            *out = dt;
            return true;
        }
    }
    return false;
}

bool sameValue(const QVariant& a, const QVariant& b) {
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn) {
        return an && bn;
    }
    if (detail::isNumber(a) && detail::isNumber(b)) {
        return a.toDouble() == b.toDouble();
    }
    return a == b;
}

// --- expression context -------------------------------------------------------------------

int RowsContext::columnIndex(const QString& name) const {
    const int i = d.def.columnIndex(name);
    if (i >= 0) {
        return i;
    }
    // A heading's computed field is often named after the argument it shows: the name means
    // the argument, not the field itself.
    for (const Argument& a : d.def.arguments) {
        if (a.name.compare(name, Qt::CaseInsensitive) == 0) {
            return -1;
        }
    }
    d.prepareComputed();
    for (int k = 0; k < d.computedNames.size(); ++k) {
        if (d.computedNames[k].compare(name, Qt::CaseInsensitive) == 0) {
            return d.ncol() + k;
        }
    }
    return -1;
}

QVariant RowsContext::value(int row, int column) const {
    const RowData* r = rowAt(row);
    if (!r || column < 0) {
        return {};
    }
    if (column < d.ncol()) {
        return r->values[column];
    }
    return d.computedValue(*this, row, column - d.ncol());
}

const QVariant* RowsContext::valueRef(int row, int column) const {
    if (column < 0 || column >= d.ncol()) {
        return nullptr;  // a computed field is worked out by value()
    }
    const RowData* r = rowAt(row);
    return r ? &r->values[column] : nullptr;
}

int RowsContext::columnCount() const {
    d.prepareComputed();
    return d.ncol() + static_cast<int>(d.computedNames.size());
}

std::optional<db::ValueType> RowsContext::columnType(int column) const {
    if (column >= 0 && column < d.ncol()) {
        return valueType(d.def.columns[column].type);
    }
    d.prepareComputed();
    const int k = column - d.ncol();
    if (k >= 0 && k < static_cast<int>(d.computed.size())) {
        return d.computed[k].resultType();
    }
    return std::nullopt;
}

int RowsContext::rowCount() const {
    return static_cast<int>(rows.size() + (more ? more->size() : 0));
}

QVariant RowsContext::argument(const QString& name, bool* found) const {
    for (int i = 0; i < d.def.arguments.size(); ++i) {
        if (d.def.arguments[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            *found = true;
            return i < d.arguments.size() ? d.arguments[i] : QVariant();
        }
    }
    *found = false;
    return {};
}

std::pair<int, int> RowsContext::groupRange(int row, int level) const {
    if (&rows != &d.primary || more || level < 1 || level > d.def.presentation.groups.size()) {
        return {1, rowCount()};
    }
    if (row < 1 || row > rowCount()) {
        // A header or footer painted on an empty view, or a row that is gone: no group.
        return {1, 0};
    }
    d.computeGroups();
    const std::vector<int>& starts = d.groupStarts[level - 1];
    auto it = std::upper_bound(starts.begin(), starts.end(), row - 1);
    const int first = *(it - 1) + 1;
    const int last = it == starts.end() ? rowCount() : *it;
    return {first, last};
}

int RowsContext::currentRow() const {
    return d.currentRow;
}

// --- store internals ----------------------------------------------------------------------

RowList& DataStoreData::rows(Buffer buffer) {
    switch (buffer) {
        case Buffer::Filter:
            return filtered;
        case Buffer::Delete:
            return deleted;
        case Buffer::Primary:
            break;
    }
    return primary;
}

const RowList& DataStoreData::rows(Buffer buffer) const {
    return const_cast<DataStoreData*>(this)->rows(buffer);
}

RowData* DataStoreData::row(int row, Buffer buffer) {
    RowList& list = rows(buffer);
    if (row < 1 || row > static_cast<int>(list.size())) {
        return nullptr;
    }
    return &list[row - 1];
}

const RowData* DataStoreData::row(int row, Buffer buffer) const {
    return const_cast<DataStoreData*>(this)->row(row, buffer);
}

void DataStoreData::definitionChanged() {
    expressions.clear();
    computed.clear();
    computedNames.clear();
    computedReady = false;
    groupsReady = false;
    // Compiled filter and sort refer to column positions of the old definition.
    RowsContext ctx(*this, primary);
    filterExpr = filterText.isEmpty() ? Expression() : Expression::compile(filterText, ctx);
    sortKeys = parseSort(sortText, ctx).value_or(std::vector<SortKey>{});
}

void DataStoreData::prepareComputed() const {
    if (computedReady) {
        return;
    }
    computedReady = true;
    computedNames.clear();
    for (const ViewObject& o : def.presentation.objects) {
        if (o.kind == ObjectKind::Compute) {
            computedNames << o.name;
        }
    }
    // Names first, then compile, so computed fields may refer to each other.
    computed.assign(computedNames.size(), Expression());
    RowsContext ctx(*this, primary);
    for (int k = 0; k < computedNames.size(); ++k) {
        computed[k] = Expression::compile(def.object(computedNames[k])->expression, ctx);
    }
}

const Expression& DataStoreData::compiled(const QString& text) const {
    auto it = expressions.find(text);
    if (it == expressions.end()) {
        it = expressions.insert(text, Expression::compile(text, RowsContext(*this, primary)));
    }
    return *it;
}

QVariant DataStoreData::computedValue(const RowsContext& context, int row, int index) const {
    prepareComputed();
    if (index < 0 || index >= static_cast<int>(computed.size()) || depth > 16) {
        return {};
    }
    ++depth;
    const QVariant v = computed[index].evaluate(context, row);
    --depth;
    return v;
}

void DataStoreData::computeGroups() const {
    if (groupsReady) {
        return;
    }
    groupsReady = true;
    const QList<Group>& groups = def.presentation.groups;
    groupStarts.assign(groups.size(), std::vector<int>{0});
    RowsContext ctx(*this, primary);
    // The columns of each level, outer levels included: a change outside breaks inside too.
    std::vector<std::vector<int>> keys;
    for (const Group& g : groups) {
        std::vector<int> level = keys.empty() ? std::vector<int>{} : keys.back();
        for (const QString& name : g.by) {
            level.push_back(ctx.columnIndex(name));
        }
        keys.push_back(level);
    }
    const int n = static_cast<int>(primary.size());
    for (int r = 1; r < n; ++r) {
        for (size_t level = 0; level < keys.size(); ++level) {
            bool same = true;
            for (int c : keys[level]) {
                if (!sameValue(ctx.value(r, c), ctx.value(r + 1, c))) {
                    same = false;
                    break;
                }
            }
            if (!same) {
                groupStarts[level].push_back(r);
            }
        }
    }
}

namespace {
DbErrorReporter& reporter() {
    static DbErrorReporter r;
    return r;
}
}  // namespace

int DataStoreData::fail(const DbError& error) {
    lastError = error;
    const int answer = dbErrorHandler ? dbErrorHandler(error) : 0;
    if (answer != 1 && reporter()) {
        reporter()(QStringLiteral("数据库错误"), error.sqlErrText);
    }
    return -1;
}

void DataStoreData::clampCurrentRow() {
    const int n = static_cast<int>(primary.size());
    const int before = currentRow;
    if (currentRow > n) {
        currentRow = n;
    }
    if (currentRow < 1 && n > 0) {
        currentRow = 1;
    }
    if (currentRow != before) {
        emit q->currentRowChanged(currentRow);
    }
}

double DataStoreData::seqBefore(int at) const {
    double last = 0;
    for (const RowList* list : {&primary, &filtered}) {
        for (const RowData& r : *list) {
            last = std::max(last, r.seq);
        }
    }
    if (at < 1 || at > static_cast<int>(primary.size())) {
        return last + 1;
    }
    const double next = primary[at - 1].seq;
    double previous = at >= 2 ? primary[at - 2].seq : next - 1;
    if (previous >= next) {
        previous = next - 1;  // after a sort the neighbours' order says nothing; stay before
    }
    return (previous + next) / 2;
}

namespace {

// Each row keeps its cells in a block of its own, so a loop over many rows waits on memory
// for every row unless it asks for the cells of the rows ahead while it works on this one.
constexpr size_t kReadAhead = 8;

void prefetchCells(const RowData& row, const std::vector<int>& columns) {
    for (int c : columns) {
        if (c >= row.values.size()) {
            continue;
        }
        // A cell may straddle two cache lines: ask for both ends.
        const char* cell = reinterpret_cast<const char*>(row.values.constData() + c);
        __builtin_prefetch(cell);
        __builtin_prefetch(cell + sizeof(QVariant) - 1);
    }
}

}  // namespace

int DataStoreData::applyFilter() {
    const size_t n1 = primary.size();
    const size_t n = n1 + filtered.size();
    auto at = [&](size_t i) -> RowData& { return i < n1 ? primary[i] : filtered[i - n1]; };
    std::vector<char> pass(n, 1);
    // Whether every row is in view and in reading order, seen on the way through the rows.
    bool inOrder = filtered.empty();
    const bool filtering = filterExpr.isValid();
    AggregateCache aggregates;
    const RowsContext ctx(*this, primary, &filtered, &aggregates);
    std::vector<int> cells = filterExpr.columns();
    std::erase_if(cells, [&](int c) { return c >= ncol(); });
    for (size_t i = 0; i < n && (inOrder || filtering); ++i) {
        inOrder = inOrder && (i == 0 || !(primary[i].seq < primary[i - 1].seq));
        if (filtering) {
            if (i + kReadAhead < n) {
                prefetchCells(at(i + kReadAhead), cells);
            }
            pass[i] = filterExpr.test(ctx, static_cast<int>(i) + 1) ? 1 : 0;
        }
    }
    const size_t shown = static_cast<size_t>(std::count(pass.begin(), pass.end(), 1));
    if (inOrder) {
        // Nothing comes back and the rows are in reading order: the passing rows close up in
        // place and only the others move.
        filtered.reserve(n - shown);
        size_t kept = 0;
        for (size_t i = 0; i < n1; ++i) {
            if (!pass[i]) {
                filtered.push_back(std::move(primary[i]));
            } else if (kept++ != i) {
                primary[kept - 1] = std::move(primary[i]);
            }
        }
        primary.erase(primary.begin() + static_cast<std::ptrdiff_t>(kept), primary.end());
        rowsChanged();
        return 1;
    }
    // Rows coming back from the filter buffer take their place in reading order; a sort in
    // force orders them afterwards.
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i) {
        order[i] = static_cast<int>(i);
    }
    auto byIndexSeq = [&](int a, int b) { return at(a).seq < at(b).seq; };
    const auto middle = order.begin() + static_cast<std::ptrdiff_t>(n1);
    if (std::is_sorted(order.begin(), middle, byIndexSeq) &&
        std::is_sorted(middle, order.end(), byIndexSeq)) {
        std::inplace_merge(order.begin(), middle, order.end(), byIndexSeq);
    } else {
        std::stable_sort(order.begin(), order.end(), byIndexSeq);
    }
    RowList keep;
    RowList out;
    keep.reserve(shown);
    out.reserve(n - shown);
    for (int i : order) {
        (pass[i] ? keep : out).push_back(std::move(at(i)));
    }
    primary = std::move(keep);
    filtered = std::move(out);
    rowsChanged();
    return 1;
}

namespace {

// A sort key of one row, reduced to what compares fast: numbers as doubles, texts as their GBK
// bytes in one shared arena, with the first eight bytes as a number that settles most
// comparisons without touching the arena.
struct SortValue {
    int rank = 0;  // 0 null, 1 number, 2 text
    double number = 0;
    quint64 prefix = 0;
    quint32 offset = 0;
    quint32 length = 0;
};

void appendSortValue(const QVariant& v, QByteArray& arena, SortValue* s) {
    *s = SortValue{};
    if (!v.isValid() || v.isNull()) {
        return;
    }
    switch (v.typeId()) {
        case QMetaType::QString: {
            const QByteArray key = text::gbkKey(v.toString());
            s->rank = 2;
            s->offset = static_cast<quint32>(arena.size());
            s->length = static_cast<quint32>(key.size());
            for (int i = 0; i < 8; ++i) {
                s->prefix = (s->prefix << 8) | (i < key.size() ? static_cast<quint8>(key[i]) : 0);
            }
            arena.append(key);
            return;
        }
        case QMetaType::QDate:
            s->rank = 1;
            s->number = static_cast<double>(v.toDate().toJulianDay());
            return;
        case QMetaType::QDateTime:
            s->rank = 1;
            s->number = static_cast<double>(v.toDateTime().toMSecsSinceEpoch());
            return;
        default:
            s->rank = 1;
            s->number = v.toDouble();
            return;
    }
}

int compare(const SortValue& a, const SortValue& b, const char* arena) {
    if (a.rank != b.rank) {
        return a.rank < b.rank ? -1 : 1;
    }
    if (a.rank == 1) {
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    }
    if (a.rank == 2) {
        if (a.prefix != b.prefix) {
            return a.prefix < b.prefix ? -1 : 1;
        }
        const quint32 common = std::min(a.length, b.length);
        if (common > 8) {
            const int c = std::memcmp(arena + a.offset + 8, arena + b.offset + 8, common - 8);
            if (c != 0) {
                return c < 0 ? -1 : 1;
            }
        }
        return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
    }
    return 0;
}

}  // namespace

int DataStoreData::applySort() {
    if (sortKeys.empty() || primary.size() < 2) {
        rowsChanged();
        return 1;
    }
    const size_t n = primary.size();
    const size_t k = sortKeys.size();
    std::vector<SortValue> keys(n * k);
    QByteArray arena;
    AggregateCache aggregates;
    RowsContext ctx(*this, primary, nullptr, &aggregates);
    for (size_t j = 0; j < k; ++j) {
        const SortKey& key = sortKeys[j];
        for (size_t i = 0; i < n; ++i) {
            if (key.column >= 0 && key.column < ncol()) {
                appendSortValue(primary[i].values[key.column], arena, &keys[i * k + j]);
            } else {
                appendSortValue(key.key.evaluate(ctx, static_cast<int>(i) + 1), arena,
                                &keys[i * k + j]);
            }
        }
    }
    const char* bytes = arena.constData();
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i) {
        order[i] = static_cast<int>(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (size_t j = 0; j < k; ++j) {
            const int c = compare(keys[a * k + j], keys[b * k + j], bytes);
            if (c != 0) {
                return sortKeys[j].ascending ? c < 0 : c > 0;
            }
        }
        return false;
    });
    RowList sorted;
    sorted.reserve(n);
    for (int i : order) {
        sorted.push_back(std::move(primary[i]));
    }
    primary = std::move(sorted);
    rowsChanged();
    return 1;
}

// --- DataStore ----------------------------------------------------------------------------

DataStore::DataStore(QObject* parent) : QObject(parent), d(std::make_unique<DataStoreData>(this)) {}

DataStore::DataStore(const QString& dataObject, QObject* parent) : DataStore(parent) {
    setDataObject(dataObject);
}

DataStore::~DataStore() = default;

bool DataStore::setDataObject(const QString& name) {
    QString error;
    auto def = ViewDefinition::byName(name, &error);
    if (!def) {
        d->lastError = DbError{-1, error, {}, Buffer::Primary, 0};
        return false;
    }
    setDefinition(*def);
    return true;
}

void DataStore::setDefinition(const ViewDefinition& definition) {
    reset();
    d->def = definition;
    d->designed = definition;
    d->children.clear();
    d->attributes.clear();
    d->arguments.clear();
    d->filterText.clear();
    d->sortText.clear();
    d->filterExpr = Expression();
    d->sortKeys.clear();
    d->definitionChanged();
    if (!definition.filter.isEmpty()) {
        setFilter(definition.filter);
    }
    if (!definition.sort.isEmpty()) {
        setSort(definition.sort);
    }
    d->initGridOrder();
    emit layoutChanged();
}

const ViewDefinition& DataStore::definition() const {
    return d->def;
}

QString DataStore::dataObject() const {
    return d->def.name;
}

int DataStore::columnCount() const {
    return d->ncol();
}

int DataStore::columnNumber(const QString& name) const {
    return d->def.columnIndex(name) + 1;
}

QString DataStore::columnName(int column) const {
    return column >= 1 && column <= d->ncol() ? d->def.columns[column - 1].name : QString();
}

void DataStore::setTransObject(db::Transaction& transaction) {
    d->tx = &transaction;
    for (auto& [name, child] : d->children) {
        child->setTransObject(transaction);
    }
}

db::Transaction* DataStore::transObject() const {
    return d->tx;
}

namespace {

// Replaces each :name of an argument by ? (outside quotes) and lists the values in order.
bool bindArguments(const QString& sql, const QList<Argument>& args, const QVariantList& values,
                   QString* out, QVariantList* bound, QString* error) {
    out->clear();
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
            out->append(c);
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out->append(c);
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            // A comment runs to the end of its line; nothing in it is an argument or a quote.
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            const int stop = end < 0 ? static_cast<int>(sql.size()) : end;
            out->append(QStringView(sql).mid(i, stop - i));
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < sql.size() &&
            (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_'))) {
                ++j;
            }
            const QString name = sql.mid(i + 1, j - i - 1);
            int k = 0;
            while (k < args.size() && args[k].name.compare(name, Qt::CaseInsensitive) != 0) {
                ++k;
            }
            if (k == args.size()) {
                *error = QStringLiteral("unknown argument :") + name;
                return false;
            }
            QVariant v;
            if (!coerce(k < values.size() ? values[k] : QVariant(), args[k].type, &v)) {
                *error = QStringLiteral("argument %1 does not fit its type").arg(name);
                return false;
            }
            bound->append(v);
            out->append(QLatin1Char('?'));
            i = j - 1;
            continue;
        }
        out->append(c);
    }
    return true;
}

}  // namespace

namespace {
constexpr size_t kCellBatch = 64;
}

int DataStore::retrieve(const QVariantList& arguments) {
    const ViewDefinition& def = d->def;
    if (def.presentation.style == Style::Composite && def.sql.isEmpty()) {
        // A composite has no rows of its own: each nested report reads its own, with the
        // composite's arguments its report arguments name.
        d->arguments = arguments;
        int total = 0;
        for (const ViewObject& o : def.presentation.objects) {
            if (o.kind != ObjectKind::Report) {
                continue;
            }
            DataStore* child = getChild(o.name);
            QVariantList childArgs;
            for (const ReportArgument& a : o.reportArguments) {
                bool found = false;
                childArgs << RowsContext(*d, d->primary).argument(a.expression, &found);
            }
            const int n = child ? child->retrieve(childArgs) : -1;
            if (n < 0) {
                return -1;
            }
            total += n;
        }
        return total;
    }
    reset();
    d->arguments = arguments;
    if (!d->tx) {
        return d->fail({-1, QStringLiteral("The view is bound to no transaction."), def.sql});
    }
    if (arguments.size() < def.arguments.size()) {
        return d->fail({-1,
                        QStringLiteral("Retrieve needs %1 arguments, got %2.")
                            .arg(def.arguments.size())
                            .arg(arguments.size()),
                        def.sql});
    }
    QString sql;
    QVariantList bound;
    QString error;
    if (!bindArguments(def.sql, def.arguments, arguments, &sql, &bound, &error)) {
        return d->fail({-1, error, def.sql});
    }
    const int n = d->ncol();
    std::vector<db::ValueType> types;
    for (const Column& c : def.columns) {
        types.push_back(valueType(c.type));
    }
    RowList rows;
    rows.reserve(d->lastRetrieved);  // views are mostly read again with about as many rows
    bool shapeOk = true;
    std::vector<QVector<QVariant>> spare;
    const qint64 count = d->tx->select(sql, bound, [&](const db::Row& r) {
        if (r.columnCount() < n) {
            shapeOk = false;
            return false;
        }
        if (spare.empty()) {
            // Cell blocks are made a batch at a time, so that they lie side by side in memory
            // rather than between the texts of each row: a filter or sort reading a column over
            // all rows then touches half the pages.
            spare.resize(kCellBatch);
            for (auto it = spare.rbegin(); it != spare.rend(); ++it) {
                it->resize(n);
            }
        }
        RowData row;
        row.values = std::move(spare.back());
        spare.pop_back();
        row.seq = static_cast<double>(rows.size());
        for (int i = 0; i < n; ++i) {
            row.values[i] = r.value(i, types[i]);
        }
        rows.push_back(std::move(row));
        return true;
    });
    if (count < 0) {
        return d->fail({d->tx->sqlCode(), d->tx->sqlErrText(), sql});
    }
    if (!shapeOk) {
        return d->fail(
            {-1, QStringLiteral("The query gives fewer columns than the view has."), sql});
    }
    d->lastRetrieved = rows.size();
    d->primary = std::move(rows);
    d->applyFilter();
    d->applySort();
    // Drop-down views are read with their parent, once, as long as they hold nothing.
    for (const ViewObject& o : def.presentation.objects) {
        if (o.kind == ObjectKind::Column && o.edit.kind == EditKind::DropDownView) {
            DataStore* child = getChild(o.column);
            if (child && child->rowCount() == 0 && child->definition().arguments.isEmpty()) {
                child->retrieve();
            }
        }
    }
    d->clampCurrentRow();
    emit resetDone();
    return rowCount();
}

int DataStore::update() {
    const ViewDefinition& def = d->def;
    if (!def.hasUpdateTable()) {
        return d->fail({-1, QStringLiteral("The view has no update table."), {}});
    }
    if (!d->tx) {
        return d->fail({-1, QStringLiteral("The view is bound to no transaction."), {}});
    }
    struct Pending {
        Statement statement;
        StatementKind kind;
        Buffer buffer;
        int row;
    };
    std::vector<Pending> work;
    for (size_t i = 0; i < d->deleted.size(); ++i) {
        const RowData& r = d->deleted[i];
        if (!r.isNew) {
            work.push_back({buildStatement(StatementKind::Delete, def.update.table, def.columns,
                                           r.values, r.original(), r.dirty),
                            StatementKind::Delete, Buffer::Delete, static_cast<int>(i) + 1});
        }
    }
    for (Buffer b : {Buffer::Primary, Buffer::Filter}) {
        const RowList& list = d->rows(b);
        for (size_t i = 0; i < list.size(); ++i) {
            const RowData& r = list[i];
            if (!r.modified) {
                continue;
            }
            const StatementKind kind = r.isNew ? StatementKind::Insert : StatementKind::Update;
            Statement s = buildStatement(kind, def.update.table, def.columns, r.values,
                                         r.original(), r.dirty);
            if (s.sql.isEmpty()) {
                continue;
            }
            // Byte widths are checked before the database sees anything.
            for (int c = 0; c < d->ncol(); ++c) {
                const Column& col = def.columns[c];
                if (col.type == ColumnType::Char && col.width > 0 && r.isDirty(c) &&
                    col.updatable && text::gbkWidth(r.values[c].toString()) > col.width) {
                    return d->fail(
                        {-1,
                         QStringLiteral("Value too long for column %1 (%2 bytes at most).")
                             .arg(col.name)
                             .arg(col.width),
                         s.sql, b, static_cast<int>(i) + 1});
                }
            }
            work.push_back({std::move(s), kind, b, static_cast<int>(i) + 1});
        }
    }
    if (work.empty()) {
        return 1;
    }
    db::Transaction& tx = *d->tx;
    static const QString savepoint = QStringLiteral("dulo_view_update");
    if (tx.savepoint(savepoint) < 0) {
        return d->fail({tx.sqlCode(), tx.sqlErrText(), {}});
    }
    for (const Pending& p : work) {
        const bool failed = tx.execute(p.statement.sql, p.statement.values) < 0;
        // A row that another client changed or deleted since it was read is not found by its key.
        const bool lost = !failed && p.kind != StatementKind::Insert && tx.sqlNRows() == 0;
        if (failed || lost) {
            const DbError error{failed ? tx.sqlCode() : -1,
                                failed ? tx.sqlErrText()
                                       : QStringLiteral("Row changed between retrieve and update."),
                                p.statement.sql, p.buffer, p.row};
            (void)tx.rollbackTo(savepoint);
            (void)tx.release(savepoint);
            return d->fail(error);
        }
    }
    if (tx.release(savepoint) < 0) {
        const DbError error{tx.sqlCode(), tx.sqlErrText(), {}};
        (void)tx.rollbackTo(savepoint);
        (void)tx.release(savepoint);
        return d->fail(error);
    }
    resetUpdate();
    return 1;
}

int DataStore::resetUpdate() {
    d->deleted.clear();
    for (Buffer b : {Buffer::Primary, Buffer::Filter}) {
        for (RowData& r : d->rows(b)) {
            r.settle();
        }
    }
    return 1;
}

void DataStore::setDbErrorHandler(DbErrorHandler handler) {
    d->dbErrorHandler = std::move(handler);
}

void DataStore::setDbErrorReporter(DbErrorReporter r) {
    reporter() = std::move(r);
}

const DbError& DataStore::lastError() const {
    return d->lastError;
}

// --- rows ---------------------------------------------------------------------------------

int DataStore::rowCount() const {
    if (d->def.presentation.style == Style::Composite && d->def.sql.isEmpty()) {
        // A composite holds what its nested reports hold.
        int total = 0;
        for (const auto& [name, child] : d->children) {
            const ViewObject* o = d->def.object(name);
            if (o && o->kind == ObjectKind::Report) {
                total += child->rowCount();
            }
        }
        return total;
    }
    return static_cast<int>(d->primary.size());
}

int DataStore::filteredCount() const {
    return static_cast<int>(d->filtered.size());
}

int DataStore::deletedCount() const {
    return static_cast<int>(d->deleted.size());
}

int DataStore::modifiedCount() const {
    int n = 0;
    for (Buffer b : {Buffer::Primary, Buffer::Filter}) {
        for (const RowData& r : d->rows(b)) {
            n += r.modified ? 1 : 0;
        }
    }
    return n;
}

int DataStore::insertRow(int before) {
    const int n = static_cast<int>(d->primary.size());
    if (before < 0 || before > n + 1) {
        return -1;
    }
    const int at = before == 0 ? n + 1 : before;
    RowData row;
    row.values.resize(d->ncol());
    row.seq = d->seqBefore(at);
    row.isNew = true;
    d->primary.insert(d->primary.begin() + (at - 1), std::move(row));
    d->rowsChanged();
    emit rowsInserted(at, at);
    if (d->currentRow >= at && before != 0) {
        ++d->currentRow;
    }
    d->clampCurrentRow();
    return at;
}

int DataStore::deleteRow(int row) {
    const int r = row == 0 ? d->currentRow : row;
    if (!d->row(r, Buffer::Primary)) {
        return -1;
    }
    RowData data = std::move(d->primary[r - 1]);
    d->primary.erase(d->primary.begin() + (r - 1));
    if (!data.isNew) {
        d->deleted.push_back(std::move(data));
    }
    d->rowsChanged();
    emit rowsRemoved(r, r);
    if (d->currentRow > r) {
        --d->currentRow;
        emit currentRowChanged(d->currentRow);
    }
    d->clampCurrentRow();
    return 1;
}

int DataStore::rowsDiscard(int start, int end, Buffer buffer) {
    RowList& list = d->rows(buffer);
    const int n = static_cast<int>(list.size());
    if (start < 1 || end < start || end > n) {
        return -1;
    }
    list.erase(list.begin() + (start - 1), list.begin() + end);
    if (buffer == Buffer::Primary) {
        d->rowsChanged();
        emit rowsRemoved(start, end);
        if (d->currentRow > end) {
            d->currentRow -= end - start + 1;
            emit currentRowChanged(d->currentRow);
        }
        d->clampCurrentRow();
    }
    return 1;
}

int DataStore::reset() {
    d->primary.clear();
    d->filtered.clear();
    d->deleted.clear();
    d->rowsChanged();
    if (d->currentRow != 0) {
        d->currentRow = 0;
        emit currentRowChanged(0);
    }
    emit resetDone();
    return 1;
}

int DataStore::getRow() const {
    return d->currentRow;
}

int DataStore::setRow(int row) {
    if (row < 1 || row > rowCount()) {
        return -1;
    }
    if (row != d->currentRow) {
        d->currentRow = row;
        emit currentRowChanged(row);
    }
    return 1;
}

// --- items --------------------------------------------------------------------------------

int DataStore::setItem(int row, int column, const QVariant& value) {
    RowData* r = d->row(row, Buffer::Primary);
    if (!r || column < 1 || column > d->ncol()) {
        return -1;
    }
    QVariant v;
    if (!coerce(value, d->def.columns[column - 1].type, &v)) {
        return -1;
    }
    r->set(column - 1, v);
    d->rowsChanged();
    emit itemChanged(row, column);
    return 1;
}

int DataStore::setItem(int row, const QString& column, const QVariant& value) {
    return setItem(row, columnNumber(column), value);
}

QVariant DataStore::getItem(int row, int column, Buffer buffer, bool original) const {
    const RowData* r = d->row(row, buffer);
    if (!r || column < 1 || column > d->ncol()) {
        return {};
    }
    return original ? r->original()[column - 1] : r->values[column - 1];
}

QVariant DataStore::getItem(int row, const QString& column, Buffer buffer, bool original) const {
    return getItem(row, columnNumber(column), buffer, original);
}

QString DataStore::getItemString(int row, const QString& column, Buffer buffer) const {
    const QVariant v = getItem(row, column, buffer);
    if (!v.isValid() || v.isNull()) {
        return QString();
    }
    QVariant s;
    return coerce(v, ColumnType::Char, &s) ? s.toString() : QString();
}

std::optional<double> DataStore::getItemNumber(int row, const QString& column,
                                               Buffer buffer) const {
    const QVariant v = getItem(row, column, buffer);
    if (!v.isValid() || v.isNull()) {
        return std::nullopt;
    }
    return toNumber(v);
}

std::optional<qint64> DataStore::getItemLong(int row, const QString& column, Buffer buffer) const {
    QVariant out;
    const QVariant v = getItem(row, column, buffer);
    if (v.isNull() || !v.isValid() || !coerce(v, ColumnType::Long, &out)) {
        return std::nullopt;
    }
    return out.toLongLong();
}

QDate DataStore::getItemDate(int row, const QString& column, Buffer buffer) const {
    return toDateTime(getItem(row, column, buffer)).date();
}

QDateTime DataStore::getItemDateTime(int row, const QString& column, Buffer buffer) const {
    return toDateTime(getItem(row, column, buffer));
}

ItemStatus DataStore::getItemStatus(int row, int column, Buffer buffer) const {
    const RowData* r = d->row(row, buffer);
    if (!r || column < 0 || column > d->ncol()) {
        return ItemStatus::NotModified;
    }
    if (column == 0) {
        return r->status();
    }
    return r->isDirty(column - 1) ? ItemStatus::DataModified : ItemStatus::NotModified;
}

int DataStore::setItemStatus(int row, int column, Buffer buffer, ItemStatus status) {
    RowData* r = d->row(row, buffer);
    if (!r || column < 0 || column > d->ncol()) {
        return -1;
    }
    if (column > 0) {
        if (status == ItemStatus::DataModified) {
            r->set(column - 1, r->values[column - 1]);
        } else if (status == ItemStatus::NotModified) {
            if (column - 1 < r->dirty.size()) {
                r->dirty.clearBit(column - 1);
            }
            if (r->dirty.count(true) == 0 && !r->isNew) {
                r->settle();
            }
        } else {
            return -1;
        }
        return 1;
    }
    switch (status) {
        case ItemStatus::NotModified: {
            // A new row stays new: it only forgets that it was given values.
            const bool wasNew = r->isNew;
            r->settle();
            r->isNew = wasNew;
            break;
        }
        case ItemStatus::DataModified:
            if (r->isNew) {
                return -1;
            }
            r->modified = true;
            break;
        case ItemStatus::New:
            r->isNew = true;
            r->modified = false;
            r->dirty.clear();
            break;
        case ItemStatus::NewModified:
            r->isNew = true;
            r->modified = true;
            r->fetched.clear();
            r->dirty.fill(false, d->ncol());
            for (int c = 0; c < d->ncol(); ++c) {
                if (!r->values[c].isNull() && r->values[c].isValid()) {
                    r->dirty.setBit(c);
                }
            }
            break;
    }
    return 1;
}

bool DataStore::textToValue(int column, const QString& text, QVariant* value) const {
    if (column < 1 || column > d->ncol()) {
        return false;
    }
    const Column& col = d->def.columns[column - 1];
    const ViewObject* obj = d->def.columnObject(col.name);
    QString t = text;
    if (obj) {
        if (obj->edit.letterCase == LetterCase::Upper) {
            t = t.toUpper();
        } else if (obj->edit.letterCase == LetterCase::Lower) {
            t = t.toLower();
        }
        if (obj->edit.limit > 0 && text::gbkWidth(t) > obj->edit.limit) {
            return false;
        }
        if (obj->edit.emptyIsNull && t.isEmpty()) {
            *value = QVariant();
            return true;
        }
    }
    if (col.type == ColumnType::Char || col.type == ColumnType::LongText) {
        *value = t;
        return true;
    }
    if (t.trimmed().isEmpty()) {
        *value = QVariant();
        return true;
    }
    return coerce(t, col.type, value);
}

// --- filter, sort, find -------------------------------------------------------------------

int DataStore::setFilter(const QString& expression) {
    if (expression.trimmed().isEmpty()) {
        d->filterText.clear();
        d->filterExpr = Expression();
        return 1;
    }
    Expression e = Expression::compile(expression, RowsContext(*d, d->primary));
    if (!e.isValid()) {
        return -1;
    }
    d->filterText = expression;
    d->filterExpr = std::move(e);
    return 1;
}

QString DataStore::filterText() const {
    return d->filterText;
}

int DataStore::filter() {
    d->applyFilter();
    d->applySort();
    d->clampCurrentRow();
    emit resetDone();
    return 1;
}

int DataStore::setSort(const QString& sortText) {
    auto keys = parseSort(sortText, RowsContext(*d, d->primary));
    if (!keys) {
        return -1;
    }
    d->sortText = sortText;
    d->sortKeys = std::move(*keys);
    return 1;
}

QString DataStore::sortText() const {
    return d->sortText;
}

int DataStore::sort() {
    d->applySort();
    emit resetDone();
    return 1;
}

int DataStore::find(const QString& expression, int start, int end) const {
    const Expression& e = d->compiled(expression);
    if (!e.isValid()) {
        return -1;
    }
    const int n = static_cast<int>(d->primary.size());
    if (n == 0) {
        return 0;
    }
    const int from = std::clamp(start, 1, n);
    const int to = std::clamp(end, 1, n);
    RowsContext ctx(*d, d->primary);
    const int step = to >= from ? 1 : -1;
    for (int r = from;; r += step) {
        if (e.test(ctx, r)) {
            return r;
        }
        if (r == to) {
            break;
        }
    }
    return 0;
}

int DataStore::groupCalc() {
    d->rowsChanged();
    d->computeGroups();
    emit resetDone();
    return 1;
}

QList<QPair<int, int>> DataStore::groupRanges(int level) const {
    QList<QPair<int, int>> ranges;
    if (level < 1 || level > d->def.presentation.groups.size() || d->primary.empty()) {
        return ranges;
    }
    d->computeGroups();
    const std::vector<int>& starts = d->groupStarts[level - 1];
    for (size_t i = 0; i < starts.size(); ++i) {
        const int last =
            i + 1 < starts.size() ? starts[i + 1] : static_cast<int>(d->primary.size());
        ranges.append({starts[i] + 1, last});
    }
    return ranges;
}

// --- evaluation ---------------------------------------------------------------------------

QVariant DataStore::evaluate(const QString& expression, int row) const {
    const Expression& e = d->compiled(expression);
    return e.isValid() ? e.evaluate(RowsContext(*d, d->primary), row) : QVariant();
}

QVariant DataStore::objectValue(int row, const QString& name) const {
    const ViewObject* o = d->def.object(name);
    if (!o) {
        return getItem(row, name);
    }
    switch (o->kind) {
        case ObjectKind::Column:
            return getItem(row, o->column);
        case ObjectKind::Compute: {
            d->prepareComputed();
            const int k = static_cast<int>(d->computedNames.indexOf(o->name));
            return k < 0 ? QVariant() : d->computedValue(RowsContext(*d, d->primary), row, k);
        }
        case ObjectKind::Text:
            return o->text;
        default:
            return {};
    }
}

namespace {

db::ValueType typeOfValue(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::QString:
            return db::ValueType::Char;
        case QMetaType::QDate:
            return db::ValueType::Date;
        case QMetaType::QDateTime:
            return db::ValueType::DateTime;
        case QMetaType::LongLong:
        case QMetaType::Int:
            return db::ValueType::Long;
        default:
            return db::ValueType::Number;
    }
}

}  // namespace

QString DataStore::displayText(int row, const QString& name) const {
    const ViewObject* o = d->def.object(name);
    if (!o) {
        const Column* c = d->def.column(name);
        return c ? formatValue(getItem(row, name), QString(), valueType(c->type)) : QString();
    }
    if (o->kind == ObjectKind::Text) {
        return o->text;
    }
    if (o->kind != ObjectKind::Column && o->kind != ObjectKind::Compute) {
        return {};
    }
    const QVariant v = objectValue(row, name);
    std::optional<db::ValueType> type;
    if (o->kind == ObjectKind::Column) {
        if (const Column* c = d->def.column(o->column)) {
            type = valueType(c->type);
        }
        const EditStyle& e = o->edit;
        if (e.kind == EditKind::DropDownList) {
            for (const auto& [display, data] : e.values) {
                QVariant typed;
                if (type && coerce(data, d->def.column(o->column)->type, &typed) &&
                    sameValue(typed, v)) {
                    return display;
                }
            }
        } else if (e.kind == EditKind::DropDownView && v.isValid() && !v.isNull()) {
            // The lookup shows the display value of the row holding this data value.
            DataStore* child = const_cast<DataStore*>(this)->getChild(o->column);
            const int dataColumn = child ? child->columnNumber(e.dataColumn) : 0;
            if (dataColumn > 0) {
                for (int r = 1; r <= child->rowCount(); ++r) {
                    if (sameValue(child->getItem(r, dataColumn), v)) {
                        return child->displayText(r, e.displayColumn);
                    }
                }
            }
        } else if (e.kind == EditKind::EditMask && !e.mask.isEmpty()) {
            return maskText(v, e.mask, type.value_or(typeOfValue(v)));
        }
    } else {
        d->prepareComputed();
        const int k = static_cast<int>(d->computedNames.indexOf(o->name));
        if (k >= 0) {
            type = d->computed[k].resultType();
        }
    }
    const QString format =
        o->formatExpression.isEmpty() ? o->format : evaluate(o->formatExpression, row).toString();
    return formatValue(v, format, type.value_or(typeOfValue(v)));
}

bool DataStore::isProtected(int row, int column) const {
    if (column < 1 || column > d->ncol() || d->def.readOnly) {
        return true;
    }
    const ViewObject* o = d->def.columnObject(d->def.columns[column - 1].name);
    if (!o || o->tabOrder == 0 || o->edit.displayOnly) {
        return true;
    }
    if (o->protectExpression.isEmpty()) {
        return false;
    }
    const QVariant v = evaluate(o->protectExpression, row);
    return v.isValid() && !v.isNull() && v.toDouble() != 0;
}

bool DataStore::isObjectVisible(const QString& name, int row) const {
    const ViewObject* o = d->def.object(name);
    if (!o) {
        return false;
    }
    if (o->visibleExpression.isEmpty()) {
        return o->visible;
    }
    const QVariant v = evaluate(o->visibleExpression, row);
    return v.isValid() && !v.isNull() && v.toDouble() != 0;
}

// --- children and copies ------------------------------------------------------------------

DataStore* DataStore::getChild(const QString& name) {
    const QString key = name.toLower();
    if (auto it = d->children.find(key); it != d->children.end()) {
        return it->second.get();
    }
    QString view;
    if (const ViewObject* o = d->def.object(name); o && o->kind == ObjectKind::Report) {
        view = o->report;
    } else if (const ViewObject* c = d->def.columnObject(name);
               c && c->edit.kind == EditKind::DropDownView) {
        view = c->edit.view;
    }
    if (view.isEmpty()) {
        return nullptr;
    }
    auto child = std::make_unique<DataStore>();
    if (!child->setDataObject(view)) {
        d->lastError = child->lastError();
        return nullptr;
    }
    if (d->tx) {
        child->setTransObject(*d->tx);
    }
    DataStore* raw = child.get();
    d->children.emplace(key, std::move(child));
    return raw;
}

std::unique_ptr<DataStore> DataStore::clone(QObject* parent) const {
    auto copy = std::make_unique<DataStore>(parent);
    DataStoreData& c = *copy->d;
    c.def = d->def;
    c.designed = d->designed;
    c.tx = d->tx;
    c.primary = d->primary;
    c.filtered = d->filtered;
    c.deleted = d->deleted;
    c.arguments = d->arguments;
    c.filterText = d->filterText;
    c.sortText = d->sortText;
    c.currentRow = d->currentRow;
    c.attributes = d->attributes;
    c.gridOrder = d->gridOrder;
    c.gridCompanionNames = d->gridCompanionNames;
    c.gridGaps = d->gridGaps;
    c.definitionChanged();
    for (const auto& [name, child] : d->children) {
        c.children.emplace(name, child->clone());
    }
    return copy;
}

}  // namespace dulo::view
