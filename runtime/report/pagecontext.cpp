/*
 * Gives an expression its view while a page is painted. Stored columns come from the store by
 * their 1-based number, and the computed fields found in the presentation at construction take the
 * indices after them. Arguments and group ranges also come from the store, while page and page
 * count are fixed at construction. evaluate() compiles an expression against this context, so
 * page() and pageCount() answer for that page; mentionsPage() tells by pattern alone whether an
 * expression needs such a context.
 */
#include "runtime/report/pagecontext.h"

#include <QRegularExpression>

#include "runtime/view/datastore.h"

namespace dulo::report {

PageContext::PageContext(const view::DataStore& store, int page, int pageCount)
    : store_(store), page_(page), pageCount_(pageCount), columns_(store.columnCount()) {
    for (const view::ViewObject& o : store.definition().presentation.objects) {
        if (o.kind == view::ObjectKind::Compute) {
            computes_ << o.name;
        }
    }
}

int PageContext::columnIndex(const QString& name) const {
    const int column = store_.columnNumber(name);
    // The store numbers its columns from 1, while indices here start at 0.
    if (column > 0) {
        return column - 1;
    }
    for (int i = 0; i < computes_.size(); ++i) {
        if (computes_[i].compare(name, Qt::CaseInsensitive) == 0) {
            return columns_ + i;
        }
    }
    return -1;
}

QVariant PageContext::value(int row, int column) const {
    if (column < columns_) {
        return store_.getItem(row, column + 1);
    }
    // Past the stored columns, the index picks computed field column - columns_; out of range,
    // QList::value gives an empty name.
    return store_.objectValue(row, computes_.value(column - columns_));
}

int PageContext::rowCount() const {
    return store_.rowCount();
}

QVariant PageContext::argument(const QString& name, bool* found) const {
    for (const view::Argument& a : store_.definition().arguments) {
        if (a.name.compare(name, Qt::CaseInsensitive) == 0) {
            *found = true;
            return store_.evaluate(a.name, 1);
        }
    }
    *found = false;
    return {};
}

std::pair<int, int> PageContext::groupRange(int row, int level) const {
    for (const auto& range : store_.groupRanges(level)) {
        if (row >= range.first && row <= range.second) {
            return {range.first, range.second};
        }
    }
    return ExprContext::groupRange(row, level);
}

QVariant PageContext::evaluate(const QString& expression, int row) const {
    const view::Expression e = view::Expression::compile(expression, *this);
    return e.evaluate(*this, row);
}

bool mentionsPage(const QString& expression) {
    // Matches page( or pageCount( as a whole word in any case, with spaces allowed before the
    // parenthesis: "Page " + page() matches, while pages( and mypage( do not.
    static const QRegularExpression page(QStringLiteral("\\bpage(count)?\\s*\\("),
                                         QRegularExpression::CaseInsensitiveOption);
    return page.match(expression).hasMatch();
}

}  // namespace dulo::report
