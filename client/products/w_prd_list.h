#pragma once
// The product list: one self-saving grid of `product`. A product is added by typing a goods
// code with a base unit into a blank row and removed by clearing its code (only while it has
// no composition lines); a double-click on a code opens its composition.

#include "client/codes/self_saving_grid.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_prd_list : public ui::Window {
    Q_OBJECT
  public:
    w_prd_list();

    ui::DataWindow dw_1{this, {32, 32, 1774, 1000}, QStringLiteral("dw_prd_list"), 10};
    ui::Button cb_help{this, {1239, 1064, 256, 92}, QStringLiteral("帮助"), 20};
    ui::Button cb_exit{this, {1550, 1064, 256, 92}, QStringLiteral("退出"), 30};

  protected:
    void open() override;

  private:
    // Goes with the line just saved; Tab and Return past a line go on to the first blank row.
    LineCursor dw_1_cursor{dw_1, QStringLiteral("prd_id")};

    int dw_1_itemchanged(int row, const QString& column, const QString& data);
    void dw_1_doubleclicked(int row, const QString& objectName, const QString& objectType);
    void cb_help_clicked();
    void cb_exit_clicked();
};

}  // namespace dulo::client
