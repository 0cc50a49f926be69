#pragma once
// The stock limits: the administrator sets, store by store, an upper and a lower limit for each
// goods in stock; each accepted limit cell is written at once.

#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"
#include "runtime/view/datastore.h"

namespace dulo::client {

class w_set_store_limit : public ui::Window {
    Q_OBJECT
  public:
    w_set_store_limit();

    ui::DataWindow dw_1{this, {32, 160, 2715, 1044}, QStringLiteral("dw_set_store_limit"), 40};
    ui::Button cb_2{this, {2226, 36, 270, 92}, QStringLiteral("退出"), 30};
    ui::DropDownListBox ddlb_1{this, {375, 36, 398, 324}, 10};
    ui::StaticText st_1{this, {78, 48, 265, 52}, QStringLiteral("仓库选择")};

    // The store list behind the selector.
    view::DataStore ds_stname{QStringLiteral("dw_get_sc_name")};

    // Writes a changed limit as a number; a write that fails or finds no stock row is reported
    // and the cell shows the stored limit again.
    int dw_1_itemchanged(int row, const QString& column, const QString& data);

  protected:
    void open() override;

  private:
    void ddlb_1_selectionchanged(int index);
    void cb_2_clicked();
    void wf_show_store();
};

}  // namespace dulo::client
