/*
 * Runs the operator window over the dw_edit_pwsd grid. open() reads the operators and appends
 * numbered blank rows. For anyone but the administrator, it filters the grid to his own row and
 * the blank rows and hides the administrator's controls. Every cell edit goes through
 * dw_1_itemchanged, which sends password cells to passwordChanged and name cells to nameChanged.
 * Those write to the database themselves and always answer SetByHandler, so the grid never keeps a
 * typed value by itself. Adding and deleting rebuild the blank rows, so their numbers stay above
 * every op_id in use.
 */
#include "client/admin/w_edit_pwsd.h"

#include "client/admin/accounts.h"
#include "client/admin/all_or_nothing.h"
#include "client/admin/w_check_old_pwsd.h"
#include "client/admin/w_set_right.h"
#include "client/app/application.h"
#include "client/app/w_help.h"
#include "client/billtables/bill_life.h"
#include "client/codes/self_saving_grid.h"
#include "client/password/password.h"
#include "client/schema/delivered.h"
#include "runtime/text/gbk.h"
#include "runtime/ui/messagebox.h"
#include "runtime/view/expression.h"

namespace dulo::client {

namespace {
// Each blank row already carries a number, so typing a name is all that adding an operator needs.
constexpr int kBlankRows = 20;
const QString kNotice = QStringLiteral("提示");
const QString kName = QStringLiteral("op_name");
const QString kPassword = QStringLiteral("op_pswd");
const QString kNumber = QStringLiteral("op_id");
}  // namespace

w_edit_pwsd::w_edit_pwsd()
    : Window({.kind = ui::WindowKind::Popup,
              .title = QStringLiteral("操作用户设置"),
              .width = 1431,
              .height = 1208,
              .centered = true,
              .minBox = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    dw_1.itemChanged = ui::handler(this, &w_edit_pwsd::dw_1_itemchanged);
    quietGridErrors(dw_1);
    // The sentence is built once, when the window is made, while addOperator reads the setting
    // again at each addition.
    st_1.setText(initialPasswordSource());
    st_1.setWordWrap(true);
    sle_1.setPassword(true);
    sle_1.setTextCase(ui::TextCase::Upper);
    // The field opens only after the first press of cb_2; see cb_2_clicked.
    sle_1.setEnabled(false);
    connect(&cb_2, &ui::Button::clicked, this, &w_edit_pwsd::cb_2_clicked);
    connect(&cb_3, &ui::Button::clicked, this, &w_edit_pwsd::cb_3_clicked);
    connect(&cb_help, &ui::Button::clicked, this, &w_edit_pwsd::cb_help_clicked);
    connect(&cb_right, &ui::Button::clicked, this, &w_edit_pwsd::cb_right_clicked);
    connect(&cb_1, &ui::Button::clicked, this, &w_edit_pwsd::cb_1_clicked);
}

void w_edit_pwsd::open() {
    dw_1->setTransObject(app().sqlca);
    dw_1->setSort(QStringLiteral("op_id A"));
    dw_1->retrieve();
    wf_blank_rows();
    if (!isAdministrator()) {
        // His own row and the blank rows; the blank rows protect their password cells.
        dw_1->setFilter(QStringLiteral("op_name = ") + view::quoteLiteral(app().gc_current_user) +
                        QStringLiteral(" or isnull(op_name)"));
        dw_1->filter();
        // He cannot type a name here, so he can neither add nor delete operators.
        dw_1->modify(QStringLiteral("op_name.edit.displayonly=yes op_name.tabsequence=0"));
        cb_2.hide();
        sle_1.hide();
        cb_3.hide();
        st_1.hide();
        cb_right.setEnabled(false);
    } else {
        // For the administrator the password column is read-only; he sets his own password through
        // cb_2, and new operators get the initial password.
        dw_1->modify(QStringLiteral("op_pswd.edit.displayonly=yes op_pswd.tabsequence=0"));
    }
}

void w_edit_pwsd::wf_blank_rows() {
    view::DataStore& dw = dw_1.store();
    qint64 top = 0;
    // Numbers are taken from all three tables, so a blank row's number is not one still held in
    // rights or online records. coalesce gives 0 when every table is empty.
    app().sqlca.selectInto(
        QStringLiteral("SELECT coalesce(max(m), 0) FROM (SELECT max(op_id) AS m FROM operators "
                       "UNION ALL SELECT max(op_id) FROM oprt_power "
                       "UNION ALL SELECT max(op_id) FROM curr_online_op)"),
        {}, {&top});
    // Named rows in the grid count too: if the tables give 7 and a grid row is numbered 9, the
    // blank rows are numbered 10 to 29.
    for (int row = 1; row <= dw.rowCount(); ++row) {
        if (!dw.getItem(row, kName).isNull()) {
            top = std::max(top, dw.getItem(row, kNumber).toLongLong());
        }
    }
    for (int i = 1; i <= kBlankRows; ++i) {
        // insertRow(0) appends a row, and the i-th blank row gets number top + i.
        const int row = dw.insertRow(0);
        dw.setItem(row, kNumber, top + i);
    }
}

int w_edit_pwsd::dw_1_itemchanged(int row, const QString& column, const QString& data) {
    if (column == kPassword) {
        return passwordChanged(row, data);
    }
    if (column == kName) {
        return nameChanged(row, data);
    }
    // Any other column keeps the typed value.
    return ui::itemchanged::Accept;
}

int w_edit_pwsd::passwordChanged(int row, const QString& data) {
    // An emptied cell would store a password nobody can type: it is refused.
    if (data.isEmpty()) {
        return ui::itemchanged::SetByHandler;
    }
    // The cell takes upper case, as the login and the check do.
    const QString password = data.toUpper();
    if (const QString problem = passwordProblem(password); !problem.isEmpty()) {
        ui::messageBox(kNotice, problem);
        return ui::itemchanged::SetByHandler;
    }
    // The old password must be confirmed first; the check's answer arrives in the message's string
    // parameter.
    ui::open<w_check_old_pwsd>();
    if (ui::message().stringParm != QLatin1String("ok")) {
        ui::messageBox(kNotice, QStringLiteral("密码修改无效"));
        return ui::itemchanged::SetByHandler;
    }
    const QString stored = gf_password_hash(password);
    // This writes the logged-in operator's password, matched by name, whichever row was edited.
    if (app().sqlca.execute(QStringLiteral("UPDATE operators SET op_pswd = ? WHERE op_name = ?"),
                            {stored, app().gc_current_user}) < 0) {
        return ui::itemchanged::SetByHandler;
    }
    // The cell holds the stored form, as read; it is written already.
    dw_1->setItem(row, kPassword, stored);
    // Marking the row unmodified keeps a later update() of the grid, as in addOperator, from
    // writing the row a second time.
    dw_1->setItemStatus(row, 0, view::Buffer::Primary, view::ItemStatus::NotModified);
    ui::messageBox(kNotice, QStringLiteral("新密码更改成功"));
    return ui::itemchanged::SetByHandler;
}

int w_edit_pwsd::nameChanged(int row, const QString& data) {
    // Blanks around a name are no part of it: " 张三 " would log in as a second 张三.
    const QString name = data.trimmed();
    const QVariant old = dw_1->getItem(row, kName);
    const bool hadName = !old.isNull();
    const bool hasName = !name.isEmpty();
    // Retyping the same name is no change.
    if (hadName && name == old.toString()) {
        return ui::itemchanged::SetByHandler;
    }
    if (hadName && hasName) {
        ui::messageBox(kNotice, QStringLiteral("不能更改已存在操作人员的名称"));
        return ui::itemchanged::SetByHandler;
    }
    // Clearing a name in a blank row does nothing.
    if (!hadName && !hasName) {
        return ui::itemchanged::SetByHandler;
    }
    // Only the administrator adds or deletes; anyone else's name edit is dropped without a
    // message.
    if (!isAdministrator()) {
        return ui::itemchanged::SetByHandler;
    }
    // A name typed into a blank row adds an operator, and an emptied name deletes one.
    return hasName ? addOperator(row, name) : deleteOperator(row);
}

int w_edit_pwsd::addOperator(int row, const QString& name) {
    // The cell takes any length, so that a name too long for its column is told, not cut.
    const int width = dw_1->definition().column(kName)->width;
    // The width counts GBK bytes, two for each Chinese character: a width of 10 takes 5 Chinese
    // characters or 10 Latin letters.
    if (text::gbkWidth(name) > width) {
        ui::messageBox(kNotice,
                       QStringLiteral("操作员名称“%1”太长:最多 %2 个字节(一个汉字占 2 个字节),"
                                      "新增失败")
                           .arg(name)
                           .arg(width));
        return ui::itemchanged::SetByHandler;
    }
    qint64 taken = 0;
    // Names stored with blanks before they were trimmed here count as the same name.
    if (app().sqlca.selectInto(
            QStringLiteral("SELECT count(*) FROM operators WHERE trim(op_name) = ?"), {name},
            {&taken}) < 0 ||
        taken > 0) {
        ui::messageBox(kNotice, QStringLiteral("对不起,此用户名已存在,新增失败"));
        return ui::itemchanged::SetByHandler;
    }
    // A setting no login could match would lock the new operator out from the start.
    const QString initial = initialPassword();
    if (const QString problem = passwordProblem(initial); !problem.isEmpty()) {
        ui::messageBox(
            kNotice,
            QStringLiteral("设置文件中新操作员的初始密码不能使用,新增失败:%1").arg(problem));
        return ui::itemchanged::SetByHandler;
    }
    view::DataStore& dw = dw_1.store();
    dw.setItem(row, kName, name);
    // The initial password is stored hashed, like a password that was changed.
    dw.setItem(row, kPassword, gf_password_hash(initial));
    dw_1.setRedraw(false);
    // The other blank rows are discarded so that update() inserts only the new operator. Working
    // back from the last row keeps the row numbers still to visit valid.
    for (int r = dw.rowCount(); r >= 1; --r) {
        if (dw.getItem(r, kName).isNull()) {
            dw.rowsDiscard(r, r);
        }
    }
    // update() answers 1 on success.
    if (dw.update() != 1) {
        ui::messageBox(kNotice, QStringLiteral("在更新数据表时产生错误,更新失败"));
    }
    // Fresh blank rows replace the discarded ones and are numbered above the new operator's
    // number.
    wf_blank_rows();
    dw_1.setRedraw(true);
    return ui::itemchanged::SetByHandler;
}

int w_edit_pwsd::deleteOperator(int row) {
    const qint64 opId = dw_1->getItem(row, kNumber).toLongLong();
    const QString name = dw_1->getItemString(row, kName);
    db::Transaction& sqlca = app().sqlca;
    qint64 online = 0;
    // Only an open session, one without a logout time, blocks the deletion.
    const int rc = sqlca.selectInto(
        QStringLiteral("SELECT count(*) FROM curr_online_op WHERE op_id = ? AND logout_dt IS NULL"),
        {opId}, {&online});
    if (rc < 0) {
        // Whether he is online is unknown: he stays.
        ui::messageBox(kNotice, QStringLiteral("在进行删除操作时产生错误"));
        return ui::itemchanged::SetByHandler;
    }
    if (online > 0) {
        ui::messageBox(kNotice, QStringLiteral("此用户当前在线,不能删除"));
        return ui::itemchanged::SetByHandler;
    }
    dw_1.setRedraw(false);
    // His row, his store rights and his current bills go together or not at all; his posted
    // bills and his online records stay.
    const int failed = runAllOrNothing(
        sqlca, {{QStringLiteral("DELETE FROM operators WHERE op_id = ?"), {opId}},
                {QStringLiteral("DELETE FROM oprt_power WHERE op_id = ?"), {opId}},
                [&name](db::Transaction& t) { return dropOperatorBills(t, name); }});
    // Index 2 is the bills step. Indexes 0 and 1 are the two deletes and 3 is a refused commit;
    // these share the general message.
    if (failed == 2) {
        ui::messageBox(kNotice, QStringLiteral("在删除当前业务中的单据时产生错误"));
    } else if (failed >= 0) {
        ui::messageBox(kNotice, QStringLiteral("在进行删除操作时产生错误"));
    }
    // The grid is read again whatever the outcome, so it shows what the database holds, and
    // retrieve drops the blank rows, which are then rebuilt.
    dw_1->retrieve();
    wf_blank_rows();
    dw_1.setRedraw(true);
    return ui::itemchanged::SetByHandler;
}

void w_edit_pwsd::cb_2_clicked() {
    const QString text = sle_1.text().trimmed();
    // The button works by its caption: the first press opens the field, the second checks the
    // password and saves it.
    if (cb_2.text() == QStringLiteral("更改超级用户密码")) {
        sle_1.setEnabled(true);
        cb_2.setText(QStringLiteral("保存超级用户密码"));
        return;
    }
    // Refused, the field stays open for another password.
    if (const QString problem = passwordProblem(text); !problem.isEmpty()) {
        ui::messageBox(kNotice, problem);
        sle_1.setFocus();
        return;
    }
    cb_2.setText(QStringLiteral("更改超级用户密码"));
    sle_1.setEnabled(false);
    // The button is hidden from everyone else; this check keeps the write for the administrator
    // alone.
    if (!isAdministrator()) {
        return;
    }
    if (app().sqlca.execute(QStringLiteral("UPDATE operators SET op_pswd = ? WHERE op_name = ?"),
                            {gf_password_hash(text), QString::fromUtf8(schema::kAdminName)}) == 0) {
        ui::messageBox(kNotice, QStringLiteral("超级用户密码更改成功"));
    }
}

void w_edit_pwsd::cb_3_clicked() {
    if (!isAdministrator()) {
        return;
    }
    db::Transaction& sqlca = app().sqlca;
    // Clearing both style columns in the status row with id 1 drops the saved display settings for
    // goods information and bill formats.
    if (sqlca.execute(QStringLiteral("UPDATE system_status SET mtrl_mng_style = NULL, "
                                     "bill_mng_style = NULL WHERE id = 1")) < 0) {
        ui::messageBox(QString(u""_qs), sqlca.sqlErrText());
    }
}

void w_edit_pwsd::cb_help_clicked() {
    ui::openWithParm<w_help>(QStringLiteral("标题11"));
}

void w_edit_pwsd::cb_right_clicked() {
    ui::open<w_set_right>();
}

void w_edit_pwsd::cb_1_clicked() {
    ui::close(this);
}

}  // namespace dulo::client
