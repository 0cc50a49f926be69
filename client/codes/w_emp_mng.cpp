/*
 * Runs the employee code window, a self-saving grid where each accepted cell edit is written at
 * once through saveAndRefresh. The item-changed handler settles every edit itself and answers
 * SetByHandler on every path. Clearing a stored code deletes its row; a new code must be three
 * digits and unused; a stored code cannot be changed.
 */
#include "client/codes/w_emp_mng.h"

#include "client/app/application.h"
#include "client/app/w_help.h"
#include "client/codes/self_saving_grid.h"
#include "client/codes/three_digit_code.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

namespace {
constexpr int kBlankRows = 20;
const QString kNotice = QStringLiteral("提示");
const QString kSaveFailed = QStringLiteral("此员工编码已存在,更新失败!");
}  // namespace

w_emp_mng::w_emp_mng()
    : Window({.kind = ui::WindowKind::Response,
              .title = QStringLiteral("员工编码管理"),
              .width = 2642,
              .height = 1228,
              .centered = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    dw_1.itemChanged = ui::handler(this, &w_emp_mng::dw_1_itemchanged);
    connect(&cb_1, &ui::Button::clicked, this, &w_emp_mng::cb_1_clicked);
    connect(&cb_exit, &ui::Button::clicked, this, &w_emp_mng::cb_exit_clicked);
}

void w_emp_mng::open() {
    loadCodeGrid(dw_1, kBlankRows);
}

int w_emp_mng::dw_1_itemchanged(int row, const QString& column, const QString& data) {
    view::DataStore& dw = dw_1.store();
    if (column == QLatin1String("emp_id")) {
        // The code stored before this edit, null on a blank row. The typed text is in data.
        const QString code = dw.getItemString(row, QStringLiteral("emp_id"));
        if (data.isEmpty()) {
            if (code.isNull()) {
                return ui::itemchanged::SetByHandler;  // a blank row stays blank
            }
            // Bills keep the employee's texts, not his code: nothing refers to it.
            dw.deleteRow(row);
            saveAndRefresh(dw_1_cursor, kSaveFailed, QString(), row, kBlankRows);
            return ui::itemchanged::SetByHandler;
        }
        if (!isThreeDigitCode(data)) {
            ui::messageBox(kNotice, QStringLiteral("员工编码必须为三位数"));
            return ui::itemchanged::SetByHandler;
        }
        qint64 taken = 0;
        // When the count cannot be taken, the code is not refused here. A duplicate then meets the
        // key check of the save, which is told with kSaveFailed.
        if (app().sqlca.selectInto(
                QStringLiteral("SELECT count(*) FROM employee_coding WHERE emp_id = ?"), {data},
                {&taken}) == 0 &&
            taken > 0) {
            ui::messageBox(kNotice, QStringLiteral("此用户编码已存在，输入无效"));
            return ui::itemchanged::SetByHandler;
        }
        // A stored employee keeps his code, and is told so: the cell shows it again.
        if (!code.isNull()) {
            ui::messageBox(kNotice, QStringLiteral("已保存的员工编码不能修改,输入无效"));
            return ui::itemchanged::SetByHandler;
        }
        // Only a blank row gets this far, so the new code fills an empty row.
        dw.setItem(row, QStringLiteral("emp_id"), data);
    } else {
        dw.setItem(row, column, data);
    }
    // lineAt is read after setItem, so a new row is followed by its new code once the rows are
    // read again.
    saveAndRefresh(dw_1_cursor, kSaveFailed, dw_1_cursor.lineAt(row), row, kBlankRows);
    return ui::itemchanged::SetByHandler;
}

void w_emp_mng::cb_1_clicked() {
    ui::openWithParm<w_help>(QStringLiteral("标题4"));
}

void w_emp_mng::cb_exit_clicked() {
    ui::close(this);
}

}  // namespace dulo::client
