/*
 * Builds the application icon by drawing one design laid out on a 32-unit grid at five pixel sizes
 * and adding each size as its own pixmap of the QIcon.
 */
#include "client/app/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace dulo::client {

namespace {

QPixmap drawn(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 32-unit design onto the pixmap: at size 16 one unit is half a pixel, at 64 two
    // pixels.
    p.scale(size / 32.0, size / 32.0);
    QPainterPath ground;
    ground.addRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.fillPath(ground, QColor(0, 128, 128));
    // Three cartons: two side by side, one on top.
    const QColor carton(232, 176, 88);
    const QColor edge(120, 72, 24);
    p.setPen(QPen(edge, 1.2));
    for (const QRectF& box :
         {QRectF(5, 16, 11, 11), QRectF(16, 16, 11, 11), QRectF(10.5, 5, 11, 11)}) {
        p.setBrush(carton);
        p.drawRect(box);
        // Each carton gets a tape line running 4 units down from the middle of its top edge.
        p.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.top() + 4));
    }
    return pixmap;
}

}  // namespace

QIcon applicationIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        icon.addPixmap(drawn(size));
    }
    return icon;
}

}  // namespace dulo::client
