#pragma once
// The login: lists the operators, preselects the last one, tests the password, stamps the
// server time, repairs bills left open while nobody is online and records the login among the
// operators online. Answers "ok" or "cancel".

#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_user_login : public ui::Window {
    Q_OBJECT
  public:
    w_user_login();

    ui::StaticText st_username{this, {215, 136, 256, 64}, QStringLiteral("用户名称")};
    ui::DropDownListBox ddlb_1{this, {475, 120, 398, 324}, 11};
    ui::StaticText st_password{this, {215, 264, 270, 64}, QStringLiteral("操作密码")};
    ui::SingleLineEdit sle_2{this, {471, 244, 402, 96}, 2};
    ui::Button cb_ok{this, {183, 380, 293, 96}, QStringLiteral("确认"), 3};
    ui::Button cb_cancel{this, {622, 380, 293, 96}, QStringLiteral("取消"), 4};

  protected:
    void open() override;

  private:
    void cb_ok_clicked();
    void cb_cancel_clicked();
};

}  // namespace dulo::client
