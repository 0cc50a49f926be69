#include "start/picture.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPointF>
#include <QPolygonF>

#include <array>
#include <cmath>
#include <numbers>

namespace dulo::start {

namespace {

using Curve = std::array<QPointF, 4>;  // a cubic Bézier: start, two handles, end

QPointF pointAt(const Curve& c, double t) {
    const double u = 1 - t;
    return u * u * u * c[0] + 3 * u * u * t * c[1] + 3 * u * t * t * c[2] + t * t * t * c[3];
}

QPointF unitNormalAt(const Curve& c, double t) {
    const double u = 1 - t;
    const QPointF d =
        3 * u * u * (c[1] - c[0]) + 6 * u * t * (c[2] - c[1]) + 3 * t * t * (c[3] - c[2]);
    const double length = std::hypot(d.x(), d.y());
    return length > 0 ? QPointF(-d.y() / length, d.x() / length) : QPointF(0, 1);
}

// A ribbon along `curve` that turns about its centre line `turns` times: its visible width is
// the cosine of the turn, its face lighter where it faces the viewer and darker on its back.
void drawRibbon(QPainter& p, const Curve& curve, double width, double turns, double phase,
                QColor colour, QPointF offset = {}, bool shadow = false) {
    constexpr int kSteps = 360;
    auto halfWidth = [&](double t) {
        return width / 2 * std::cos(phase + turns * 2 * std::numbers::pi * t);
    };
    for (int i = 0; i < kSteps; ++i) {
        const double t0 = double(i) / kSteps;
        const double t1 = double(i + 1) / kSteps;
        const double h0 = halfWidth(t0);
        const double h1 = halfWidth(t1);
        const QPointF c0 = pointAt(curve, t0) + offset;
        const QPointF c1 = pointAt(curve, t1) + offset;
        const QPointF n0 = unitNormalAt(curve, t0);
        const QPointF n1 = unitNormalAt(curve, t1);
        const QPolygonF band{c0 + n0 * h0, c1 + n1 * h1, c1 - n1 * h1, c0 - n0 * h0};
        QColor shade;
        if (shadow) {
            shade = QColor(60, 70, 60, 22);
        } else {
            const double facing = std::abs(h0) / (width / 2);  // 1 flat to the viewer, 0 edge on
            const bool front = h0 >= 0;
            shade = front ? colour.lighter(int(100 + 45 * facing))
                          : colour.darker(int(185 - 60 * facing));
        }
        // A hairline of the same shade closes the seams between the bands.
        p.setPen(shadow ? Qt::NoPen : QPen(shade, 0.9));
        p.setBrush(shade);
        p.drawPolygon(band);
    }
}

}  // namespace

QImage ribbonPicture() {
    QImage image(402, 271, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient ground(0, 0, 402, 271);
    ground.setColorAt(0, QColor(252, 250, 243));
    ground.setColorAt(0.6, QColor(244, 246, 238));
    ground.setColorAt(1, QColor(232, 241, 234));
    p.fillRect(image.rect(), ground);

    const Curve red{QPointF(-30, 250), QPointF(110, 300), QPointF(230, -40), QPointF(432, 70)};
    const Curve green{QPointF(-30, 150), QPointF(150, 10), QPointF(240, 330), QPointF(432, 205)};
    const QColor redColour(196, 36, 44);
    const QColor greenColour(38, 142, 72);

    drawRibbon(p, green, 44, 1.25, 0.3, greenColour, QPointF(4, 6), true);
    drawRibbon(p, red, 50, 1.5, 0.0, redColour, QPointF(4, 6), true);
    drawRibbon(p, green, 44, 1.25, 0.3, greenColour);
    drawRibbon(p, red, 50, 1.5, 0.0, redColour);
    p.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

}  // namespace dulo::start
