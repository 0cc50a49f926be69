#include "client/admin/w_set_work_date.h"

#include "client/app/application.h"

namespace dulo::client {

namespace {
// The latest bi_date of a bill table; invalid when it holds no bill.
QDate latestBillDate(const QString& table) {
    QVariant latest;
    // The table is one of the two bill tables named below, never the operator's text.
    app().sqlca.selectInto(QStringLiteral("SELECT max(bi_date) FROM ") + table, {}, {&latest});
    if (latest.isNull()) {
        return {};
    }
    if (latest.canConvert<QDate>() && latest.toDate().isValid()) {
        return latest.toDate();
    }
    return QDate::fromString(latest.toString().left(10), Qt::ISODate);
}
}  // namespace

w_set_work_date::w_set_work_date()
    : Window({.kind = ui::WindowKind::Response,
              .title = QStringLiteral("系统工作日期校正"),
              .width = 1020,
              .height = 500,
              .centered = true,
              .controlMenu = false,
              .font = {QStringLiteral("宋体"), 10}}) {
    em_1.setFontSettings({QStringLiteral("宋体"), 12});
    st_title.setFontSettings({QStringLiteral("宋体"), 12});
    st_title.setTextColor(Qt::blue);
    connect(&cb_ok, &ui::Button::clicked, this, &w_set_work_date::cb_ok_clicked);
}

void w_set_work_date::open() {
    setTitle(QStringLiteral("系统工作日期校正"));
    cb_ok.setText(QStringLiteral("确定"));
    st_title.setText(QStringLiteral("请输入正确的工作日期"));
    // A current bill wins over any posted one, even a later one.
    max_date2 = latestBillDate(QStringLiteral("curr_bill"));
    QDate proposed = max_date2;
    if (!proposed.isValid()) {
        max_date1 = latestBillDate(QStringLiteral("bill"));
        proposed = max_date1;
    }
    if (!proposed.isValid()) {
        proposed = QDate::currentDate();
    }
    em_1.setValue(proposed);
}

void w_set_work_date::cb_ok_clicked() {
    // The field's date as its mask shows it (year, month and day); a date that does not exist
    // leaves the work date as it was.
    const QDate date = em_1.value().toDate();
    if (date.isValid()) {
        app().gc_wk_date = date;
    }
    ui::close(this);
}

}  // namespace dulo::client
