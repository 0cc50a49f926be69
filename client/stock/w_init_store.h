#pragma once
// The opening stock: the administrator enters, store by store, the quantity on hand and the
// quantity lent out with which each goods starts, before the first bill is posted. Every
// accepted cell is saved at once, and the grid is read again with 20 blank rows.

#include "client/codes/self_saving_grid.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_init_store : public ui::Window {
    Q_OBJECT
  public:
    w_init_store();

    ui::Button cb_exit{this, {1970, 52, 247, 92}, QStringLiteral("退出"), 40};
    ui::Button cb_help{this, {1669, 52, 247, 92}, QStringLiteral("&H帮助"), 30};
    ui::DataWindow dw_2{this, {777, 12, 192, 80}, QStringLiteral("dw_get_sc_name")};
    ui::DropDownListBox ddlb_1{this, {338, 60, 462, 324}, 10};
    ui::StaticText st_1{this, {82, 72, 251, 52}, QStringLiteral("选择仓库")};
    ui::DataWindow dw_1{this, {41, 184, 2359, 816}, QStringLiteral("dw_mtrl_store_grid"), 20};

    // The code of the store shown.
    QString l_scid;

    // The line entry: checks a changed cell, writes it into the row, saves and rebuilds the
    // grid; SetByHandler on every path, so the grid never stores the text by itself.
    int dw_1_itemchanged(int row, const QString& column, const QString& data);

  protected:
    void open() override;

  private:
    // Goes with the line just saved; Tab and Return past a line go on to the first blank row.
    LineCursor dw_1_cursor{dw_1, QStringLiteral("mtrl_id")};

    void ddlb_1_selectionchanged(int index);
    void dw_1_doubleclicked(int row, const QString& name, const QString& type);
    void cb_help_clicked();
    void cb_exit_clicked();

    void wf_show_store();
    void wf_reread();
    void wf_append_blank_rows();
    // Saves the grid unless a bill has been posted meanwhile; one transaction for the check
    // and the write. A failure is told; Kept leaves the typed line to be saved again.
    LinesSaved wf_save();
};

}  // namespace dulo::client
