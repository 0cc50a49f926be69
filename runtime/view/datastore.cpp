/*
 * Keeps the rows of a view in three lists (primary, filtered and deleted) inside DataStoreData,
 * with DataStore as the public face that takes 1-based rows and columns and answers -1, null or 0
 * for anything out of range. setDataObject or setDefinition installs a definition, and
 * definitionChanged then drops the compiled expressions, computed fields and groups, which are
 * rebuilt lazily on next use. setFilter and setSort only compile and store their text; filter and
 * sort apply it to the rows. Child stores for nested reports and lookup columns are made on first
 * request, keyed by lower-case name, and share the parent's transaction.
 */
#include "runtime/view/datastore.h"

#include <algorithm>

#include "runtime/db/transaction.h"
#include "runtime/text/gbk.h"
#include "runtime/view/datastore_p.h"
#include "runtime/view/format.h"

namespace dulo::view {

// --- store internals ----------------------------------------------------------------------

RowList& DataStoreData::rows(Buffer buffer) {
    // Any value that is neither Filter nor Delete falls through to the primary list.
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
    // Reuses the non-const lookup; nothing is changed through it.
    return const_cast<DataStoreData*>(this)->rows(buffer);
}

// Rows are 1-based: 0, a negative number or anything past the list's size gives null, never an
// element.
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

// Called whenever the columns may have moved. The stored filter and sort texts are compiled again
// so that they point at the new column positions.
void DataStoreData::definitionChanged() {
    expressions.clear();
    computed.clear();
    computedNames.clear();
    computedReady = false;
    groupsReady = false;
    // Compiled filter and sort refer to column positions of the old definition.
    RowsContext ctx(*this, primary);
    filterExpr = filterText.isEmpty() ? Expression() : Expression::compile(filterText, ctx);
    // A sort text that no longer parses leaves no sort keys at all.
    sortKeys = parseSort(sortText, ctx).value_or(std::vector<SortKey>{});
}

void DataStoreData::prepareComputed() const {
    if (computedReady) {
        return;
    }
    // The flag is set before the work, so a call that comes back in here during compilation
    // returns at once.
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

// Caches one compiled expression per exact text, invalid results included, so a text that fails is
// not compiled again on each call.
const Expression& DataStoreData::compiled(const QString& text) const {
    auto it = expressions.find(text);
    if (it == expressions.end()) {
        it = expressions.insert(text, Expression::compile(text, RowsContext(*this, primary)));
    }
    return *it;
}

// An index out of range gives null. depth counts nested evaluations of computed fields; past 16
// levels the answer is null rather than evaluating any deeper.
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

// For each group level, records the 0-based index of every row that starts a new group; each list
// begins with row 0. Example: two levels by A and by B, with rows (A,B) = (x,1), (x,2), (y,2),
// give level 0 {0,2} and level 1 {0,1,2}.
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
        // Each level takes the keys of the level outside it and adds its own.
        std::vector<int> level = keys.empty() ? std::vector<int>{} : keys.back();
        for (const QString& name : g.by) {
            level.push_back(ctx.columnIndex(name));
        }
        keys.push_back(level);
    }
    const int n = static_cast<int>(primary.size());
    // Row r is compared with row r-1, so row 0 is never compared and is already a start.
    for (int r = 1; r < n; ++r) {
        for (size_t level = 0; level < keys.size(); ++level) {
            bool same = true;
            for (int c : keys[level]) {
                // A key outside the stored cells, such as a computed name, is read through the
                // context. Its rows are 1-based, so r and r+1 name the same two rows as
                // primary[r-1] and primary[r].
                const bool cell = c >= 0 && c < ncol();
                if (cell ? !sameValue(primary[r - 1].values, primary[r].values, c)
                         : !sameValue(ctx.value(r, c), ctx.value(r + 1, c))) {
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
// A single reporter serves the whole process; setDbErrorReporter replaces it for every store.
DbErrorReporter& reporter() {
    static DbErrorReporter r;
    return r;
}
}  // namespace

// Records the error and asks the store's handler what to do, taking ShowMessage when there is no
// handler. Any answer but Quiet passes the message to the shared reporter, if one is set. The
// result is always -1.
int DataStoreData::fail(const DbError& error) {
    lastError = error;
    const int answer = dbErrorHandler ? dbErrorHandler(error) : dberror::ShowMessage;
    if (answer != dberror::Quiet && reporter()) {
        reporter()(QStringLiteral("数据库错误"), error.sqlErrText);
    }
    return -1;
}

// Keeps currentRow within 1..n while there are rows and sets it to 0 when there are none; it emits
// only on a real change. Example: with 5 rows a current row of 7 becomes 5.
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

// Gives a sequence number for a row placed before primary row `at`. Outside 1..n the result is one
// more than the largest number in primary or filtered (deleted rows are not read). Otherwise it is
// the midpoint between the neighbours. Example: inserting before a row numbered 2 whose
// predecessor is 1 gives 1.5; before the first row, numbered 1, it gives 0.5.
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

// --- DataStore ----------------------------------------------------------------------------

DataStore::DataStore(QObject* parent) : QObject(parent), d(std::make_unique<DataStoreData>(this)) {}

DataStore::DataStore(const QString& dataObject, QObject* parent) : DataStore(parent) {
    setDataObject(dataObject);  // an unknown name leaves the store empty, as documented
}

DataStore::~DataStore() = default;

// An unknown name records the error with code -1 and leaves the current definition and rows as
// they are.
bool DataStore::setDataObject(const QString& name) {
    QString error;
    auto def = ViewDefinition::byName(name, &error);
    if (!def) {
        d->lastError = DbError{-1, error, {}, Buffer::Primary, 0};
        return false;
    }
    return setDefinition(*def);
}

bool DataStore::setDefinition(const ViewDefinition& definition) {
    // A definition read from a file or changed by modify is checked there; one built in code
    // comes here unchecked.
    if (const QString looping = definition.selfReferringCompute(); !looping.isEmpty()) {
        d->lastError = DbError{-1,
                               definition.name + QStringLiteral(": object ") + looping +
                                   QStringLiteral(" refers to itself"),
                               {},
                               Buffer::Primary,
                               0};
        return false;
    }
    // The old rows and current row go before the new definition arrives. Every setting tied to the
    // old definition is then cleared.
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
    // The filter and sort texts are empty at this point, so this only clears caches; the
    // definition's own filter and sort are set after it.
    d->definitionChanged();
    // A definition is read only with a filter and a sort that compile.
    if (!definition.filter.isEmpty()) {
        setFilter(definition.filter);
    }
    if (!definition.sort.isEmpty()) {
        setSort(definition.sort);
    }
    d->initGridOrder();
    emit layoutChanged();
    return true;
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
    // A 0-based index of -1 gives 0, which every 1-based method here rejects.
    return d->def.columnIndex(name) + 1;
}

QString DataStore::columnName(int column) const {
    return column >= 1 && column <= d->ncol() ? d->def.columns[column - 1].name : QString();
}

// Children that already exist take the transaction now; getChild hands it to those made later.
void DataStore::setTransObject(db::Transaction& transaction) {
    d->tx = &transaction;
    for (auto& [name, child] : d->children) {
        child->setTransObject(transaction);
    }
}

db::Transaction* DataStore::transObject() const {
    return d->tx;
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
    // A composite with no SQL sums the rows of its nested report children. Only children already
    // made by getChild are counted.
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

// Counts modified rows in primary and filtered; deleted rows are not counted.
int DataStore::modifiedCount() const {
    int n = 0;
    for (Buffer b : {Buffer::Primary, Buffer::Filter}) {
        for (const RowData& r : d->rows(b)) {
            n += r.modified ? 1 : 0;
        }
    }
    return n;
}

// before is 1..n+1, and 0 appends. Example: with 3 rows, 0 and 4 both insert at 4, and 2 inserts
// at 2. The new row has every cell null and is marked new.
int DataStore::insertRow(int before) {
    const int n = static_cast<int>(d->primary.size());
    if (before < 0 || before > n + 1) {
        return -1;
    }
    const int at = before == 0 ? n + 1 : before;
    RowData row;
    row.values = Cells(d->ncol());
    row.seq = d->seqBefore(at);
    row.isNew = true;
    d->primary.insert(d->primary.begin() + (at - 1), std::move(row));
    d->rowsChanged();
    emit rowsInserted(at, at);
    // When the new row lands at or above the current row, that row has moved down one place.
    if (d->currentRow >= at && before != 0) {
        ++d->currentRow;
    }
    // A store that was empty (current row 0) makes the new row current.
    d->clampCurrentRow();
    return at;
}

// Row 0 means the current row. A row added since the fetch simply disappears; any other row moves
// to the Delete buffer.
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

// Drops rows start..end from any buffer without moving them to Delete. Only Primary emits signals
// and moves the current row. Example: current row 8 with rows 3..5 discarded becomes 5.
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

// Empties all three buffers, not just primary.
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

// The bound is rowCount, which for a composite counts its children's rows.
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
    // The value is first coerced to the column's type; a value that will not coerce is refused
    // with -1 and the cell is left as it was.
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

// original reads the row's original() cells instead of its current values.
QVariant DataStore::getItem(int row, int column, Buffer buffer, bool original) const {
    const RowData* r = d->row(row, buffer);
    if (!r || column < 1 || column > d->ncol()) {
        return {};
    }
    return (original ? r->original() : r->values).value(column - 1);
}

QVariant DataStore::getItem(int row, const QString& column, Buffer buffer, bool original) const {
    return getItem(row, columnNumber(column), buffer, original);
}

// Null or invalid gives a null string; any other value is converted as a Char column would convert
// it.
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

// A null, invalid or non-convertible value gives no result, rather than 0.
std::optional<qint64> DataStore::getItemLong(int row, const QString& column, Buffer buffer) const {
    QVariant out;
    const QVariant v = getItem(row, column, buffer);
    if (v.isNull() || !v.isValid() || !coerce(v, ColumnType::Long, &out)) {
        return std::nullopt;
    }
    return out.toLongLong();
}

// A value that does not convert gives a null QDateTime, whose date is invalid.
QDate DataStore::getItemDate(int row, const QString& column, Buffer buffer) const {
    return toDateTime(getItem(row, column, buffer)).date();
}

QDateTime DataStore::getItemDateTime(int row, const QString& column, Buffer buffer) const {
    return toDateTime(getItem(row, column, buffer));
}

// Column 0 asks for the whole row's status. A bad row or column reports NotModified, not an error.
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

// For one column, DataModified sets the cell to its own value to mark it, and NotModified clears
// its mark. Any other status is refused for a single column.
int DataStore::setItemStatus(int row, int column, Buffer buffer, ItemStatus status) {
    RowData* r = d->row(row, buffer);
    if (!r || column < 0 || column > d->ncol()) {
        return -1;
    }
    if (column > 0) {
        if (status == ItemStatus::DataModified) {
            r->set(column - 1, r->values.value(column - 1));
        } else if (status == ItemStatus::NotModified) {
            if (r->isDirty(column - 1)) {
                r->change->dirty.clearBit(column - 1);
            }
            // Once no cell is marked, an old row is settled as unchanged.
            if (r->dirtyBits().count(true) == 0 && !r->isNew) {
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
        // A new row cannot be plain modified; it must be NewModified.
        case ItemStatus::DataModified:
            if (r->isNew) {
                return -1;
            }
            r->modified = true;
            break;
        // The values stay, but no cell counts as changed any more.
        case ItemStatus::New:
            r->isNew = true;
            r->modified = false;
            if (r->change) {
                r->change->dirty.clear();
            }
            break;
        // Drops the fetched values and marks each cell that holds a value. Example: cells (5,
        // null, "a") give the marks 1, 0, 1.
        case ItemStatus::NewModified:
            r->isNew = true;
            r->modified = true;
            RowChange& change = r->changes();
            change.fetched = Cells();
            change.dirty.fill(false, d->ncol());
            for (int c = 0; c < d->ncol(); ++c) {
                const QVariant v = r->values.value(c);
                if (!v.isNull() && v.isValid()) {
                    change.dirty.setBit(c);
                }
            }
            break;
    }
    return 1;
}

// Converts what a user typed. In order: it rejects unstorable characters, applies the column's
// letter case, checks the width limit, turns empty into null where asked, keeps text columns as
// typed and coerces the rest.
bool DataStore::textToValue(int column, const QString& text, QVariant* value) const {
    if (column < 1 || column > d->ncol()) {
        return false;
    }
    // A NUL or a half of a character is no part of any value: no number reads past it and no
    // engine keeps a text that holds it.
    if (db::unstorableCharacter(text) >= 0) {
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
        // The limit is measured with gbkWidth on the text after its case change.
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
    // For a non-text column, a text of only whitespace stands for null.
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

// The filter runs before the sort, so the sort orders only the rows that remain.
int DataStore::filter() {
    d->applyFilter();
    d->applySort();
    d->clampCurrentRow();
    emit resetDone();
    return 1;
}

// A text that fails to parse returns -1 and keeps the old keys.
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

// start and end are clamped into 1..n, and end before start searches backwards. Example: with 10
// rows, (8, 3) tests 8, 7 and so on down to 3. The result is the first match, 0 for none and -1
// for an expression that does not compile.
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
    // The test comes before the end check, so row `to` itself is tested.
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

// Turns a 1-based level's starts into inclusive 1-based row ranges. Example: starts {0,2} with 5
// rows give (1,2) and (3,5). A level outside the groups, or no rows, gives an empty list.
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

// A name with no object is read as a column name. A Column object reads the column it is bound to,
// a Compute evaluates its field, and a Text gives its literal; any other kind gives null.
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

// Int and LongLong count as Long, and every other type, double and null included, counts as
// Number.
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

// Builds the text shown for an object. A drop-down list shows the display half of the first entry
// whose data equals the value, and a drop-down view shows the child's display column. An edit mask
// uses the mask. Anything else is formatted, with a per-row format expression taking the place of
// the fixed format.
QString DataStore::displayText(int row, const QString& name) const {
    const ViewObject* o = d->def.object(name);
    if (!o) {
        const Column* c = d->def.column(name);
        return c ? formatValue(getItem(row, name), QString(), c->type) : QString();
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
            type = c->type;
        }
        const EditStyle& e = o->edit;
        if (e.kind == EditKind::DropDownList) {
            for (const auto& [display, data] : e.values) {
                QVariant typed;
                // The type check comes first, so the column lookup here has already succeeded.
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
                    const RowData* row = child->d->row(r, Buffer::Primary);
                    // For a composite child, rowCount can pass the end of its primary list; those
                    // rows have no RowData and are read through getItem.
                    if (row ? sameValue(v, row->values, dataColumn - 1)
                            : sameValue(child->getItem(r, dataColumn), v)) {
                        return child->displayText(r, e.displayColumn);
                    }
                }
            }
        } else if (e.kind == EditKind::EditMask && !e.mask.isEmpty()) {
            // Without a column type, the type is taken from the value itself.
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

// Out-of-range columns and read-only views are protected. So is a column with no object, a tab
// order of 0 or display-only editing. Otherwise the protect expression decides: null or 0 leaves
// the cell editable, and any other number protects it.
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

// A name with no object is never visible. A visibility expression overrides the fixed flag, with
// null or 0 meaning hidden.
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

// Copies rows, settings and grid layout. definitionChanged then recompiles the filter and sort
// from the copied texts, and the compiled caches start empty. Children are cloned in turn, with no
// parent argument.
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
