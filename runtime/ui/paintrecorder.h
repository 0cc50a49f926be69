#pragma once
// Reads back the texts a widget paints: one paint of the widget (its children left out) goes to
// a device that keeps each text it is given and where it lands, instead of pixels. The widget's
// own painting code runs, so the answer is what the operator sees, not what the data holds.

#include <QRectF>
#include <QString>
#include <vector>

class QWidget;

namespace dulo::ui {

struct PaintedText {
    QString text;
    QRectF rect;  // the part of the text not clipped away, in the widget's coordinates
};

// Every text one paint of `w` draws, in drawing order.
[[nodiscard]] std::vector<PaintedText> paintedTexts(QWidget& w);

// The texts whose middle lies in `area`, read as the eye reads them: pieces on one line joined
// left to right, lines top to bottom joined by a line break.
[[nodiscard]] QString textIn(const std::vector<PaintedText>& texts, const QRectF& area);

}  // namespace dulo::ui
