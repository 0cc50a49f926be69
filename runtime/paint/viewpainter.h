#pragma once
// The one painter of a view's objects. The DataWindow paints its bands with it on the screen and
// the report on its pages (preview, printer, PDF), so that an object looks the same on every
// device: only the scale differs. Objects stand in layout units; the painter's coordinates have
// `dpi` dots per inch (96: the screen's pixels) and the units conversion turns the one into the
// other.

#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "runtime/view/definition.h"

class QPainter;

namespace dulo::view {
class DataStore;
}

namespace dulo::paint {

// The box to draw one line of `font` in, vertically centred, so that it stands in the middle of
// `room`: the room itself where the font's line fits in it. A field one line high is lower than
// the line of the Chinese font, whose depth below the baseline serves letters with descenders;
// centred as a whole, that line would lift a Chinese text and cut its top, so there the body of
// a Chinese character is centred instead. Drawn in the box, the text is clipped to `room`.
[[nodiscard]] QRectF lineBox(const QFont& font, const QRectF& room);

class ViewPainter {
  public:
    explicit ViewPainter(double dpi) : dpi_(dpi) {}

    // The text of an object that the view alone cannot give (the page being painted); nullopt
    // leaves it to the view.
    std::function<std::optional<QString>(const view::DataStore& store, const view::ViewObject& o,
                                         int row)>
        textOf;
    // Where an object stands in its band when the device places it itself (a grid places its
    // columns by its heading); `designed` is its place from the definition. An empty rectangle
    // leaves the object out.
    std::function<QRectF(const view::DataStore& store, const view::ViewObject& o,
                         const QRectF& designed)>
        placeOf;

    // Paints band `band` of `store` for row `row` (0: no row) with its top-left corner at the
    // painter's origin, `width` dots wide: the view's background, every visible object of the
    // band, and a grid's ruled lines. Nothing is painted outside the band.
    void paintBand(QPainter& p, view::DataStore& store, const view::Band& band, int row,
                   double width) const;
    // A grid's ruled lines in a band `height` dots high: one left of each right edge of a
    // column, and one along the foot up to the last column.
    void paintRules(QPainter& p, const std::vector<double>& rights, double height) const;
    // Paints one object in `rect` (painter coordinates) for row `row`.
    void paintObject(QPainter& p, view::DataStore& store, const view::ViewObject& o,
                     const QRectF& rect, int row) const;

    // An object's place in its band as painted: the designed place (in a grid the cells fill
    // their row and the headings the heading band above their columns), or the device's where
    // it places the object itself.
    [[nodiscard]] QRectF place(const view::DataStore& store, const view::ViewObject& o) const;
    // An object's designed place in its band, edges on whole dots (on the screen: whole pixels).
    [[nodiscard]] QRectF rectOf(const view::ViewObject& o) const;
    // The height of a band in dots, on a whole dot.
    [[nodiscard]] double bandHeight(const view::Presentation& p, const view::Band& band) const;
    // A view's font at this painter's scale: its face's stand-in, its size, its exact weight.
    [[nodiscard]] QFont fontOf(const view::Font& f) const;
    [[nodiscard]] double dpi() const { return dpi_; }

  private:
    [[nodiscard]] double pixel() const { return dpi_ / 96.0; }  // one screen pixel in dots
    void paintText(QPainter& p, const view::ViewObject& o, const QRectF& box, const QRectF& inside,
                   const QString& text) const;
    void paintCheckBox(QPainter& p, const view::ViewObject& o, const QRectF& rect, bool on) const;
    void paintBorder(QPainter& p, view::Border border, const QRectF& rect) const;
    void paintFrame(QPainter& p, const QRectF& rect, double width, const QColor& topLeft,
                    const QColor& bottomRight) const;
    void paintNested(QPainter& p, view::DataStore& parent, const view::ViewObject& o,
                     const QRectF& rect) const;

    double dpi_;
};

}  // namespace dulo::paint
