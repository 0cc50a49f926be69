/*
 * Serves the expression context interface from in-memory rows for tests. Columns are looked up by
 * name ignoring case, rows are numbered from 1, and out-of-range cells read as null. The setters
 * only change fields that the overriding getters read, so they may be called in any order before
 * an expression is compiled or evaluated.
 */
#pragma once

// A small in-memory view for expression tests: named, typed columns, rows of values, one group
// level over the runs of equal values of a chosen column, page numbers and retrieve arguments.

#include "runtime/view/expression.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace dulo::view::testing {

// A column's name is matched ignoring case by columnIndex; its type is reported by columnType
// unless hideTypes was called.
struct Column {
    QString name;
    db::ValueType type;
};

class TableContext : public ExprContext {
  public:
    TableContext(std::vector<Column> columns, std::vector<std::vector<QVariant>> rows)
        : columns_(std::move(columns)), rows_(std::move(rows)) {}

    // Leaves column types unknown, so that only evaluation can catch a mismatch.
    void hideTypes() { typed_ = false; }
    // Hands the cells out in place (valueRef), as a view's rows do, instead of as copies.
    void readInPlace(bool inPlace) { inPlace_ = inPlace; }
    // An unknown name stores -1, which hands every groupRange call to the base context.
    void groupBy(const QString& column) { groupColumn_ = columnIndex(column); }
    // Names are lower-cased both here and in argument(), so lookups ignore case.
    void setArgument(const QString& name, const QVariant& value) {
        arguments_[name.toLower()] = value;
    }
    void setPages(int page, int count) {
        page_ = page;
        pageCount_ = count;
    }
    void setCurrentRow(int row) { currentRow_ = row; }

    int columnIndex(const QString& name) const override {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                return int(i);
            }
        }
        return -1;
    }
    QVariant value(int row, int column) const override {
        // Row 0, a row past the end or a bad column gives a null QVariant instead of failing.
        if (row < 1 || row > rowCount() || column < 0 || column >= columnCount()) {
            return {};
        }
        return rows_[std::size_t(row - 1)][std::size_t(column)];
    }
    const QVariant* valueRef(int row, int column) const override {
        // Returns nullptr both when in-place reading is off and when the cell is out of range, so
        // callers must fall back to value().
        if (!inPlace_ || row < 1 || row > rowCount() || column < 0 || column >= columnCount()) {
            return nullptr;
        }
        return &rows_[std::size_t(row - 1)][std::size_t(column)];
    }
    int rowCount() const override { return int(rows_.size()); }
    int columnCount() const override { return int(columns_.size()); }
    std::optional<db::ValueType> columnType(int column) const override {
        if (!typed_ || column < 0 || column >= columnCount()) {
            return std::nullopt;
        }
        return columns_[std::size_t(column)].type;
    }
    QVariant argument(const QString& name, bool* found) const override {
        const auto it = arguments_.find(name.toLower());
        *found = it != arguments_.end();
        return *found ? *it : QVariant();
    }
    // Only level 1 is handled here. The range widens from row while the neighbouring cells equal
    // its key: with sc_id values 001, 001, 002, row 2 gives {1, 2} and row 3 gives {3, 3}.
    std::pair<int, int> groupRange(int row, int level) const override {
        if (groupColumn_ < 0 || level != 1) {
            return ExprContext::groupRange(row, level);
        }
        const QVariant key = value(row, groupColumn_);
        int first = row;
        int last = row;
        while (first > 1 && value(first - 1, groupColumn_) == key) {
            --first;
        }
        while (last < rowCount() && value(last + 1, groupColumn_) == key) {
            ++last;
        }
        return {first, last};
    }
    int page() const override { return page_; }
    int pageCount() const override { return pageCount_; }
    int currentRow() const override { return currentRow_; }

  private:
    std::vector<Column> columns_;
    std::vector<std::vector<QVariant>> rows_;
    QHash<QString, QVariant> arguments_;
    bool typed_ = true;
    bool inPlace_ = false;
    int groupColumn_ = -1;
    int page_ = 1;
    int pageCount_ = 1;
    int currentRow_ = 0;
};

}  // namespace dulo::view::testing
