#pragma once
// What a widget paints as text: every run of text its paint events draw, with the room the
// painter left it (the clip in force), found by painting the widget on a device that records
// instead of drawing.

#include <QFont>
#include <QRectF>
#include <QString>
#include <vector>

class QWidget;

namespace dulo::screen {

struct PaintedText {
    QString text;
    QFont font;
    // In the coordinates of the widget painted: the run's advance by its font's ascent and
    // descent, the ink of its glyphs, and the clip it was drawn in (empty: none).
    QRectF box;
    QRectF ink;
    QRectF clip;
};

// Paints `w` and its children as the screen would, with the widget's own resolution.
std::vector<PaintedText> paintedTexts(QWidget& w);

}  // namespace dulo::screen
