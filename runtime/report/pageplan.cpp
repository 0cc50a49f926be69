/*
 * Turns band heights into pages in two steps. appendFlow unrolls a flow into a flat, reading-order
 * list of Items: group headers, detail, group trailers and summary. place then walks that list,
 * stacking bands down the page and opening a new page on a group's page break, on the row limit or
 * on overflow. paginate feeds one flow whose header is the page header. paginateComposite wraps
 * each nested flow in Space items and gives each flow its own header, placed on a page just before
 * the first band of that flow that lands there.
 */
#include "runtime/report/pageplan.h"

#include <algorithm>
#include <cstddef>

namespace dulo::report {

namespace {

// Tolerance on height comparisons, so a band that fits exactly up to rounding stays on the page.
constexpr double kEpsilon = 1e-6;

// One band waiting for a page, in reading order.
struct Item {
    PlacedKind kind = PlacedKind::Detail;
    int flow = 0;
    int level = 0;
    int row = -1;
    double height = 0;
    bool breakBefore = false;  // a group that begins a new page starts here
    // The flow's own header must stand on the page before this band; it is set for nested flows
    // only.
    bool needsFlowHeader = false;
};

// Appends the group headers, rows, group trailers and summary of one flow.
void appendFlow(std::vector<Item>& items, int flow, const FlowLayout& layout, bool withHeaders) {
    const int rows = static_cast<int>(layout.breakLevels.size());
    const int levels = static_cast<int>(layout.groups.size());
    const std::size_t before = items.size();
    for (int r = 0; r < rows; ++r) {
        const int begins = layout.breakLevels[static_cast<std::size_t>(r)];
        bool breakBefore = false;
        // A row that begins groups takes a page break if any level it opens asks for one; the
        // first row never does.
        if (begins > 0 && r > 0) {
            for (int level = begins; level <= levels; ++level) {
                breakBefore =
                    breakBefore || layout.groups[static_cast<std::size_t>(level - 1)].newPage;
            }
        }
        const std::size_t first = items.size();
        if (begins > 0) {
            for (int level = begins; level <= levels; ++level) {
                items.push_back({PlacedKind::GroupHeader, flow, level, r,
                                 layout.groups[static_cast<std::size_t>(level - 1)].headerHeight,
                                 false, withHeaders});
            }
        }
        items.push_back({PlacedKind::Detail, flow, 0, r, layout.detailHeight, false, withHeaders});
        // The break goes on the row's first item: its outermost group header, or the detail when
        // no group begins. With begins 2 of 3 levels, that is the level-2 header.
        items[first].breakBefore = breakBefore;
        // After the last row next is 1, which closes every level. With next 2 of 3 levels the loop
        // adds trailers 3 then 2, innermost first; next 0 adds none.
        const int next = r + 1 < rows ? layout.breakLevels[static_cast<std::size_t>(r + 1)] : 1;
        for (int level = levels; level >= 1; --level) {
            if (next > 0 && next <= level) {
                items.push_back({PlacedKind::GroupTrailer, flow, level, r,
                                 layout.groups[static_cast<std::size_t>(level - 1)].trailerHeight,
                                 false, withHeaders});
            }
        }
    }
    items.push_back(
        {PlacedKind::Summary, flow, 0, rows - 1, layout.summaryHeight, false, withHeaders});
    const bool anyShown = std::any_of(items.begin() + static_cast<std::ptrdiff_t>(before),
                                      items.end(), [](const Item& i) { return i.height > 0; });
    if (withHeaders && !anyShown) {
        // A nested report with nothing but its header still shows the header once.
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(before),
                     {PlacedKind::Header, flow, 0, -1, 0, false, true});
    }
}

// Puts the items on pages. `flowHeaders[f]` is the header height of flow f (flow 0's header is
// the page header).
std::vector<PagePlan> place(const std::vector<Item>& items, const std::vector<double>& flowHeaders,
                            double footerHeight, const PageGeometry& geometry) {
    std::vector<PagePlan> pages;
    // The footer's room is kept free at the foot of every page.
    const double bottom = geometry.bodyHeight - footerHeight;
    PagePlan page;
    double y = 0;
    int details = 0;
    bool hasContent = false;
    std::vector<bool> headerShown(flowHeaders.size(), false);

    // Runs once per page, so each flow's header appears again on the next page; flow 0's header
    // sits at the very top.
    const auto start = [&] {
        page = PagePlan{};
        y = 0;
        details = 0;
        hasContent = false;
        std::fill(headerShown.begin(), headerShown.end(), false);
        if (flowHeaders[0] > 0) {
            page.bands.push_back({PlacedKind::Header, 0, 0, -1, 0, flowHeaders[0]});
            y = flowHeaders[0];
        }
    };
    const auto finish = [&] {
        if (footerHeight > 0) {
            page.bands.push_back({PlacedKind::Footer, 0, 0, -1, bottom, footerHeight});
        }
        pages.push_back(std::move(page));
    };
    // Room for the flow's header when it has not yet stood on this page, so a band never comes
    // without its header.
    const auto headerNeed = [&](const Item& item) {
        const auto flow = static_cast<std::size_t>(item.flow);
        return item.needsFlowHeader && !headerShown[flow] ? flowHeaders[flow] : 0.0;
    };

    start();
    bool pendingBreak = false;
    for (const Item& item : items) {
        const bool explicitHeader = item.kind == PlacedKind::Header;
        if (item.height <= 0 && !explicitHeader) {
            // Hidden bands take no room and print nothing; a page break they carry moves on.
            pendingBreak = pendingBreak || item.breakBefore;
            continue;
        }
        if (item.kind == PlacedKind::Space && y + item.height > bottom + kEpsilon) {
            continue;  // the space around a nested report never opens a page of its own
        }
        // A page break carried by hidden bands lands on the next shown one.
        bool newPage = item.breakBefore || pendingBreak;
        pendingBreak = false;
        newPage = newPage || (item.kind == PlacedKind::Detail && geometry.rowsPerPage > 0 &&
                              details >= geometry.rowsPerPage);
        newPage = newPage || y + headerNeed(item) + item.height > bottom + kEpsilon;
        // An empty page is never closed, so a band taller than the page stays on a fresh page
        // rather than producing empty pages.
        if (newPage && hasContent) {
            finish();
            start();
        }
        const auto flow = static_cast<std::size_t>(item.flow);
        if (item.needsFlowHeader && !headerShown[flow]) {
            headerShown[flow] = true;
            if (flowHeaders[flow] > 0) {
                page.bands.push_back({PlacedKind::Header, item.flow, 0, -1, y, flowHeaders[flow]});
                y += flowHeaders[flow];
            }
        }
        if (explicitHeader) {
            hasContent = true;
            continue;
        }
        page.bands.push_back({item.kind, item.flow, item.level, item.row, y, item.height});
        y += item.height;
        hasContent = true;
        // The row limit counts detail rows of every flow; firstRow and lastRow follow flow 0 only.
        if (item.kind == PlacedKind::Detail) {
            ++details;
            if (item.flow == 0) {
                page.firstRow = page.firstRow < 0 ? item.row : page.firstRow;
                page.lastRow = item.row;
            }
        }
    }
    // The last page is closed here, so even an empty list gives one page.
    finish();
    return pages;
}

}  // namespace

// Example: with 2 levels, a row whose level-1 key matches the row before and whose level-2 key
// differs gets 2; a row matching on both gets 0; row 0 always gets 1 when there are levels.
std::vector<int> breakLevels(int rowCount, int levels,
                             const std::function<bool(int, int)>& sameKey) {
    std::vector<int> result(static_cast<std::size_t>(std::max(rowCount, 0)), 0);
    if (levels <= 0) {
        return result;
    }
    for (int r = 0; r < rowCount; ++r) {
        int begins = r == 0 ? 1 : 0;
        for (int level = 1; level <= levels && begins == 0; ++level) {
            if (!sameKey(r, level)) {
                begins = level;
            }
        }
        result[static_cast<std::size_t>(r)] = begins;
    }
    return result;
}

std::vector<PagePlan> paginate(const FlowLayout& report, double footerHeight,
                               const PageGeometry& page) {
    std::vector<Item> items;
    // Flow 0's header is the page header that start() places, so its items ask for no flow header.
    appendFlow(items, 0, report, false);
    return place(items, {report.headerHeight}, footerHeight, page);
}

std::vector<PagePlan> paginateComposite(double headerHeight, double footerHeight,
                                        double summaryHeight, const std::vector<NestedFlow>& nested,
                                        const PageGeometry& page) {
    std::vector<Item> items;
    std::vector<double> headers{headerHeight};
    for (std::size_t i = 0; i < nested.size(); ++i) {
        const int flow = static_cast<int>(i) + 1;
        headers.push_back(nested[i].layout.headerHeight);
        // Space items carry the nested band's room above and below the flow; one that does not fit
        // is dropped.
        items.push_back({PlacedKind::Space, flow, 0, -1, nested[i].spaceAbove, false, false});
        appendFlow(items, flow, nested[i].layout, true);
        items.push_back({PlacedKind::Space, flow, 0, -1, nested[i].spaceBelow, false, false});
    }
    // The composite's summary follows every nested flow, in flow 0.
    items.push_back({PlacedKind::Summary, 0, 0, -1, summaryHeight, false, false});
    return place(items, headers, footerHeight, page);
}

}  // namespace dulo::report
