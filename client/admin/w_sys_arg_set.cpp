/*
 * Sets up the system settings window. The constructor colours the labels, fills the three caption
 * fields with fixed captions and disables them, so those preset texts are what the first button
 * stores. open and cb_1_clicked each check for the administrator and close the window for anyone
 * else. cb_1_clicked first writes the captions to the application globals and to the system_status
 * row, then asks before clearing, so a refusal still leaves the new captions in place. Only after
 * a Yes are the bills, stock and prices cleared through runAllOrNothing, and the window then
 * reports the result and closes.
 */
#include "client/admin/w_sys_arg_set.h"

#include "client/admin/all_or_nothing.h"
#include "client/app/application.h"
#include "client/billtables/bill_life.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

namespace {
const QString kNotice = QStringLiteral("提示");
const QString kUnused = QStringLiteral("未用");
const QString kNotAdministrator = QStringLiteral("只有超级用户才能进行系统初始化设置");

// The caption a field gives: its text as it stands, or "未用" when it holds only blanks.
QString captionOf(const ui::EditMask& field) {
    // Blanks count as empty but kept text is not trimmed: "   " gives "未用", while " ab " is stored
    // as " ab ".
    return field.text().trimmed().isEmpty() ? kUnused : field.text();
}

}  // namespace

w_sys_arg_set::w_sys_arg_set()
    : Window({.kind = ui::WindowKind::TopLevel,
              .title = QStringLiteral("系统初始化设置"),
              .width = 1600,
              .height = 840,
              .centered = true,
              .minBox = true,
              .maxBox = true,
              .resizable = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    st_4.setFontSettings({QStringLiteral("宋体"), 12});
    // The four heading labels are blue; st_7, the clearing warning, is set red just below.
    for (ui::StaticText* label : {&st_4, &st_3, &st_2, &st_1}) {
        label->setTextColor(Qt::blue);
    }
    st_7.setTextColor(Qt::red);
    em_1.setText(kUnused);
    em_2.setText(QStringLiteral("生产批号"));
    em_3.setText(QStringLiteral("生产日期"));
    for (ui::EditMask* field : {&em_1, &em_2, &em_3}) {
        field->setEnabled(false);
    }
    connect(&cb_1, &ui::Button::clicked, this, &w_sys_arg_set::cb_1_clicked);
    connect(&cb_2, &ui::Button::clicked, this, &w_sys_arg_set::cb_2_clicked);
}

// Only the administrator sets the system up; the window asks when it opens and at each click.
void w_sys_arg_set::open() {
    // Nothing follows in open, so closing here is enough without a return.
    if (!administratorOnly(kNotAdministrator)) {
        ui::close(this);
    }
}

void w_sys_arg_set::cb_1_clicked() {
    // Someone else's click writes nothing, not even the captions.
    if (!administratorOnly(kNotAdministrator)) {
        ui::close(this);
        return;
    }
    Application& a = app();
    // The globals change before the database row, so the running client uses the new captions at
    // once.
    a.gc_mtrl_fj2 = captionOf(em_1);
    a.gc_bd_fj1 = captionOf(em_2);
    a.gc_bd_fj2 = captionOf(em_3);
    // The captions live in the single system_status row with id 1.
    a.sqlca.execute(QStringLiteral("UPDATE system_status SET mtrl_fj2 = ?, bd_fj1 = ?, "
                                   "bd_fj2 = ? WHERE id = 1"),
                    {a.gc_mtrl_fj2, a.gc_bd_fj1, a.gc_bd_fj2});
    // Any answer but 1 ends here, after the captions have already been written.
    if (ui::messageBox(kNotice,
                       QStringLiteral("初始化操作将清除过账单据,所有库存商品及待处理单据,"
                                      "是否继续?"),
                       ui::Icon::Question, ui::Buttons::YesNo, 2) != 1) {
        return;
    }
    // The three steps go to runAllOrNothing in this order: clearBills first, then the stock and
    // then the price tables are emptied.
    const int failed = runAllOrNothing(a.sqlca, {clearBills,
                                                 {QStringLiteral("DELETE FROM mtrl_store")},
                                                 {QStringLiteral("DELETE FROM mtrl_price")}});
    // A non-negative result is reported as a failure and a negative one as completion.
    ui::messageBox(kNotice, failed >= 0 ? QStringLiteral("在初始化系统数据时,产生操作错误!")
                                        : QStringLiteral("系统初始化工作已完成,可以重新启用系统!"));
    // The window closes whatever the outcome.
    ui::close(this);
}

void w_sys_arg_set::cb_2_clicked() {
    ui::close(this);
}

}  // namespace dulo::client
