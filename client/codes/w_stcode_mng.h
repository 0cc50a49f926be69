#pragma once
// The store codes: one self-saving grid of `store_coding`. A store is added by typing a
// three-digit code into a blank row and deleted by clearing its code; a store that bills or
// stock refer to can be neither deleted nor renamed.

#include "client/codes/self_saving_grid.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_stcode_mng : public ui::Window {
    Q_OBJECT
  public:
    w_stcode_mng();

    ui::DataWindow dw_1{this, {32, 32, 2295, 872}, QStringLiteral("dw_sc_edit"), 10};
    ui::Button cb_help{this, {1783, 932, 229, 92}, QStringLiteral("帮助"), 20};
    ui::Button cb_exit{this, {2071, 932, 229, 92}, QStringLiteral("退出"), 30};

  protected:
    void open() override;

  private:
    // Goes with the line just saved; Tab and Return past a line go on to the first blank row.
    LineCursor dw_1_cursor{dw_1, QStringLiteral("sc_id")};

    int dw_1_itemchanged(int row, const QString& column, const QString& data);
    void cb_help_clicked();
    void cb_exit_clicked();
    // The store may be deleted or renamed: nothing refers to it (a failed count refuses).
    bool wf_unreferenced(const QString& scId, const QString& refusal);
};

}  // namespace dulo::client
