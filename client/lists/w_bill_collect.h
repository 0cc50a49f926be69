#pragma once
// The bill statistics: every line of the posted bills of one kind in a period of bill dates,
// in the goods' base unit, goods by goods; narrowed by a keyword, saved as a spreadsheet and
// printed.

#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"
#include "runtime/view/datastore.h"

namespace dulo::client {

class WindowCatalog;

class w_bill_collect : public ui::Window {
    Q_OBJECT
  public:
    w_bill_collect();

    ui::StaticText st_5{
        this, {480, 1388, 1400, 60}, QStringLiteral("特征字包括:品名,规格,仓库名,收发部门")};
    ui::SingleLineEdit sle_1{this, {480, 1288, 700, 84}, 60};
    ui::StaticText st_3{this, {40, 1300, 430, 60}, QStringLiteral("输入查找特征字")};
    ui::DropDownListBox ddlb_3{this, {1900, 24, 520, 640}, 30};
    ui::DataWindow dw_2{this, {0, 1420, 100, 60}, QStringLiteral("dw_prt_bill_collect")};
    ui::Button cb_flash{this, {2520, 16, 330, 96}, QStringLiteral("刷新统计"), 40};
    ui::Button cb_export{this, {2370, 1284, 330, 96}, QStringLiteral("导出统计"), 70};
    ui::Button cb_print{this, {2740, 1284, 330, 96}, QStringLiteral("打印预览"), 80};
    ui::EditMask em_2{
        this, {1030, 24, 400, 84}, ui::EditMask::MaskType::Date, QStringLiteral("yyyy-mm-dd"), 20};
    ui::EditMask em_1{
        this, {300, 24, 400, 84}, ui::EditMask::MaskType::Date, QStringLiteral("yyyy-mm-dd"), 10};
    ui::StaticText st_4{this, {1500, 36, 400, 60}, QStringLiteral("单据类型选择:")};
    ui::StaticText st_2{this, {760, 36, 270, 60}, QStringLiteral("终止日期:")};
    ui::StaticText st_1{this, {30, 36, 270, 60}, QStringLiteral("起始日期:")};
    ui::Button cb_exit{this, {3110, 1284, 330, 96}, QStringLiteral("退出"), 90};
    ui::DataWindow dw_1{this, {30, 136, 3410, 1124}, QStringLiteral("dw_bill_collect"), 50};

    // The kinds of the kind list, read at opening.
    view::DataStore ds_btname{QStringLiteral("dw_get_bill_name")};

  protected:
    void open() override;

  private:
    void sle_1_modified();
    void ddlb_3_selectionchanged(int index);
    void cb_flash_clicked();
    void cb_export_clicked();
    void cb_print_clicked();
    void cb_exit_clicked();
};

// Adds w_bill_collect to the catalog; called once at start.
void registerBillCollect(WindowCatalog& catalog);

}  // namespace dulo::client
