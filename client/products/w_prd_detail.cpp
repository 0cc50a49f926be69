/*
 * Edits the composition lines of one product and saves each change as it is made. open reads the
 * product code from the opening message, titles the window and reads the lines, then blank rows
 * are added for typing. Every edit goes through dw_1_itemchanged, which validates it, drops the
 * blank rows, saves, and rereads or restores the blanks before the cursor follows the affected
 * line; a double-click choice goes through the same handler.
 */
#include "client/products/w_prd_detail.h"

#include "client/app/application.h"
#include "client/app/w_help.h"
#include "client/codes/self_saving_grid.h"
#include "client/codes/w_mtrl_choose.h"
#include "client/printing/w_dw_print_preview.h"
#include "client/products/goods_with_unit.h"
#include "runtime/ui/message.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

namespace {
constexpr int kBlankRows = 20;
constexpr int kPrintedLines = 45;  // detail lines on a printed page
const QString kNotice = QStringLiteral("提示");
const QString kTitle = QStringLiteral("产品材料定额表");
const QString kMaterial = QStringLiteral("mtrl_id");
const QString kQuantity = QStringLiteral("mtrl_qntty");
}  // namespace

w_prd_detail::w_prd_detail()
    : Window({.kind = ui::WindowKind::Response,
              .title = kTitle,
              .width = 2176,
              .height = 1188,
              .centered = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    // The second grid only feeds the print preview, so it stays hidden.
    dw_2.setVisible(false);
    dw_1.itemChanged = ui::handler(this, &w_prd_detail::dw_1_itemchanged);
    connect(&dw_1, &ui::DataWindow::doubleclicked, this, &w_prd_detail::dw_1_doubleclicked);
    connect(&cb_print, &ui::Button::clicked, this, &w_prd_detail::cb_print_clicked);
    connect(&cb_help, &ui::Button::clicked, this, &w_prd_detail::cb_help_clicked);
    connect(&cb_exit, &ui::Button::clicked, this, &w_prd_detail::cb_exit_clicked);
}

QString w_prd_detail::wf_product_name(const QString& code) const {
    QString name = QStringLiteral("");
    app().sqlca.selectInto(QStringLiteral("SELECT mtrl_name FROM mtrl_coding WHERE mtrl_id = ?"),
                           {code}, {&name});
    return name.isNull() ? QStringLiteral("") : name;
}

void w_prd_detail::open() {
    lprdid = ui::message().stringParm;
    // lprdid must be read before the title is built; a code without a goods name gives a title
    // starting with "--".
    setTitle(wf_product_name(lprdid) + QStringLiteral("--") + kTitle);
    dw_2->setTransObject(app().sqlca);
    dw_1->setTransObject(app().sqlca);
    wf_retrieve();
    dw_1.setFocus();
}

void w_prd_detail::wf_retrieve() {
    dw_1->retrieve({lprdid});
    wf_append_blank_rows();
}

void w_prd_detail::wf_append_blank_rows() {
    view::DataStore& dw = dw_1.store();
    for (int i = 0; i < kBlankRows; ++i) {
        // Each blank row gets the product code at once, so a line typed into it is saved under
        // this product.
        const int row = dw.insertRow(0);
        dw.setItem(row, QStringLiteral("prd_id"), lprdid);
    }
}

int w_prd_detail::dw_1_itemchanged(int row, const QString& column, const QString& data) {
    db::Transaction& sqlca = app().sqlca;
    view::DataStore& dw = dw_1.store();
    // The line the cursor follows once the lines are read again in the order of their codes;
    // none after a delete.
    const QString former = dw_1_cursor.lineAt(row);
    QString line = former;
    if (column == kMaterial) {
        const QString current = dw.getItemString(row, kMaterial);
        // An emptied code cell reaches here as an empty text.
        if (data.isEmpty() && !current.isNull()) {
            dw.deleteRow(row);
            line.clear();
        } else {
            if (!goodsWithUnit(data,
                               QStringLiteral("输入的产品编码无效,在商品编码库中找不到此编码"),
                               QStringLiteral("输入的材料编码无效,在商品编码库中未设置计量单位"))) {
                return ui::itemchanged::SetByHandler;
            }
            qint64 lines = 0;
            // Another client's line saved after this read still fails at the update, on the key.
            sqlca.selectInto(QStringLiteral("SELECT count(mtrl_id) FROM product_detail "
                                            "WHERE mtrl_id = ? AND prd_id = ?"),
                             {data, lprdid}, {&lines});
            if (lines > 0) {
                ui::messageBox(kNotice, QStringLiteral("此产品材料编码已存在,修改无效!"));
                return ui::itemchanged::SetByHandler;
            }
            dw.setItem(row, kMaterial, data);
            line = data;
            // A new line starts with quantity 0, so it is saved complete; an existing line keeps
            // its quantity.
            if (current.isNull()) {
                dw.setItem(row, kQuantity, 0);
            }
        }
    } else if (column == kQuantity) {
        QVariant quantity;
        // The text is converted by the quantity column's own type; text it cannot take leaves the
        // cell unchanged.
        if (!dw.textToValue(dw.columnNumber(kQuantity), data, &quantity)) {
            return ui::itemchanged::SetByHandler;
        }
        dw.setItem(row, kQuantity, quantity);
    } else {
        return ui::itemchanged::SetByHandler;
    }

    dw_1.setRedraw(false);
    // Blank rows go before the save so they are not written; the branches below put them back.
    discardBlankRows(dw, kMaterial);
    const LinesSaved saved = saveLines(dw, QStringLiteral("此产品材料编码已存在,更新失败!"));
    if (saved == LinesSaved::Kept) {
        wf_append_blank_rows();  // the typed line stays, to be saved with the next change
    } else {
        wf_retrieve();
    }
    if (saved == LinesSaved::Dropped) {
        line = former;  // the change is not stored: the line is where it was
    }
    dw_1_cursor.follow(line, row);
    dw_1.setRedraw(true);
    return ui::itemchanged::SetByHandler;
}

void w_prd_detail::dw_1_doubleclicked(int row, const QString& objectName,
                                      const QString& objectType) {
    // Only a double-click on a material code cell of a real row opens the chooser.
    if (objectType != QLatin1String("column") || objectName != kMaterial || row <= 0) {
        return;
    }
    ui::open<w_mtrl_choose>();
    const QString answer = ui::message().stringParm;
    if (answer.isNull() || answer.trimmed().isEmpty()) {
        return;  // closed without a choice
    }
    // The choice goes through the same handler as a typed code, with all its checks and the save.
    dw_1_itemchanged(row, kMaterial, answer);
}

void w_prd_detail::cb_print_clicked() {
    // Only the first six characters of the product code are used for the print.
    const QString code = lprdid.left(6);
    view::DataStore& dw = dw_2.store();
    dw.retrieve({code, wf_product_name(code) + QStringLiteral("--") + kTitle});
    // The ruled boxes run on to the end of the last page; a page of them when there are no lines.
    appendBlankRows(dw, kPrintedLines - dw.rowCount() % kPrintedLines);
    gf_dw_printpreview(dw);
}

void w_prd_detail::cb_help_clicked() {
    ui::openWithParm<w_help>(QStringLiteral("标题06"));
}

void w_prd_detail::cb_exit_clicked() {
    ui::close(this);
}

}  // namespace dulo::client
