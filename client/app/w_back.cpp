/*
 * Builds the frame's background sheet: the picture p_1 covers the whole window, and the status
 * view dw_1 holds one read-only row of maker and welcome texts. resize lays both out again for the
 * workspace size, and activate keeps the sheet from coming in front.
 */
#include "client/app/w_back.h"

#include <QFrame>

#include "client/app/application.h"
#include "client/app/maker.h"

namespace dulo::client {

w_back::w_back()
    : Window({.kind = ui::WindowKind::Sheet,
              .width = 2688,
              .height = 1700,
              .titleBar = false,
              .controlMenu = false,
              .maximized = true}) {
    // The raised frame and hidden scroll bars make the view read as a panel rather than a list.
    dw_1.setFrameStyle(QFrame::Panel | QFrame::Raised);
    dw_1.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dw_1.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dw_1.bringToTop();  // the first control lies in front
}

int w_back::wf_set_background(const QString& as_bmp) {
    p_1.setPictureName(as_bmp);
    // The answer is 1 whatever the file name is.
    return 1;
}

void w_back::open() {
    // Inserting at 0 appends one row, and every setItem below fills that row 1.
    dw_1->insertRow(0);
    dw_1->setItem(1, QStringLiteral("cmp_name"), QString::fromUtf8(maker::kName));
    dw_1->setItem(1, QStringLiteral("cmp_addr"), QString::fromUtf8(maker::kAddress));
    dw_1->setItem(1, QStringLiteral("soft_name"),
                  QStringLiteral("欢迎使用<<") + app().gc_appname + QStringLiteral(">>管理软件"));
    dw_1->setItem(1, QStringLiteral("cmp_email"), QString::fromUtf8(maker::kEmail));
    dw_1->modify(QStringLiteral("DataWindow.ReadOnly=yes"));
}

void w_back::activate() {
    // Each activation turns off bring-to-top, so the background never rises over the other sheets.
    setBringToTop(false);
}

void w_back::resize() {
    const ui::Rect own = windowRect();
    p_1.setUnitRect({0, 0, own.width, own.height});
    const int h = workSpaceHeight();
    const int w = workSpaceWidth();
    dw_1.setUnitX(0);
    // The view's lower edge sits 50 units below the workspace's bottom edge.
    dw_1.setUnitY(h - dw_1.unitHeight() + 50);
    dw_1.setUnitWidth(w + 4);
    const int s = dw_1->describe(QStringLiteral("soft_name.width")).toInt();
    // Centers soft_name and cmp_email: a view 2000 wide with a text 600 wide gives x = 700.
    const int x = (dw_1.unitWidth() - s) / 2;
    dw_1->modify(QStringLiteral("soft_name.x=%1 cmp_email.x=%1").arg(x));
    const int addr = dw_1->describe(QStringLiteral("cmp_addr.width")).toInt();
    // cmp_addr ends 8 units before the view's right edge.
    dw_1->modify(QStringLiteral("cmp_addr.x=%1").arg(dw_1.unitWidth() - addr - 8));
}

}  // namespace dulo::client
