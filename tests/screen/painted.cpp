/*
 * Collects the text a widget draws by rendering it into a paint device whose engine records only
 * text runs. paintedTexts renders the widget and its children into a RecordingDevice measured like
 * the widget. For each run, QPainter calls drawTextItem, which stores the string, font, layout
 * box, tight ink box and clip, mapped through the transform last reported in updateState. The list
 * is moved out once rendering returns.
 */
#include "tests/screen/painted.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <QWidget>

namespace dulo::screen {

namespace {

// An engine of the old kind: QPainter hands it each run of text with its string and position
// in the painter's logical coordinates, and the transform to the device through its state.
class TextRecorder : public QPaintEngine {
  public:
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Only transform changes are kept; matrix_ holds the last one reported, and drawTextItem maps
    // every recorded rectangle through it.
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyTransform) {
            matrix_ = state.transform();
        }
    }
    // Only text is recorded; every other drawing is let go.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        const QString text = item.text();
        // Runs that are empty or only blanks, such as padding spaces, are skipped, so tests see
        // visible text only.
        if (text.trimmed().isEmpty()) {
            return;
        }
        const QFontMetricsF fm(item.font());
        // The box spans the run's advance width, from ascent above the baseline point p to descent
        // below it. ink is the glyphs' tight outline moved to p.
        const QRectF box(p.x(), p.y() - item.ascent(), item.width(),
                         item.ascent() + item.descent());
        const QRectF ink = fm.tightBoundingRect(text).translated(p);
        QPainter* painter = this->painter();
        // With no painter or no clipping the clip is an empty rectangle, and mapRect keeps it
        // empty.
        const QRectF clip = painter && painter->hasClipping() ? painter->clipBoundingRect()
                                                              : QRectF();
        texts.push_back(
            {text, item.font(), matrix_.mapRect(box), matrix_.mapRect(ink), matrix_.mapRect(clip)});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<PaintedText> texts;

  private:
    QTransform matrix_;
};

class RecordingDevice : public QPaintDevice {
  public:
    explicit RecordingDevice(const QWidget& like) : like_(like) {}
    QPaintEngine* paintEngine() const override { return &engine; }

    mutable TextRecorder engine;

  protected:
    // Size, depth and resolution come from the widget so that text lays out as it would there. The
    // pixel ratio is fixed at 1, so recorded coordinates are logical pixels.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return like_.width();
            case PdmHeight:
                return like_.height();
            case PdmWidthMM:
                return like_.widthMM();
            case PdmHeightMM:
                return like_.heightMM();
            case PdmNumColors:
                return like_.colorCount();
            case PdmDepth:
                return like_.depth();
            case PdmDpiX:
                return like_.logicalDpiX();
            case PdmDpiY:
                return like_.logicalDpiY();
            case PdmPhysicalDpiX:
                return like_.physicalDpiX();
            case PdmPhysicalDpiY:
                return like_.physicalDpiY();
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(devicePixelRatioFScale());
        }
        return 0;
    }

  private:
    const QWidget& like_;
};

}  // namespace

std::vector<PaintedText> paintedTexts(QWidget& w) {
    RecordingDevice device(w);
    // Passing only DrawChildren leaves out the window background, and the empty region renders the
    // whole widget at the device origin.
    w.render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    // The texts are moved out of the engine before the device goes out of scope.
    return std::move(device.engine.texts);
}

}  // namespace dulo::screen
