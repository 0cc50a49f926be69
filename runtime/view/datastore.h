#pragma once
// DataStore: a view's rows in three buffers (primary, filter, delete) with row and item status,
// read by Retrieve and written back by Update. Rows and columns are numbered from 1, as callers
// of a view number them; row 0 in deleteRow/find means "the current row"/"from the first".
// Every operation answers success or failure and never throws; an invalid row or column reads
// as null.

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "runtime/view/definition.h"

namespace dulo::sys {
class WholeFile;
}

namespace dulo::db {
class Transaction;
}

namespace dulo::view {

enum class Buffer { Primary, Filter, Delete };

// Row status (column 0) and item status (a column: NotModified or DataModified only).
enum class ItemStatus { NotModified, DataModified, New, NewModified };

// What a failed database statement of Retrieve or Update tells the dberror handler.
struct DbError {
    int sqlCode = 0;
    QString sqlErrText;
    QString sql;
    Buffer buffer = Buffer::Primary;
    int row = 0;  // the row being written, 0 for Retrieve
};

// What a dberror handler answers: whether the engine shows its own message.
namespace dberror {
enum Answer : int {
    ShowMessage = 0,
    Quiet = 1,  // the handler has told the operator, or nobody is to be told
};
}  // namespace dberror
using DbErrorHandler = std::function<int(const DbError&)>;
// How the engine shows its own database message (the UI layer installs a message box).
using DbErrorReporter = std::function<void(const QString& title, const QString& text)>;

enum class SaveAsType { Text, Excel };

// ImportFile answers the number of rows appended (0 for a file without lines), or one of these;
// a file with a bad line appends nothing.
enum ImportResult : int {
    ImportFieldCount = -2,   // a line has more or fewer fields than the view has columns
    ImportBadValue = -3,     // a field does not convert to its column's type
    ImportTooWide = -4,      // a text is wider than its column's byte width
    ImportCannotOpen = -5,   // the file cannot be opened
    ImportBadEncoding = -6,  // a line is not valid GBK
};

class DataStoreData;

class DataStore : public QObject {
    Q_OBJECT

  public:
    explicit DataStore(QObject* parent = nullptr);
    // A view of the definition `name` (":/views/<name>.json"); an unknown name leaves it empty.
    explicit DataStore(const QString& dataObject, QObject* parent = nullptr);
    ~DataStore() override;

    // --- definition -------------------------------------------------------------------------
    // Loads the definition `name` and drops every row; false when it cannot be loaded.
    bool setDataObject(const QString& name);
    // Takes the definition and drops every row; false (the store left as it was, the reason in
    // lastError) when a computed field needs its own value, which could never be worked out.
    bool setDefinition(const ViewDefinition& definition);
    const ViewDefinition& definition() const;
    QString dataObject() const;
    int columnCount() const;
    // 1-based column number by name, 0 when none.
    int columnNumber(const QString& name) const;
    QString columnName(int column) const;

    // --- database ---------------------------------------------------------------------------
    // The transaction used by Retrieve and Update; not owned. Nested reports and drop-down views
    // are bound to the same transaction.
    void setTransObject(db::Transaction& transaction);
    db::Transaction* transObject() const;

    // Drops every row (all buffers), reads anew with the given arguments in definition order,
    // applies the filter and sort in force. Answers the row count in view, or -1.
    int retrieve(const QVariantList& arguments = {});

    // Writes the delete, primary and filter buffers by key in one savepoint: 1 or -1. After -1
    // nothing is written and every change stays pending; after 1 every status is reset, but a
    // row inserted and never given a value stays new, so what it gets later is inserted.
    [[nodiscard]] int update();
    // Marks every row as not modified (new rows never given a value stay new) and empties the
    // delete buffer.
    int resetUpdate();

    void setDbErrorHandler(DbErrorHandler handler);
    static void setDbErrorReporter(DbErrorReporter reporter);
    // The last database error (Retrieve or Update), or a refusal of the engine (a byte width).
    const DbError& lastError() const;

    // --- rows -------------------------------------------------------------------------------
    // Rows in view; a composite without a query answers what its nested reports hold.
    int rowCount() const;
    int filteredCount() const;
    int deletedCount() const;
    int modifiedCount() const;
    // Inserts an all-null row before `before` (0 = append); answers its number or -1.
    int insertRow(int before);
    // Moves a row to the delete buffer (a new row is dropped); 0 = the current row.
    int deleteRow(int row);
    // Drops rows start..end of a buffer without saving them.
    int rowsDiscard(int start, int end, Buffer buffer = Buffer::Primary);
    // Drops every row of every buffer.
    int reset();

    int getRow() const;
    int setRow(int row);

    // --- items ------------------------------------------------------------------------------
    // Stores a value (converted to the column type; null allowed). 1, or -1 for a bad row,
    // column or a value that does not convert. No events: that is the control's protocol.
    int setItem(int row, int column, const QVariant& value);
    int setItem(int row, const QString& column, const QVariant& value);

    // A cell's value; null for null, a bad row or a bad column. `original`: as last fetched.
    QVariant getItem(int row, int column, Buffer buffer = Buffer::Primary,
                     bool original = false) const;
    QVariant getItem(int row, const QString& column, Buffer buffer = Buffer::Primary,
                     bool original = false) const;
    // Typed readers: a null cell answers QString() / nullopt / an invalid date.
    QString getItemString(int row, const QString& column, Buffer buffer = Buffer::Primary) const;
    std::optional<double> getItemNumber(int row, const QString& column,
                                        Buffer buffer = Buffer::Primary) const;
    std::optional<qint64> getItemLong(int row, const QString& column,
                                      Buffer buffer = Buffer::Primary) const;
    QDate getItemDate(int row, const QString& column, Buffer buffer = Buffer::Primary) const;
    QDateTime getItemDateTime(int row, const QString& column,
                              Buffer buffer = Buffer::Primary) const;

    // column 0 = the row's status.
    ItemStatus getItemStatus(int row, int column, Buffer buffer = Buffer::Primary) const;
    int setItemStatus(int row, int column, Buffer buffer, ItemStatus status);

    // Typed cell text → a value of the column's type, after the column's edit style (case,
    // empty-is-null, edit limit). False: the text does not fit (the itemerror path).
    bool textToValue(int column, const QString& text, QVariant* value) const;

    // --- filter, sort, find, groups ---------------------------------------------------------
    // -1 when the text does not parse (the previous one is kept); "" = none.
    int setFilter(const QString& expression);
    QString filterText() const;
    // Moves failing rows to the filter buffer and passing ones back; sorts again.
    int filter();
    // "col A col2 D" (a leading blank allowed); "" = keep the present order. -1 when invalid.
    int setSort(const QString& sortText);
    QString sortText() const;
    // Stable; texts in GBK byte order; null first.
    int sort();
    // First row in start..end (end < start searches backwards) where the expression is true;
    // 0 when none, -1 when the expression does not parse.
    int find(const QString& expression, int start, int end) const;
    // Recomputes group breaks (after rows were moved or inserted by code).
    int groupCalc();
    // Group runs of level `level` (1-based) as [first, last] row pairs in the primary buffer.
    QList<QPair<int, int>> groupRanges(int level) const;

    // --- evaluation for the control and the report ------------------------------------------
    // A view expression on a row (computed fields, aggregates and getrow() included); null on
    // an error.
    QVariant evaluate(const QString& expression, int row) const;
    // The value shown by object `name` on a row (a column's value or a computed field's).
    QVariant objectValue(int row, const QString& name) const;
    // The text the object shows on a row: formatted, drop-down display values, check boxes.
    QString displayText(int row, const QString& name) const;
    // Whether the column takes no input on this row (display-only, tab 0, protect expression).
    bool isProtected(int row, int column) const;
    // Whether the object is shown on a row (its `visible` and visible expression).
    bool isObjectVisible(const QString& name, int row = 0) const;

    // --- attributes -------------------------------------------------------------------------
    // "DataWindow.Table.Filter", "obj.text" …; "!" for an unknown attribute, "?" for none.
    // Several attributes separated by blanks answer one line each.
    QString describe(const QString& attributes) const;
    // "obj.attr=value obj2.attr='v'"; answers "" on success, else the error text.
    QString modify(const QString& assignments);
    // Rebuilds the layout from a saved presentation text: 1, or -1 (designed layout kept).
    [[nodiscard]] int create(const QString& syntax);

    // A nested report or the lookup view of a drop-down column; nullptr when none. Owned by
    // this store; it lives as long as this store and keeps what is set on it.
    DataStore* getChild(const QString& name);

    // A deep copy: definition with its attribute changes, every buffer with statuses, filter,
    // sort, current row and nested reports. Bound to the same transaction; no handler copied.
    std::unique_ptr<DataStore> clone(QObject* parent = nullptr) const;

    // --- files ------------------------------------------------------------------------------
    // Appends GBK tab-separated rows (CRLF or LF) in column order; the count or an ImportResult.
    [[nodiscard]] int importFile(const QString& path);
    // The rows in view, every column in column order, replacing the file; 1 or -1. Text: GBK,
    // tab, CRLF, null as an empty field, numbers in their shortest exact form, headings (when
    // asked) the column names. Excel: an .xlsx of typed cells, headings the `<column>_t` texts.
    // The file takes its place whole when complete (sys/wholefile.h): on -1 the old file is as
    // it was, and `failure` (optional) says why the file could not be written (empty when the
    // rows could not be put into the format: a text GBK or the sheet cannot hold).
    [[nodiscard]] int saveAs(const QString& path, SaveAsType type, bool headings,
                             QString* failure = nullptr);
    // The same into `file` (opened here when it is not yet), which the caller puts in place,
    // with other files when they belong together.
    [[nodiscard]] int saveAs(sys::WholeFile& file, SaveAsType type, bool headings);

  signals:
    // Everything may have changed (retrieve, filter, sort, reset, import).
    void resetDone();
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void itemChanged(int row, int column);
    void currentRowChanged(int row);
    // Objects, bands or attributes changed (modify, create).
    void layoutChanged();

  private:
    std::unique_ptr<DataStoreData> d;
    friend class DataStoreData;
};

}  // namespace dulo::view
