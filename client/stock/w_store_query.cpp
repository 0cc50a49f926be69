/*
 * Runs the stock query window. The store selector, the name edit and the in-stock check box each
 * rebuild the grid's whole filter as text, joined with "and" from a store condition, kStock and a
 * name condition. A double click on a heading re-sorts the grid. The two print buttons copy the
 * grid's filter, sort, column widths and subtotal setting into the hidden composite dw_4 before
 * previewing it. The selector, name and check box handlers go through cbx_1_clicked first, which
 * retrieves again and hides the subtotal trailer.
 */
#include "client/stock/w_store_query.h"

#include "client/app/application.h"
#include "client/printing/w_dw_print_preview.h"
#include "client/stock/stock_printout.h"
#include "client/stock/store_selector.h"
#include "runtime/view/expression.h"

namespace dulo::client {

namespace {
// The selector's entry for all stores; fillStoreSelector adds it, and the filters compare
// ddlb_1.text() with it to leave out the store condition.
const QString kAll = QStringLiteral("全部");
// Used only when cbx_2 is checked: it keeps rows whose quantity on hand plus quantity lent out is
// above zero.
const QString kStock = QStringLiteral("((ms_qntty+tg_qntty)>0)");
// Heights of the group trailer band: 72 shows the subtotals on screen and 0 hides them; the print
// body uses 68 instead of 72.
const QString kSubtotalsOn = QStringLiteral("DataWindow.Trailer.1.Height='72'");
const QString kSubtotalsOff = QStringLiteral("DataWindow.Trailer.1.Height='0'");

// The name condition: the typed text equals the goods name or the model.
QString nameCondition(const QString& text) {
    // Quoting turns the typed text into one literal, quotes and tildes included, before it goes
    // into the filter.
    const QString quoted = view::quoteLiteral(text);
    // Both %1 take the same quoted literal, so text X gives (mtrl_name=Q or mtrl_fj1=Q), with Q
    // being X quoted.
    return QStringLiteral("(mtrl_name=%1 or mtrl_fj1=%1)").arg(quoted);
}

// The grid columns whose widths the printouts take over, in the order they are copied.
const char* const kPrintedColumns[] = {"mtrl_id",    "mtrl_name", "mtrl_fj1",
                                       "mtrl_units", "tg_qntty",  "ms_qntty",
                                       "bprice",     "cmp_cbje",  "sc_name"};
}  // namespace

w_store_query::w_store_query()
    : Window({.kind = ui::WindowKind::Popup,
              .title = QStringLiteral("库存查询统计 双击对应标题栏可进行排序"),
              .width = 2903,
              .height = 1276,
              .centered = true,
              .minBox = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    // Neither holds anything to look at: dw_4 is the print composite and dw_2 holds the store
    // names behind the selector.
    dw_4.setVisible(false);
    dw_2.setVisible(false);
    connect(&ddlb_1, &ui::DropDownListBox::selectionchanged, this,
            &w_store_query::ddlb_1_selectionchanged);
    connect(&em_1, &ui::SingleLineEdit::modified, this, &w_store_query::em_1_modified);
    connect(&cbx_2, &QCheckBox::clicked, this, [this] { cbx_2_clicked(); });
    connect(&cbx_1, &QCheckBox::clicked, this, [this] { cbx_1_clicked(); });
    connect(&dw_1, &ui::DataWindow::doubleclicked, this, &w_store_query::dw_1_doubleclicked);
    connect(&cb_1, &ui::Button::clicked, this, &w_store_query::cb_1_clicked);
    connect(&cb_3, &ui::Button::clicked, this, &w_store_query::cb_3_clicked);
    connect(&cb_2, &ui::Button::clicked, this, &w_store_query::cb_2_clicked);
}

void w_store_query::open() {
    // The selector is filled from dw_2's store names before the grid is set up.
    fillStoreSelector(dw_2.store(), ddlb_1, kAll);
    dw_1->setTransObject(app().sqlca);
    // No filter and a sort by name, then model, both ascending, are set before the first retrieve.
    dw_1->setFilter(QString());
    dw_1->filter();
    dw_1->setSort(QStringLiteral("mtrl_name A mtrl_fj1 A"));
    dw_1->sort();
    dw_1->retrieve();
}

QString w_store_query::wf_store_condition() {
    // The selector text is mapped to a store code through dw_2's store names, and that code to a
    // filter condition.
    return storeCondition(storeCodeOf(dw_2.store(), ddlb_1.text()));
}

void w_store_query::ddlb_1_selectionchanged(int) {
    // Turns subtotals off and calls cbx_1_clicked, which retrieves and sets the trailer height to
    // 0, before the new filter goes in.
    cbx_1.setChecked(false);
    cbx_1_clicked();
    dw_1.setRedraw(false);
    dw_1->retrieve();
    // The name edit is cleared because the filter built here has no name condition.
    em_1.setText(QString());
    QString filter;
    if (ddlb_1.text() == kAll) {
        // For all stores the filter is kStock or nothing; for one store with cbx_2 checked it
        // reads "<store condition> and ((ms_qntty+tg_qntty)>0)".
        filter = cbx_2.checked() ? kStock : QString();
    } else {
        filter = wf_store_condition();
        if (cbx_2.checked()) {
            filter += QStringLiteral(" and ") + kStock;
        }
    }
    dw_1->setFilter(filter);
    dw_1->filter();
    dw_1.setRedraw(true);
}

void w_store_query::em_1_modified() {
    cbx_1.setChecked(false);
    cbx_1_clicked();
    const QString text = em_1.text();
    if (text.trimmed().isEmpty()) {
        // Blank text returns before any retrieve or filter, so the last selector or check box
        // filter stays.
        return;  // the filter in force stays
    }
    dw_1->retrieve();
    // With cbx_2 checked and one store this builds "((ms_qntty+tg_qntty)>0) and  (<store>) and
    // (mtrl_name=Q or mtrl_fj1=Q)"; with all stores and cbx_2 unchecked it is " (mtrl_name=Q or
    // mtrl_fj1=Q)".
    QString filter = cbx_2.checked() ? kStock + QStringLiteral(" and ") : QString();
    if (ddlb_1.text() != kAll) {
        filter += QStringLiteral(" (") + wf_store_condition() + QStringLiteral(") and ");
    } else {
        filter += QLatin1Char(' ');
    }
    filter += nameCondition(text);
    dw_1->setFilter(filter);
    dw_1->filter();
}

void w_store_query::cbx_2_clicked() {
    cbx_1.setChecked(false);
    cbx_1_clicked();
    // Refilters with the selection in force, which also empties the name edit.
    ddlb_1_selectionchanged(ddlb_1.selectedIndex());
}

void w_store_query::cbx_1_clicked() {
    dw_1->retrieve();
    dw_1->modify(cbx_1.checked() ? kSubtotalsOn : kSubtotalsOff);
}

void w_store_query::dw_1_doubleclicked(int, const QString& name, const QString& type) {
    // Only a click on a heading text sorts; clicks on columns, computed fields or empty space
    // change nothing.
    if (type != QLatin1String("text")) {
        return;
    }
    dw_1.setRedraw(false);
    dw_1->retrieve();
    // The last two characters of the heading's name are dropped to get the column name.
    const QString column = name.left(name.size() - 2);
    // Sorting by anything but mtrl_id turns subtotals off, unchecking the box and hiding the
    // trailer; a sort by mtrl_id keeps them.
    if (column != QLatin1String("mtrl_id")) {
        cbx_1.setChecked(false);
        dw_1->modify(kSubtotalsOff);
    }
    // A text that names no column (the subtotal and total labels) is refused and the order
    // in force stays.
    if (dw_1->setSort(QLatin1Char(' ') + column + QStringLiteral(" A mtrl_id A")) == 1) {
        dw_1->sort();
    }
    dw_1.setRedraw(true);
}

void w_store_query::wf_print(const StockPrintout& printout) {
    view::DataStore* title = dw_4.getChild(QStringLiteral("dw_title"));
    view::DataStore* body = dw_4.getChild(QStringLiteral("dw_body"));
    // Without both children of the composite nothing is printed or previewed.
    if (!title || !body) {
        return;
    }
    title->setTransObject(app().sqlca);
    // The title gets the user name and the selector text followed by the printout's suffix.
    title->retrieve({app().gc_username, ddlb_1.text() + printout.titleSuffix});
    // An empty grid stops here: the title has been retrieved, but the body is left unfilled and no
    // preview opens.
    if (dw_1->rowCount() <= 0) {
        return;
    }
    body->setTransObject(app().sqlca);
    const QString filter = dw_1->describe(QStringLiteral("DataWindow.Table.Filter"));
    // describe answers "?" when the grid has no filter, and the body then gets an empty filter.
    body->setFilter(filter == QLatin1String("?") ? QString() : filter);
    body->filter();
    // Each listed column on the print body gets the width it has on the grid, so the columns line
    // up the same way.
    for (const char* column : kPrintedColumns) {
        const QString name = QString::fromLatin1(column);
        body->modify(QStringLiteral("%1.width=%2")
                         .arg(name, dw_1->describe(name + QStringLiteral(".width"))));
    }
    // Hiding runs before showing, so a name on both lists ends up visible.
    for (const QString& name : printout.hide) {
        body->modify(name + QStringLiteral(".visible=0"));
    }
    for (const QString& name : printout.show) {
        body->modify(name + QStringLiteral(".visible=1"));
    }
    body->modify(cbx_1.checked() ? QStringLiteral("DataWindow.Trailer.1.Height='68'")
                                 : kSubtotalsOff);
    body->retrieve();
    const QString sort = dw_1->describe(QStringLiteral("DataWindow.Table.Sort"));
    // The grid's sort is copied after the retrieve, with "?" again meaning no sort.
    body->setSort(sort == QLatin1String("?") ? QString() : sort);
    body->sort();
    // Both printouts share dw_4: the preview's title and the printed file are named after the
    // one printed now.
    dw_4->modify(QStringLiteral("DataWindow.Print.DocumentName=") +
                 view::quoteLiteral(printout.titleSuffix));
    gf_dw_printpreview(dw_4);
}

void w_store_query::cb_1_clicked() {
    // Both printouts run through wf_print; only the StockPrintout settings differ.
    wf_print(stockReport());
}

void w_store_query::cb_3_clicked() {
    wf_print(countSheet());
}

void w_store_query::cb_2_clicked() {
    ui::close(this);
}

}  // namespace dulo::client
