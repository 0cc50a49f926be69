/*
 * Shows the about box on the splash's own design: a title-less popup over the view dw_flash with a
 * close button in front. open switches the view to the about face, showing the edition and maker
 * lines and hiding the wait line, then keeps the window on top.
 */
#include "client/app/w_about.h"

#include "client/app/application.h"
#include "client/app/maker.h"
#include "client/app/w_flash.h"

namespace dulo::client {

w_about::w_about() : Window(flashWindowSettings()) {
    setUpFlashView(dw_1);
    cb_ok.setFontSettings({QStringLiteral("宋体"), 10});
    cb_ok.bringToTop();  // made before the view, it lies in front of it
    connect(&cb_ok, &ui::Button::clicked, this, &w_about::cb_ok_clicked);
}

void w_about::open() {
    const Application& a = app();
    setTitle(QStringLiteral("关于"));
    cb_ok.setText(QStringLiteral("关闭"));
    // These three settings undo the splash's face, which shows the wait text and hides st_class.
    setViewVisible(dw_1, QStringLiteral("wait"), false);
    setViewVisible(dw_1, QStringLiteral("company"), true);
    setViewVisible(dw_1, QStringLiteral("st_class"), true);
    // The edition text comes from gc_appclass and the title from gc_appname followed by
    // gc_appvertion.
    setViewText(dw_1, QStringLiteral("st_class"), QStringLiteral("版本类别:") + a.gc_appclass);
    setViewText(dw_1, QStringLiteral("appname"), a.gc_appname + a.gc_appvertion);
    setViewText(dw_1, QStringLiteral("company"), QString::fromUtf8(maker::kCompanyLine));
    setViewText(dw_1, QStringLiteral("tele"),
                QStringLiteral("电话:") + QString::fromUtf8(maker::kTelephone));
    setTopmost(true);
}

void w_about::cb_ok_clicked() {
    // The close button is the only exit the window itself offers.
    ui::close(this);
}

}  // namespace dulo::client
