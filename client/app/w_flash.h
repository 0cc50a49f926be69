#pragma once
// The splash: the product title over the picture flash.bmp while the program connects. The
// frame closes it before the login.

#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_flash : public ui::Window {
    Q_OBJECT
  public:
    w_flash();

    ui::DataWindow dw_1{this, {5, 4, 1536, 868}, QStringLiteral("dw_flash"), 10};

  protected:
    void open() override;
};

// The design of w_flash and w_about: a popup without title bar over the view dw_flash.
ui::WindowSettings flashWindowSettings();
void setUpFlashView(ui::DataWindow& dw);
// Sets a text object of the view (any text, quoted for the view's modify syntax).
void setViewText(ui::DataWindow& dw, const QString& object, const QString& text);
void setViewVisible(ui::DataWindow& dw, const QString& object, bool visible);

}  // namespace dulo::client
