/*
 * Provides the shared design of the splash and the about box and the helpers that change their
 * view dw_flash. Both windows take flashWindowSettings and setUpFlashView, then set text and
 * visibility through setViewText and setViewVisible, which build the view's modify strings.
 * w_flash's open gives the splash face: the wait line shown and st_class hidden.
 */
#include "client/app/w_flash.h"

#include <QFrame>

#include "client/app/application.h"
#include "client/app/maker.h"

namespace dulo::client {

ui::WindowSettings flashWindowSettings() {
    // A centered teal popup without title bar or control menu.
    return {.kind = ui::WindowKind::Popup,
            .width = 1573,
            .height = 900,
            .centered = true,
            .titleBar = false,
            .controlMenu = false,
            .background = ui::rgb(0, 128, 128)};
}

void setUpFlashView(ui::DataWindow& dw) {
    dw.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    dw.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dw.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void setViewText(ui::DataWindow& dw, const QString& object, const QString& text) {
    QString quoted = text;
    // Tildes are doubled first, then quotes get a tilde, so "it's" becomes it~'s and "a~b" becomes
    // a~~b. Reversing the order would double the tilde just added before each quote.
    quoted.replace(QLatin1String("~"), QLatin1String("~~"))
        .replace(QLatin1String("'"), QLatin1String("~'"));
    dw->modify(object + QStringLiteral(".text='") + quoted + QStringLiteral("'"));
}

void setViewVisible(ui::DataWindow& dw, const QString& object, bool visible) {
    // The text 1 or 0 is written straight into the view's visible property.
    dw->modify(object + (visible ? QStringLiteral(".visible=1") : QStringLiteral(".visible=0")));
}

w_flash::w_flash() : Window(flashWindowSettings()) {
    setUpFlashView(dw_1);
}

void w_flash::open() {
    const Application& a = app();
    // w_about shows st_class, so the splash hides it explicitly.
    setViewVisible(dw_1, QStringLiteral("st_class"), false);
    setViewText(dw_1, QStringLiteral("appname"), a.gc_appname + a.gc_appvertion);
    setViewText(dw_1, QStringLiteral("wait"), QStringLiteral("系统正在加载,请稍候..."));
    setViewText(dw_1, QStringLiteral("tele"),
                QStringLiteral("电话:") + QString::fromUtf8(maker::kTelephone));
}

}  // namespace dulo::client
