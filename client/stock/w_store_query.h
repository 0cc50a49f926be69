#pragma once
// The stock query: every stock row of goods that have a cost, one store or all, narrowed to a
// goods name or model and to goods with something on hand or lent out, with subtotals
// per goods, a total line and a sort by any heading. Its two printouts (the stock report and
// the count sheet) are built in the hidden composite `dw_4` from what the grid shows.
//
// Its view reads each stocked goods' name and cost once, then that goods' stock rows, rather
// than looking the goods up again for every stock row: a goods lies in many stores, and those
// look-ups were most of the time the list took to open. The joins are written CROSS so that the
// embedded engine keeps that order of loops; its rows then come goods by goods, each goods'
// stores by code, the order that rows of one name and model keep on screen.

#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"

namespace dulo::client {

struct StockPrintout;

class w_store_query : public ui::Window {
    Q_OBJECT
  public:
    w_store_query();

    ui::DataWindow dw_4{this, {421, 1040, 165, 116}, QStringLiteral("dw_store_query_com")};
    ui::Button cb_3{this, {731, 1056, 480, 92}, QStringLiteral("打印库存盘点单"), 70};
    ui::CheckBox cbx_2{this, {1938, 48, 869, 64}, QStringLiteral("不显示库存加借出为零的货品"), 30};
    ui::DataWindow dw_1{this, {59, 160, 2761, 864}, QStringLiteral("dw_store_query"), 40};
    ui::DataWindow dw_2{this, {0, 4, 197, 124}, QStringLiteral("dw_get_sc_name")};
    ui::CheckBox cbx_1{this, {59, 1048, 334, 64}, QStringLiteral("显示小计"), 50};
    // Free text: a string edit without a mask.
    ui::SingleLineEdit em_1{this, {1440, 36, 457, 84}, 20};
    ui::DropDownListBox ddlb_1{this, {357, 32, 443, 324}, 10};
    ui::StaticText st_2{this, {905, 48, 549, 52}, QStringLiteral("指定品名或规格型号")};
    ui::StaticText st_1{this, {101, 48, 270, 52}, QStringLiteral("仓库名称")};
    ui::Button cb_2{this, {1998, 1056, 302, 92}, QStringLiteral("关闭窗口"), 90};
    ui::Button cb_1{this, {1595, 1056, 306, 92}, QStringLiteral("打印预览"), 80};

  protected:
    void open() override;

  private:
    void ddlb_1_selectionchanged(int index);
    void em_1_modified();
    void cbx_2_clicked();
    void cbx_1_clicked();
    void dw_1_doubleclicked(int row, const QString& name, const QString& type);
    void cb_1_clicked();
    void cb_3_clicked();
    void cb_2_clicked();

    // The store condition of the filters, for the store shown in the selector.
    [[nodiscard]] QString wf_store_condition();
    // The stock printout: fills `dw_4` from the grid with the printout's settings and previews
    // it.
    void wf_print(const StockPrintout& printout);
};

}  // namespace dulo::client
