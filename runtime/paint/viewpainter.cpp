#include "runtime/paint/viewpainter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "runtime/paint/units.h"
#include "runtime/view/datastore.h"
#include "runtime/view/number_type.h"

namespace dulo::paint {

using view::BandKind;
using view::EditKind;
using view::ObjectKind;
using view::ViewObject;

namespace {

// A colour kept as a long by an expression: red + green * 256 + blue * 65536. What is not a
// number keeps the object's own colour.
QColor colorOf(const QVariant& v, const QColor& otherwise) {
    bool ok = false;
    const qlonglong rgb = v.toLongLong(&ok);
    if (!v.isValid() || v.isNull() || !ok) {
        return otherwise;
    }
    return QColor(int(rgb & 0xff), int((rgb >> 8) & 0xff), int((rgb >> 16) & 0xff));
}

Qt::Alignment alignmentOf(view::Alignment a) {
    switch (a) {
        case view::Alignment::Center:
            return Qt::AlignHCenter;
        case view::Alignment::Right:
            return Qt::AlignRight;
        case view::Alignment::Left:
            break;
    }
    return Qt::AlignLeft;
}

bool inBand(const ViewObject& o, const view::Band& band) {
    const bool grouped = band.kind == BandKind::GroupHeader || band.kind == BandKind::GroupTrailer;
    return o.band.kind == band.kind && (!grouped || o.band.group == band.group);
}

bool isGridCell(const ViewObject& o) {
    return o.band.kind == BandKind::Detail &&
           (o.kind == ObjectKind::Column || o.kind == ObjectKind::Compute);
}

// A check box is on when the cell holds its "on" value (compared as text: 1 and "1" agree).
bool isOn(const QVariant& v, const QVariant& on) {
    return v.isValid() && !v.isNull() && v.toString() == on.toString();
}

// Whether the object shows its value as a number: a column or a computed field holding one,
// not the entry of a drop-down that stands for it.
bool showsNumber(const view::DataStore& s, const ViewObject& o, int row) {
    if ((o.kind != ObjectKind::Column && o.kind != ObjectKind::Compute) ||
        o.edit.kind == EditKind::DropDownList || o.edit.kind == EditKind::DropDownView) {
        return false;
    }
    const QVariant v = s.objectValue(row, o.name);
    return v.typeId() != QMetaType::Bool && view::detail::isNumber(v);
}

const QColor kShade(128, 128, 128);
const QColor kLight(255, 255, 255);
const QColor kGridLine(192, 192, 192);

}  // namespace

QRectF lineBox(const QFont& font, const QRectF& room) {
    const QFontMetricsF m(font);
    if (room.height() >= m.height()) {
        return room;
    }
    // Characters that reach the top and the foot of a Chinese character's body.
    const QRectF body = m.tightBoundingRect(QStringLiteral("库国"));
    const double baseline = room.center().y() - body.center().y();
    return {room.left(), baseline - m.ascent(), room.width(), m.height()};
}

QFont ViewPainter::fontOf(const view::Font& f) const {
    QFont font(fontFamilyFor(f.face));
    const int points = f.size > 0 ? f.size : 10;
    // The size the screen shows, in its whole pixels, at this painter's scale: a text then takes
    // the same share of its object on every device, and what fits on the screen fits on paper.
    const long onScreen = std::max(1L, std::lround(points * 96.0 / 72.0));
    font.setPixelSize(std::max(1, int(std::lround(double(onScreen) * pixel()))));
    font.setWeight(QFont::Weight(std::clamp(f.weight, 100, 900)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    return font;
}

QRectF ViewPainter::rectOf(const ViewObject& o) const {
    // Edges are converted, not the size, so that adjacent objects stay adjacent.
    const double left = std::round(unitsToDotsX(o.x, dpi_));
    const double top = std::round(unitsToDotsY(o.y, dpi_));
    const double right = std::round(unitsToDotsX(o.x + o.width, dpi_));
    const double bottom = std::round(unitsToDotsY(o.y + o.height, dpi_));
    return {left, top, right - left, bottom - top};
}

double ViewPainter::bandHeight(const view::Presentation& p, const view::Band& band) const {
    int units = 0;
    const auto group = [&](int level) -> const view::Group* {
        return level >= 1 && level <= p.groups.size() ? &p.groups[level - 1] : nullptr;
    };
    switch (band.kind) {
        case BandKind::Header:
            units = p.headerHeight;
            break;
        case BandKind::Detail:
            units = p.detailHeight;
            break;
        case BandKind::Summary:
            units = p.summaryHeight;
            break;
        case BandKind::Footer:
            units = p.footerHeight;
            break;
        case BandKind::GroupHeader:
            units = group(band.group) ? group(band.group)->headerHeight : 0;
            break;
        case BandKind::GroupTrailer:
            units = group(band.group) ? group(band.group)->trailerHeight : 0;
            break;
    }
    return std::max(0.0, std::round(unitsToDotsY(units, dpi_)));
}

QRectF ViewPainter::place(const view::DataStore& s, const ViewObject& o) const {
    QRectF designed = rectOf(o);
    const view::Presentation& pres = s.definition().presentation;
    if (pres.style != view::Style::Grid) {
        return placeOf ? placeOf(s, o, designed) : designed;
    }
    // A grid's cells fill their row; a column's heading (`<column>_t`) fills the heading band
    // above its column, and goes with it when the column is hidden.
    if (o.band.kind == BandKind::Header && o.name.endsWith(QStringLiteral("_t"))) {
        const ViewObject* column = s.definition().object(o.name.chopped(2));
        if (column && isGridCell(*column)) {
            const QRectF below = s.isObjectVisible(column->name) ? place(s, *column) : QRectF();
            return below.isEmpty()
                       ? QRectF()
                       : QRectF(below.left(), 0, below.width(), bandHeight(pres, o.band));
        }
    }
    if (isGridCell(o)) {
        designed.setTop(0);
        designed.setHeight(bandHeight(pres, o.band));
    }
    return placeOf ? placeOf(s, o, designed) : designed;
}

void ViewPainter::paintBand(QPainter& p, view::DataStore& s, const view::Band& band, int row,
                            double width) const {
    const view::Presentation& pres = s.definition().presentation;
    const QRectF area(0, 0, width, bandHeight(pres, band));
    if (area.isEmpty()) {
        return;
    }
    p.save();
    // A band never paints over its neighbours.
    p.setClipRect(area, Qt::IntersectClip);
    if (pres.background.isValid()) {
        p.fillRect(area, pres.background);
    }
    for (const ViewObject& o : pres.objects) {
        if (!inBand(o, band) || !s.isObjectVisible(o.name, row)) {
            continue;
        }
        const QRectF r = place(s, o);
        if (r.isEmpty() && o.kind != ObjectKind::Line) {
            continue;
        }
        paintObject(p, s, o, r, row);
    }
    // A grid rules its columns off through the heading and the rows, and each row below.
    if (pres.style == view::Style::Grid &&
        (band.kind == BandKind::Detail || band.kind == BandKind::Header)) {
        std::vector<double> rights;
        for (const ViewObject& o : pres.objects) {
            if (isGridCell(o) && s.isObjectVisible(o.name, row)) {
                if (const QRectF r = place(s, o); !r.isEmpty()) {
                    rights.push_back(r.right());
                }
            }
        }
        paintRules(p, rights, area.height());
    }
    p.restore();
}

void ViewPainter::paintRules(QPainter& p, const std::vector<double>& rights, double height) const {
    if (rights.empty()) {
        return;
    }
    for (const double right : rights) {
        p.fillRect(QRectF(right - pixel(), 0, pixel(), height), kGridLine);
    }
    const double end = *std::max_element(rights.begin(), rights.end());
    p.fillRect(QRectF(0, height - pixel(), end, pixel()), kGridLine);
}

void ViewPainter::paintObject(QPainter& p, view::DataStore& s, const ViewObject& o,
                              const QRectF& rect, int row) const {
    switch (o.kind) {
        case ObjectKind::Line: {
            QPen pen(o.color, pixel() * std::max(1, o.penWidth));
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            p.drawLine(rect.topLeft(), rect.bottomRight());
            return;
        }
        case ObjectKind::Rectangle: {
            if (o.background.isValid()) {
                p.fillRect(rect, o.background);
            }
            paintFrame(p, rect, pixel() * std::max(1, o.penWidth), o.color, o.color);
            return;
        }
        case ObjectKind::Picture: {
            // Pictures are named the Windows way (".\back.bmp").
            QString file = o.picture;
            file.replace(u'\\', u'/');
            const QImage image(file);
            if (!image.isNull()) {
                p.drawImage(rect, image);
            }
            paintBorder(p, o.border, rect);
            return;
        }
        case ObjectKind::Report:
            paintNested(p, s, o, rect);
            return;
        default:
            break;
    }

    QColor background = o.background;
    QColor color = o.color;
    if (row >= 1 && !o.backgroundExpression.isEmpty()) {
        background = colorOf(s.evaluate(o.backgroundExpression, row), background);
    }
    if (row >= 1 && !o.colorExpression.isEmpty()) {
        color = colorOf(s.evaluate(o.colorExpression, row), color);
    }
    if (background.isValid()) {
        p.fillRect(rect, background);
    }
    p.setPen(color);
    if (o.kind == ObjectKind::Column && o.edit.kind == EditKind::CheckBox) {
        const QString column = o.column.isEmpty() ? o.name : o.column;
        paintCheckBox(p, o, rect, row >= 1 && isOn(s.getItem(row, column), o.edit.on));
    } else {
        QString text;
        bool number = false;
        if (std::optional<QString> own = textOf ? textOf(s, o, row) : std::nullopt) {
            text = *own;
        } else if (o.kind == ObjectKind::Text) {
            text = o.text;
        } else if (row >= 1) {
            text = s.displayText(row, o.name);
            number = showsNumber(s, o, row);
        }
        // Text keeps clear of the cell's ruled lines and borders, but gives that margin up
        // where the margin alone would cut it.
        const QRectF inside = rect.adjusted(2 * pixel(), 0, -2 * pixel(), 0);
        const QFontMetricsF metrics(fontOf(o.font));
        const double width = metrics.horizontalAdvance(text);
        if (number && width > rect.width()) {
            // A part of a number would read as another number: one that does not fit shows as
            // marks across its object, as a spreadsheet shows it.
            const double mark = metrics.horizontalAdvance(u'#');
            text = QString(std::max(1, int(inside.width() / std::max(mark, 1.0))), u'#');
            paintText(p, o, rect, inside, text);
        } else {
            paintText(p, o, rect, width > inside.width() && width <= rect.width() ? rect : inside,
                      text);
        }
    }
    paintBorder(p, o.border, rect);
}

// The text of an object in `inside`, in the object's font, alignment and the painter's pen,
// clipped to the object's `box`: a text never shows beyond its object, and the clip tells what
// reads the painting back which box the text was given. An object at least two lines of its
// font high wraps its text from its top; a lower one shows a single line in its middle.
void ViewPainter::paintText(QPainter& p, const ViewObject& o, const QRectF& box,
                            const QRectF& inside, const QString& text) const {
    if (text.isEmpty() || inside.width() <= 0) {
        return;
    }
    const QFont font = fontOf(o.font);
    const bool wraps = inside.height() >= 2 * QFontMetricsF(font).lineSpacing();
    p.save();
    p.setFont(font);
    p.setClipRect(box, Qt::IntersectClip);
    if (wraps) {
        // Wrapped lines start at the top, so that the first of them shows whatever follows.
        p.drawText(inside, int(alignmentOf(o.alignment) | Qt::AlignTop) | Qt::TextWordWrap, text);
    } else {
        p.drawText(lineBox(font, inside),
                   int(alignmentOf(o.alignment) | Qt::AlignVCenter) | Qt::TextSingleLine, text);
    }
    p.restore();
}

// A check box: a white box with a dark frame, ticked when on, its text to the right.
void ViewPainter::paintCheckBox(QPainter& p, const ViewObject& o, const QRectF& rect,
                                bool on) const {
    const double px = pixel();
    const double side = std::min(rect.height(), 13 * px);
    const double top = rect.top() + std::floor((rect.height() - side) / 2 / px) * px;
    const QRectF box(rect.left() + 2 * px, top, side, side);
    p.fillRect(box, Qt::white);
    paintFrame(p, box, px, QColor(64, 64, 64), QColor(64, 64, 64));
    if (on) {
        p.save();
        QPen pen(Qt::black, 2 * px);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        const double u = side / 13.0;
        const QPointF tick[] = {box.topLeft() + QPointF(3 * u, 6.5 * u),
                                box.topLeft() + QPointF(5.5 * u, 9 * u),
                                box.topLeft() + QPointF(10 * u, 3.5 * u)};
        p.drawPolyline(tick, 3);
        p.restore();
    }
    paintText(p, o, rect,
              QRectF(box.right() + 4 * px, rect.top(), rect.right() - box.right() - 6 * px,
                     rect.height()),
              o.edit.checkText);
}

void ViewPainter::paintBorder(QPainter& p, view::Border border, const QRectF& rect) const {
    const double px = pixel();
    switch (border) {
        case view::Border::None:
            break;
        case view::Border::Box:
            paintFrame(p, rect, px, Qt::black, Qt::black);
            break;
        case view::Border::Shadow:
            // A box with a heavier lower and right edge.
            paintFrame(p, rect, px, Qt::black, Qt::black);
            paintFrame(p, rect.adjusted(0, 0, -px, -px), px, Qt::transparent, Qt::black);
            break;
        case view::Border::Lowered:
            paintFrame(p, rect, px, kShade, kLight);
            break;
        case view::Border::Raised:
            paintFrame(p, rect, px, kLight, kShade);
            break;
        case view::Border::Underline:
            p.fillRect(QRectF(rect.left(), rect.bottom() - px, rect.width(), px), Qt::black);
            break;
    }
}

// Edges as filled strips inside the rectangle: the same on every device, whatever its pens do.
void ViewPainter::paintFrame(QPainter& p, const QRectF& r, double width, const QColor& topLeft,
                             const QColor& bottomRight) const {
    if (r.width() <= 0 || r.height() <= 0) {
        return;
    }
    const double w = std::min({width, r.width(), r.height()});
    p.fillRect(QRectF(r.left(), r.bottom() - w, r.width(), w), bottomRight);
    p.fillRect(QRectF(r.right() - w, r.top(), w, r.height()), bottomRight);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), w), topLeft);
    p.fillRect(QRectF(r.left(), r.top(), w, r.height() - w), topLeft);
}

// A nested report that does not flow (a heading report): its header, rows and summary one below
// the other inside its object's box.
void ViewPainter::paintNested(QPainter& p, view::DataStore& parent, const ViewObject& o,
                              const QRectF& rect) const {
    view::DataStore* child = parent.getChild(o.name);
    if (child == nullptr || rect.isEmpty()) {
        return;
    }
    const view::Presentation& cp = child->definition().presentation;
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    const int rows = child->rowCount();
    double top = rect.top();
    const auto band = [&](const view::Band& b, int row) {
        p.save();
        p.translate(rect.left(), top);
        paintBand(p, *child, b, row, rect.width());
        p.restore();
        top += bandHeight(cp, b);
    };
    band({BandKind::Header, 0}, rows > 0 ? 1 : 0);
    for (int r = 1; r <= rows && cp.detailHeight > 0 && top < rect.bottom(); ++r) {
        band({BandKind::Detail, 0}, r);
    }
    band({BandKind::Summary, 0}, rows);
    p.restore();
}

}  // namespace dulo::paint
