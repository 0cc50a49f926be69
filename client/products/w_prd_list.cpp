/*
 * Keeps the product list, saving each change to a code as it is made. A typed code is checked to
 * be a goods code with a unit and saved only into a blank row; a cleared code deletes its product
 * once no composition lines refer to it. Both paths save through saveAndRefresh, which is given
 * the line the cursor should follow, or none after a delete. A double-click on a filled code opens
 * w_prd_detail with that code as its parameter.
 */
#include "client/products/w_prd_list.h"

#include "client/app/application.h"
#include "client/app/w_help.h"
#include "client/codes/self_saving_grid.h"
#include "client/products/goods_with_unit.h"
#include "client/products/w_prd_detail.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

namespace {
constexpr int kBlankRows = 20;
const QString kNotice = QStringLiteral("提示");
const QString kCode = QStringLiteral("prd_id");
const QString kSaveFailed = QStringLiteral("此产品编码已存在,更新失败!");
}  // namespace

w_prd_list::w_prd_list()
    : Window({.kind = ui::WindowKind::Popup,
              .title = QStringLiteral("产品定额管理"),
              .width = 1838,
              .height = 1188,
              .centered = true,
              .minBox = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    dw_1.itemChanged = ui::handler(this, &w_prd_list::dw_1_itemchanged);
    connect(&dw_1, &ui::DataWindow::doubleclicked, this, &w_prd_list::dw_1_doubleclicked);
    connect(&cb_help, &ui::Button::clicked, this, &w_prd_list::cb_help_clicked);
    connect(&cb_exit, &ui::Button::clicked, this, &w_prd_list::cb_exit_clicked);
}

void w_prd_list::open() {
    // Reads the products and adds the 20 blank rows that new codes are typed into.
    loadCodeGrid(dw_1, kBlankRows);
}

int w_prd_list::dw_1_itemchanged(int row, const QString& column, const QString& data) {
    if (column != kCode) {
        return ui::itemchanged::SetByHandler;  // the code is the only cell that takes input
    }
    db::Transaction& sqlca = app().sqlca;
    view::DataStore& dw = dw_1.store();
    const QString old = dw.getItemString(row, kCode);
    // An emptied code cell reaches here as an empty text.
    if (data.isEmpty() && !old.isNull()) {
        qint64 lines = 0;
        if (sqlca.selectInto(
                QStringLiteral("SELECT count(prd_id) FROM product_detail WHERE prd_id = ?"), {old},
                {&lines}) < 0) {
            // Deleting a product takes its composition with it: without the count, keep it.
            ui::messageBox(kNotice, QStringLiteral("无法查询此产品的明细项,删除无效"));
            return ui::itemchanged::SetByHandler;
        }
        if (lines > 0) {
            ui::messageBox(kNotice, QStringLiteral("此产品存在明细项,删除无效"));
            return ui::itemchanged::SetByHandler;
        }
        // No line is passed after a delete, since the deleted product leaves nothing to follow.
        dw.deleteRow(row);
        saveAndRefresh(dw_1_cursor, kSaveFailed, QString(), row, kBlankRows);
        return ui::itemchanged::SetByHandler;
    }
    // The goods check comes before the saved-code check, so retyping a saved code to an unknown
    // one shows the goods notice instead.
    if (!goodsWithUnit(data,
                       QStringLiteral("输入的产品编码无效,在商品编码库中找不到此编码,"
                                      "或未设置计量单位"),
                       QStringLiteral("输入的产品编码无效,在商品编码库中未设置计量单位"))) {
        return ui::itemchanged::SetByHandler;
    }
    // A saved product keeps its code (its composition lines carry it), and is told so.
    if (!old.isNull()) {
        ui::messageBox(kNotice, QStringLiteral("已保存的产品编码不能修改,输入无效"));
        return ui::itemchanged::SetByHandler;
    }
    dw.setItem(row, kCode, data);
    // The new code is passed as the line to follow once the list is reread.
    saveAndRefresh(dw_1_cursor, kSaveFailed, data, row, kBlankRows);
    return ui::itemchanged::SetByHandler;
}

void w_prd_list::dw_1_doubleclicked(int row, const QString& objectName, const QString& objectType) {
    // Only a code cell of a real row reacts.
    if (objectType != QLatin1String("column") || objectName != kCode || row <= 0) {
        return;
    }
    const QString code = dw_1->getItemString(row, kCode);
    if (code.isNull()) {
        return;  // a blank row
    }
    ui::openWithParm<w_prd_detail>(code);
}

void w_prd_list::cb_help_clicked() {
    ui::openWithParm<w_help>(QStringLiteral("标题06"));
}

void w_prd_list::cb_exit_clicked() {
    ui::close(this);
}

}  // namespace dulo::client
