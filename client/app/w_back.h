#pragma once
// The background sheet: the picture back.bmp over the whole client area of the frame and the
// welcome panel along its bottom edge. It never comes in front of the other sheets.

#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_back : public ui::Window {
    Q_OBJECT
  public:
    w_back();

    ui::DataWindow dw_1{this, {133, 1200, 1362, 220}, QStringLiteral("dw_status_bar"), 10};
    ui::Picture p_1{this, {0, 0, 2642, 1168}};

    // Sets the picture file; answers 1.
    int wf_set_background(const QString& as_bmp);

  protected:
    void open() override;
    void activate() override;
    void resize() override;
};

}  // namespace dulo::client
