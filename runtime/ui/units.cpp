#include "runtime/ui/units.h"

#include <cmath>

namespace dulo::ui {

namespace {
int roundAway(double v) {
    return static_cast<int>(std::lround(v));
}
}  // namespace

double unitsToDotsX(double units, double dpi) {
    return units * (dpi / 96.0) / kUnitsPerPixelX;
}
double unitsToDotsY(double units, double dpi) {
    return units * (dpi / 96.0) / kUnitsPerPixelY;
}

int unitsToPixelsX(int units) {
    return roundAway(unitsToDotsX(units, 96.0));
}
int unitsToPixelsY(int units) {
    return roundAway(unitsToDotsY(units, 96.0));
}
int pixelsToUnitsX(int pixels) {
    return roundAway(pixels * kUnitsPerPixelX);
}
int pixelsToUnitsY(int pixels) {
    return roundAway(pixels * kUnitsPerPixelY);
}

QRect toPixels(const Rect& r) {
    // Edges are converted, not the size, so that adjacent objects stay adjacent.
    const int left = unitsToPixelsX(r.x);
    const int top = unitsToPixelsY(r.y);
    return QRect(left, top, unitsToPixelsX(r.x + r.width) - left,
                 unitsToPixelsY(r.y + r.height) - top);
}

Rect toUnits(const QRect& r) {
    return Rect{pixelsToUnitsX(r.x()), pixelsToUnitsY(r.y()), pixelsToUnitsX(r.width()),
                pixelsToUnitsY(r.height())};
}

QString fontFamilyFor(const QString& face) {
    // The Chinese faces of the original machines; one installed CJK font stands in for all. The
    // forms were laid out for faces whose letters and digits take half the width of a Chinese
    // character, so the stand-in is the monospaced cut of the family: a ten-digit number needs
    // the room of five characters, as designed, and not a sixth more.
    static const QStringList cjk = {
        QStringLiteral("宋体"),           QStringLiteral("新宋体"),      QStringLiteral("黑体"),
        QStringLiteral("楷体"),           QStringLiteral("楷体_GB2312"), QStringLiteral("仿宋"),
        QStringLiteral("仿宋_GB2312"),    QStringLiteral("隶书"),        QStringLiteral("幼圆"),
        QStringLiteral("微软雅黑"),       QStringLiteral("SimSun"),      QStringLiteral("NSimSun"),
        QStringLiteral("SimHei"),         QStringLiteral("KaiTi"),       QStringLiteral("FangSong"),
        QStringLiteral("Microsoft YaHei")};
    if (face.isEmpty() || cjk.contains(face, Qt::CaseInsensitive)) {
        return QStringLiteral("WenQuanYi Zen Hei Mono");
    }
    for (const QChar c : face) {
        if (c.unicode() > 0x7f) {
            return QStringLiteral("WenQuanYi Zen Hei Mono");  // any other Chinese face name
        }
    }
    return face;
}

QFont makeFont(const FontSettings& font) {
    QFont f(fontFamilyFor(font.face));
    f.setPointSize(font.points > 0 ? font.points : 10);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    return f;
}

QColor rgb(int r, int g, int b) {
    return QColor(r, g, b);
}

QColor systemColor(SystemColor which) {
    // Fixed values of the classic desktop, so that a window looks the same under every style.
    switch (which) {
        case SystemColor::ButtonFace:
            return QColor(240, 240, 240);
        case SystemColor::WindowBackground:
            return QColor(255, 255, 255);
        case SystemColor::WindowText:
            return QColor(0, 0, 0);
        case SystemColor::ButtonText:
            return QColor(0, 0, 0);
        case SystemColor::AppWorkspace:
            return QColor(171, 171, 171);
        case SystemColor::Highlight:
            return QColor(0, 120, 215);
    }
    return QColor(240, 240, 240);
}

}  // namespace dulo::ui
