#pragma once
// The stock-limit alarms: the stock rows whose quantity on hand has reached the upper limit
// (opened with "qntty_up") or the lower limit (any other parameter), for all stores or one,
// and their printout in pages of 45 lines.

#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"
#include "runtime/view/datastore.h"

namespace dulo::client {

class w_store_alarm : public ui::Window {
    Q_OBJECT
  public:
    w_store_alarm();

    ui::DataWindow dw_2{this, {1595, 32, 187, 100}, QStringLiteral("dw_prt_store_alarm"), 40};
    ui::DataWindow dw_1{this, {32, 160, 2903, 1044}, QStringLiteral("dw_store_alarm"), 40};
    ui::Button cb_2{this, {2135, 36, 270, 92}, QStringLiteral("退出"), 30};
    ui::Button cb_1{this, {1829, 36, 270, 92}, QStringLiteral("打印"), 20};
    ui::DropDownListBox ddlb_1{this, {375, 36, 475, 324}, 10};
    ui::StaticText st_1{this, {78, 48, 265, 52}, QStringLiteral("仓库选择")};

    // The mode: "qntty_up" upper-limit alarms, anything else lower-limit alarms.
    QString alarm;
    view::DataStore ds_stname{QStringLiteral("dw_get_sc_name")};

  protected:
    void open() override;

  private:
    void ddlb_1_selectionchanged(int index);
    void cb_1_clicked();
    void cb_2_clicked();

    [[nodiscard]] bool upper() const;
    // The limit heading and the limit column of the mode, on the list or the print form.
    void wf_show_limit(view::DataStore& dw) const;
};

}  // namespace dulo::client
