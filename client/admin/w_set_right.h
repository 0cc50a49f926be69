#pragma once
// Store rights: the administrator chooses an operator, then grants a store with a double-click
// in the list of every store and withdraws one with a double-click in the operator's list. Each
// double-click is written at once.

#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"
#include "runtime/view/datastore.h"

namespace dulo::client {

class w_set_right : public ui::Window {
    Q_OBJECT
  public:
    w_set_right();

    view::DataStore dw_3{QStringLiteral("dw_right_list")};
    view::DataStore dw_2{QStringLiteral("dw_sc_edit")};
    view::DataStore dw_1{QStringLiteral("dw_get_operator")};
    ui::StaticText st_4{
        this, {46, 1104, 1630, 64}, QStringLiteral("在两个列表中双击某项数据可将其移入另一个窗口")};
    ui::Button cb_1{this, {1370, 32, 300, 92}, QStringLiteral("退出"), 10};
    ui::ListBox lb_2{this, {896, 236, 780, 840}, 30};
    ui::ListBox lb_1{this, {46, 236, 780, 840}, 20};
    ui::StaticText st_3{this, {896, 164, 600, 64}, QStringLiteral("可操作仓库列表")};
    ui::StaticText st_2{this, {46, 164, 600, 64}, QStringLiteral("可选仓库列表")};
    ui::DropDownListBox ddlb_1{this, {380, 40, 500, 500}, 1};
    ui::StaticText st_1{this, {46, 52, 320, 64}, QStringLiteral("操作员选择:")};

    long select_opid = 0;

  protected:
    void open() override;

  private:
    void ddlb_1_selectionchanged(int index);
    void lb_1_doubleclicked(int index);
    void lb_2_doubleclicked(int index);
    void cb_1_clicked();
    // Reads the chosen operator's rights and shows them in the right-hand list.
    void wf_show_rights();
    // Saves the rights view; a failure is reported and the lists show what is stored.
    void wf_save();
};

}  // namespace dulo::client
