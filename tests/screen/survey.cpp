#include "tests/screen/survey.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <cmath>
#include <optional>

#include "runtime/report/report.h"
#include "runtime/ui/control.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/paintrecorder.h"
#include "runtime/ui/previewcontrol.h"
#include "runtime/ui/window.h"

namespace dulo::screen {

namespace {

QString rectText(const QRectF& r) {
    return QStringLiteral("(%1,%2 %3×%4)")
        .arg(r.x(), 0, 'f', 0)
        .arg(r.y(), 0, 'f', 0)
        .arg(r.width(), 0, 'f', 0)
        .arg(r.height(), 0, 'f', 0);
}

std::vector<QWidget*> shownControls(ui::Window& w) {
    std::vector<QWidget*> out;
    for (ui::Control* c : w.controls()) {
        if (QWidget* widget = c->widget(); widget && widget->isVisible()) {
            out.push_back(widget);
        }
    }
    return out;
}

// The control's place in `ancestor`; nothing when the control does not lie in it at all.
std::optional<QRect> placeIn(QWidget& control, QWidget& ancestor) {
    if (&control != &ancestor && !ancestor.isAncestorOf(&control)) {
        return std::nullopt;
    }
    return QRect(control.mapTo(&ancestor, QPoint()), control.size());
}

// Across, the run's advance counts (a glyph touching the border is cut for the eye), to half a
// pixel; up and down, its ink, to a pixel (the outer row of a smoothed glyph).
constexpr double kAcross = 0.5;
constexpr double kUpDown = 1.0;
// A view's text keeps clear of the line that bounds its object's box across (a border, a grid's
// ruled line, a pixel wide on the screen): its run leaves this much inside the box's side. A
// text that touches the line reads as cut.
constexpr double kMargin = 2.0;

// Where a run of text leaves its room: "left", "right", "top", "bottom" or empty.
QString overflow(const ui::PaintedText& t, const QRectF& room) {
    if (t.whole.left() < room.left() - kAcross) {
        return QStringLiteral("left");
    }
    if (t.whole.right() > room.right() + kAcross) {
        return QStringLiteral("right");
    }
    if (!t.ink.isEmpty() && t.ink.top() < room.top() - kUpDown) {
        return QStringLiteral("top");
    }
    if (!t.ink.isEmpty() && t.ink.bottom() > room.bottom() + kUpDown) {
        return QStringLiteral("bottom");
    }
    return {};
}

// Where a run of text comes to the bounding line of its object's box across, or leaves its box:
// "left", "right", "top", "bottom" or empty. `pixel` is a screen pixel in the painting's
// coordinates.
QString touches(const ui::PaintedText& t, const QRectF& box, bool lined, double pixel) {
    const double across = (lined ? kMargin - kAcross : -kAcross) * pixel;
    const double upDown = -kUpDown * pixel;
    if (t.whole.left() < box.left() + across) {
        return QStringLiteral("left");
    }
    if (t.whole.right() > box.right() - across) {
        return QStringLiteral("right");
    }
    if (!t.ink.isEmpty() && t.ink.top() < box.top() + upDown) {
        return QStringLiteral("top");
    }
    if (!t.ink.isEmpty() && t.ink.bottom() > box.bottom() - upDown) {
        return QStringLiteral("bottom");
    }
    return {};
}

bool showsText(const view::ViewObject& o) {
    return o.kind == view::ObjectKind::Column || o.kind == view::ObjectKind::Compute ||
           o.kind == view::ObjectKind::Text;
}

// The texts of `texts` standing in `box` (their middle in it) that touch its bounding line
// (`lined`: a border or a ruled line bounds it) or leave it.
QStringList cutInBox(const std::vector<ui::PaintedText>& texts, const QRectF& box, bool lined,
                     const QString& what, double pixel = 1) {
    QStringList out;
    const auto shown = [pixel](const QRectF& r) {
        return rectText(QRectF(r.topLeft() / pixel, r.size() / pixel));
    };
    for (const ui::PaintedText& t : texts) {
        if (!box.contains(t.whole.center())) {
            continue;
        }
        if (const QString side = touches(t, box, lined, pixel); !side.isEmpty()) {
            const bool upDown = side == QLatin1String("top") || side == QLatin1String("bottom");
            out << QStringLiteral(
                       "\"%1\" in %2 touches its box at the %3: the text takes %4, "
                       "the box is %5")
                       .arg(t.text, what, side, shown(upDown ? t.ink : t.whole), shown(box));
        }
    }
    return out;
}

// A scrolled view cuts what lies beyond its viewport on purpose: a run of its viewport or its
// heading cut at that widget's edge, on a side where the view scrolls, is not clipped by its
// own room.
bool cutByScrolling(QWidget& control, QWidget& painter, const QRectF& room, const QString& side) {
    auto* area = qobject_cast<QAbstractScrollArea*>(&control);
    if (!area || &painter == &control) {
        return false;
    }
    const QRectF edge = painter.rect();
    auto near = [](double a, double b) { return std::abs(a - b) <= 1.0; };
    const bool across = area->horizontalScrollBar()->maximum() > 0;
    const bool down = area->verticalScrollBar()->maximum() > 0;
    if (side == QLatin1String("right")) {
        return across && near(room.right(), edge.right());
    }
    if (side == QLatin1String("left")) {
        return across && near(room.left(), edge.left());
    }
    if (side == QLatin1String("bottom")) {
        return down && near(room.bottom(), edge.bottom());
    }
    return down && near(room.top(), edge.top());
}

QString editorText(QWidget& editor) {
    if (auto* line = qobject_cast<QLineEdit*>(&editor)) {
        return line->echoMode() == QLineEdit::Normal ? line->text() : QString();
    }
    if (auto* box = qobject_cast<QComboBox*>(&editor)) {
        return box->currentText();
    }
    return {};
}

// Numbers compare by value: the editor shows the edit format, the cell the display format.
bool sameShown(const QString& a, const QString& b) {
    if (a.trimmed() == b.trimmed()) {
        return true;
    }
    bool okA = false;
    bool okB = false;
    const double x = QString(a).remove(QLatin1Char(',')).trimmed().toDouble(&okA);
    const double y = QString(b).remove(QLatin1Char(',')).trimmed().toDouble(&okB);
    return okA && okB && x == y;
}

}  // namespace

QString describe(QWidget& control) {
    QString kind;
    QString text;
    if (auto* b = qobject_cast<QPushButton*>(&control)) {
        kind = QStringLiteral("button");
        text = b->text();
    } else if (auto* c = qobject_cast<QCheckBox*>(&control)) {
        kind = QStringLiteral("check box");
        text = c->text();
    } else if (auto* r = qobject_cast<QRadioButton*>(&control)) {
        kind = QStringLiteral("radio button");
        text = r->text();
    } else if (auto* g = qobject_cast<QGroupBox*>(&control)) {
        kind = QStringLiteral("group box");
        text = g->title();
    } else if (auto* l = qobject_cast<QLabel*>(&control)) {
        kind = QStringLiteral("text");
        text = l->text();
    } else if (auto* e = qobject_cast<QLineEdit*>(&control)) {
        kind = QStringLiteral("field");
        text = e->text();
    } else if (auto* d = qobject_cast<QComboBox*>(&control)) {
        kind = QStringLiteral("drop-down");
        text = d->currentText();
    } else if (auto* dw = qobject_cast<ui::DataWindow*>(&control)) {
        kind = QStringLiteral("DataWindow");
        text = dw->dataObject();
    } else {
        kind = QString::fromLatin1(control.metaObject()->className());
    }
    return QStringLiteral("%1 \"%2\" at %3").arg(kind, text, rectText(control.geometry()));
}

QStringList placementFaults(ui::Window& w) {
    QStringList out;
    QWidget* host = w.host();
    if (w.kind() == ui::WindowKind::Sheet && w.parentFrame() && w.parentFrame()->mdiClient()) {
        const QRect area = w.parentFrame()->mdiClient()->viewport()->rect();
        if (!area.contains(host->geometry())) {
            out << QStringLiteral("the window %1 lies outside the frame's client area %2")
                       .arg(rectText(host->geometry()), rectText(area));
        }
    }
    QWidget* top = host->window();
    const QRect onScreen = top->frameGeometry();
    const QRect screen = top->screen()->geometry();
    if (!screen.contains(onScreen)) {
        out << QStringLiteral("the window %1 lies off the screen %2")
                   .arg(rectText(onScreen), rectText(screen));
    }
    return out;
}

QStringList controlsOutside(ui::Window& w) {
    QStringList out;
    const QRect room = w.rect();
    for (QWidget* c : shownControls(w)) {
        // The background's welcome panel runs past the sheet's right and bottom edges by design.
        if (auto* dw = qobject_cast<ui::DataWindow*>(c);
            dw && dw->dataObject() == QLatin1String("dw_status_bar")) {
            continue;
        }
        const std::optional<QRect> r = placeIn(*c, w);
        if (!r) {
            out << QStringLiteral("%1 is not in the window").arg(describe(*c));
        } else if (!room.contains(*r)) {
            out << QStringLiteral("%1 lies outside the window %2")
                       .arg(describe(*c), rectText(room));
        }
    }
    return out;
}

QStringList clippedTexts(ui::Window& w) {
    QStringList out;
    for (QWidget* c : shownControls(w)) {
        // The control and each widget shown inside it (a grid's viewport and heading, an open
        // editor, a drop-down's field) paint their own texts.
        std::vector<QWidget*> painters{c};
        for (QWidget* child : c->findChildren<QWidget*>()) {
            if (child->isVisible()) {
                painters.push_back(child);
            }
        }
        for (QWidget* p : painters) {
            const QRectF whole = p->rect();
            for (const ui::PaintedText& t : ui::paintedTexts(*p)) {
                const QRectF room = t.clip.isEmpty() ? whole : t.clip.intersected(whole);
                if (!t.whole.intersects(room)) {
                    continue;  // painted wholly beyond the widget: nothing of it shows
                }
                const QString side = overflow(t, room);
                if (side.isEmpty() || cutByScrolling(*c, *p, room, side)) {
                    continue;
                }
                const bool upDown = side == QLatin1String("top") || side == QLatin1String("bottom");
                const QPointF at = p->mapTo(c, QPoint());
                out << QStringLiteral(
                           "\"%1\" in %2 is cut at the %3: the text takes %4, its room is %5")
                           .arg(t.text, describe(*c), side,
                                rectText((upDown ? t.ink : t.whole).translated(at)),
                                rectText(room.translated(at)));
            }
        }
    }
    return out;
}

QStringList objectFaults(ui::Window& w, ui::DataWindow& dw) {
    QStringList out;
    if (!dw.isVisible() || dw.dataObject() == QLatin1String("dw_status_bar")) {
        return out;
    }
    view::DataStore& s = dw.store();
    const view::Presentation& pres = s.definition().presentation;
    const bool grid = pres.style == view::Style::Grid;
    QWidget& body = *dw.viewport();
    const std::vector<ui::PaintedText> texts = ui::paintedTexts(body);
    const QRect room = w.rect();
    const QPoint inWindow = body.mapTo(&w, QPoint());
    const bool across = dw.horizontalScrollBar()->maximum() > 0;
    // A box in `area` (the part of the viewport its band shows in) lies in the window, and its
    // texts keep clear of its line. A box partly scrolled out of view is cut by the scrolling,
    // as meant; where the view does not scroll across, a box beyond its side is cut for good.
    const auto check = [&](const QRect& box, const QRect& area, const view::ViewObject& o,
                           const QString& what) {
        if (box.isEmpty() || box.top() < area.top() || box.bottom() > area.bottom()) {
            return;
        }
        const QRect placed = box.translated(inWindow);
        if (box.left() < area.left() || box.right() > area.right()) {
            if (!across) {
                out << QStringLiteral("%1 of %2 runs beyond its view: the box is %3, the view %4")
                           .arg(what, describe(dw), rectText(placed),
                                rectText(area.translated(inWindow)));
            }
            return;
        }
        if (!room.contains(placed)) {
            out << QStringLiteral("%1 of %2 lies outside the window: the box is %3, the window %4")
                       .arg(what, describe(dw), rectText(placed), rectText(room));
        }
        out << cutInBox(texts, box, grid || o.border != view::Border::None, what);
    };
    if (grid && dw.heading()->isVisible()) {
        QWidget& heading = *dw.heading()->viewport();
        const std::vector<ui::PaintedText> headings = ui::paintedTexts(heading);
        for (const QString& column : dw.gridColumns()) {
            const QRect box = dw.cellRect(0, column);
            if (heading.rect().contains(box)) {
                out << cutInBox(headings, box, true,
                                QStringLiteral("the heading of %1").arg(column));
            }
        }
    }
    for (const view::ViewObject& o : pres.objects) {
        if (!showsText(o)) {
            continue;
        }
        if (o.band.kind == view::BandKind::Header && !grid && s.isObjectVisible(o.name)) {
            check(dw.cellRect(0, o.name), body.rect(), o, o.name);
        } else if (o.band.kind == view::BandKind::Detail) {
            for (int row = 1; row <= s.rowCount(); ++row) {
                if (s.isObjectVisible(o.name, row)) {
                    check(dw.cellRect(row, o.name), dw.rowsArea(), o,
                          QStringLiteral("%1 of row %2").arg(o.name).arg(row));
                }
            }
        }
    }
    if (QWidget* editor = dw.editor(); editor && editor->isVisible()) {
        if (const QRect placed = QRect(editor->mapTo(&w, QPoint()), editor->size());
            !room.contains(placed)) {
            out << QStringLiteral(
                       "the editor of %1 lies outside the window: it is %2, the window %3")
                       .arg(describe(dw), rectText(placed), rectText(room));
        }
    }
    return out;
}

// One printed page as a widget, so that its texts are read back as a window's are.
class PageSheet : public QWidget {
  public:
    PageSheet(const report::Report& r, int page) : report_(r), page_(page) {
        resize(r.pageSize().toSize());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        report_.paintPage(page_, p);
    }

  private:
    const report::Report& report_;
    int page_;
};

QStringList pageFaults(const report::Report& r) {
    QStringList out;
    // Paint coordinates per screen pixel: the margins and tolerances are the screen's.
    const double pixel = report::kPaintDpi / 96.0;
    for (int page = 1; page <= r.pageCount(); ++page) {
        PageSheet sheet(r, page);
        const QRectF paper = sheet.rect();
        for (const ui::PaintedText& t : ui::paintedTexts(sheet)) {
            // A view's text is clipped to its object's box, and to the page's printable part.
            const QRectF box = t.clip.isEmpty() ? paper : t.clip.intersected(paper);
            out << cutInBox({t}, box, true,
                            QStringLiteral("page %1 of \"%2\"").arg(page).arg(r.documentName()),
                            pixel);
        }
    }
    return out;
}

QStringList editorFaults(ui::DataWindow& dw) {
    QStringList out;
    QWidget* editor = dw.editor();
    if (!editor || !editor->isVisible()) {
        return out;
    }
    const QString column = dw.getColumnName();
    const QRect cell = dw.cellRect(dw.getRow(), column);
    const QString where = QStringLiteral("the editor of row %1, column %2 of %3")
                              .arg(dw.getRow())
                              .arg(column, describe(dw));
    const view::ViewObject* object = dw->definition().columnObject(column);
    if (cell.isEmpty() || (object && !dw->isObjectVisible(object->name, dw.getRow()))) {
        return {where + QStringLiteral(" shows over a column that is not shown")};
    }
    const QRect place = placeIn(*editor, *dw.viewport()).value_or(QRect());
    if (!place.intersects(cell) || !cell.contains(place.center())) {
        out << where + QStringLiteral(" stands at %1, off its cell %2")
                           .arg(rectText(place), rectText(cell));
    }
    // A drop-down shows the display value, as the grid paints it; a line editor the value the
    // cell under it holds (in its edit format, so numbers compare by value).
    const QString shownText = editorText(*editor);
    if (qobject_cast<QComboBox*>(editor) != nullptr) {
        const QString cellText = ui::textIn(ui::paintedTexts(*dw.viewport()), place);
        if (!cellText.isEmpty() && !sameShown(shownText, cellText)) {
            out << where + QStringLiteral(" shows \"%1\" where its cell shows \"%2\"")
                               .arg(shownText, cellText);
        }
        return out;
    }
    QString under;
    for (int c = 1; c <= dw->columnCount(); ++c) {
        const view::ViewObject* o = dw->definition().columnObject(dw->columnName(c));
        if (o && dw->isObjectVisible(o->name, dw.getRow()) &&
            dw.cellRect(dw.getRow(), dw->columnName(c)).contains(place.center())) {
            under = dw->columnName(c);
        }
    }
    if (under.isEmpty()) {
        out << where + QStringLiteral(" stands over no cell");
    } else if (const QString held = dw->getItemString(dw.getRow(), under);
               !sameShown(shownText, held)) {
        out << where + QStringLiteral(" shows \"%1\" over column %2, which holds \"%3\"")
                           .arg(shownText, under, held);
    }
    return out;
}

QImage shown(ui::Window& w) {
    return w.host()->grab().toImage();
}

QStringList previewFaults(ui::Window& w) {
    QStringList out;
    const QImage image = shown(w);
    for (ui::Control* c : w.controls()) {
        auto* preview = dynamic_cast<ui::PreviewControl*>(c);
        if (!preview) {
            continue;
        }
        const QRect area = placeIn(*preview, *w.host()).value_or(QRect());
        if (!preview->isVisible() || area.isEmpty()) {
            out << QStringLiteral(
                "the print preview shows nothing: its control is not shown in "
                "the window");
            continue;
        }
        int paper = 0;
        int ink = 0;
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor px = image.pixelColor(x, y);
                paper += px == QColor(Qt::white);
                ink += px.lightness() < 100;
            }
        }
        const int all = std::max(1, inside.width() * inside.height());
        if (paper * 10 < all || ink < 50) {
            out << QStringLiteral(
                       "the print preview %1 shows no page: %2% of it paper white, %3 dark pixels")
                       .arg(rectText(area))
                       .arg(paper * 100 / all)
                       .arg(ink);
        }
        if (const report::Report* r = preview->report()) {
            out << pageFaults(*r);
        }
    }
    return out;
}

QStringList surveyWindow(ui::Window& w) {
    QStringList out = placementFaults(w);
    out << controlsOutside(w) << clippedTexts(w);
    for (ui::Control* c : w.controls()) {
        if (auto* dw = dynamic_cast<ui::DataWindow*>(c); dw && dw->isVisible()) {
            out << objectFaults(w, *dw) << editorFaults(*dw);
        }
    }
    out << previewFaults(w);
    return out;
}

}  // namespace dulo::screen
