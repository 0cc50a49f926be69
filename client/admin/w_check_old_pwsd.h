#pragma once
// The old-password check: the operator confirms his own password before it is changed. Answers
// "ok" when the typed text matches his stored password, else "cancel".

#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_check_old_pwsd : public ui::Window {
    Q_OBJECT
  public:
    w_check_old_pwsd();

    ui::SingleLineEdit sle_1{this, {64, 80, 1010, 96}, 1};
    ui::Button cb_1{this, {64, 380, 320, 100}, QStringLiteral("确认"), 2};
    ui::Button cb_2{this, {754, 380, 320, 100}, QStringLiteral("取消"), 3};

  private:
    void cb_1_clicked();
    void cb_2_clicked();
};

}  // namespace dulo::client
