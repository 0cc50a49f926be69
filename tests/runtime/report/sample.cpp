#include "sample.h"

namespace dulo::report::testing {

using namespace view;

namespace {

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

    const Band header{BandKind::Header, 0};
    ViewObject title = object("title_t", ObjectKind::Text, header, 0, 0, 1200, 80);
    title.text = QStringLiteral("库存样品报表");
    title.font.size = 16;
    title.font.weight = 700;
    title.alignment = Alignment::Center;
    ViewObject store = object("store", ObjectKind::Column, header, 0, 100, 600, 60);
    store.column = QStringLiteral("store");
    ViewObject page = object("page_t", ObjectKind::Compute, header, 700, 100, 500, 60);
    page.expression = QStringLiteral("'页号:' + string(page()) + ' / ' + string(pageCount())");
    page.alignment = Alignment::Right;

    const Band detail{BandKind::Detail, 0};
    ViewObject goods = object("goods", ObjectKind::Column, detail, 0, 0, 800, 60);
    goods.column = QStringLiteral("goods");
    goods.border = Border::Box;
    ViewObject qty = object("qty", ObjectKind::Column, detail, 800, 0, 400, 60);
    qty.column = QStringLiteral("qty");
    qty.border = Border::Box;
    qty.alignment = Alignment::Right;
    qty.format = QStringLiteral("###,##0.00");

    const Band trailer{BandKind::GroupTrailer, 1};
    ViewObject subtotalLabel = object("xj_t", ObjectKind::Text, trailer, 0, 0, 800, 60);
    subtotalLabel.text = QStringLiteral("小计");
    ViewObject subtotal = object("qty_xj", ObjectKind::Compute, trailer, 800, 0, 400, 60);
    subtotal.expression = QStringLiteral("sum(qty for group 1)");
    subtotal.alignment = Alignment::Right;
    subtotal.format = QStringLiteral("###,##0.00");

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

std::unique_ptr<DataStore> sampleStore(const std::vector<SampleRow>& rows, int rowsPerPage) {
    auto store = std::make_unique<DataStore>();
    store->setDefinition(sampleDefinition(rowsPerPage));
    for (const SampleRow& r : rows) {
        const int row = store->insertRow(0);
        (void)store->setItem(row, QStringLiteral("store"), r.store);
        (void)store->setItem(row, QStringLiteral("goods"), r.goods);
        (void)store->setItem(row, QStringLiteral("qty"), r.qty);
    }
    (void)store->groupCalc();
    return store;
}

std::vector<SampleRow> sampleRows(int n) {
    std::vector<SampleRow> rows;
    for (int i = 1; i <= n; ++i) {
        rows.push_back({QStringLiteral("一库"), QStringLiteral("货品%1").arg(i), double(i)});
    }
    return rows;
}

}  // namespace dulo::report::testing
