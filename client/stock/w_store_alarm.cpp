/*
 * Runs the stock alarm window. The opening parameter picks the upper-limit or the lower-limit
 * alarm, and the grid shows goods at or past that limit for all stores or for one chosen store.
 * The selector's first item stands for all stores. Printing builds the same filter on dw_2,
 * retrieves it with a title and the enterprise name, pads it to whole pages and hands it to the
 * print preview.
 */
#include "client/stock/w_store_alarm.h"

#include "client/app/application.h"
#include "client/codes/self_saving_grid.h"
#include "client/printing/w_dw_print_preview.h"
#include "client/stock/store_selector.h"
#include "runtime/ui/message.h"

namespace dulo::client {

namespace {
constexpr int kBlankRows = 20;
constexpr int kPrintedLines = 45;  // detail lines on a printed page
const QString kAllStores = QStringLiteral("全部仓库");
// A limit of 0 or less means unset and never raises an alarm; e.g. ms_qntty 50 with qntty_up 40
// alarms, but with qntty_up 0 it does not.
const QString kUpper = QStringLiteral("ms_qntty>=qntty_up and qntty_up>0");
const QString kLower = QStringLiteral("ms_qntty<=qntty_down and qntty_down>0");

// The store condition that also keeps the blank lines in view.
QString storeOrBlank(const QString& code) {
    return QStringLiteral("(") + storeCondition(code) + QStringLiteral(" or isnull(sc_id) )");
}
}  // namespace

w_store_alarm::w_store_alarm()
    : Window({.kind = ui::WindowKind::Response,
              .title = QStringLiteral("库存商品报警"),
              .width = 2990,
              .height = 1340,
              .centered = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    dw_2.setVisible(false);
    connect(&ddlb_1, &ui::DropDownListBox::selectionchanged, this,
            &w_store_alarm::ddlb_1_selectionchanged);
    connect(&cb_1, &ui::Button::clicked, this, &w_store_alarm::cb_1_clicked);
    connect(&cb_2, &ui::Button::clicked, this, &w_store_alarm::cb_2_clicked);
}

bool w_store_alarm::upper() const {
    // Any parameter other than qntty_up, none included, selects the lower-limit alarm.
    return alarm == QLatin1String("qntty_up");
}

void w_store_alarm::wf_show_limit(view::DataStore& dw) const {
    // Relabels the limit column and hides the other limit, so one layout serves both alarms.
    dw.modify(upper() ? QStringLiteral("limit_qntty_t.text='库存上限' qntty_down.visible=0")
                      : QStringLiteral("limit_qntty_t.text='库存下限' qntty_up.visible=0"));
}

void w_store_alarm::open() {
    // The alarm kind is taken from the opening parameter before anything else uses upper().
    alarm = ui::message().stringParm;
    fillStoreSelector(ds_stname, ddlb_1, kAllStores);
    dw_1->setTransObject(app().sqlca);
    dw_1->retrieve();
    dw_1->setFilter(upper() ? kUpper : kLower);
    wf_show_limit(dw_1.store());
    dw_1->filter();
    // The first view adds 20 blank rows after the alarm rows; a change of store tops the grid up
    // to 20 instead.
    appendBlankRows(dw_1, kBlankRows);
}

void w_store_alarm::ddlb_1_selectionchanged(int index) {
    dw_1.setRedraw(false);
    dw_1->retrieve();
    dw_1->setFilter(QString());
    dw_1->filter();
    QString filter = upper() ? kUpper : kLower;
    // The position decides: a store named like the first item is still one store.
    if (index > 1) {
        // Item 1 is the all-stores entry and adds no store condition.
        filter += QStringLiteral(" and ") + storeOrBlank(storeCodeOf(ds_stname, ddlb_1.text()));
    }
    dw_1->setFilter(filter);
    wf_show_limit(dw_1.store());
    dw_1->filter();
    appendBlankRows(dw_1, kBlankRows - dw_1->rowCount());
    dw_1.setRedraw(true);
}

void w_store_alarm::cb_1_clicked() {
    view::DataStore& dw = dw_2.store();
    dw.setTransObject(app().sqlca);
    const QString store = ddlb_1.text();
    // The title and the filter follow the selected text.
    const bool all = store == kAllStores;
    const QString title =
        all ? QStringLiteral("全部仓库货品库存报警表") : store + QStringLiteral("货品库存报警表");
    wf_show_limit(dw);
    const QString rule = upper() ? kUpper : kLower;
    // Blank rows stay in view in both cases: for all stores through the outer isnull arm, for one
    // store both outside and inside the parentheses.
    dw.setFilter(all ? QStringLiteral("(") + rule + QStringLiteral(") or isnull(sc_id)")
                     : QStringLiteral("isnull(sc_id) or (") + rule + QStringLiteral(" and ") +
                           storeOrBlank(storeCodeOf(ds_stname, store)) + QStringLiteral(")"));
    dw.filter();
    // The retrieve arguments are the title and the enterprise name.
    dw.retrieve({title, app().gc_username});
    const int n = dw.rowCount();
    // Pads to whole pages: e.g. 100 rows give 45 - 10 = 35 blanks; an exact multiple such as 90
    // adds a full page of 45 blanks.
    appendBlankRows(dw, kPrintedLines - n % kPrintedLines);
    gf_dw_printpreview(dw);
}

void w_store_alarm::cb_2_clicked() {
    ui::close(this);
}

}  // namespace dulo::client
