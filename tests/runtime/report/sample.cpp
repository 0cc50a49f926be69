/*
 * Builds report fixtures for the tests: a tabular view whose objects sit in header, detail, group
 * trailer, summary and footer bands, a DataStore filled from SampleRow values, and a composite
 * whose header and detail bands hold two child reports. The composite needs an order of calls: its
 * two child views are registered by name with ViewDefinition::registerView before the composite's
 * definition is set, because its Report objects refer to them only by that name. In every store,
 * rows go in first and groupCalc runs once after the last row.
 */
#include "sample.h"

#include <gtest/gtest.h>

namespace dulo::report::testing {

using namespace view;

namespace {

// Sets only the fields every object shares. Callers then add what their kind uses: text for Text,
// column for Column, expression for Compute, report for Report.
ViewObject object(const QString& name, ObjectKind kind, Band band, int x, int y, int width,
                  int height) {
    ViewObject o;
    o.name = name;
    o.kind = kind;
    o.band = band;
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = height;
    return o;
}

}  // namespace

// A `rowsPerPage` of 0 goes into print.rowsPerPage unchanged. The one group is keyed on the store
// column, and it is the "group 1" that the trailer band number and the subtotal expression below
// both name.
ViewDefinition sampleDefinition(int rowsPerPage) {
    ViewDefinition d;
    d.name = QStringLiteral("dw_sample");
    d.columns = {{QStringLiteral("store"), {}, ColumnType::Char, 10},
                 {QStringLiteral("goods"), {}, ColumnType::Char, 20},
                 {QStringLiteral("qty"), {}, ColumnType::Number, 0}};
    Presentation& p = d.presentation;
    p.style = Style::Tabular;
    p.headerHeight = 200;
    p.detailHeight = 60;
    p.summaryHeight = 80;
    p.footerHeight = 60;
    p.groups = {Group{{QStringLiteral("store")}, 0, 60, false}};
    p.print.documentName = QStringLiteral("样品报表");
    p.print.margins = {100, 100, 100, 100};
    p.print.rowsPerPage = rowsPerPage;

    // The header's title spans x 0 to 1200, the same width as a detail line (goods 0 to 800 plus
    // qty 800 to 1200). The page compute also ends at 700 + 500 = 1200.
    const Band header{BandKind::Header, 0};
    ViewObject title = object("title_t", ObjectKind::Text, header, 0, 0, 1200, 80);
    title.text = QStringLiteral("库存样品报表");
    title.font.size = 16;
    title.font.weight = 700;
    title.alignment = Alignment::Center;
    ViewObject store = object("store", ObjectKind::Column, header, 0, 100, 600, 60);
    store.column = QStringLiteral("store");
    ViewObject page = object("page_t", ObjectKind::Compute, header, 700, 100, 500, 60);
    // Builds its text from page() and pageCount(), so tests can read both numbers from one header
    // object.
    page.expression = QStringLiteral("'页号:' + string(page()) + ' / ' + string(pageCount())");
    page.alignment = Alignment::Right;

    // Both detail columns are 60 high, equal to detailHeight, and boxed, so each line shows as two
    // cells side by side.
    const Band detail{BandKind::Detail, 0};
    ViewObject goods = object("goods", ObjectKind::Column, detail, 0, 0, 800, 60);
    goods.column = QStringLiteral("goods");
    goods.border = Border::Box;
    ViewObject qty = object("qty", ObjectKind::Column, detail, 800, 0, 400, 60);
    qty.column = QStringLiteral("qty");
    qty.border = Border::Box;
    qty.alignment = Alignment::Right;
    qty.format = QStringLiteral("###,##0.00");

    // The trailer's label and subtotal sit under goods and qty at the same x and width, and the
    // subtotal uses qty's format.
    const Band trailer{BandKind::GroupTrailer, 1};
    ViewObject subtotalLabel = object("xj_t", ObjectKind::Text, trailer, 0, 0, 800, 60);
    subtotalLabel.text = QStringLiteral("小计");
    ViewObject subtotal = object("qty_xj", ObjectKind::Compute, trailer, 800, 0, 400, 60);
    subtotal.expression = QStringLiteral("sum(qty for group 1)");
    subtotal.alignment = Alignment::Right;
    subtotal.format = QStringLiteral("###,##0.00");

    // Same layout as the trailer, but the sum runs over every row rather than one group; the band
    // is 80 high for objects 60 high.
    const Band summary{BandKind::Summary, 0};
    ViewObject totalLabel = object("hj_t", ObjectKind::Text, summary, 0, 0, 800, 60);
    totalLabel.text = QStringLiteral("合计");
    ViewObject total = object("qty_hj", ObjectKind::Compute, summary, 800, 0, 400, 60);
    total.expression = QStringLiteral("sum(qty for all)");
    total.alignment = Alignment::Right;
    total.format = QStringLiteral("###,##0.00");

    ViewObject sign = object("sign_t", ObjectKind::Text, {BandKind::Footer, 0}, 0, 0, 800, 60);
    sign.text = QStringLiteral("制表人:");

    p.objects = {title, store, page, goods, qty, subtotalLabel, subtotal, totalLabel, total, sign};
    return d;
}

// Uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's ASSERT macros can only be used in
// functions returning void. Each setItem uses the row index that insertRow answers.
std::unique_ptr<DataStore> sampleStore(const std::vector<SampleRow>& rows, int rowsPerPage) {
    auto store = std::make_unique<DataStore>();
    EXPECT_TRUE(store->setDefinition(sampleDefinition(rowsPerPage)));
    for (const SampleRow& r : rows) {
        const int row = store->insertRow(0);
        store->setItem(row, QStringLiteral("store"), r.store);
        store->setItem(row, QStringLiteral("goods"), r.goods);
        store->setItem(row, QStringLiteral("qty"), r.qty);
    }
    // Runs once, after every row is in, so groups and sums are computed over the complete data.
    store->groupCalc();
    return store;
}

std::unique_ptr<DataStore> compositeStore(int rows) {
    // The title view has one Char column and a detail height of 0, so only its header, with a
    // constant heading expression, has anything to show.
    ViewDefinition title;
    title.name = QStringLiteral("dw_test_title");
    title.columns = {{QStringLiteral("sc_id"), {}, ColumnType::Char, 3}};
    title.presentation.style = Style::Tabular;
    title.presentation.headerHeight = 200;
    title.presentation.detailHeight = 0;
    ViewObject heading =
        object("compute_2", ObjectKind::Compute, {BandKind::Header, 0}, 800, 20, 1400, 120);
    heading.expression = QStringLiteral("'全部' + '库存报表'");
    heading.font.size = 18;
    heading.alignment = Alignment::Center;
    title.presentation.objects = {heading};
    ViewDefinition::registerView(title);

    // The body keeps the sample's detail, trailer and summary objects but drops the title, store,
    // page and sign objects. Its new 80-high header holds one boxed heading at y 10 with height
    // 60.
    ViewDefinition body = sampleDefinition();
    body.name = QStringLiteral("dw_test_body");
    body.presentation.headerHeight = 80;
    body.presentation.footerHeight = 0;
    body.presentation.objects.removeIf([](const ViewObject& o) {
        return o.band.kind == BandKind::Header || o.band.kind == BandKind::Footer;
    });
    ViewObject goodsHeading =
        object("goods_t", ObjectKind::Text, {BandKind::Header, 0}, 0, 10, 800, 60);
    goodsHeading.text = QStringLiteral("货品名称");
    goodsHeading.border = Border::Box;
    body.presentation.objects << goodsHeading;
    // Registered before the composite below is set, since dw_body names this view.
    ViewDefinition::registerView(body);

    ViewDefinition composite;
    composite.name = QStringLiteral("dw_test_com");
    composite.columns = {{QStringLiteral("placeholder"), {}, ColumnType::Char, 10}};
    Presentation& p = composite.presentation;
    p.style = Style::Composite;
    // Bands are sized to fit their objects. Header: dw_title at 8 + 332 = 340 ≤ 344. Detail:
    // dw_body at 20 + 120 = 140 ≤ 160, with autoHeight set. Footer: the signature texts reach 76
    // and 80 ≤ 88.
    p.headerHeight = 344;
    p.detailHeight = 160;
    p.footerHeight = 88;
    p.summaryHeight = 0;
    p.print.documentName = QStringLiteral("库存报表");
    p.print.margins = {100, 100, 100, 100};
    ViewObject dwTitle =
        object("dw_title", ObjectKind::Report, {BandKind::Header, 0}, 46, 8, 3438, 332);
    dwTitle.report = title.name;
    ViewObject dwBody =
        object("dw_body", ObjectKind::Report, {BandKind::Detail, 0}, 46, 20, 3433, 120);
    dwBody.report = body.name;
    dwBody.autoHeight = true;
    ViewObject t1 = object("t_1", ObjectKind::Text, {BandKind::Footer, 0}, 55, 4, 823, 72);
    t1.text = QStringLiteral("盘点人:___________");
    ViewObject t2 = object("t_2", ObjectKind::Text, {BandKind::Footer, 0}, 2702, 8, 763, 72);
    t2.text = QStringLiteral("审核人:___________");
    p.objects = {dwTitle, dwBody, t1, t2};

    auto store = std::make_unique<DataStore>();
    EXPECT_TRUE(store->setDefinition(composite));
    // Children are looked up by object name ("dw_body"), not by view name. The rows go into the
    // child; the composite's own placeholder column gets none.
    DataStore* child = store->getChild(QStringLiteral("dw_body"));
    for (const SampleRow& r : sampleRows(rows)) {
        const int row = child->insertRow(0);
        child->setItem(row, QStringLiteral("store"), r.store);
        child->setItem(row, QStringLiteral("goods"), r.goods);
        child->setItem(row, QStringLiteral("qty"), r.qty);
    }
    child->groupCalc();
    // The title child gets one row with sc_id never set.
    store->getChild(QStringLiteral("dw_title"))->insertRow(0);
    return store;
}

// Numbering starts at 1, so n = 3 gives 货品1..货品3 with quantities 1.0, 2.0 and 3.0. An n of 0 or
// less gives an empty vector.
std::vector<SampleRow> sampleRows(int n) {
    std::vector<SampleRow> rows;
    for (int i = 1; i <= n; ++i) {
        rows.push_back({QStringLiteral("一库"), QStringLiteral("货品%1").arg(i), double(i)});
    }
    return rows;
}

}  // namespace dulo::report::testing
