#pragma once
// Inside of DataStore, shared by its source files. Not for use outside runtime/view.

#include <QBitArray>
#include <QHash>
#include <QMap>
#include <map>
#include <memory>
#include <vector>

#include "runtime/db/value.h"
#include "runtime/view/cells.h"
#include "runtime/view/datastore.h"
#include "runtime/view/expression.h"

namespace dulo::view {

// What a row keeps once it is changed: the values as fetched and a dirty bit per column.
struct RowChange {
    Cells fetched;    // empty: equal to the row's values (a new row, or none changed yet)
    QBitArray dirty;  // empty: nothing dirty
};

// One row of a buffer, after Qt's ModifiedRow: the current values and, from the first change
// on, the values as fetched and a dirty bit per column, so that a row read and never touched
// costs its block of cells and no more.
struct RowData {
    Cells values;
    std::unique_ptr<RowChange> change;  // none: nothing changed since read or inserted
    double seq = 0;                     // place in the order rows were read or inserted
    bool isNew = false;                 // inserted here, not read from the database
    bool modified = false;              // given a value since it was read or inserted

    RowData() = default;
    RowData(const RowData& other);
    RowData& operator=(const RowData& other);
    RowData(RowData&&) noexcept = default;
    RowData& operator=(RowData&&) noexcept = default;
    ~RowData() = default;

    ItemStatus status() const {
        if (isNew) {
            return modified ? ItemStatus::NewModified : ItemStatus::New;
        }
        return modified ? ItemStatus::DataModified : ItemStatus::NotModified;
    }
    const Cells& original() const {
        return change && !change->fetched.isEmpty() ? change->fetched : values;
    }
    bool isDirty(int column) const {
        return change && column < change->dirty.size() && change->dirty.testBit(column);
    }
    const QBitArray& dirtyBits() const;
    // The change record, made on first use.
    RowChange& changes();
    void set(int column, const QVariant& value);
    // Forgets the change history: the row now reads as just fetched, except that a new row
    // never given a value stays new (it was not written).
    void settle();
};

using RowList = std::vector<RowData>;

// `value` as a value of the type; false when it cannot be one. Null stays null.
bool coerce(const QVariant& value, ColumnType type, QVariant* out);
// A number from a number or a text that reads as a finite one; nothing otherwise.
std::optional<double> toNumber(const QVariant& value);
// A datetime from a date, a datetime or a text in one of the usual forms; invalid otherwise.
QDateTime toDateTime(const QVariant& value);
// Equal as view values (grouping, unchanged checks): null equals only null.
bool sameValue(const QVariant& a, const QVariant& b);
// The same, with cells of a column read where they lie.
bool sameValue(const Cells& a, const Cells& b, int column);
bool sameValue(const QVariant& a, const Cells& b, int column);
QString typeName(const Column& column);
// The shortest text that reads back as the same double ("0.1", "1500", "1e+20").
QString shortestNumber(double value);

class DataStoreData;

// What expressions see: the rows of one buffer of a store, its computed fields after its
// columns, its arguments and (for the primary buffer) its groups.
class RowsContext : public ExprContext {
  public:
    // `more` continues `rows` (the filter buffer after the primary one, when filtering).
    // `aggregates`: where a pass over the rows keeps its sums and counts (none by default).
    RowsContext(const DataStoreData& store, const RowList& rows, const RowList* more = nullptr,
                AggregateCache* aggregates = nullptr)
        : d(store), rows(rows), more(more), cache(aggregates) {}
    const RowData* rowAt(int row) const {
        const int n = static_cast<int>(rows.size());
        if (row >= 1 && row <= n) {
            return &rows[row - 1];
        }
        if (more && row > n && row - n <= static_cast<int>(more->size())) {
            return &(*more)[row - n - 1];
        }
        return nullptr;
    }
    int columnIndex(const QString& name) const override;
    QVariant value(int row, int column) const override;
    bool cellRef(int row, int column, detail::ValueRef* out) const override;
    int columnCount() const override;
    std::optional<db::ValueType> columnType(int column) const override;
    int rowCount() const override;
    QVariant argument(const QString& name, bool* found) const override;
    std::pair<int, int> groupRange(int row, int level) const override;
    int currentRow() const override;
    AggregateCache* aggregates() const override { return cache; }

  private:
    const DataStoreData& d;
    const RowList& rows;
    const RowList* more;
    AggregateCache* cache;
};

class DataStoreData {
  public:
    explicit DataStoreData(DataStore* store) : q(store) {}

    DataStore* q;
    ViewDefinition def;
    ViewDefinition designed;  // as loaded, before any Modify: what Create builds on
    db::Transaction* tx = nullptr;
    RowList primary;
    RowList filtered;
    RowList deleted;
    QVariantList arguments;
    QString filterText;
    Expression filterExpr;
    QString sortText;
    std::vector<SortKey> sortKeys;
    int currentRow = 0;
    size_t lastRetrieved = 0;  // rows the last retrieve read
    DbErrorHandler dbErrorHandler;
    DbError lastError;
    // Attributes that only travel with the view (print settings, zoom); lower-case names.
    QMap<QString, QString> attributes;
    // Nested reports and drop-down views, by lower-case object or column name.
    std::map<QString, std::unique_ptr<DataStore>> children;
    // Grid column order, by detail object name (grid style only), and the objects of other bands
    // that stand in each grid column, as designed.
    QStringList gridOrder;
    QHash<QString, QStringList> gridCompanionNames;
    // The designed room between each grid column and the one left of it, kept when they close up.
    QHash<QString, int> gridGaps;

    // Caches over the definition; cleared whenever it changes.
    mutable QHash<QString, Expression> expressions;
    mutable std::vector<Expression> computed;  // the compute objects, in `computedNames` order
    mutable QStringList computedNames;
    mutable bool computedReady = false;
    mutable int depth = 0;  // guards computed fields that refer to themselves
    mutable std::vector<std::vector<int>> groupStarts;  // per level, 0-based first rows
    mutable bool groupsReady = false;

    RowList& rows(Buffer buffer);
    const RowList& rows(Buffer buffer) const;
    RowData* row(int row, Buffer buffer);
    const RowData* row(int row, Buffer buffer) const;
    int ncol() const { return static_cast<int>(def.columns.size()); }

    void definitionChanged();
    void rowsChanged() const { groupsReady = false; }
    void prepareComputed() const;
    const Expression& compiled(const QString& text) const;
    QVariant computedValue(const RowsContext& context, int row, int index) const;
    void computeGroups() const;

    // Reports a failed statement (or a refusal) through dberror; answers -1.
    int fail(const DbError& error);
    int applyFilter();
    // The `seq` for a row inserted before primary row `at` (1-based; past the end appends).
    double seqBefore(int at) const;
    int applySort();
    void clampCurrentRow();

    // Grid layout (attributes.cpp).
    void initGridOrder();
    void packGrid();
    QList<ViewObject*> gridCompanions(const ViewObject& detail);
    // Puts a grid column at `x`, its heading and band objects with it, as wide as the column.
    void placeGridColumn(ViewObject& column, int x);
    // The saved presentation: grid column order, widths and visibility.
    QString syntax() const;
};

}  // namespace dulo::view
