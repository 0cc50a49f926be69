#include "runtime/report/pageplan.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "tests/support/entry.h"

namespace dulo::report {
namespace {

using dulo::testing::entryAt;

// A page as a line of tokens: H header, h<f> header of nested flow f, g<level>:<row> group
// header, <row> detail row (with f<flow>/ before it in a nested flow), t<level>:<row> trailer,
// S summary, F footer. Spaces are left out.
QString describe(const PagePlan& page) {
    QStringList tokens;
    for (const PlacedBand& b : page.bands) {
        const QString prefix = b.flow > 0 ? QStringLiteral("f%1/").arg(b.flow) : QString();
        switch (b.kind) {
            case PlacedKind::Header:
                tokens << (b.flow > 0 ? QStringLiteral("h%1").arg(b.flow) : QStringLiteral("H"));
                break;
            case PlacedKind::GroupHeader:
                tokens << prefix + QStringLiteral("g%1:%2").arg(b.level).arg(b.row);
                break;
            case PlacedKind::Detail:
                tokens << prefix + QString::number(b.row);
                break;
            case PlacedKind::GroupTrailer:
                tokens << prefix + QStringLiteral("t%1:%2").arg(b.level).arg(b.row);
                break;
            case PlacedKind::Summary:
                tokens << prefix + QStringLiteral("S");
                break;
            case PlacedKind::Footer:
                tokens << QStringLiteral("F");
                break;
            case PlacedKind::Space:
                break;
        }
    }
    return tokens.join(' ');
}

// Pages joined with " | ", so that a failure prints them readably.
std::string describe(const std::vector<PagePlan>& pages) {
    QStringList out;
    for (const PagePlan& p : pages) {
        out << describe(p);
    }
    return out.join(QStringLiteral(" | ")).toStdString();
}

std::string pages(const QStringList& expected) {
    return expected.join(QStringLiteral(" | ")).toStdString();
}

// Break levels from one group key per row (single level).
std::vector<int> oneLevel(const std::vector<int>& keys) {
    return breakLevels(static_cast<int>(keys.size()), 1,
                       [&](int row, int) { return keys[row] == keys[row - 1]; });
}

std::vector<int> ungrouped(int rows) {
    return std::vector<int>(static_cast<std::size_t>(rows), 0);
}

TEST(BreakLevels, OuterChangeBreaksEveryDeeperLevel) {
    // rows:        a/x a/x a/y b/y b/y
    const std::vector<std::pair<char, char>> keys{
        {'a', 'x'}, {'a', 'x'}, {'a', 'y'}, {'b', 'y'}, {'b', 'y'}};
    const auto levels = breakLevels(5, 2, [&](int row, int level) {
        const auto& now = keys[row];
        const auto& before = keys[row - 1];
        return level == 1 ? now.first == before.first : now.second == before.second;
    });
    // The first row begins every group; b/y begins level 1 though its level-2 value repeats.
    EXPECT_EQ(levels, (std::vector<int>{1, 0, 2, 1, 0}));
    EXPECT_EQ(breakLevels(3, 0, [](int, int) { return false; }), (std::vector<int>{0, 0, 0}));
}

struct Case {
    const char* name;
    const char* why;
    FlowLayout layout;
    double footer;
    PageGeometry page;
    QStringList expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Paginate : public ::testing::TestWithParam<Case> {};

TEST_P(Paginate, PutsEveryBandOnTheRightPage) {
    const Case& c = GetParam();
    EXPECT_EQ(describe(paginate(c.layout, c.footer, c.page)), pages(c.expected)) << c.why;
}

FlowLayout plain(int rows, double summary = 0) {
    FlowLayout f;
    f.headerHeight = 20;
    f.detailHeight = 10;
    f.summaryHeight = summary;
    f.breakLevels = ungrouped(rows);
    return f;
}

FlowLayout grouped(const std::vector<int>& keys, double trailer, bool newPage) {
    FlowLayout f = plain(0);
    f.groups = {GroupLayout{0, trailer, newPage}};
    f.breakLevels = oneLevel(keys);
    return f;
}

// The bill print: heading 616, lines 80, summary 244, a group int(getrow()/40) that begins a new
// page, 39 lines padded; margins 96 + 96 leave the paper's height less 192.
FlowLayout bill(int rows) {
    std::vector<int> keys;
    for (int r = 0; r < rows; ++r) {
        keys.push_back((r + 1) / 40);
    }
    FlowLayout f = grouped(keys, 0, true);
    f.headerHeight = 616;
    f.detailHeight = 80;
    f.summaryHeight = 244;
    return f;
}

std::string rowsOnPages(const std::vector<PagePlan>& plans) {
    QStringList out;
    for (const PagePlan& p : plans) {
        out << QStringLiteral("%1-%2").arg(p.firstRow).arg(p.lastRow);
    }
    return out.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Paginate,
    ::testing::Values(
        Case{"fits_one_page",
             "5 rows of 10 under a header of 20 leave room for the summary",
             plain(5, 15),
             30,
             {200, 0},
             {"H 0 1 2 3 4 S F"}},
        Case{"rows_overflow",
             "100 high less header 20 and footer 20 holds exactly 6 rows of 10; header and footer "
             "repeat on every page",
             plain(14),
             20,
             {100, 0},
             {"H 0 1 2 3 4 5 F", "H 6 7 8 9 10 11 F", "H 12 13 F"}},
        Case{"summary_on_its_own_page",
             "6 rows fill the page to the footer, so the summary opens a page with the header",
             plain(6, 15),
             20,
             {100, 0},
             {"H 0 1 2 3 4 5 F", "H S F"}},
        Case{"trailers_close_each_run",
             "group trailers follow the last row of each run of equal values, level by level",
             grouped({1, 1, 2, 3, 3}, 5, false),
             0,
             {500, 0},
             {"H 0 1 t1:1 2 t1:2 3 4 t1:4"}},
        Case{"hidden_trailer_takes_no_room",
             "a trailer of height 0 prints nothing and does not push rows to the next page",
             grouped({1, 1, 2, 2, 2, 2, 2, 2}, 0, false),
             0,
             {100, 0},
             {"H 0 1 2 3 4 5 6 7"}},
        Case{"group_begins_a_page",
             "a group with a new page at every change breaks there",
             grouped({1, 1, 2, 3}, 5, true),
             0,
             {500, 0},
             {"H 0 1 t1:1", "H 2 t1:2", "H 3 t1:3"}},
        Case{"rows_per_page_fixed",
             "a fixed line count breaks after 4 rows although 8 would fit",
             plain(9),
             0,
             {200, 4},
             {"H 0 1 2 3", "H 4 5 6 7", "H 8"}},
        Case{"no_rows",
             "a report without rows still prints one page with its bands",
             plain(0, 15),
             30,
             {200, 0},
             {"H S F"}},
        Case{"row_taller_than_page",
             "a row that can never fit still prints, one a page, so pagination always ends",
             [] {
                 FlowLayout f = plain(2);
                 f.detailHeight = 500;
                 return f;
             }(),
             0,
             {100, 0},
             {"H 0", "H 1"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(PaginateBill, ThirtyNineLinesAPageWhenPaddedAsTheBillWindowDoes) {
    // A4 portrait is 4489 units high; every group page must hold its heading and 40 lines.
    const PageGeometry a4{4489 - 192, 0};
    // 39 lines (38 + 1 blank): one page; the summary still fits under the 39th line.
    auto pages = paginate(bill(39), 0, a4);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(entryAt(pages[0].bands, -1).kind, PlacedKind::Summary);
    // 78 lines: page 1 holds lines 1-39, page 2 lines 40-78 (the group changes at line 40).
    EXPECT_EQ(rowsOnPages(paginate(bill(78), 0, a4)), "0-38 39-77");
    // 117 lines: the group keeps 40 lines on each later page, the summary after the last.
    pages = paginate(bill(117), 0, a4);
    EXPECT_EQ(rowsOnPages(pages), "0-38 39-78 79-116");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(entryAt(pages[2].bands, -1).kind, PlacedKind::Summary);
}

TEST(PaginateAlarmList, FortyFiveLinesAPageWithTheirHeading) {
    FlowLayout alarm = plain(90);
    alarm.headerHeight = 396;
    alarm.detailHeight = 76;
    // More than 45 lines would fit on the paper; the fixed line count decides.
    const auto pages = paginate(alarm, 0, {6000, 45});
    EXPECT_EQ(rowsOnPages(pages), "0-44 45-89");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(entryAt(pages[1].bands, 0).kind, PlacedKind::Header);
}

TEST(PaginatePositions, BandsStackDownwardsAndTheFooterSitsAtThePageFoot) {
    const auto pages = paginate(plain(2, 15), 30, {200, 0});
    ASSERT_EQ(pages.size(), 1u);
    const auto& b = pages[0].bands;
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[0], (PlacedBand{PlacedKind::Header, 0, 0, -1, 0, 20}));
    EXPECT_EQ(b[1], (PlacedBand{PlacedKind::Detail, 0, 0, 0, 20, 10}));
    EXPECT_EQ(b[2], (PlacedBand{PlacedKind::Detail, 0, 0, 1, 30, 10}));
    EXPECT_EQ(b[3], (PlacedBand{PlacedKind::Summary, 0, 0, 1, 40, 15}));
    EXPECT_EQ(b[4], (PlacedBand{PlacedKind::Footer, 0, 0, -1, 170, 30}));
}

// The stock report: title in the composite's header, the body flowing in its detail band, the
// signature lines in its footer.
NestedFlow body(const std::vector<int>& goods, double trailer) {
    NestedFlow n;
    n.layout = grouped(goods, trailer, false);
    n.layout.headerHeight = 30;
    n.layout.summaryHeight = 10;
    n.spaceAbove = 5;
    n.spaceBelow = 5;
    return n;
}

TEST(PaginateComposite, NestedRowsFlowUnderTheirRepeatedHeadings) {
    struct CompositeCase {
        const char* name;
        NestedFlow nested;
        QStringList expected;
    };
    // Page body 150: composite header 40, footer 20 leave 90; the body's heading takes 30.
    const std::vector<CompositeCase> cases{
        {"short body on one page", body({1, 1, 2}, 0), {"H h1 f1/0 f1/1 f1/2 f1/S F"}},
        {"long body repeats its heading",
         body({1, 1, 1, 1, 1, 2, 2, 2}, 0),
         {"H h1 f1/0 f1/1 f1/2 f1/3 f1/4 F", "H h1 f1/5 f1/6 f1/7 f1/S F"}},
        {"subtotal rows take room",
         body({1, 1, 2, 2, 3}, 10),
         {"H h1 f1/0 f1/1 f1/t1:1 f1/2 f1/3 F", "H h1 f1/t1:3 f1/4 f1/t1:4 f1/S F"}},
        {"empty body keeps its heading", body({}, 0), {"H h1 f1/S F"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(paginateComposite(40, 20, 0, {c.nested}, {150, 0})), pages(c.expected))
            << c.name;
    }
}

}  // namespace
}  // namespace dulo::report
