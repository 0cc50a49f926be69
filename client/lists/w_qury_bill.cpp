#include "client/lists/w_qury_bill.h"

#include "client/app/application.h"
#include "client/billtables/bill_life.h"
#include "client/lists/bill_list.h"
#include "runtime/ui/messagebox.h"
#include "runtime/view/expression.h"

namespace dulo::client {

namespace {
const QString kAll = QStringLiteral("全部单据");

// The list's argument: the posted bills, none that is being viewed.
QVariantList postedBills() {
    return {int(BillState::Posted)};
}

// Fills a list with "全部单据" and then the column's texts, row by row, and shows the first item.
void fillChoices(ui::DropDownListBox& list, view::DataStore& source, const char* column) {
    list.reset();
    list.addItem(kAll);
    for (int row = 1; row <= source.rowCount(); ++row) {
        const QString text = source.getItemString(row, column);
        if (!text.isNull()) {
            list.addItem(text);
        }
    }
    list.selectItem(1);
}
}  // namespace

w_qury_bill::w_qury_bill()
    : Window({.kind = ui::WindowKind::Response,
              .title = QStringLiteral("过帐单据查询  双击标题栏可对此栏进行排序"),
              .width = 2935,
              .height = 1332,
              .centered = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    dw_2.setVisible(false);
    dw_3.setVisible(false);
    for (ui::DropDownListBox* list : {&ddlb_1, &ddlb_2, &ddlb_3}) {
        list->setTextColor(QColor(255, 255, 0));
        list->setBackgroundColor(QColor(0, 128, 0));
    }
    connect(&ddlb_1, &ui::DropDownListBox::selectionchanged, this,
            &w_qury_bill::ddlb_1_selectionchanged);
    connect(&ddlb_2, &ui::DropDownListBox::selectionchanged, this,
            &w_qury_bill::ddlb_23_selectionchanged);
    connect(&ddlb_3, &ui::DropDownListBox::selectionchanged, this,
            &w_qury_bill::ddlb_23_selectionchanged);
    connect(&cb_1, &ui::Button::clicked, this, &w_qury_bill::cb_1_clicked);
    connect(&dw_1, &ui::DataWindow::rowfocuschanged, this, &w_qury_bill::dw_1_rowfocuschanged);
    connect(&dw_1, &ui::DataWindow::doubleclicked, this, &w_qury_bill::dw_1_doubleclicked);
}

void w_qury_bill::open() {
    db::Transaction& sqlca = app().sqlca;
    ds_btname.setTransObject(sqlca);
    ds_btname.retrieve();
    fillChoices(ddlb_1, ds_btname, "bt_name");
    dw_2->setTransObject(sqlca);
    dw_2->retrieve();
    fillChoices(ddlb_2, dw_2.store(), "yymm");
    dw_3->setTransObject(sqlca);
    dw_3->retrieve();
    fillChoices(ddlb_3, dw_3.store(), "dept");

    dw_1->setTransObject(sqlca);
    dw_1->retrieve(postedBills());
    dw_1->setSort(QStringLiteral("bi_date D"));
    dw_1->sort();
    fillBlankRows(dw_1.store());
}

void w_qury_bill::wf_apply_selection() {
    // What the operator chose goes in as quoted literals only: a quote in a department
    // filters literally and never changes the condition.
    QStringList conditions;
    if (ddlb_1.text() != kAll) {
        conditions << QStringLiteral("bt_name=") + view::quoteLiteral(ddlb_1.text());
    }
    if (ddlb_2.text() != kAll) {
        conditions << QStringLiteral("left(string(bi_date,'yyyy-mm-dd'),7)=") +
                          view::quoteLiteral(ddlb_2.text());
    }
    if (ddlb_3.text() != kAll) {
        conditions << QStringLiteral("bi_dept=") + view::quoteLiteral(ddlb_3.text());
    }
    // Blank rows pass every selection, so that they stay at the foot of the list.
    const QString filter = conditions.isEmpty()
                               ? QString()
                               : QLatin1Char('(') + conditions.join(QStringLiteral(" and ")) +
                                     QStringLiteral(") or isnull(bt_name)");
    dw_1->setFilter(filter);
    dw_1->filter();
}

void w_qury_bill::ddlb_1_selectionchanged(int) {
    dw_1.setRedraw(false);
    dw_1->retrieve(postedBills());
    ddlb_2.selectItem(1);
    ddlb_3.selectItem(1);
    wf_apply_selection();
    fillBlankRows(dw_1.store());
    dw_1.setRedraw(true);
}

void w_qury_bill::ddlb_23_selectionchanged(int index) {
    dw_1.setRedraw(false);
    if (index <= 1) {
        // Back to every month or department: read anew, then the other lists' choices.
        dw_1->retrieve(postedBills());
    }
    wf_apply_selection();
    fillBlankRows(dw_1.store());
    dw_1.setRedraw(true);
}

void w_qury_bill::cb_1_clicked() {
    ui::close(this);
}

void w_qury_bill::dw_1_rowfocuschanged(int row) {
    if (isBillRow(dw_1.store(), row)) {
        il_bill_row = row;
        return;
    }
    // A blank row does not become current: the last bill row stays.
    if (row >= 1 && isBillRow(dw_1.store(), il_bill_row)) {
        dw_1.setRow(il_bill_row);
    }
}

void w_qury_bill::dw_1_doubleclicked(int row, const QString& objectName,
                                     const QString& objectType) {
    if (objectType == QLatin1String("text")) {
        // A heading: read anew (the selection in force stays) and sort on its key, highest
        // first. The kind heading sorts by the kind code, the store heading by the store code.
        const QString column = objectName.left(objectName.size() - 2);
        const QString key = column == QLatin1String("bt_name") ? QStringLiteral("bt_id") : column;
        rereadSorted(dw_1, postedBills(), key);
        return;
    }
    if (!isBillRow(dw_1.store(), row)) {
        return;  // a blank row, or no row at all
    }
    const QString curr_btid = dw_1->getItemString(row, "bt_id");
    const QString curr_bino = dw_1->getItemString(row, "bi_no");
    // The copy, its lines and the mark stand or fall together: a failure leaves the posted bill
    // listed as it was.
    if (!copyBack(app().sqlca, curr_bino)) {
        ui::messageBox(QStringLiteral("提示"), QStringLiteral("在提取单据数据时产生错误"));
        return;
    }
    openInBillWindow(curr_btid + curr_bino + QLatin1Char('q'), this);
}

}  // namespace dulo::client
