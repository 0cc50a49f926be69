/*
 * Recovers the texts a widget paints, with their rectangles, by rendering it onto a paint device
 * whose engine draws nothing and records each text item. paintedTexts renders the widget once;
 * textIn takes the pieces whose middles fall in an area, groups them into lines from top to bottom
 * and left to right, and joins the lines with newlines. TextDevice answers the widget's size and
 * DPI so that fonts lay out as they do on screen.
 */
#include "runtime/ui/paintrecorder.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>

namespace dulo::ui {

namespace {

// Takes every call as done and keeps only the texts: QPainter hands a text to an engine that
// claims every feature as it is, with the painter's transform and clip beside it.
class TextEngine : public QPaintEngine {
  public:
    // Every drawing override but drawTextItem is empty, so only text reaches `out_`.
    explicit TextEngine(std::vector<PaintedText>& out) : QPaintEngine(AllFeatures), out_(out) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    }
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        QPainter* painter = this->painter();
        const QTransform t = painter->deviceTransform();
        // The box is built from the baseline: a piece at (10, 20) with ascent 12, descent 4 and
        // width 30 covers (10, 8, 30×16) before the device transform maps it.
        QRectF r = t.mapRect(
            QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
        if (painter->hasClipping()) {
            // The clip bounding rectangle is in the painter's logical coordinates, so it goes
            // through the same transform; a text clipped away entirely leaves an empty rectangle.
            r &= t.mapRect(painter->clipBoundingRect());
        }
        // Fully clipped pieces and empty texts are not recorded.
        if (!r.isEmpty() && !item.text().isEmpty()) {
            out_.push_back({item.text(), r});
        }
    }

  private:
    std::vector<PaintedText>& out_;
};

class TextDevice : public QPaintDevice {
  public:
    // Holds references to the widget and the output vector, so it must not outlive them;
    // paintedTexts keeps it local.
    TextDevice(const QWidget& like, std::vector<PaintedText>& out) : like_(like), engine_(out) {}
    ~TextDevice() override = default;
    // `engine_` is mutable because paintEngine() is const.
    QPaintEngine* paintEngine() const override { return &engine_; }

  protected:
    // The widget's own metrics, so that fonts lay out as they do on its screen.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmDevicePixelRatio:
                // A pixel ratio of 1 keeps device pixels equal to the widget's coordinates.
                return 1;
            case PdmDevicePixelRatioScaled:
                // With the ratio fixed at 1, the scaled ratio is the scale factor itself.
                return int(devicePixelRatioFScale());
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return INT_MAX;
            case PdmWidth:
                return like_.width();
            case PdmHeight:
                return like_.height();
            case PdmWidthMM:
                return like_.widthMM();
            case PdmHeightMM:
                return like_.heightMM();
            case PdmDpiX:
                return like_.logicalDpiX();
            case PdmDpiY:
                return like_.logicalDpiY();
            case PdmPhysicalDpiX:
                return like_.physicalDpiX();
            case PdmPhysicalDpiY:
                return like_.physicalDpiY();
        }
        // Any other metric answers 0.
        return 0;
    }

  private:
    const QWidget& like_;
    mutable TextEngine engine_;
};

}  // namespace

std::vector<PaintedText> paintedTexts(QWidget& w) {
    std::vector<PaintedText> out;
    TextDevice device(w, out);
    // Polishing first applies the style and font before rendering, as on screen.
    w.ensurePolished();
    // Only DrawWindowBackground is passed, not DrawChildren, so child widgets such as an open
    // editor are not painted.
    w.render(&device, QPoint(), QRegion(w.rect()), QWidget::DrawWindowBackground);
    return out;
}

QString textIn(const std::vector<PaintedText>& texts, const QRectF& area) {
    std::vector<const PaintedText*> in;
    for (const PaintedText& t : texts) {
        // A piece belongs to the area when its middle lies inside it.
        if (area.contains(t.rect.center())) {
            in.push_back(&t);
        }
    }
    // The stable sort keeps paint order among pieces with the same middle height.
    std::stable_sort(in.begin(), in.end(), [](const PaintedText* a, const PaintedText* b) {
        return a->rect.center().y() < b->rect.center().y();
    });
    // A piece whose middle is within half a line of the line's first piece stands on that line.
    std::vector<std::vector<const PaintedText*>> lines;
    // Each piece is measured against the first piece of the line, not the previous one: first
    // middle 10 with height 16, next middle 15 with height 14, a gap of 5 within 7, same line; a
    // middle at 30, a gap of 20, starts a new line.
    for (const PaintedText* t : in) {
        if (lines.empty() ||
            std::abs(t->rect.center().y() - lines.back().front()->rect.center().y()) >
                std::min(t->rect.height(), lines.back().front()->rect.height()) / 2) {
            lines.emplace_back();
        }
        lines.back().push_back(t);
    }
    QStringList out;
    for (auto& line : lines) {
        // Within a line the pieces go by left edge and are joined without spaces.
        std::stable_sort(line.begin(), line.end(), [](const PaintedText* a, const PaintedText* b) {
            return a->rect.left() < b->rect.left();
        });
        QString text;
        for (const PaintedText* t : line) {
            text += t->text;
        }
        out << text;
    }
    // An area with no pieces answers an empty string.
    return out.join(QLatin1Char('\n'));
}

}  // namespace dulo::ui
