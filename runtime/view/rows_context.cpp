// The rows of a store as its expressions see them.

#include <algorithm>

#include "runtime/view/datastore_p.h"

namespace dulo::view {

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
        return r->values.value(column);
    }
    return d.computedValue(*this, row, column - d.ncol());
}

bool RowsContext::cellRef(int row, int column, detail::ValueRef* out) const {
    if (column < 0 || column >= d.ncol()) {
        return false;  // a computed field is worked out by value()
    }
    const RowData* r = rowAt(row);
    *out = r ? r->values.ref(column) : detail::ValueRef();
    return true;
}

int RowsContext::columnCount() const {
    d.prepareComputed();
    return d.ncol() + static_cast<int>(d.computedNames.size());
}

std::optional<db::ValueType> RowsContext::columnType(int column) const {
    if (column >= 0 && column < d.ncol()) {
        return d.def.columns[column].type;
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

}  // namespace dulo::view
