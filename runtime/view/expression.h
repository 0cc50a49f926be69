#pragma once

// The expression language of the view engine: filters, finds, sorts, computed fields and the
// protect, colour and format expressions of view objects.
//
// An expression is compiled once against the names of a view (columns and retrieve arguments)
// and then evaluated per row with no name lookups and no exceptions.

#include "runtime/db/value.h"
#include "runtime/view/rounding.h"

#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace dulo::view {

namespace detail {
struct ValueRef;
}

// Sums and counts kept through one pass over the rows of a view (a filter, a sort), so that an
// aggregate in an expression is worked out once per pass, not once per row. Valid only while
// the rows and their values stay as they are: make one for each pass.
class AggregateCache {
  public:
    [[nodiscard]] const QVariant* find(const void* program, int node, int first, int last) const;
    void keep(const void* program, int node, int first, int last, const QVariant& value);

  private:
    std::map<std::tuple<const void*, int, int, int>, QVariant> values_;
};

// What an expression sees: the rows of a view. Rows are 1-based.
class ExprContext {
  public:
    virtual ~ExprContext();

    // Index of a column by name, case-insensitive; -1 when the view has no such column.
    virtual int columnIndex(const QString& name) const = 0;
    // The value of a cell; null is QVariant().
    virtual QVariant value(int row, int column) const = 0;
    virtual int rowCount() const = 0;
    // The cell where the context keeps it as a QVariant, read in place by filters and finds;
    // nullptr (the default) makes the expression ask value() instead. A context that answers
    // here answers the same value as value().
    virtual const QVariant* valueRef(int row, int column) const;
    // The cell read where the context keeps it in a form of its own (a row store's cells),
    // without a QVariant: true with *out set, valid while the rows stay as they are; false
    // (the default) to be asked through valueRef() and value(). Same value as value().
    virtual bool cellRef(int row, int column, detail::ValueRef* out) const;

    // Number of columns, for "#n" references; -1 (the default) leaves them unchecked.
    virtual int columnCount() const;
    // The type of a column when known. Known types let compile() refuse mismatches such as
    // a text compared with a number; unknown ones are checked per row (a mismatch is null).
    virtual std::optional<db::ValueType> columnType(int column) const;

    // A retrieve argument by name (case-insensitive); *found tells whether there is one.
    virtual QVariant argument(const QString& name, bool* found) const;
    // First and last row of the group of level `level` (1..n) that `row` belongs to.
    // The default is the whole view.
    virtual std::pair<int, int> groupRange(int row, int level) const;
    // The page being painted and the number of pages (reports); 1 by default.
    virtual int page() const;
    virtual int pageCount() const;
    // The current row of the control showing the view, for currentrow(); 0 (the default)
    // means none. getrow() is always the row being evaluated.
    virtual int currentRow() const;
    // Where aggregates keep their results during a pass over the rows; nullptr (the default)
    // works each one out anew.
    virtual AggregateCache* aggregates() const;
};

namespace detail {
struct Program;
}

class Expression {
  public:
    Expression();  // empty and invalid
    ~Expression();
    Expression(const Expression&);
    Expression& operator=(const Expression&);
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    // Parses `text` and resolves its names against `names` once. Never throws: a syntax error
    // or an unknown name leaves an invalid expression with its message and position.
    [[nodiscard]] static Expression compile(const QString& text, const ExprContext& names);

    [[nodiscard]] bool isValid() const;
    // Message of the first error, empty when valid.
    [[nodiscard]] QString errorText() const;
    // 0-based character position of the first error in the text, -1 when valid.
    [[nodiscard]] int errorPosition() const;
    [[nodiscard]] QString text() const;
    // The column index when the whole expression is one column reference, else -1.
    [[nodiscard]] int plainColumn() const;
    // The columns the expression reads, each once, in the order of their first mention; a
    // loop over many rows can have their cells at hand before it gets to them.
    [[nodiscard]] std::vector<int> columns() const;
    // The type of the value, where the names' types made it known (computed fields).
    [[nodiscard]] std::optional<db::ValueType> resultType() const;

    // The value for one row (1-based). Null propagates; an invalid expression gives null.
    [[nodiscard]] QVariant evaluate(const ExprContext& context, int row) const;
    // The expression as a condition: null or false is false.
    [[nodiscard]] bool test(const ExprContext& context, int row) const;

  private:
    std::shared_ptr<const detail::Program> program_;
};

// A literal that reads back as exactly `value` and can never change the meaning of the
// expression it is put into (for filters and finds built from what the operator typed).
[[nodiscard]] QString quoteLiteral(const QString& value);

// Orders two values as sorts and comparisons do: null before everything, numbers by value,
// texts in GBK byte order, dates and datetimes in time; values of different kinds by kind.
[[nodiscard]] int compareValues(const QVariant& a, const QVariant& b);

// One key of a sort text.
struct SortKey {
    Expression key;   // a column reference or any expression
    int column = -1;  // the column index when the key is a plain column, else -1
    bool ascending = true;
};

// Parses "col A, col2 D" or blank-separated pairs ("ms_qntty A bt_id D"); a leading blank is
// allowed, "#n" names column n (1-based), "" means no sort (an empty list). Answers nothing for
// an invalid sort text, so that the caller keeps its previous sort.
[[nodiscard]] std::optional<std::vector<SortKey>> parseSort(const QString& sortText,
                                                            const ExprContext& names,
                                                            QString* error = nullptr);

}  // namespace dulo::view
