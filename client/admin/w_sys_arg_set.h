#pragma once
// System settings: one button stores the extra-field captions and, for the administrator and
// after his confirmation, empties the bills, the stock and the costs and restarts the numbering
// of every bill kind, all in one transaction.

#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_sys_arg_set : public ui::Window {
    Q_OBJECT
  public:
    w_sys_arg_set();

    ui::StaticText st_4{this, {146, 40, 1200, 80}, QStringLiteral("请输入单据自定义附加项标题")};
    ui::EditMask em_3{
        this, {640, 420, 500, 88}, ui::EditMask::MaskType::String, QStringLiteral("xxxxxxxx"), 3};
    ui::EditMask em_2{
        this, {640, 290, 500, 88}, ui::EditMask::MaskType::String, QStringLiteral("xxxxxxxx"), 2};
    ui::EditMask em_1{
        this, {640, 160, 500, 88}, ui::EditMask::MaskType::String, QStringLiteral("xxxxxxxx"), 1};
    ui::StaticText st_3{this, {146, 432, 460, 64}, QStringLiteral("单据附加标题2")};
    ui::StaticText st_2{this, {146, 302, 460, 64}, QStringLiteral("单据附加标题1")};
    ui::StaticText st_1{this, {146, 172, 460, 64}, QStringLiteral("货品附加标题")};
    ui::StaticText st_7{this,
                        {46, 560, 1500, 64},
                        QStringLiteral("初始化操作将清除过账单据,所有库存商品及待处理单据")};
    ui::Button cb_2{this, {1000, 680, 360, 100}, QStringLiteral("退出"), 4};
    ui::Button cb_1{this, {146, 680, 360, 100}, QStringLiteral("初始化系统"), 5};

  protected:
    void open() override;

  private:
    void cb_1_clicked();
    void cb_2_clicked();
};

}  // namespace dulo::client
