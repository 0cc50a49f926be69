#pragma once
// The posted-bill query: every posted bill (not one being viewed), narrowed by kind, year-month
// and department, sorted on a double-clicked heading (highest first). A double-click on a bill
// copies it back into the current bills for viewing (the posted one marked viewed, all in one
// transaction), closes an open bill window, opens the copy in view mode and closes the query.
//
// Its list view `dw_qury_bill` takes the posted state as its argument: it reads every posted
// bill.

#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"
#include "runtime/view/datastore.h"

namespace dulo::client {

class w_qury_bill : public ui::Window {
    Q_OBJECT
  public:
    w_qury_bill();

    ui::StaticText st_1{this, {50, 28, 256, 52}, QStringLiteral("单据类型")};
    ui::DropDownListBox ddlb_1{this, {311, 16, 466, 1032}, 10};
    ui::StaticText st_2{this, {951, 36, 242, 52}, QStringLiteral("单据年月")};
    ui::DropDownListBox ddlb_2{this, {1211, 20, 400, 492}, 20};
    ui::StaticText st_3{this, {1746, 36, 251, 52}, QStringLiteral("收发部门")};
    ui::DropDownListBox ddlb_3{this, {2021, 16, 466, 580}, 30};
    ui::Button cb_1{this, {2610, 8, 274, 92}, QStringLiteral("退出"), 20};
    ui::DataWindow dw_1{this, {32, 116, 2857, 1052}, QStringLiteral("dw_qury_bill"), 10};
    ui::DataWindow dw_2{this, {2373, 1156, 155, 88}, QStringLiteral("dw_get_billdate")};
    ui::DataWindow dw_3{this, {1769, 1144, 215, 100}, QStringLiteral("dw_get_billdept")};

    // The kinds, source of the kind list.
    view::DataStore ds_btname{QStringLiteral("dw_get_bill_name")};

  protected:
    void open() override;

  private:
    void ddlb_1_selectionchanged(int index);
    // The year-month and the department lists alike.
    void ddlb_23_selectionchanged(int index);
    void cb_1_clicked();
    void dw_1_rowfocuschanged(int row);
    void dw_1_doubleclicked(int row, const QString& objectName, const QString& objectType);

    // Sets the filter of the conditions the three lists put in force and filters.
    void wf_apply_selection();

    // The last bill row that was current: a blank row never becomes current.
    int il_bill_row = 0;
};

}  // namespace dulo::client
