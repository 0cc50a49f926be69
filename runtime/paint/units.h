#pragma once
// Layout units on any painter, and the installed faces that stand in for the fonts the views
// name: what the screen and the paper both draw with.
//
// A layout unit is a fraction of the average character of the system font: at 96 dpi one
// pixel is 32/7 (about 4.571) units across and exactly 4 units down.

#include <QString>

namespace dulo::paint {

inline constexpr double kUnitsPerPixelX = 32.0 / 7.0;
inline constexpr double kUnitsPerPixelY = 4.0;

// Layout units as dots of a painter whose coordinates have `dpi` dots per inch: 96 is the
// screen's pixels, a finer grid serves paper. Both the screen and the paper use these.
[[nodiscard]] double unitsToDotsX(double units, double dpi);
[[nodiscard]] double unitsToDotsY(double units, double dpi);

// The family that stands in for a face name, e.g. "宋体" -> "WenQuanYi Zen Hei Mono".
[[nodiscard]] QString fontFamilyFor(const QString& face);

}  // namespace dulo::paint
