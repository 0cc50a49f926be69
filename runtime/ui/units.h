#pragma once
// Layout units on the screen, fonts and colours: the place where the system's window and view
// coordinates become pixels.
//
// Every position and size of a window, control or view object is kept in layout units
// (runtime/paint/units.h) and turned into pixels here, both ways, rounding half away from zero,
// so that a pixel value survives the trip to units and back.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

namespace dulo::ui {

[[nodiscard]] int unitsToPixelsX(int units);
[[nodiscard]] int unitsToPixelsY(int units);
[[nodiscard]] int pixelsToUnitsX(int pixels);
[[nodiscard]] int pixelsToUnitsY(int pixels);

// A rectangle in layout units: x grows to the right, y downwards, from the top-left corner of
// the containing window or view.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

[[nodiscard]] QRect toPixels(const Rect& r);
[[nodiscard]] Rect toUnits(const QRect& r);

// A font as the windows name it ("宋体", 10 pt). Chinese faces map to the installed CJK font;
// other faces are asked for by their own name and fall back through fontconfig.
struct FontSettings {
    QString face = QStringLiteral("宋体");
    int points = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};
[[nodiscard]] QFont makeFont(const FontSettings& font);

// Colours: RGB triples or a named system colour.
enum class SystemColor {
    ButtonFace,
    WindowBackground,
    WindowText,
    ButtonText,
    AppWorkspace,
    Highlight
};
[[nodiscard]] QColor rgb(int r, int g, int b);
[[nodiscard]] QColor systemColor(SystemColor which);

}  // namespace dulo::ui
