#pragma once

// A view laid out on pages: its bands placed by the page plans and painted through one path,
// paintPage(), whatever the device (preview, printer, PDF). The report only reads its view.

#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>

#include <memory>
#include <vector>

#include "runtime/report/pageplan.h"

class QPainter;

namespace dulo::view {
class DataStore;
}

namespace dulo::report {

// Paint coordinates: paintPage() draws the whole sheet at this many dots per inch, origin at
// the paper's top-left corner. A device scales the painter by its own resolution / kPaintDpi;
// a finer grid than the screen's keeps font sizes exact at every zoom.
inline constexpr double kPaintDpi = 960.0;

// The paper a view prints on when its definition names none.
struct Paper {
    QPageSize size = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

class Report {
  public:
    // `store` must outlive the report. Nothing of it is changed; nested reports are only
    // looked up.
    explicit Report(view::DataStore& store, const Paper& fallback = {});
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Lays the pages out again from the view as it now is (rows, sort, groups, band heights).
    void relayout();
    // The paper for views that name none (the printer's); lays out again.
    void setFallbackPaper(const Paper& paper);
    // Zoom of the content in percent (the view's own zoom): scales every band and object, and
    // so changes how many rows fit on a page. Lays out again.
    void setZoom(int percent);
    [[nodiscard]] int zoom() const;

    [[nodiscard]] int pageCount() const;
    [[nodiscard]] const std::vector<PagePlan>& pages() const;
    // The page (1-based) showing row `row` (1-based) of the view, 0 when no page shows it.
    [[nodiscard]] int pageOfRow(int row) const;
    // The first row (1-based) shown on a page, 0 when the page shows none of the view's rows.
    [[nodiscard]] int firstRowOfPage(int page) const;
    // Whether there is anything to print: rows of the view, or of the nested reports of a
    // composite.
    [[nodiscard]] bool hasRows() const;
    [[nodiscard]] QString documentName() const;

    // The sheet: paper size and orientation, no margins (the view's margins are inside).
    [[nodiscard]] QPageLayout pageLayout() const;
    // The sheet's size in paint coordinates.
    [[nodiscard]] QSizeF pageSize() const;

    // Paints page `page` (1-based) in paint coordinates; the painter's transform places and
    // scales it on the device. A page outside 1..pageCount paints nothing.
    void paintPage(int page, QPainter& painter) const;

  private:
    struct Data;
    std::unique_ptr<Data> d;
};

}  // namespace dulo::report
