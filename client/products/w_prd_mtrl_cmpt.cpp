/*
 * Shows the material requirement of one product for a batch count and turns it into a pending
 * bill. open reads the work date and the product list, fills the drop-down and reads the first
 * product's requirement for a count of 1. Changing the product resets the count to 1; a changed
 * count is taken when the field reports a change, or by a generation button before it writes.
 * is_batch_text and id_batch_count record what the list was last read with, so an unchanged field
 * is never reread.
 */
#include "client/products/w_prd_mtrl_cmpt.h"

#include <QApplication>
#include <QDateTime>

#include "client/app/application.h"
#include "client/app/w_help.h"
#include "client/bills/bill_kinds.h"
#include "client/codes/self_saving_grid.h"
#include "client/products/material_bills.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

namespace {
constexpr int kBlankRows = 20;
const QString kNotice = QStringLiteral("提示");
const QString kListTitle = QStringLiteral("产品材料定额需求表");
const QString kMaterial = QStringLiteral("mtrl_id");
}  // namespace

w_prd_mtrl_cmpt::w_prd_mtrl_cmpt()
    : Window({.kind = ui::WindowKind::Response,
              .title = QStringLiteral("材料定额计算"),
              .width = 2468,
              .height = 1396,
              .centered = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    // The field starts at "1", the same text is_batch_text starts with, so wf_take_count sees
    // nothing new until the operator types.
    em_1.setText(QStringLiteral("1"));
    em_1.setAlignment(Qt::AlignCenter);
    st_dw_1_title.setAlignment(ui::Alignment::Center);
    st_dw_1_title.setTextColor(QColor(255, 255, 255));
    st_dw_1_title.setBackgroundColor(QColor(0, 0, 128));
    dw_2.setVisible(false);
    dw_1.itemChanged = ui::handler(this, &w_prd_mtrl_cmpt::dw_1_itemchanged);
    connect(&ddlb_1, &ui::DropDownListBox::selectionchanged, this,
            &w_prd_mtrl_cmpt::ddlb_1_selectionchanged);
    connect(&em_1, &ui::SingleLineEdit::modified, this, &w_prd_mtrl_cmpt::em_1_modified);
    connect(&cb_in_bill, &ui::Button::clicked, this, &w_prd_mtrl_cmpt::cb_in_bill_clicked);
    connect(&cb_out_bill, &ui::Button::clicked, this, &w_prd_mtrl_cmpt::cb_out_bill_clicked);
    connect(&cb_help, &ui::Button::clicked, this, &w_prd_mtrl_cmpt::cb_help_clicked);
    connect(&cb_exit, &ui::Button::clicked, this, &w_prd_mtrl_cmpt::cb_exit_clicked);
}

void w_prd_mtrl_cmpt::open() {
    Application& a = app();
    db::Transaction& sqlca = a.sqlca;
    // Touching the settings row first reads the work date as the database has it now.
    sqlca.execute(QStringLiteral("UPDATE system_status SET id = 1 WHERE id = 1"));
    QDateTime workDate;
    if (sqlca.selectInto(QStringLiteral("SELECT work_date FROM system_status WHERE id = 1"), {},
                         {&workDate}) == 0 &&
        workDate.isValid()) {
        // Only when the read answers 0 and the date is valid is the application's work date
        // replaced; otherwise the former one stays.
        a.gc_wk_date = workDate.date();
    }

    dw_2->setTransObject(sqlca);
    dw_2->retrieve();
    for (int row = 1; row <= dw_2->rowCount(); ++row) {
        // The drop-down lists the product codes in the order the hidden grid returned them.
        ddlb_1.addItem(dw_2->getItemString(row, QStringLiteral("prd_id")));
    }
    ddlb_1.selectItem(1);
    wf_set_title();
    dw_1->setTransObject(sqlca);
    // open asks for no fill here and appends the 20 blank rows after the lines read.
    wf_retrieve(1, 0);
    appendBlankRows(dw_1, kBlankRows);
}

void w_prd_mtrl_cmpt::wf_set_title() {
    const QString code = ddlb_1.text();
    QString name;
    for (int row = 1; row <= dw_2->rowCount(); ++row) {
        if (dw_2->getItemString(row, QStringLiteral("prd_id")) == code) {
            name = dw_2->getItemString(row, QStringLiteral("mtrl_name"));
            break;
        }
    }
    // Without products there is no name to put in front.
    st_dw_1_title.setText(code.isEmpty() ? kListTitle : name + QStringLiteral("--") + kListTitle);
}

void w_prd_mtrl_cmpt::wf_retrieve(double count, int rows) {
    id_batch_count = count;
    is_batch_text = em_1.text();
    dw_1->retrieve({ddlb_1.text(), count});
    // Fills up to `rows` in total: 12 lines read with rows 20 get 8 blank rows.
    appendBlankRows(dw_1, rows - dw_1->rowCount());
}

void w_prd_mtrl_cmpt::ddlb_1_selectionchanged(int) {
    // A new product starts again from a count of 1, and the text is set first so the stored text
    // matches it.
    em_1.setText(QStringLiteral("1"));
    wf_set_title();
    wf_retrieve(1, kBlankRows);
}

bool w_prd_mtrl_cmpt::wf_take_count() {
    // An unchanged text is not parsed again, so leaving the field without typing rereads nothing.
    if (em_1.text() == is_batch_text) {
        return true;
    }
    const std::optional<double> count = readBatchCount(em_1.text());
    if (!count) {
        // A refused count puts back the text the list was read with; for example "abc" turns back
        // into "1".
        em_1.setText(is_batch_text);
        return false;
    }
    wf_retrieve(*count, kBlankRows);
    return true;
}

void w_prd_mtrl_cmpt::em_1_modified() {
    // Leaving the field for a generation button: the job takes the count itself, so that a
    // refused count stops the job and is told once.
    const QWidget* next = QApplication::focusWidget();
    if (next == &cb_in_bill || next == &cb_out_bill) {
        return;
    }
    wf_take_count();
}

void w_prd_mtrl_cmpt::wf_generate(const QString& kind, const QString& done) {
    // A count typed but not yet taken is taken (or refused) before anything is written.
    if (!wf_take_count()) {
        return;
    }
    Application& a = app();
    view::DataStore& dw = dw_1.store();
    dw_1.setRedraw(false);
    // Blank rows are dropped so only real materials become bill lines.
    discardBlankRows(dw, kMaterial);
    const int n = dw.rowCount();
    if (n == 0) {
        appendBlankRows(dw, kBlankRows);
        dw_1.setRedraw(true);
        ui::messageBox(kNotice, QStringLiteral("此产品没有定义材料定额,无法生成单据"));
        return;
    }
    std::vector<RequiredMaterial> lines;
    lines.reserve(n);
    for (int row = 1; row <= n; ++row) {
        lines.push_back({dw.getItemString(row, kMaterial),
                         dw.getItemString(row, QStringLiteral("mtrl_units")),
                         dw.getItem(row, QStringLiteral("xq_qntty"))});
    }
    const std::optional<QString> written =
        writePendingBill(a.sqlca, {kind, a.gc_wk_date, a.gc_current_user}, lines);
    // One notice either way; the list is not reread after writing.
    ui::messageBox(kNotice, written ? done : QStringLiteral("在生成单据时产生错误,操作失败"));
    // The blank rows dropped above are put back.
    appendBlankRows(dw, kBlankRows);
    dw_1.setRedraw(true);
}

void w_prd_mtrl_cmpt::cb_out_bill_clicked() {
    wf_generate(billKindCode(BillKindId::GoodsIssued),
                QStringLiteral("货品出库单已经生成,请在待处理业务中查看"));
}

void w_prd_mtrl_cmpt::cb_in_bill_clicked() {
    wf_generate(billKindCode(BillKindId::GoodsReceived),
                QStringLiteral("货品入库单已经生成,请在待处理业务中查看"));
}

void w_prd_mtrl_cmpt::cb_help_clicked() {
    ui::openWithParm<w_help>(QStringLiteral("标题10"));
}

void w_prd_mtrl_cmpt::cb_exit_clicked() {
    ui::close(this);
}

int w_prd_mtrl_cmpt::dw_1_itemchanged(int row, const QString& column, const QString& data) {
    // No cell takes input; an emptied material code would take its row out of the list.
    if (column == kMaterial && data.isEmpty()) {
        dw_1->deleteRow(row);
        return ui::itemchanged::SetByHandler;
    }
    // Any other edit is accepted as typed.
    return ui::itemchanged::Accept;
}

}  // namespace dulo::client
