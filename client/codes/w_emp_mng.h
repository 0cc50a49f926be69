#pragma once
// The employee codes: one self-saving grid of `employee_coding`, whose names, duties and
// departments fill the people and department lookups of the bill header.

#include "client/codes/self_saving_grid.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_emp_mng : public ui::Window {
    Q_OBJECT
  public:
    w_emp_mng();

    ui::DataWindow dw_1{this, {41, 32, 2546, 980}, QStringLiteral("dw_emp_mng"), 10};
    ui::Button cb_1{this, {1975, 1028, 261, 92}, QStringLiteral("帮助"), 20};
    ui::Button cb_exit{this, {2327, 1028, 261, 92}, QStringLiteral("退出"), 30};

  protected:
    void open() override;

  private:
    // Goes with the line just saved; Tab and Return past a line go on to the first blank row.
    LineCursor dw_1_cursor{dw_1, QStringLiteral("emp_id")};

    int dw_1_itemchanged(int row, const QString& column, const QString& data);
    void cb_1_clicked();
    void cb_exit_clicked();
};

}  // namespace dulo::client
