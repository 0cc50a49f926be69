/*
 * Converts layout units to screen pixels and back at a fixed 96 dots per inch, rounding to the
 * nearest integer with halves away from zero, and builds the fonts and colours windows are drawn
 * with. Rectangles go through the per-axis converters.
 */
#include "runtime/ui/units.h"

#include <cmath>

#include "runtime/paint/units.h"

namespace dulo::ui {

namespace {
// std::lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3; the long result
// is narrowed to int.
int roundAway(double v) {
    return static_cast<int>(std::lround(v));
}
}  // namespace

int unitsToPixelsX(int units) {
    return roundAway(paint::unitsToDotsX(units, 96.0));
}
int unitsToPixelsY(int units) {
    return roundAway(paint::unitsToDotsY(units, 96.0));
}
int pixelsToUnitsX(int pixels) {
    return roundAway(pixels * paint::kUnitsPerPixelX);
}
int pixelsToUnitsY(int pixels) {
    return roundAway(pixels * paint::kUnitsPerPixelY);
}

QRect toPixels(const Rect& r) {
    // Edges are converted, not the size, so that adjacent objects stay adjacent.
    const int left = unitsToPixelsX(r.x);
    const int top = unitsToPixelsY(r.y);
    // Width is the difference of two rounded edges, so a rectangle ending where another starts
    // maps to pixels that meet exactly.
    return QRect(left, top, unitsToPixelsX(r.x + r.width) - left,
                 unitsToPixelsY(r.y + r.height) - top);
}

Rect toUnits(const QRect& r) {
    return Rect{pixelsToUnitsX(r.x()), pixelsToUnitsY(r.y()), pixelsToUnitsX(r.width()),
                pixelsToUnitsY(r.height())};
}

QFont makeFont(const FontSettings& font) {
    QFont f(paint::fontFamilyFor(font.face));
    // A size of zero or below falls back to 10 points.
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
    // Reached only for a value outside the listed enumerators; answers the button face colour.
    return QColor(240, 240, 240);
}

}  // namespace dulo::ui
