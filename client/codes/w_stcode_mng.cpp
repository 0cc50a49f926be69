/*
 * Runs the store codes window: opening loads the grid with 20 blank rows, and every cell edit goes
 * through dw_1_itemchanged, which checks the value, writes it into the row and saves the grid at
 * once through saveAndRefresh. A deletion or rename first asks wf_unreferenced, which refuses when
 * the reference count fails or is above zero. Every path returns SetByHandler, and the typed data
 * reaches the row only through the handler's own setItem calls.
 */
#include "client/codes/w_stcode_mng.h"

#include "client/app/application.h"
#include "client/app/w_help.h"
#include "client/codes/references.h"
#include "client/codes/self_saving_grid.h"
#include "client/codes/three_digit_code.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

namespace {
// The blank rows the grid is made up with after loading and after each save.
constexpr int kBlankRows = 20;
const QString kNotice = QStringLiteral("提示");
const QString kSaveFailed = QStringLiteral("此仓库编码已存在,更新失败!");
}  // namespace

w_stcode_mng::w_stcode_mng()
    : Window({.kind = ui::WindowKind::Popup,
              .title = QStringLiteral("仓库信息维护"),
              .width = 2382,
              .height = 1144,
              .centered = true,
              .minBox = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    dw_1.itemChanged = ui::handler(this, &w_stcode_mng::dw_1_itemchanged);
    connect(&cb_help, &ui::Button::clicked, this, &w_stcode_mng::cb_help_clicked);
    connect(&cb_exit, &ui::Button::clicked, this, &w_stcode_mng::cb_exit_clicked);
}

void w_stcode_mng::open() {
    loadCodeGrid(dw_1, kBlankRows);
}

bool w_stcode_mng::wf_unreferenced(const QString& scId, const QString& refusal) {
    // An empty result means the count itself failed, which refuses the change just as a reference
    // does.
    const std::optional<qint64> refs = storeReferences(app().sqlca, scId);
    if (!refs) {
        ui::messageBox(kNotice, QStringLiteral("无法查询此仓库的引用情况,操作无效"));
        return false;
    }
    if (*refs > 0) {
        ui::messageBox(kNotice, refusal);
        return false;
    }
    return true;
}

int w_stcode_mng::dw_1_itemchanged(int row, const QString& column, const QString& data) {
    view::DataStore& dw = dw_1.store();
    const QString code = dw.getItemString(row, QStringLiteral("sc_id"));
    if (column == QLatin1String("sc_id")) {
        if (data.isEmpty()) {
            // A null stored code marks a row that was never saved, so clearing it has nothing to
            // delete.
            if (code.isNull()) {
                return ui::itemchanged::SetByHandler;  // a blank row stays blank
            }
            if (!wf_unreferenced(
                    code, QStringLiteral("此仓库名称已被单据引用或此仓库存在库存商品,删除无效"))) {
                return ui::itemchanged::SetByHandler;
            }
            // The row is gone before saving, so no line is passed for the cursor to follow.
            dw.deleteRow(row);
            saveAndRefresh(dw_1_cursor, kSaveFailed, QString(), row, kBlankRows);
            return ui::itemchanged::SetByHandler;
        }
        if (!isThreeDigitCode(data)) {
            ui::messageBox(kNotice, QStringLiteral("仓库编码必须为三位数"));
            return ui::itemchanged::SetByHandler;
        }
        // A stored store keeps its code, and is told so: the cell shows it again.
        if (!code.isNull()) {
            ui::messageBox(kNotice, QStringLiteral("已保存的仓库编码不能修改,输入无效"));
            return ui::itemchanged::SetByHandler;
        }
        // A new store gets a default name from its code: typing "005" names it "005新仓库".
        dw.setItem(row, QStringLiteral("sc_id"), data);
        dw.setItem(row, QStringLiteral("sc_name"), data + QStringLiteral("新仓库"));
    } else if (column == QLatin1String("sc_name")) {
        if (data.trimmed().isEmpty()) {
            ui::messageBox(kNotice, QStringLiteral("仓库名称不能是空值,修改失败"));
            return ui::itemchanged::SetByHandler;
        }
        // Only a rename is checked here; other columns are written without the reference check.
        if (!wf_unreferenced(
                code, QStringLiteral("此仓库名称已被单据引用或此仓库存在库存商品,修改无效"))) {
            return ui::itemchanged::SetByHandler;
        }
        dw.setItem(row, column, data);
    } else {
        dw.setItem(row, column, data);
    }
    // The cursor goes with the saved row's line, so focus follows that store after the refresh.
    saveAndRefresh(dw_1_cursor, kSaveFailed, dw_1_cursor.lineAt(row), row, kBlankRows);
    return ui::itemchanged::SetByHandler;
}

void w_stcode_mng::cb_help_clicked() {
    ui::openWithParm<w_help>(QStringLiteral("标题5"));
}

void w_stcode_mng::cb_exit_clicked() {
    ui::close(this);
}

}  // namespace dulo::client
