#pragma once

// The view's rows as an expression sees them while a page is painted: the same columns,
// computed fields and arguments as the view itself, with page() and pageCount() of that page.

#include <QStringList>

#include "runtime/view/expression.h"

namespace dulo::view {
class DataStore;
}

namespace dulo::report {

class PageContext : public view::ExprContext {
  public:
    PageContext(const view::DataStore& store, int page, int pageCount);

    int columnIndex(const QString& name) const override;
    QVariant value(int row, int column) const override;
    int rowCount() const override;
    QVariant argument(const QString& name, bool* found) const override;
    std::pair<int, int> groupRange(int row, int level) const override;
    int page() const override { return page_; }
    int pageCount() const override { return pageCount_; }

    // The value of a computed expression on `row` (1-based), page() and pageCount() included.
    [[nodiscard]] QVariant evaluate(const QString& expression, int row) const;

  private:
    const view::DataStore& store_;
    int page_;
    int pageCount_;
    int columns_;
    QStringList computes_;  // computed fields, reachable by name after the columns
};

// Whether an expression asks for the page being painted, so that the view alone cannot give its
// value.
[[nodiscard]] bool mentionsPage(const QString& expression);

}  // namespace dulo::report
