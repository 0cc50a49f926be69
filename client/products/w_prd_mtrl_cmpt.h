#pragma once
// The material-quota window: the materials a batch of a product needs (quota per unit times the
// batch count), and from them, at a click, a pending goods-issue or goods-received bill written
// straight into the current bills under the kind's next number.

#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_prd_mtrl_cmpt : public ui::Window {
    Q_OBJECT
  public:
    w_prd_mtrl_cmpt();

    ui::StaticText st_1{this, {37, 48, 375, 60}, QStringLiteral("产品编码选择")};
    ui::DropDownListBox ddlb_1{this, {421, 36, 343, 600}, 10, false, true};
    ui::StaticText st_2{this, {860, 48, 238, 60}, QStringLiteral("批次数量")};
    ui::SingleLineEdit em_1{this, {1106, 36, 320, 84}, 20};
    // The title bar of the requirement list.
    ui::StaticText st_dw_1_title{this, {32, 160, 2400, 72}, QStringLiteral("产品材料定额需求表")};
    ui::DataWindow dw_1{this, {32, 232, 2400, 1000}, QStringLiteral("dw_prd_mtrl_cmpt"), 30};
    ui::Button cb_help{this, {654, 1268, 256, 92}, QStringLiteral("帮助"), 70};
    ui::Button cb_in_bill{this, {950, 1268, 480, 92}, QStringLiteral("生成材料入库单"), 40};
    ui::Button cb_out_bill{this, {1470, 1268, 480, 92}, QStringLiteral("生成材料出库单"), 50};
    ui::Button cb_exit{this, {2176, 1268, 256, 92}, QStringLiteral("退出"), 60};
    ui::DataWindow dw_2{this, {1500, 36, 100, 84}, QStringLiteral("dw_get_prd_name"), 100};

    // The title of the requirement list.
    [[nodiscard]] QString wf_list_title() const { return st_dw_1_title.text(); }
    // The batch count the requirement list shows.
    [[nodiscard]] double wf_batch_count() const { return id_batch_count; }

  protected:
    void open() override;

  private:
    void ddlb_1_selectionchanged(int index);
    void em_1_modified();
    void cb_in_bill_clicked();
    void cb_out_bill_clicked();
    void cb_help_clicked();
    void cb_exit_clicked();
    int dw_1_itemchanged(int row, const QString& column, const QString& data);

    // Titles the list with the chosen product's goods name.
    void wf_set_title();
    // Reads the requirement of the chosen product for `count` and fills up to `rows` rows.
    void wf_retrieve(double count, int rows);
    // Takes the batch count in `em_1` when it differs from the one shown: refused (the field
    // shows the former count again, false) or read into the list (true).
    bool wf_take_count();
    // The generation job for kind `kind`; `done` is the notice of a written bill.
    void wf_generate(const QString& kind, const QString& done);

    // The batch count the list was read with, and the text it was read from.
    double id_batch_count = 1;
    QString is_batch_text = QStringLiteral("1");
};

}  // namespace dulo::client
