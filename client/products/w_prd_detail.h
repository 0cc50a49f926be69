#pragma once
// The material composition of one product: a self-saving grid of its `product_detail` lines,
// the quantity of each material per unit of product in the material's base unit. Materials are
// typed or picked into blank rows, changed in place and removed by clearing their code; the
// print button previews the composition in pages of 45 lines.

#include "client/codes/self_saving_grid.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_prd_detail : public ui::Window {
    Q_OBJECT
  public:
    w_prd_detail();

    ui::DataWindow dw_1{this, {32, 32, 2112, 1000}, QStringLiteral("dw_prd_detail"), 10};
    ui::DataWindow dw_2{this, {1600, 1064, 100, 92}, QStringLiteral("dw_prt_prd_detail")};
    ui::Button cb_print{this, {1000, 1064, 256, 92}, QStringLiteral("打印"), 20};
    ui::Button cb_help{this, {1444, 1064, 256, 92}, QStringLiteral("帮助"), 30};
    ui::Button cb_exit{this, {1888, 1064, 256, 92}, QStringLiteral("退出"), 40};

    // The product whose composition this is, from the opening parameter.
    QString lprdid;

  protected:
    void open() override;

  private:
    // Goes with the line just saved; Tab and Return past a line go on to the first blank row.
    LineCursor dw_1_cursor{dw_1, QStringLiteral("mtrl_id")};

    int dw_1_itemchanged(int row, const QString& column, const QString& data);
    void dw_1_doubleclicked(int row, const QString& objectName, const QString& objectType);
    void cb_print_clicked();
    void cb_help_clicked();
    void cb_exit_clicked();

    // Reads the product's lines and appends the blank rows, each carrying the product code.
    void wf_retrieve();
    // Appends the 20 blank rows, each carrying the product code.
    void wf_append_blank_rows();
    // The product's goods name; empty when it has none.
    [[nodiscard]] QString wf_product_name(const QString& code) const;
};

}  // namespace dulo::client
