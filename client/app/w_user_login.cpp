#include "client/app/w_user_login.h"

#include "client/app/application.h"
#include "client/app/operators_online.h"
#include "client/schema/delivered.h"
#include "runtime/ui/messagebox.h"
#include "runtime/view/datastore.h"

namespace dulo::client {

w_user_login::w_user_login()
    : Window({.kind = ui::WindowKind::Response,
              .title = QStringLiteral("登录系统"),
              .width = 1111,
              .height = 660,
              .centered = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    sle_2.setPassword(true);
    sle_2.setTextCase(ui::TextCase::Upper);
    connect(&cb_ok, &ui::Button::clicked, this, &w_user_login::cb_ok_clicked);
    connect(&cb_cancel, &ui::Button::clicked, this, &w_user_login::cb_cancel_clicked);
}

void w_user_login::open() {
    Application& a = app();
    setTitle(QStringLiteral("登录系统"));
    st_username.setText(QStringLiteral("用户名称"));
    st_password.setText(QStringLiteral("操作密码"));
    cb_ok.setText(QStringLiteral("确认"));
    cb_cancel.setText(QStringLiteral("取消"));

    view::DataStore dw_1(QStringLiteral("dw_get_userlist"));
    dw_1.setDbErrorHandler([](const view::DbError&) { return view::dberror::Quiet; });
    dw_1.setTransObject(a.sqlca);
    dw_1.retrieve();
    ddlb_1.reset();
    for (int row = 1; row <= dw_1.rowCount(); ++row) {
        ddlb_1.addItem(dw_1.getItemString(row, QStringLiteral("op_name")));
    }

    const QString name = readLastOperator(a.gc_exename + QStringLiteral(".dat"));
    if (name.isEmpty()) {
        ddlb_1.setFocus();
        ddlb_1.selectItem(1);
    } else {
        ddlb_1.setText(name);
        sle_2.setFocus();
    }
}

void w_user_login::cb_ok_clicked() {
    Application& a = app();
    db::Transaction& sqlca = a.sqlca;
    // The window stays on screen until the database has answered: while another client keeps
    // the database busy the login waits up to the busy time, and then says why it failed.
    a.gc_current_user = ddlb_1.text();

    const std::optional<OperatorMatch> op = matchOperator(sqlca, a.gc_current_user, sle_2.text());
    if (!op) {
        // A database that cannot be read is no wrong password.
        if (sqlca.sqlCode() < 0) {
            ui::messageBox(QStringLiteral(""), sqlca.sqlErrText());
            return;
        }
        ui::messageBox(QStringLiteral(""), QStringLiteral("对不起！用户名或密码错误，请重试。"));
        // The operator tries again at once: what he types next replaces the refused password,
        // wherever the focus stood when he confirmed.
        sle_2.setFocus(Qt::OtherFocusReason);
        sle_2.selectAll();
        return;
    }
    // The server time is the login's first write: a database that stays busy ends the attempt
    // here, with nothing written, and the operator may try again.
    const QDateTime loginTime = stampServerTime(sqlca);
    if (!loginTime.isValid()) {
        ui::messageBox(QStringLiteral(""), sqlca.sqlErrText());
        return;
    }
    a.gc_opid = op->opId;
    if (op->plainPassword) {
        hashPlainPassword(sqlca, op->opId, sle_2.text());
    }

    const std::vector<OnlineRecord> online = openOnlineRecords(sqlca);
    if (online.empty() && !repairInterruptedBills(sqlca)) {
        ui::messageBox(QStringLiteral("提示"),
                       QStringLiteral("在修正单据数据表时产生错误,无法修正"));
    }
    // The administrator alone brings an older database's indexes up to date, while no one else
    // works in it, so that nobody waits while a large ledger is indexed. Without them it works
    // as before, only slower; the next such login tries again.
    if (online.empty() && a.gc_opid == schema::kAdminId) {
        schema::addMissingIndexes(sqlca);
    }

    const auto own = std::find_if(online.begin(), online.end(),
                                  [&](const OnlineRecord& r) { return r.opId == a.gc_opid; });
    if (own == online.end()) {
        const long id = insertOnlineRecord(sqlca, a.gc_opid, loginTime);
        if (id == 0) {
            // Without its record the login would be invisible to the others and to the
            // heartbeat: say why and let the operator try again.
            ui::messageBox(QStringLiteral(""), sqlca.sqlErrText());
            return;
        }
        a.curr_onlineid = id;
        ui::closeWithReturn(this, QStringLiteral("ok"));
        return;
    }

    a.curr_onlineid = own->id;
    if (isAlive(onlineHeartbeat(sqlca, a.gc_opid, own->id), loginTime)) {
        ui::messageBox(QStringLiteral(""), QStringLiteral("此用户已经登录"));
        a.curr_onlineid = 0;
        ui::closeWithReturn(this, QStringLiteral("cancel"));
        return;
    }
    ui::closeWithReturn(this, QStringLiteral("ok"));
}

void w_user_login::cb_cancel_clicked() {
    ui::closeWithReturn(this, QStringLiteral("cancel"));
}

}  // namespace dulo::client
