#pragma once

// Pagination as pure logic: band heights and row counts in, page plans out. Nothing here knows
// fonts, painters or views, so every page break can be tested as numbers.

#include <functional>
#include <vector>

namespace dulo::report {

enum class PlacedKind { Header, GroupHeader, Detail, GroupTrailer, Summary, Footer, Space };

// A band as it stands on one page.
struct PlacedBand {
    PlacedKind kind = PlacedKind::Detail;
    int flow = 0;   // 0: the report itself; 1..n: the nested reports that flow in its detail band
    int level = 0;  // group level (1-based) of a group band
    int row = -1;   // 0-based row the band shows: the detail row, the first row of a group
                    // header, the last row of a group trailer or of the summary; -1 for none
    double y = 0;   // top, in layout units from the top of the page's printable area
    double height = 0;
    friend bool operator==(const PlacedBand&, const PlacedBand&) = default;
};

struct PagePlan {
    std::vector<PlacedBand> bands;  // top to bottom, the footer last
    // The first and last detail rows of flow 0 on the page; -1 when the page shows none.
    int firstRow = -1;
    int lastRow = -1;
};

struct GroupLayout {
    double headerHeight = 0;
    double trailerHeight = 0;
    bool newPage = false;  // every group change begins a new page
};

// One report's flowing part: the bands that repeat per row and the groups its rows form.
struct FlowLayout {
    double headerHeight = 0;  // repeated at the top of every page the flow stands on
    double detailHeight = 0;  // per row
    double summaryHeight = 0;
    std::vector<GroupLayout> groups;  // level 1 first
    // Per row: the outermost group level that begins at this row (1 = every level), 0 = none.
    // Its size is the flow's row count; breakLevels() makes it.
    std::vector<int> breakLevels;
};

// A nested report that flows through the detail band of a composite, with the band's space
// above and below it.
struct NestedFlow {
    FlowLayout layout;
    double spaceAbove = 0;
    double spaceBelow = 0;
};

struct PageGeometry {
    double bodyHeight = 0;  // printable height of a page in layout units
    int rowsPerPage = 0;    // > 0: at most this many detail rows a page, whatever fits
};

// The outermost group level that begins at each row. `sameKey(row, level)` tells whether the
// level's group value of `row` equals that of the row before it (rows 0-based, levels 1-based);
// a change at one level begins a new group at that level and at every deeper one.
[[nodiscard]] std::vector<int> breakLevels(int rowCount, int levels,
                                           const std::function<bool(int, int)>& sameKey);

// Lays a plain report out: its header on every page, its groups and rows, the summary after
// the last row and the footer at every page foot. Always at least one page.
[[nodiscard]] std::vector<PagePlan> paginate(const FlowLayout& report, double footerHeight,
                                             const PageGeometry& page);

// Lays a composite out: its header and footer on every page, and its detail band printed once,
// holding the nested flows one below the other, each with its own header repeated on every page
// it continues on; the composite's summary follows.
[[nodiscard]] std::vector<PagePlan> paginateComposite(double headerHeight, double footerHeight,
                                                      double summaryHeight,
                                                      const std::vector<NestedFlow>& nested,
                                                      const PageGeometry& page);

}  // namespace dulo::report
