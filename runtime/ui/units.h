#pragma once
// Layout units, fonts and colours: the one place where the system's window and view
// coordinates become pixels.
//
// A layout unit is a fraction of the average character of the system font: at 96 dpi one
// pixel is 32/7 (about 4.571) units across and exactly 4 units down. Every position and size
// of a window, control or view object is kept in units and turned into pixels here, both ways,
// rounding half away from zero, so that a pixel value survives the trip to units and back.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

namespace dulo::ui {

inline constexpr double kUnitsPerPixelX = 32.0 / 7.0;
inline constexpr double kUnitsPerPixelY = 4.0;

[[nodiscard]] int unitsToPixelsX(int units);
[[nodiscard]] int unitsToPixelsY(int units);
[[nodiscard]] int pixelsToUnitsX(int pixels);
[[nodiscard]] int pixelsToUnitsY(int pixels);

// Layout units as dots of a painter whose coordinates have `dpi` dots per inch: 96 is the
// screen's pixels, a finer grid serves paper. Both the screen and the paper use these.
[[nodiscard]] double unitsToDotsX(double units, double dpi);
[[nodiscard]] double unitsToDotsY(double units, double dpi);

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
// The family that stands in for a face name, e.g. "宋体" -> "WenQuanYi Zen Hei Mono".
[[nodiscard]] QString fontFamilyFor(const QString& face);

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
