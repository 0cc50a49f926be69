#pragma once
// The work log: every login with its times, printed on demand; the administrator clears the
// finished logins.

#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_loginfo_list : public ui::Window {
    Q_OBJECT
  public:
    w_loginfo_list();

    ui::Button cb_3{this, {1500, 1040, 320, 92}, QStringLiteral("退出"), 40};
    ui::Button cb_2{this, {800, 1040, 320, 92}, QStringLiteral("打印"), 30};
    ui::Button cb_1{this, {100, 1040, 320, 92}, QStringLiteral("清除"), 20};
    ui::DataWindow dw_1{this, {18, 16, 1880, 990}, QStringLiteral("dw_loginfo_list"), 10};

  protected:
    void open() override;

  private:
    void cb_1_clicked();
    void cb_2_clicked();
    void cb_3_clicked();
    // Reads the records and appends the 10 blank rows.
    void wf_read();
};

}  // namespace dulo::client
