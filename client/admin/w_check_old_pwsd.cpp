/*
 * A modal window where the operator retypes his current password. The confirm button reads his
 * stored password by his login name and closes with "ok" on a match, or "cancel" otherwise. The
 * cancel button always closes with "cancel". The caller reads this answer from the message's
 * string parameter, as passwordChanged in the operator editor does.
 */
#include "client/admin/w_check_old_pwsd.h"

#include "client/app/application.h"
#include "client/password/password.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

w_check_old_pwsd::w_check_old_pwsd()
    : Window({.kind = ui::WindowKind::Response,
              .title = QStringLiteral("旧密码核实"),
              .width = 1157,
              .height = 600,
              .centered = true,
              .controlMenu = false,
              .font = {QStringLiteral("宋体"), 10}}) {
    sle_1.setPassword(true);
    // Upper case matches the editor, which upper-cases a password before hashing it, so letters
    // typed in lower case still match.
    sle_1.setTextCase(ui::TextCase::Upper);
    connect(&cb_1, &ui::Button::clicked, this, &w_check_old_pwsd::cb_1_clicked);
    connect(&cb_2, &ui::Button::clicked, this, &w_check_old_pwsd::cb_2_clicked);
}

void w_check_old_pwsd::cb_1_clicked() {
    QVariant stored;
    const int rc =
        app().sqlca.selectInto(QStringLiteral("SELECT op_pswd FROM operators WHERE op_name = ?"),
                               {app().gc_current_user}, {&stored});
    // After a read error the answer is "cancel", so the change that asked for this check does not
    // go ahead.
    if (rc < 0) {
        ui::messageBox(QStringLiteral("提示"),
                       QStringLiteral("在查找旧密码时产生错误,无法核实密码"));
        ui::closeWithReturn(this, QStringLiteral("cancel"));
        return;
    }
    // No row, or a row without a password, matches nothing.
    const bool match =
        rc == 0 && !stored.isNull() && gf_password_check(sle_1.text(), stored.toString());
    ui::closeWithReturn(this, match ? QStringLiteral("ok") : QStringLiteral("cancel"));
}

void w_check_old_pwsd::cb_2_clicked() {
    ui::closeWithReturn(this, QStringLiteral("cancel"));
}

}  // namespace dulo::client
