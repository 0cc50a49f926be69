/*
 * Lays a view out on sheets and paints any one sheet on demand. The constructor and every setter
 * run Data::layOut, which works out the sheet, the printable area and one scale from the view's
 * print settings, objects and zoom, then asks the paginators for PagePlans. For a composite view
 * it also gathers the nested report objects as extra flows. paintPage replays one plan band by
 * band through a ViewPainter, giving each band its row and answering page texts itself.
 */
#include "runtime/report/report.h"

#include <QPainter>

#include <algorithm>

#include "runtime/paint/units.h"
#include "runtime/paint/viewpainter.h"
#include "runtime/report/pagecontext.h"
#include "runtime/view/datastore.h"
#include "runtime/view/format.h"

namespace dulo::report {

namespace {

using view::Band;
using view::BandKind;
using view::ObjectKind;
using view::ViewObject;

// Both edges are converted as positions and the size is taken as their difference, so a rectangle
// ends where the next one, converted the same way, begins.
QRectF toDots(double x, double y, double width, double height) {
    const double left = paint::unitsToDotsX(x, kPaintDpi);
    const double top = paint::unitsToDotsY(y, kPaintDpi);
    return {left, top, paint::unitsToDotsX(x + width, kPaintDpi) - left,
            paint::unitsToDotsY(y + height, kPaintDpi) - top};
}

// A computed value the view cannot give itself (a page text), in the object's format.
QString formatted(const QVariant& v, const QString& format) {
    // Values of any type not listed, such as a double, are formatted as numbers.
    db::ValueType type = db::ValueType::Number;
    switch (v.typeId()) {
        case QMetaType::QString:
            type = db::ValueType::Char;
            break;
        case QMetaType::QDate:
            type = db::ValueType::Date;
            break;
        case QMetaType::QDateTime:
            type = db::ValueType::DateTime;
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            type = db::ValueType::Long;
            break;
        default:
            break;
    }
    return view::formatValue(v, format, type);
}

// Group break levels of a view's rows as the view groups them now.
std::vector<int> breakLevelsOf(const view::DataStore& store) {
    const int levels = static_cast<int>(store.definition().presentation.groups.size());
    std::vector<int> result(static_cast<std::size_t>(std::max(store.rowCount(), 0)), 0);
    // Walking from the deepest level up lets an outer group overwrite an inner one that starts on
    // the same row. Each row then holds the outermost level it opens, or 0 when it opens none.
    // With level 2 starting at rows 1, 3 and 4 and level 1 at rows 1 and 4, the result is 1, 0, 2,
    // 1, 0.
    for (int level = levels; level >= 1; --level) {
        for (const auto& range : store.groupRanges(level)) {
            const int first = range.first - 1;
            if (first >= 0 && first < static_cast<int>(result.size())) {
                result[static_cast<std::size_t>(first)] = level;
            }
        }
    }
    if (levels > 0 && !result.empty()) {
        // Whenever there are groups, the first row opens a break at level 1.
        result[0] = 1;
    }
    return result;
}

// Copies what pagination needs from the view: band heights, each group's header and trailer
// heights and new-page flag, and the break levels of its rows.
FlowLayout flowOf(const view::DataStore& store) {
    const view::Presentation& p = store.definition().presentation;
    FlowLayout f;
    f.headerHeight = p.headerHeight;
    f.detailHeight = p.detailHeight;
    f.summaryHeight = p.summaryHeight;
    for (const view::Group& g : p.groups) {
        f.groups.push_back({double(g.headerHeight), double(g.trailerHeight), g.newPage});
    }
    f.breakLevels = breakLevelsOf(store);
    return f;
}

}  // namespace

// A view whose bands stand on the pages: the report's own (flow 0) or a nested one.
struct Flow {
    view::DataStore* store = nullptr;
    double x = 0;  // left edge of the nested report object, layout units
};

// fallback and zoom are set from outside; flows, plans, layout, margins, printable size and scale
// are all derived by layOut and only read elsewhere.
struct Report::Data {
    view::DataStore& store;
    Paper fallback;
    int zoom = 100;
    std::vector<Flow> flows;
    std::vector<PagePlan> plans;
    QPageLayout layout;
    double marginLeft = 0;  // layout units
    double marginTop = 0;
    double printableWidth = 0;
    double printableHeight = 0;
    double scale = 1;  // layout units on paper per layout unit of the view (fit and zoom)

    explicit Data(view::DataStore& s) : store(s) {}

    bool composite() const {
        return store.definition().presentation.style == view::Style::Composite;
    }
    void layOut();
    void paintBand(QPainter& p, const paint::ViewPainter& painter, const PagePlan& plan,
                   const PlacedBand& band) const;
    int rowForBand(const PagePlan& plan, const PlacedBand& band) const;
};

void Report::Data::layOut() {
    const view::Print& print = store.definition().presentation.print;
    // A positive paper size in the view is taken as a QPageSize id; otherwise the fallback paper
    // is used. The orientation also falls back unless the view names landscape or portrait.
    const QPageSize size =
        print.paperSize > 0 ? QPageSize(QPageSize::PageSizeId(print.paperSize)) : fallback.size;
    QPageLayout::Orientation orientation = fallback.orientation;
    if (print.orientation == view::Orientation::Landscape) {
        orientation = QPageLayout::Landscape;
    } else if (print.orientation == view::Orientation::Portrait) {
        orientation = QPageLayout::Portrait;
    }
    // The sheet carries no margins; the view's margins are applied in layout units when painting.
    layout = QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0));
    const QSizeF inches = layout.fullRect(QPageLayout::Inch).size();
    const double pageWidth = inches.width() * 96.0 * paint::kUnitsPerPixelX;
    const double pageHeight = inches.height() * 96.0 * paint::kUnitsPerPixelY;
    marginLeft = print.margins.left;
    marginTop = print.margins.top;
    // Kept at 1 or more so the printable area stays positive even when the margins exceed the
    // paper.
    printableWidth = std::max(1.0, pageWidth - print.margins.left - print.margins.right);
    printableHeight = std::max(1.0, pageHeight - print.margins.top - print.margins.bottom);

    // A view wider than the paper is printed smaller as a whole rather than cut at the edge.
    double contentWidth = 0;
    for (const ViewObject& o : store.definition().presentation.objects) {
        contentWidth = std::max(contentWidth, double(o.x + o.width));
    }
    // Objects that reach 3000 units on 2000 printable units give a fit of 2/3; at zoom 150 the
    // scale is then 1.
    const double fit = contentWidth > printableWidth ? printableWidth / contentWidth : 1.0;
    scale = fit * zoom / 100.0;

    // Pagination works in view units: the printable height divided by the scale, so at scale 0.5
    // twice the view's height fits on a page.
    const PageGeometry geometry{printableHeight / scale, print.rowsPerPage};
    const view::Presentation& p = store.definition().presentation;
    // Flow 0 is always the view itself; nested flows follow in the order they are found below.
    flows.assign(1, Flow{&store, 0});
    if (!composite()) {
        plans = paginate(flowOf(store), p.footerHeight, geometry);
        return;
    }
    std::vector<const ViewObject*> nested;
    for (const ViewObject& o : p.objects) {
        if (o.kind == ObjectKind::Report && o.band.kind == BandKind::Detail && o.visible) {
            nested.push_back(&o);
        }
    }
    // The sort is stable, so objects at the same height keep their definition order.
    std::stable_sort(nested.begin(), nested.end(),
                     [](const ViewObject* a, const ViewObject* b) { return a->y < b->y; });
    std::vector<NestedFlow> layouts;
    double bottom = 0;
    for (const ViewObject* o : nested) {
        view::DataStore* child = store.getChild(o->name);
        // An object with no child store is left out, and the next gap is measured from the last
        // object that was kept.
        if (child == nullptr) {
            continue;
        }
        flows.push_back(Flow{child, double(o->x)});
        // The second value is the gap from the bottom of the previous kept object (or the band's
        // top) to this object's top, clamped at 0.
        layouts.push_back(NestedFlow{flowOf(*child), std::max(0.0, o->y - bottom), 0});
        bottom = o->y + o->height;
    }
    if (!layouts.empty()) {
        // The space after the last nested object, down to the detail band's height.
        layouts.back().spaceBelow = std::max(0.0, p.detailHeight - bottom);
    }
    plans = paginateComposite(p.headerHeight, p.footerHeight, p.summaryHeight, layouts, geometry);
}

// The row whose values a band shows: detail and group bands their own; the page's header its
// first row, the footer its last; the summary the report's last row.
int Report::Data::rowForBand(const PagePlan& plan, const PlacedBand& band) const {
    const view::DataStore& s = *flows[static_cast<std::size_t>(band.flow)].store;
    const int last = s.rowCount();
    switch (band.kind) {
        case PlacedKind::Header: {
            for (const PlacedBand& b : plan.bands) {
                // Uses the first detail band of the same flow on this page; a page with none shows
                // the view's last row.
                if (b.flow == band.flow && b.kind == PlacedKind::Detail) {
                    return b.row + 1;
                }
            }
            return last;
        }
        case PlacedKind::Footer:
            // lastRow 19 (0-based) gives row 20; a page without rows uses the last row.
            return plan.lastRow >= 0 ? plan.lastRow + 1 : last;
        case PlacedKind::Summary:
            return last;
        default:
            return band.row + 1;
    }
}

void Report::Data::paintBand(QPainter& p, const paint::ViewPainter& painter, const PagePlan& plan,
                             const PlacedBand& band) const {
    Band which;
    switch (band.kind) {
        case PlacedKind::Header:
            which = {BandKind::Header, 0};
            break;
        case PlacedKind::GroupHeader:
            which = {BandKind::GroupHeader, band.level};
            break;
        case PlacedKind::Detail:
            which = {BandKind::Detail, 0};
            break;
        case PlacedKind::GroupTrailer:
            which = {BandKind::GroupTrailer, band.level};
            break;
        case PlacedKind::Summary:
            which = {BandKind::Summary, 0};
            break;
        case PlacedKind::Footer:
            which = {BandKind::Footer, 0};
            break;
        // Space bands only take room on the page; nothing is painted for them.
        case PlacedKind::Space:
            return;
    }
    const Flow& flow = flows[static_cast<std::size_t>(band.flow)];
    // A band runs from its flow's left edge to the printable right edge. It is measured in view
    // units because the painter is already scaled.
    const QRectF area = toDots(flow.x, band.y, printableWidth / scale - flow.x, band.height);
    p.save();
    p.translate(area.topLeft());
    painter.paintBand(p, *flow.store, which, rowForBand(plan, band), area.width());
    p.restore();
}

Report::Report(view::DataStore& store, const Paper& fallback) : d(std::make_unique<Data>(store)) {
    d->fallback = fallback;
    d->layOut();
}

Report::~Report() = default;

void Report::relayout() {
    d->layOut();
}

void Report::setFallbackPaper(const Paper& paper) {
    d->fallback = paper;
    d->layOut();
}

void Report::setZoom(int percent) {
    // Clamped to 1 percent so the scale never becomes zero or negative.
    d->zoom = std::max(1, percent);
    d->layOut();
}

int Report::zoom() const {
    return d->zoom;
}

int Report::pageCount() const {
    return static_cast<int>(d->plans.size());
}

const std::vector<PagePlan>& Report::pages() const {
    return d->plans;
}

int Report::pageOfRow(int row) const {
    for (std::size_t i = 0; i < d->plans.size(); ++i) {
        const PagePlan& plan = d->plans[i];
        // row is 1-based and the plan's rows are 0-based. A firstRow below 0 marks a page with
        // none of the view's rows, and the first page that holds the row wins.
        if (plan.firstRow >= 0 && row - 1 >= plan.firstRow && row - 1 <= plan.lastRow) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

int Report::firstRowOfPage(int page) const {
    if (page < 1 || page > pageCount()) {
        return 0;
    }
    // A page with no rows has firstRow -1, which gives 0 here.
    return d->plans[static_cast<std::size_t>(page - 1)].firstRow + 1;
}

bool Report::hasRows() const {
    if (!d->composite()) {
        return d->store.rowCount() > 0;
    }
    // A composite's own store is skipped, so only the nested reports' rows count.
    return std::any_of(d->flows.begin() + 1, d->flows.end(),
                       [](const Flow& f) { return f.store->rowCount() > 0; });
}

QString Report::documentName() const {
    return d->store.definition().presentation.print.documentName;
}

QPageLayout Report::pageLayout() const {
    return d->layout;
}

QSizeF Report::pageSize() const {
    const QSizeF inches = d->layout.fullRect(QPageLayout::Inch).size();
    // A4, about 8.27 inches wide, is about 7937 paint dots wide.
    return inches * kPaintDpi;
}

void Report::paintPage(int page, QPainter& painter) const {
    if (page < 1 || page > pageCount()) {
        return;
    }
    const PagePlan& plan = d->plans[static_cast<std::size_t>(page - 1)];
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), pageSize()), Qt::white);
    painter.translate(paint::unitsToDotsX(d->marginLeft, kPaintDpi),
                      paint::unitsToDotsY(d->marginTop, kPaintDpi));
    // The clip is set before the scale, so it bounds the printable area on paper rather than in
    // view units.
    painter.setClipRect(toDots(0, 0, d->printableWidth, d->printableHeight));
    painter.scale(d->scale, d->scale);
    // Page texts (page(), pageCount()) come from the page; everything else from the view.
    paint::ViewPainter objects(kPaintDpi);
    const int pages = pageCount();
    objects.textOf = [page, pages](const view::DataStore& s, const ViewObject& o,
                                   int row) -> std::optional<QString> {
        // When there is no row, every compute object goes through the page context, evaluated at
        // row 1. With a row, only those whose expression mentions the page do. All other objects
        // get nothing here and are painted by the view as usual.
        if (o.kind != ObjectKind::Compute || (row >= 1 && !mentionsPage(o.expression))) {
            return std::nullopt;
        }
        return formatted(PageContext(s, page, pages).evaluate(o.expression, std::max(row, 1)),
                         o.format);
    };
    for (const PlacedBand& band : plan.bands) {
        d->paintBand(painter, objects, plan, band);
    }
    painter.restore();
}

}  // namespace dulo::report
