#pragma once
// The operators and their passwords. The administrator adds an operator by typing a name into
// a blank row, deletes one by clearing his name, sets his own password and resets the saved
// grid layouts; any other operator changes only his own password, confirmed with the old one.
// Every accepted change is written at once.

#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_edit_pwsd : public ui::Window {
    Q_OBJECT
  public:
    w_edit_pwsd();

    ui::DataWindow dw_1{this, {18, 16, 1385, 564}, QStringLiteral("dw_edit_pwsd"), 1};
    // Where a new operator's password comes from, since nobody types it here.
    ui::StaticText st_1{this, {18, 596, 1385, 204}};
    ui::Button cb_3{
        this, {18, 816, 1385, 92}, QStringLiteral("恢复货品信息管理和单据格式显示设定"), 2};
    ui::Button cb_2{this, {18, 932, 560, 92}, QStringLiteral("更改超级用户密码"), 3};
    ui::SingleLineEdit sle_1{this, {600, 932, 803, 92}, 4};
    ui::Button cb_help{this, {18, 1080, 320, 92}, QStringLiteral("帮助"), 5};
    ui::Button cb_right{this, {551, 1080, 320, 92}, QStringLiteral("权限设置"), 6};
    ui::Button cb_1{this, {1083, 1080, 320, 92}, QStringLiteral("退出"), 7};

    int dw_1_itemchanged(int row, const QString& column, const QString& data);

  protected:
    void open() override;

  private:
    int passwordChanged(int row, const QString& data);
    int nameChanged(int row, const QString& data);
    int addOperator(int row, const QString& name);
    int deleteOperator(int row);
    // Appends the 20 blank rows numbered above every number in use.
    void wf_blank_rows();
    void cb_2_clicked();
    void cb_3_clicked();
    void cb_help_clicked();
    void cb_right_clicked();
    void cb_1_clicked();
};

}  // namespace dulo::client
