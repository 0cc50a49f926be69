#pragma once
// The please-wait box: shows the text it is opened with until its opener closes it.

#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_show_message : public ui::Window {
    Q_OBJECT
  public:
    w_show_message();

    ui::StaticText st_1{this, {32, 132, 1125, 76}, QStringLiteral("系统正在备份数据,请稍候!")};

  protected:
    void open() override;
};

}  // namespace dulo::client
