#include "client/lists/w_bill_collect.h"

#include <QDir>

#include "client/app/application.h"
#include "client/app/window_catalog.h"
#include "client/bills/bill_kinds.h"
#include "client/printing/w_dw_print_preview.h"
#include "runtime/ui/messagebox.h"
#include "runtime/view/expression.h"

namespace dulo::client {

namespace {
const QString kNotice = QStringLiteral("提示");

// The extra fields' captions as headings (the goods' one heads only the export, the list
// hides it); quoted, so a quote in a caption stays text. A view without such a heading refuses
// the change and stays as it is.
void setCaptions(view::DataStore& dw) {
    dw.modify(QStringLiteral("mtrl_fj2_t.text=") + view::quoteLiteral(app().gc_mtrl_fj2));
    dw.modify(QStringLiteral("bd_fj1_t.text=") + view::quoteLiteral(app().gc_bd_fj1));
    dw.modify(QStringLiteral("bd_fj2_t.text=") + view::quoteLiteral(app().gc_bd_fj2));
}

// Keeps the rows whose goods name, model, store name or department is the whole keyword. The
// keyword goes in as a quoted literal, so a quote in it is compared and never ends the text.
QString keywordFilter(const QString& keyword) {
    const QString q = view::quoteLiteral(keyword);
    return QStringLiteral("mtrl_name=%1 or mtrl_fj1=%1 or sc_name=%1 or bi_dept=%1").arg(q);
}

// The date of a date field; a text that is no date reads as 1900-01-01, as the platform's
// conversion of a bad date text gives.
QDate dateOf(const ui::EditMask& field) {
    const QDate d = field.value().toDate();
    return d.isValid() ? d : QDate(1900, 1, 1);
}
}  // namespace

w_bill_collect::w_bill_collect()
    : Window({.kind = ui::WindowKind::Popup,
              .title = QStringLiteral("单据统计"),
              .width = 3470,
              .height = 1470,
              .centered = true,
              .minBox = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    st_5.setTextColor(Qt::blue);
    st_3.setTextColor(Qt::blue);
    dw_2.setVisible(false);
    connect(&sle_1, &ui::SingleLineEdit::modified, this, &w_bill_collect::sle_1_modified);
    connect(&ddlb_3, &ui::DropDownListBox::selectionchanged, this,
            &w_bill_collect::ddlb_3_selectionchanged);
    connect(&cb_flash, &ui::Button::clicked, this, &w_bill_collect::cb_flash_clicked);
    connect(&cb_export, &ui::Button::clicked, this, &w_bill_collect::cb_export_clicked);
    connect(&cb_print, &ui::Button::clicked, this, &w_bill_collect::cb_print_clicked);
    connect(&cb_exit, &ui::Button::clicked, this, &w_bill_collect::cb_exit_clicked);
}

void w_bill_collect::open() {
    setCaptions(dw_1.store());
    setCaptions(dw_2.store());
    QDate first;
    QDate last;
    app().sqlca.selectInto(QStringLiteral("SELECT min(bi_date), max(bi_date) FROM bill"), {},
                           {&first, &last});
    if (!first.isValid()) {
        first = last = QDate::currentDate();
    }
    em_1.setValue(first);
    em_2.setValue(last);

    ds_btname.setTransObject(app().sqlca);
    ds_btname.retrieve();
    ddlb_3.reset();
    for (int row = 1; row <= ds_btname.rowCount(); ++row) {
        ddlb_3.addItem(ds_btname.getItemString(row, QStringLiteral("bt_id")) +
                       ds_btname.getItemString(row, QStringLiteral("bt_name")));
    }
    ddlb_3.selectItem(1);

    dw_1->setTransObject(app().sqlca);
    dw_1->retrieve({first, last, billKindCode(BillKindId::GoodsReceived)});
    dw_2->setTransObject(app().sqlca);
}

void w_bill_collect::sle_1_modified() {
    dw_1->setFilter(QString());
    dw_1->filter();
    const QString keyword = sle_1.text();
    if (!keyword.trimmed().isEmpty()) {
        dw_1->setFilter(keywordFilter(keyword));
        dw_1->filter();
    }
}

void w_bill_collect::ddlb_3_selectionchanged(int) {
    cb_flash_clicked();
}

void w_bill_collect::cb_flash_clicked() {
    const QString kind = ddlb_3.text().left(2);
    const QDate start = dateOf(em_1);
    const QDate end = dateOf(em_2);
    sle_1.setText(QString());
    dw_1->setTransObject(app().sqlca);
    dw_1->setFilter(QString());
    dw_1->filter();
    dw_1->retrieve({start, end, kind});
}

void w_bill_collect::cb_export_clicked() {
    const QString file = QDir::current().filePath(QStringLiteral("djtj.exl"));
    QString failure;
    if (dw_1->saveAs(file, view::SaveAsType::Excel, true, &failure) == 1) {
        ui::messageBox(kNotice, QStringLiteral("当前单据统计结果已经成功存到<djtj.exl>文件中"));
    } else {
        // Why the file could not be written, with what to do, under the sentence.
        const QString failed =
            QStringLiteral("在将单据统计结果另存为excel文档时产生错误,操作失败!");
        ui::messageBox(kNotice, failure.isEmpty() ? failed : failed + u'\n' + failure);
    }
}

void w_bill_collect::cb_print_clicked() {
    const QString kind = ddlb_3.text();
    const QString title = kind.mid(2) + QStringLiteral("查询列表");
    const QString period = em_1.text() + QStringLiteral("至") + em_2.text();
    dw_2->retrieve({app().gc_username, period, title, dateOf(em_1), dateOf(em_2), kind.left(2)});
    dw_2->setFilter(QString());
    dw_2->filter();
    const QString keyword = sle_1.text();
    if (!keyword.trimmed().isEmpty()) {
        dw_2->setFilter(keywordFilter(keyword));
        dw_2->filter();
    }
    gf_dw_printpreview(dw_2);
}

void w_bill_collect::cb_exit_clicked() {
    ui::close(this);
}

void registerBillCollect(WindowCatalog& catalog) {
    catalog.addWindow<w_bill_collect>(QStringLiteral("w_bill_collect"));
}

}  // namespace dulo::client
