#pragma once
// About: the product title and version, the edition, the maker and his contact lines.

#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_about : public ui::Window {
    Q_OBJECT
  public:
    w_about();

    ui::Button cb_ok{this, {1271, 24, 251, 92}, QStringLiteral("关闭"), 20};
    ui::DataWindow dw_1{this, {5, 4, 1536, 868}, QStringLiteral("dw_flash"), 10};

  protected:
    void open() override;

  private:
    void cb_ok_clicked();
};

}  // namespace dulo::client
