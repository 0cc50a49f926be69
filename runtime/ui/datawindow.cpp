#include "runtime/ui/datawindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOption>
#include <QValidator>
#include <algorithm>
#include <optional>
#include <utility>

#include "runtime/paint/viewpainter.h"
#include "runtime/text/gbk.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/messagebox.h"
#include "runtime/ui/paintrecorder.h"
#include "runtime/ui/window.h"
#include "runtime/view/format.h"

namespace dulo::ui {

using view::BandKind;
using view::EditKind;
using view::ObjectKind;
using view::ViewObject;

struct DataWindow::Line {
    view::Band band;
    int row = 0;
    int y = 0;  // pixels from the top of the scrolled body
    int height = 0;
};

// A cell's edit limit counts GBK bytes, as the stored text does: a keystroke or a paste that
// would pass it is not taken.
class GbkLimit : public QValidator {
  public:
    explicit GbkLimit(QObject* parent) : QValidator(parent) {}
    void setLimit(int bytes) { limit_ = bytes; }
    State validate(QString& input, int&) const override {
        return limit_ > 0 && text::gbkWidth(input) > limit_ ? Invalid : Acceptable;
    }

  private:
    int limit_ = 0;
};

namespace {

QString columnOf(const ViewObject& o) {
    return o.column.isEmpty() ? o.name : o.column;
}

// The screen paints in pixels.
constexpr double kScreenDpi = 96.0;

QFont fontOf(const view::Font& f) {
    return paint::ViewPainter(kScreenDpi).fontOf(f);
}

Qt::Alignment alignmentOf(view::Alignment a) {
    switch (a) {
        case view::Alignment::Center:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case view::Alignment::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case view::Alignment::Left:
            break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// A check box is on when the cell holds its "on" value (compared as text: 1 and "1" agree).
bool isOn(const QVariant& v, const QVariant& on) {
    return v.isValid() && !v.isNull() && v.toString() == on.toString();
}

bool isGridColumn(const ViewObject& o) {
    return o.band.kind == BandKind::Detail &&
           (o.kind == ObjectKind::Column || o.kind == ObjectKind::Compute);
}

// The drop-down editor of a cell: a list that opens as any other, drawn closed as the cell is
// painted (its text in the cell's alignment, an arrow at the right). The style's own box keeps a
// margin inside its frame that a field one line high has no room for: the text would be cut at
// top and bottom. Where the cell takes typed text, a line editor covers all but the arrow.
class CellList : public QComboBox {
  public:
    using QComboBox::QComboBox;
    void setTextAlignment(Qt::Alignment a) {
        alignment_ = a;
        if (QLineEdit* e = lineEdit()) {
            e->setAlignment(a | Qt::AlignVCenter);
        }
    }
    // Answers the line editor when one was made for this call.
    QLineEdit* setAllowEdit(bool on, QValidator* limit) {
        if (on == isEditable()) {
            return nullptr;
        }
        if (!on) {
            // The line editor goes later; through its focus proxy it would still count as having
            // the focus then, and take it from the box.
            lineEdit()->setFocusProxy(nullptr);
        }
        setEditable(on);
        if (!on) {
            return nullptr;
        }
        // What is typed is taken as typed: no entry completes it, none is added to the list.
        setCompleter(nullptr);
        setInsertPolicy(QComboBox::NoInsert);
        lineEdit()->setValidator(limit);
        setTextAlignment(alignment_);
        placeLineEdit();
        return lineEdit();
    }

  protected:
    int arrowWidth() const { return std::min(height(), 16); }
    // The line editor leaves the painted arrow free. The style's arrow is no narrower, so a
    // press there is on the arrow for the box too and opens the list as a press on any list does.
    void placeLineEdit() {
        if (QLineEdit* e = lineEdit()) {
            e->setGeometry(0, 0, width() - arrowWidth(), height());
        }
    }
    void resizeEvent(QResizeEvent* e) override {
        QComboBox::resizeEvent(e);
        placeLineEdit();
    }
    void showEvent(QShowEvent* e) override {
        QComboBox::showEvent(e);
        placeLineEdit();
    }
    void changeEvent(QEvent* e) override {
        QComboBox::changeEvent(e);
        placeLineEdit();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().brush(QPalette::Base));
        const int arrow = arrowWidth();
        QStyleOption o;
        o.initFrom(this);
        o.rect = QRect(width() - arrow, 0, arrow, height());
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &o, &p, this);
        if (isEditable()) {
            return;  // the line editor shows the text
        }
        // The text stands where the cell under the editor paints it.
        const QRectF room(2, 0, width() - arrow - 4, height());
        const QRectF line = paint::lineBox(font(), room);
        const int flags = int(alignment_ | Qt::AlignVCenter) | Qt::TextSingleLine;
        const QString text = currentText();
        p.setClipRect(room);
        if (hasFocus() && !text.isEmpty()) {
            // Where the keys go: the chosen entry shows selected, as in a list.
            p.fillRect(p.boundingRect(line, flags, text).intersected(room),
                       palette().brush(QPalette::Highlight));
            p.setPen(palette().color(QPalette::HighlightedText));
        } else {
            p.setPen(palette().color(QPalette::Text));
        }
        p.drawText(line, flags, text);
    }

  private:
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

// The grid's heading: each section is the heading text of its column (`<column>_t`), painted
// like every other object of the view; a column without one keeps the plain section.
class Heading : public QHeaderView {
  public:
    using Paint = std::function<bool(QPainter& p, const QRect& rect, int logical)>;
    Heading(QWidget* parent, Paint paint)
        : QHeaderView(Qt::Horizontal, parent), paint_(std::move(paint)) {}

  protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override {
        if (!paint_(*p, rect, logical)) {
            QHeaderView::paintSection(p, rect, logical);
        }
    }

  private:
    Paint paint_;
};

}  // namespace

DataWindow::DataWindow(Window* w, const Rect& r, const QString& dataObject, int tabOrder)
    : QAbstractScrollArea(workspaceOf(w)),
      Control(this, w, r, tabOrder),
      store_(std::make_unique<view::DataStore>()) {
    setFocusPolicy(tabOrder > 0 ? Qt::StrongFocus : Qt::ClickFocus);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    viewport()->setAutoFillBackground(false);

    // The editors exist before the heading and before any event filter is installed, so that
    // eventFilter() never sees members that are not set yet.
    lineEditor_ = new QLineEdit(viewport());
    lineEditor_->setFrame(false);
    lineEditor_->hide();
    limit_ = new GbkLimit(lineEditor_);
    lineEditor_->setValidator(limit_);
    listEditor_ = new CellList(viewport());
    listEditor_->hide();

    headerModel_ = new QStandardItemModel(this);
    header_ = new Heading(this, [this](QPainter& p, const QRect& rect, int logical) {
        return paintHeading(p, rect, logical);
    });
    header_->setModel(headerModel_);
    header_->setSectionsMovable(true);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    header_->setStretchLastSection(false);
    header_->setMinimumSectionSize(4);
    header_->setDefaultAlignment(Qt::AlignCenter);
    header_->hide();
    connect(header_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (rebuilding_) {
            return;
        }
        // The operator dragged a border: the definition keeps the width (its heading follows,
        // and so does a saved layout).
        const QString name =
            headerModel_->headerData(logical, Qt::Horizontal, Qt::UserRole).toString();
        rebuilding_ = true;
        store_->modify(QStringLiteral("%1.width=%2").arg(name).arg(pixelsToUnitsX(size)));
        rebuilding_ = false;
        horizontalScrollBar()->setRange(0, std::max(0, header_->length() - viewport()->width()));
        placeEditor();
        viewport()->update();
    });
    connect(header_, &QHeaderView::sectionMoved, this, [this](int logical, int, int to) {
        if (rebuilding_) {
            return;
        }
        // The definition orders a grid by x: the moved column takes an x just past its new left
        // neighbour (or before its right one) and the engine packs the columns again.
        const QStringList cols = gridColumns();
        const QString name =
            headerModel_->headerData(logical, Qt::Horizontal, Qt::UserRole).toString();
        auto xOf = [this](const QString& c) {
            const ViewObject* o = store_->definition().object(c);
            return o ? o->x : 0;
        };
        const int x = to > 0 ? xOf(cols[to - 1]) + 1 : (cols.size() > 1 ? xOf(cols[1]) - 1 : 0);
        rebuilding_ = true;
        store_->modify(QStringLiteral("%1.x=%2").arg(name).arg(x));
        rebuilding_ = false;
        placeEditor();
        viewport()->update();
    });
    auto headingName = [this](int logical) {
        return headerModel_->headerData(logical, Qt::Horizontal, Qt::UserRole).toString() +
               QStringLiteral("_t");
    };
    connect(header_, &QHeaderView::sectionClicked, this, [this, headingName](int logical) {
        emit clicked(0, headingName(logical), QStringLiteral("text"));
    });
    connect(header_, &QHeaderView::sectionDoubleClicked, this, [this, headingName](int logical) {
        emit doubleclicked(0, headingName(logical), QStringLiteral("text"));
    });

    // The editors take the focus from their control, never on their own from the tab chain.
    lineEditor_->setFocusPolicy(Qt::ClickFocus);
    listEditor_->setFocusPolicy(Qt::ClickFocus);
    watchOpenList(*listEditor_);
    lineEditor_->installEventFilter(this);
    connect(lineEditor_, &QLineEdit::textEdited, this, [this] { dirty_ = true; });
    listEditor_->installEventFilter(this);
    connect(listEditor_, qOverload<int>(&QComboBox::activated), this, [this] { dirty_ = true; });

    connectStore();
    if (!dataObject.isEmpty()) {
        setDataObject(dataObject);
    }
    place();
}

DataWindow::~DataWindow() = default;

void DataWindow::connectStore() {
    view::DataStore* s = store_.get();
    s->setDbErrorHandler([this](const view::DbError& e) {
        return dbError ? dbError(e) : view::dberror::ShowMessage;
    });
    auto rowsChanged = [this] {
        // With the redraw off, the lines wait for it to come back (or for whatever asks for
        // them first): a window that adds its blank rows one by one to a large list lays the
        // list out once, not once a row.
        if (viewport()->updatesEnabled()) {
            layoutLines();
        } else {
            linesStale_ = true;
        }
        if (!inProtocol_) {
            openEditor();
        }
        viewport()->update();
    };
    // Rows read anew, filtered or sorted show from the first one, as a list opened afresh does:
    // the scroll value of the rows before would leave the new ones above the sight.
    // Rows read anew by the handler of a cell's event (a value entered, a double-click) are the
    // rows the operator works in and keep their place.
    connect(s, &view::DataStore::resetDone, this, [this, rowsChanged] {
        rowsChanged();
        if (!inProtocol_ && !inCellEvent_) {
            verticalScrollBar()->setValue(0);
        }
    });
    connect(s, &view::DataStore::rowsInserted, this, rowsChanged);
    connect(s, &view::DataStore::rowsRemoved, this, rowsChanged);
    connect(s, &view::DataStore::itemChanged, this, [this](int row, int column) {
        if (row == getRow() && column == column_ && !dirty_ && !inProtocol_) {
            openEditor();  // show the new value in the editor too
        }
        viewport()->update();
    });
    connect(s, &view::DataStore::currentRowChanged, this, [this](int row) {
        if (!inProtocol_) {
            openEditor();
        }
        viewport()->update();
        emit rowfocuschanged(row);
    });
    connect(s, &view::DataStore::layoutChanged, this, [this] {
        if (!rebuilding_) {
            rebuild();
        }
    });
}

bool DataWindow::setDataObject(const QString& name) {
    const bool ok = store_->setDataObject(name);
    rebuild();
    return ok;
}

bool DataWindow::setDefinition(const view::ViewDefinition& definition) {
    if (!store_->setDefinition(definition)) {
        return false;
    }
    rebuild();
    return true;
}

bool DataWindow::isGrid() const {
    return store_->definition().presentation.style == view::Style::Grid;
}

void DataWindow::rebuild() {
    closeEditor();
    rebuildHeader();
    const std::vector<QString> tabs = tabColumns();
    // A hidden column hands the current cell to the first one that takes input, as the keys
    // would.
    const ViewObject* current = columnObject(column_);
    if (column_ < 1 || column_ > store_->columnCount() ||
        (current && !store_->isObjectVisible(current->name))) {
        column_ = tabs.empty() ? 0 : store_->columnNumber(tabs.front());
    }
    layoutLines();
    openEditor();
    viewport()->update();
}

void DataWindow::rebuildHeader() {
    rebuilding_ = true;
    const auto& pres = store_->definition().presentation;
    if (!isGrid()) {
        header_->hide();
        setViewportMargins(0, 0, 0, 0);
        rebuilding_ = false;
        return;
    }
    std::vector<const ViewObject*> cols;
    for (const ViewObject& o : pres.objects) {
        if (isGridColumn(o) && store_->isObjectVisible(o.name)) {
            cols.push_back(&o);
        }
    }
    std::stable_sort(cols.begin(), cols.end(),
                     [](const ViewObject* a, const ViewObject* b) { return a->x < b->x; });
    headerModel_->clear();
    headerModel_->setColumnCount(static_cast<int>(cols.size()));
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
        const ViewObject* heading =
            store_->definition().object(cols[i]->name + QStringLiteral("_t"));
        headerModel_->setHeaderData(i, Qt::Horizontal, heading ? heading->text : QString());
        headerModel_->setHeaderData(i, Qt::Horizontal, cols[i]->name, Qt::UserRole);
        if (heading) {
            headerModel_->setHeaderData(i, Qt::Horizontal, fontOf(heading->font), Qt::FontRole);
        }
    }
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
        header_->resizeSection(i, unitsToPixelsX(cols[i]->width));
    }
    const int h = std::max(unitsToPixelsY(pres.headerHeight), 0);
    setViewportMargins(0, h, 0, 0);
    header_->setVisible(h > 0);
    header_->setGeometry(frameWidth(), frameWidth(), viewport()->width(), h);
    rebuilding_ = false;
}

QStringList DataWindow::gridColumns() const {
    QStringList out;
    if (!isGrid()) {
        return out;
    }
    for (int v = 0; v < header_->count(); ++v) {
        out << headerModel_->headerData(header_->logicalIndex(v), Qt::Horizontal, Qt::UserRole)
                   .toString();
    }
    return out;
}

int DataWindow::headerPixels() const {
    return isGrid() ? 0 : unitsToPixelsY(store_->definition().presentation.headerHeight);
}

int DataWindow::footerPixels() const {
    return unitsToPixelsY(store_->definition().presentation.footerHeight);
}

QRect DataWindow::rowsArea() const {
    return viewport()->rect().adjusted(0, headerPixels(), 0, -footerPixels());
}

void DataWindow::ensureLines() const {
    if (linesStale_) {
        // The lines are a cache of the rows; laying them out changes nothing that is shown.
        const_cast<DataWindow*>(this)->layoutLines();
    }
}

void DataWindow::layoutLines() {
    linesStale_ = false;
    lines_.clear();
    const auto& pres = store_->definition().presentation;
    const int n = store_->rowCount();
    const int groups = static_cast<int>(pres.groups.size());
    // Where each group begins and ends, marked per row once: a list of many short groups
    // (one per goods) is laid out in one pass, not one search of the groups per row.
    std::vector<std::vector<char>> starts(groups, std::vector<char>(std::size_t(n) + 2, 0));
    std::vector<std::vector<char>> ends(groups, std::vector<char>(std::size_t(n) + 2, 0));
    for (int g = 0; g < groups; ++g) {
        for (const auto& [first, last] : store_->groupRanges(g + 1)) {
            if (first >= 1 && first <= n && last >= 1 && last <= n) {
                starts[g][std::size_t(first)] = 1;
                ends[g][std::size_t(last)] = 1;
            }
        }
    }
    auto startsGroup = [&](int g, int row) { return starts[g][std::size_t(row)] != 0; };
    auto endsGroup = [&](int g, int row) { return ends[g][std::size_t(row)] != 0; };
    int y = 0;
    auto add = [&](view::Band band, int row, int units) {
        const int h = unitsToPixelsY(units);
        if (h > 0) {
            lines_.push_back({band, row, y, h});
            y += h;
        }
    };
    for (int row = 1; row <= n; ++row) {
        for (int g = 0; g < groups; ++g) {
            if (startsGroup(g, row)) {
                add({BandKind::GroupHeader, g + 1}, row, pres.groups[g].headerHeight);
            }
        }
        add({BandKind::Detail, 0}, row, pres.detailHeight);
        for (int g = groups - 1; g >= 0; --g) {
            if (endsGroup(g, row)) {
                add({BandKind::GroupTrailer, g + 1}, row, pres.groups[g].trailerHeight);
            }
        }
    }
    add({BandKind::Summary, 0}, n, pres.summaryHeight);

    const int body = viewport()->height() - headerPixels() - footerPixels();
    verticalScrollBar()->setRange(0, std::max(0, y - body));
    verticalScrollBar()->setPageStep(std::max(1, body));
    verticalScrollBar()->setSingleStep(std::max(1, unitsToPixelsY(pres.detailHeight)));
    int width = 0;
    if (isGrid()) {
        width = header_->length();
    } else {
        for (const ViewObject& o : pres.objects) {
            width = std::max(width, unitsToPixelsX(o.x + o.width));
        }
    }
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
}

int DataWindow::sectionOf(const QString& name) const {
    for (int i = 0; i < headerModel_->columnCount(); ++i) {
        if (headerModel_->headerData(i, Qt::Horizontal, Qt::UserRole).toString() == name) {
            return i;
        }
    }
    return -1;
}

paint::ViewPainter DataWindow::screenPainter() const {
    paint::ViewPainter painter(kScreenDpi);
    if (!isGrid()) {
        return painter;
    }
    // A grid's columns stand where its heading shows them (moved and resized by the operator);
    // a column without a section is not shown.
    QHash<QString, std::pair<int, int>> sections;  // column -> left and width, in pixels
    for (int i = 0; i < headerModel_->columnCount(); ++i) {
        sections.insert(headerModel_->headerData(i, Qt::Horizontal, Qt::UserRole).toString(),
                        {header_->sectionPosition(i), header_->sectionSize(i)});
    }
    painter.placeOf = [store = store_.get(), sections](const view::DataStore& s,
                                                       const ViewObject& o,
                                                       const QRectF& designed) -> QRectF {
        if (&s != store || !isGridColumn(o)) {
            return designed;
        }
        const auto it = sections.constFind(o.name);
        if (it == sections.constEnd()) {
            return {};
        }
        return QRectF(it->first, designed.top(), it->second, designed.height());
    };
    return painter;
}

QRect DataWindow::objectRect(const ViewObject& o, const Line& line) const {
    const int top = headerPixels() + line.y - verticalScrollBar()->value();
    return screenPainter()
        .place(*store_, o)
        .translated(-horizontalScrollBar()->value(), top)
        .toAlignedRect();
}

QRect DataWindow::cellRect(int row, const QString& column) const {
    ensureLines();
    const ViewObject* o = store_->definition().columnObject(column);
    if (!o) {
        o = store_->definition().object(column);
    }
    if (!o) {
        return {};
    }
    if (row == 0 && isGrid()) {
        const int i = sectionOf(o->name);
        return i < 0 ? QRect()
                     : QRect(header_->sectionViewportPosition(i), 0, header_->sectionSize(i),
                             header_->height());
    }
    if (row == 0 && o->band.kind == BandKind::Header) {
        // The header band stays in place above the rows, scrolled across with them.
        return store_->isObjectVisible(o->name)
                   ? toPixels({o->x, o->y, o->width, o->height})
                         .translated(-horizontalScrollBar()->value(), 0)
                   : QRect();
    }
    for (const Line& line : lines_) {
        if (line.row == row && line.band == o->band) {
            return objectRect(*o, line);
        }
    }
    return {};
}

bool DataWindow::paintHeading(QPainter& p, const QRect& rect, int logical) const {
    const QString column =
        headerModel_->headerData(logical, Qt::Horizontal, Qt::UserRole).toString();
    const ViewObject* heading = store_->definition().object(column + QStringLiteral("_t"));
    if (!heading) {
        return false;
    }
    // The heading is the view's heading band, as on paper: its ground is the view's background.
    const QColor ground = store_->definition().presentation.background;
    p.fillRect(rect, ground.isValid() ? ground : QColor(Qt::white));
    const paint::ViewPainter painter = screenPainter();
    painter.paintObject(p, *store_, *heading, rect, std::min(1, store_->rowCount()));
    // The grid's rules run through the heading as through the rows.
    p.save();
    p.translate(rect.topLeft());
    painter.paintRules(p, {double(rect.width())}, rect.height());
    p.restore();
    return true;
}

void DataWindow::paintEvent(QPaintEvent*) {
    ensureLines();
    QPainter p(viewport());
    const auto& pres = store_->definition().presentation;
    p.fillRect(viewport()->rect(), pres.background.isValid() ? pres.background : Qt::white);
    const paint::ViewPainter painter = screenPainter();
    const int hx = horizontalScrollBar()->value();
    const int width = viewport()->width() + hx;
    // A band at the viewport's `y`, its objects scrolled across with the body.
    auto paintLine = [&](const Line& line, int y) {
        p.save();
        p.translate(-hx, y);
        painter.paintBand(p, *store_, line.band, line.row, width);
        p.restore();
    };
    const int top = headerPixels();
    const int bottom = viewport()->height() - footerPixels();
    p.setClipRect(QRect(0, top, viewport()->width(), bottom - top));
    for (const Line& line : lines_) {
        const int y = top + line.y - verticalScrollBar()->value();
        if (y + line.height >= top && y <= bottom) {
            paintLine(line, y);
        }
    }
    // The header band (freeform and tabular) stays in place and shows the first row; the
    // footer stays at the foot.
    auto fixedBand = [&](BandKind kind, int y, int height) {
        if (height > 0) {
            p.setClipRect(QRect(0, y, viewport()->width(), height));
            paintLine({{kind, 0}, std::min(1, store_->rowCount()), 0, height}, y);
        }
    };
    if (!isGrid()) {
        fixedBand(BandKind::Header, 0, top);
    }
    fixedBand(BandKind::Footer, bottom, footerPixels());
    // The current cell shows where the keys go when no editor is open on it.
    if (hasFocus() && getRow() > 0 && column_ > 0 && !editor()) {
        p.setClipping(false);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(cellRect(getRow(), store_->columnName(column_)).adjusted(0, 0, -1, -1));
    }
}

void DataWindow::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    if (isGrid()) {
        const QRect vg = viewport()->geometry();
        header_->setGeometry(vg.left(), vg.top() - header_->height(), vg.width(),
                             header_->height());
    }
    layoutLines();
    placeEditor();
}

void DataWindow::scrollContentsBy(int, int) {
    header_->setOffset(horizontalScrollBar()->value());
    placeEditor();
    viewport()->update();
}

DataWindow::Hit DataWindow::hitTest(const QPoint& pos) const {
    ensureLines();
    const auto& objects = store_->definition().presentation.objects;
    for (const Line& line : lines_) {
        const int y = headerPixels() + line.y - verticalScrollBar()->value();
        if (pos.y() < y || pos.y() >= y + line.height) {
            continue;
        }
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            if (it->band == line.band && store_->isObjectVisible(it->name, line.row)) {
                if (const QRect r = objectRect(*it, line); r.contains(pos)) {
                    return {line.row, &*it, r};
                }
            }
        }
        return {line.band.kind == BandKind::Detail ? line.row : 0, nullptr, {}};
    }
    if (!isGrid() && pos.y() < headerPixels()) {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            if (it->band.kind == BandKind::Header) {
                const QRect r = toPixels({it->x, it->y, it->width, it->height})
                                    .translated(-horizontalScrollBar()->value(), 0);
                if (r.contains(pos)) {
                    return {0, &*it, r};
                }
            }
        }
    }
    return {};
}

QString DataWindow::paintedText(const QPoint& pos) {
    if (!header_->isHidden() && header_->geometry().contains(pos)) {
        QWidget* vp = header_->viewport();
        const QPoint at = vp->mapFrom(this, pos);
        const int logical = header_->logicalIndexAt(at);
        if (logical < 0) {
            return {};
        }
        const QRect section(header_->sectionViewportPosition(logical), 0,
                            header_->sectionSize(logical), vp->height());
        return textIn(paintedTexts(*vp), section);
    }
    const QPoint at = viewport()->mapFrom(this, pos);
    if (!viewport()->rect().contains(at)) {
        return {};
    }
    const Hit hit = hitTest(at);
    return hit.object ? textIn(paintedTexts(*viewport()), hit.rect) : QString();
}

QString DataWindow::objectType(const ViewObject* o) const {
    // The engine names object kinds as the events report them ("column", "text" …).
    return o ? store_->describe(o->name + QStringLiteral(".type")) : QString();
}

// --- current cell and editing -------------------------------------------------------------

int DataWindow::getRow() const {
    return store_->getRow();
}

int DataWindow::setRow(int row) {
    if (row < 1 || row > store_->rowCount()) {
        return -1;
    }
    return moveTo(row, column_) ? 1 : -1;
}

QString DataWindow::getColumnName() const {
    return column_ > 0 ? store_->columnName(column_) : QString();
}

int DataWindow::setColumn(int column) {
    if (column < 1 || column > store_->columnCount()) {
        return -1;
    }
    return moveTo(getRow(), column) ? 1 : -1;
}

int DataWindow::setColumn(const QString& name) {
    return setColumn(store_->columnNumber(name));
}

int DataWindow::scrollToRow(int row) {
    if (row < 1 || row > store_->rowCount()) {
        return -1;
    }
    movedByHandler_ = movedByHandler_ || inProtocol_;
    if (row != getRow() && !moveTo(row, column_)) {
        return -1;
    }
    ensureLines();
    for (const Line& line : lines_) {
        if (line.row == row && line.band.kind == BandKind::Detail) {
            QScrollBar* bar = verticalScrollBar();
            const int body = viewport()->height() - headerPixels() - footerPixels();
            if (line.y < bar->value()) {
                bar->setValue(line.y);
            } else if (line.y + line.height > bar->value() + body) {
                bar->setValue(line.y + line.height - body);
            }
            break;
        }
    }
    return 1;
}

void DataWindow::scrollToColumn() {
    // A grid's heading has the column's place across whatever row is in sight.
    const QRect r = cellRect(isGrid() ? 0 : getRow(), getColumnName());
    if (r.isEmpty()) {
        return;
    }
    QScrollBar* bar = horizontalScrollBar();
    const int width = viewport()->width();
    if (r.left() < 0 || r.width() > width) {
        bar->setValue(bar->value() + r.left());
    } else if (r.right() >= width) {
        bar->setValue(bar->value() + r.right() - width + 1);
    }
}

void DataWindow::setRedraw(bool on) {
    viewport()->setUpdatesEnabled(on);
    header_->setUpdatesEnabled(on);
    if (on) {
        layoutLines();
        placeEditor();  // held back while the lines waited
        viewport()->update();
    }
}

bool DataWindow::redraw() const {
    return viewport()->updatesEnabled();
}

const ViewObject* DataWindow::columnObject(int column) const {
    if (column < 1 || column > store_->columnCount()) {
        return nullptr;
    }
    return store_->definition().columnObject(store_->columnName(column));
}

std::vector<QString> DataWindow::tabColumns() const {
    std::vector<const ViewObject*> cols;
    for (const ViewObject& o : store_->definition().presentation.objects) {
        if (o.kind == ObjectKind::Column && o.band.kind == BandKind::Detail && o.tabOrder > 0 &&
            store_->isObjectVisible(o.name)) {
            cols.push_back(&o);
        }
    }
    std::stable_sort(cols.begin(), cols.end(), [](const ViewObject* a, const ViewObject* b) {
        return a->tabOrder < b->tabOrder;
    });
    std::vector<QString> out;
    for (const ViewObject* o : cols) {
        out.push_back(columnOf(*o));
    }
    return out;
}

QString DataWindow::editTextOf(int row, int column) const {
    const QVariant v = store_->getItem(row, column);
    if (!v.isValid() || v.isNull()) {
        return QString(u""_qs);
    }
    const view::Column& c = store_->definition().columns.at(column - 1);
    const ViewObject* o = columnObject(column);
    if (o && o->edit.kind == EditKind::EditMask && !o->edit.mask.isEmpty()) {
        return view::maskText(v, o->edit.mask, c.type);
    }
    return view::formatValue(v, QString(), c.type);
}

QWidget* DataWindow::editor() const {
    if (!editing_) {
        return nullptr;
    }
    if (!lineEditor_->isHidden()) {
        return lineEditor_;
    }
    if (!listEditor_->isHidden()) {
        return listEditor_;
    }
    return nullptr;
}

bool DataWindow::holdsFocus() const {
    const QWidget* f = window()->focusWidget();
    return f && (f == this || isAncestorOf(f));
}

void DataWindow::closeEditor() {
    editing_ = false;
    dirty_ = false;
    const bool hadFocus = holdsFocus() && window()->focusWidget() != this;
    lineEditor_->hide();
    listEditor_->hide();
    if (hadFocus) {
        setFocus(Qt::OtherFocusReason);
    }
}

void DataWindow::openEditor() {
    const int row = getRow();
    const ViewObject* o = columnObject(column_);
    const bool focused = holdsFocus();
    // No editor where nothing may be typed: on a protected or hidden cell, or in a disabled
    // control, the cell shows what the view paints.
    if (row < 1 || row > store_->rowCount() || !o || store_->isProtected(row, column_) ||
        !store_->isObjectVisible(o->name, row) || !isEnabled() ||
        o->edit.kind == EditKind::CheckBox) {
        closeEditor();
        viewport()->update();
        return;
    }
    editing_ = true;
    dirty_ = false;
    QWidget* ed = nullptr;
    limit_->setLimit(o->edit.limit);
    if (o->edit.kind == EditKind::DropDownList || o->edit.kind == EditKind::DropDownView) {
        lineEditor_->hide();
        auto* list = static_cast<CellList*>(listEditor_);
        if (QLineEdit* typed = list->setAllowEdit(o->edit.allowEdit, limit_)) {
            typed->installEventFilter(this);
            connect(typed, &QLineEdit::textEdited, this, [this] { dirty_ = true; });
        }
        const QSignalBlocker block(listEditor_);
        listEditor_->clear();
        listData_.clear();
        if (o->edit.kind == EditKind::DropDownList) {
            for (const auto& [display, data] : o->edit.values) {
                listEditor_->addItem(display);
                listData_ << data;
            }
        } else if (view::DataStore* child = store_->getChild(columnOf(*o))) {
            for (int r = 1; r <= child->rowCount(); ++r) {
                listEditor_->addItem(child->displayText(r, o->edit.displayColumn));
                listData_ << child->getItem(r, o->edit.dataColumn);
            }
        }
        const QString current = editTextOf(row, column_);
        int index = -1;
        for (int i = 0; i < listData_.size(); ++i) {
            if (!current.isEmpty() && listData_[i].toString() == current) {
                index = i;
                break;
            }
        }
        if (index < 0 && !current.isEmpty()) {
            // A value that is no data value of the list (a name kept where the list hands over
            // codes) shows as the entry that displays it, as the cell itself shows it.
            index = listEditor_->findText(store_->displayText(row, o->name), Qt::MatchExactly);
        }
        listEditor_->setCurrentIndex(index);
        if (listEditor_->isEditable()) {
            // A typed value that is no entry shows as it was typed.
            listEditor_->setEditText(index >= 0 ? listEditor_->itemText(index) : current);
        }
        list->setTextAlignment(alignmentOf(o->alignment) & Qt::AlignHorizontal_Mask);
        original_ = current;
        ed = listEditor_;
    } else {
        listEditor_->hide();
        // A password cell starts empty: what it holds is never put back on the screen.
        lineEditor_->setEchoMode(o->edit.password ? QLineEdit::Password : QLineEdit::Normal);
        lineEditor_->setText(o->edit.password ? QString(u""_qs) : editTextOf(row, column_));
        lineEditor_->setAlignment(alignmentOf(o->alignment));
        original_ = lineEditor_->text();
        ed = lineEditor_;
    }
    ed->setFont(fontOf(o->font));
    ed->show();
    placeEditor();
    if (focused) {
        ed->setFocus(Qt::OtherFocusReason);
        if (QLineEdit* typed = ed == lineEditor_ ? lineEditor_ : listEditor_->lineEdit()) {
            typed->selectAll();
        }
    }
}

void DataWindow::placeEditor() {
    QWidget* ed = editor();
    // Placed when the redraw comes back and the lines with it.
    if (!ed || linesStale_) {
        return;
    }
    const QRect r = cellRect(getRow(), getColumnName());
    if (r.isEmpty()) {
        ed->hide();
        return;
    }
    ed->setGeometry(r.adjusted(1, 1, -1, -1));
}

QString DataWindow::pendingData() const {
    if (!lineEditor_->isHidden()) {
        return lineEditor_->text();
    }
    // A typed text that an entry displays stands for that entry's data value. Blanks around a
    // typed text are no part of it, and a text of blanks alone is no value.
    QString text = listEditor_->currentText();
    int i = listEditor_->currentIndex();
    if (listEditor_->isEditable() && (i < 0 || listEditor_->itemText(i) != text)) {
        text = text.trimmed();
        if (text.isEmpty()) {
            return QString();
        }
        i = listEditor_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    return i >= 0 && i < listData_.size() ? listData_[i].toString() : text;
}

QString DataWindow::getText() const {
    return editing_ ? pendingData() : QString();
}

int DataWindow::setText(const QString& text) {
    if (!editing_ || lineEditor_->isHidden()) {
        return -1;
    }
    lineEditor_->setText(text);
    dirty_ = true;
    return 1;
}

int DataWindow::acceptText() {
    if (!editing_ || !dirty_ || inProtocol_) {
        return 1;
    }
    const QString data = pendingData();
    if (data == original_) {
        dirty_ = false;
        return 1;
    }
    return enterValue(data);
}

int DataWindow::enterValue(const QString& data) {
    if (inProtocol_) {
        return 1;
    }
    const int row = getRow();
    const int col = column_;
    const QString name = store_->columnName(col);
    if (store_->isProtected(row, col)) {
        openEditor();
        return 1;
    }
    const ViewObject* o = columnObject(col);
    QVariant value;
    bool ok = false;
    if (o && o->edit.kind == EditKind::EditMask && !o->edit.mask.isEmpty()) {
        value = view::parseMasked(data, o->edit.mask, store_->definition().columns.at(col - 1).type,
                                  &ok);
    } else {
        ok = store_->textToValue(col, data, &value);
    }
    inProtocol_ = true;
    // A text the column cannot take never reaches itemchanged.
    const int answer = !ok           ? itemchanged::Reject
                       : itemChanged ? itemChanged(row, name, data)
                                     : itemchanged::Accept;
    if (answer == itemchanged::Reject) {
        const int error = itemError ? itemError(row, name, data) : itemerror::RejectWithMessage;
        if (error == itemerror::RejectWithMessage) {
            messageBox(QStringLiteral("DataWindow Error"),
                       QStringLiteral("Item '%1' does not pass validation test.").arg(data),
                       Icon::StopSign);
        }
        inProtocol_ = false;
        if (error == itemerror::DropText) {
            openEditor();
            return 1;
        }
        // The cursor stays in the cell, whatever took the focus meanwhile (a box, the script).
        if (QWidget* ed = editor()) {
            ed->setFocus(Qt::OtherFocusReason);
        } else {
            setFocus(Qt::OtherFocusReason);
        }
        return -1;
    }
    inProtocol_ = false;
    dirty_ = false;
    if (answer == itemchanged::Accept && row <= store_->rowCount()) {
        store_->setItem(row, col, value);
    }
    // SetByHandler: the handler wrote what it wanted (or read the rows anew): show what the
    // store holds.
    openEditor();
    viewport()->update();
    return 1;
}

bool DataWindow::moveTo(int row, int column) {
    if (acceptText() == -1) {
        return false;
    }
    movedByHandler_ = movedByHandler_ || inProtocol_;
    const int before = getRow();
    if (row != before && row >= 1 && row <= store_->rowCount()) {
        store_->setRow(row);  // rowfocuschanged comes from the store's signal
    }
    if (column != column_ && column >= 1) {
        column_ = column;
        emit itemfocuschanged(getRow(), getColumnName());
    }
    openEditor();
    viewport()->update();
    return true;
}

// --- input --------------------------------------------------------------------------------

void DataWindow::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    const Hit hit = hitTest(e->position().toPoint());
    if (e->button() != Qt::LeftButton) {
        return;
    }
    if (hit.row > 0) {
        int column = column_;
        if (hit.object && hit.object->kind == ObjectKind::Column &&
            hit.object->band.kind == BandKind::Detail) {
            column = store_->columnNumber(columnOf(*hit.object));
        }
        int row = hit.row;
        if (!lineKey_.isEmpty()) {
            // The save of the cell left may read the lines again in another order: the click
            // means the line it hit, not whatever comes to stand on that row.
            const QVariant line = store_->getItem(hit.row, lineKey_);
            const int left = getRow();
            movedByHandler_ = false;
            if (acceptText() == -1) {
                return;
            }
            row = rowClicked(hit.row, left, line);
        }
        if (!moveTo(row, column)) {
            return;
        }
        if (row != hit.row) {
            scrollToRow(row);
        } else {
            passOn(e);
        }
        const ViewObject* o = hit.object;
        if (o && o->kind == ObjectKind::Column && o->edit.kind == EditKind::CheckBox &&
            !store_->isProtected(row, column)) {
            const QVariant v = store_->getItem(row, column);
            enterValue((isOn(v, o->edit.on) ? o->edit.off : o->edit.on).toString());
        }
    }
    emit clicked(hit.row, hit.object ? hit.object->name : QString(), objectType(hit.object));
}

void DataWindow::passOn(QMouseEvent* e) {
    // A line editor opened by the click has the focus and its text selected, ready for typing;
    // a list opens at once.
    QWidget* ed = editor();
    const QPoint at = e->position().toPoint();
    if (ed != listEditor_ || !ed->isVisible() || !ed->geometry().contains(at)) {
        return;
    }
    // Where the list takes typing, a click on its text puts the caret there.
    QLineEdit* typed = listEditor_->lineEdit();
    QWidget* target = typed && typed->geometry().contains(ed->mapFrom(viewport(), at)) ? typed : ed;
    mouseTarget_ = target;
    forwardMouse(*target, *e);
}

void DataWindow::forwardMouse(QWidget& target, const QMouseEvent& e) {
    QMouseEvent moved(e.type(), target.mapFrom(viewport(), e.position().toPoint()),
                      e.scenePosition(), e.globalPosition(), e.button(), e.buttons(), e.modifiers(),
                      e.pointingDevice());
    QCoreApplication::sendEvent(&target, &moved);
}

void DataWindow::mouseMoveEvent(QMouseEvent* e) {
    if (mouseTarget_ && (e->buttons() & Qt::LeftButton)) {
        forwardMouse(*mouseTarget_, *e);
        return;
    }
    QAbstractScrollArea::mouseMoveEvent(e);
}

void DataWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (QPointer<QWidget> target = std::exchange(mouseTarget_, nullptr)) {
        forwardMouse(*target, *e);
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void DataWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    const Hit hit = hitTest(e->position().toPoint());
    // In a grid of lines the first click went to the line it hit, wherever the save put it.
    raiseDoubleClicked(!lineKey_.isEmpty() && hit.row > 0 ? getRow() : hit.row, hit.object);
}

int DataWindow::rowClicked(int row, int left, const QVariant& line) const {
    if (row == left) {
        return movedByHandler_ ? getRow() : row;  // the line just saved, where it went
    }
    const int rows = store_->rowCount();
    if (line.isNull()) {
        return row <= rows && !holdsLine(row) ? row : blankRowAfter(0);
    }
    for (int r = 1; r <= rows; ++r) {
        if (store_->getItem(r, lineKey_) == line) {
            return r;
        }
    }
    return getRow();  // the line is gone: the cursor stays where the save put it
}

bool DataWindow::holdsLine(int row) const {
    return row >= 1 && row <= store_->rowCount() && !store_->getItem(row, lineKey_).isNull();
}

int DataWindow::blankRowAfter(int row) const {
    for (int r = std::max(row, 0) + 1; r <= store_->rowCount(); ++r) {
        if (!holdsLine(r)) {
            return r;
        }
    }
    return 0;
}

void DataWindow::raiseDoubleClicked(int row, const ViewObject* o) {
    const QScopedValueRollback keep(inCellEvent_, true);
    emit doubleclicked(row, o ? o->name : QString(), objectType(o));
}

namespace {

// Tab and Shift+Tab belong to the cells; with Ctrl or Alt they are the window's. Answers the
// direction (true: back), nothing for another key.
std::optional<bool> tabDirection(const QKeyEvent& k) {
    if ((k.key() != Qt::Key_Tab && k.key() != Qt::Key_Backtab) ||
        (k.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        return std::nullopt;
    }
    return k.key() == Qt::Key_Backtab || (k.modifiers() & Qt::ShiftModifier);
}

// Screen order of two fields: one wholly above the other comes first, side by side the left one.
// A field without a height stands on its line: it is above another only where it starts higher.
bool readsBefore(const ViewObject& a, const ViewObject& b) {
    const auto above = [](const ViewObject& upper, const ViewObject& lower) {
        return upper.y + upper.height <= lower.y && upper.y < lower.y;
    };
    if (above(a, b)) {
        return true;
    }
    if (above(b, a)) {
        return false;
    }
    return a.x < b.x;
}

}  // namespace

void DataWindow::keyPressEvent(QKeyEvent* e) {
    if (const std::optional<bool> back = tabDirection(*e)) {
        tabFrom(*back);
        return;
    }
    const int row = getRow();
    // The double-click's key: Return on a list that takes no typing, as an item view activates
    // its item; Ctrl+Return anywhere, for Return moves on between the cells that take typing.
    if (isEnterKey(*e) && ((e->modifiers() & Qt::ControlModifier) || !takesTyping())) {
        if (row >= 1 && acceptText() == 1) {
            raiseDoubleClicked(getRow(), columnObject(column_));
        }
        return;
    }
    // In a grid of lines Return goes on as Tab does, and never leaves the control.
    if (isEnterKey(*e) && !lineKey_.isEmpty()) {
        stepFrom(false, false);
        return;
    }
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            if (row < store_->rowCount()) {
                moveTo(row + 1, column_);
                scrollToRow(getRow());
            } else {
                acceptText();
            }
            return;
        case Qt::Key_Up:
            if (row > 1) {
                moveTo(row - 1, column_);
                scrollToRow(getRow());
            }
            return;
        case Qt::Key_Space: {
            const ViewObject* o = columnObject(column_);
            if (o && o->edit.kind == EditKind::CheckBox && !store_->isProtected(row, column_)) {
                const QVariant v = store_->getItem(row, column_);
                enterValue((isOn(v, o->edit.on) ? o->edit.off : o->edit.on).toString());
                return;
            }
            break;
        }
        default:
            break;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

bool DataWindow::takesTab(int row, int column) const {
    const ViewObject* o = columnObject(column);
    if (!o || o->tabOrder <= 0 || store_->definition().readOnly ||
        !store_->isObjectVisible(o->name, row)) {
        return false;
    }
    if (!o->edit.displayOnly) {
        return !store_->isProtected(row, column);
    }
    // A display-only cell takes the cursor but no typing (its value may be acted on by the
    // double-click's key); its protect expression still keeps the cursor out.
    if (o->protectExpression.isEmpty()) {
        return true;
    }
    const QVariant v = store_->evaluate(o->protectExpression, row);
    return !v.isValid() || v.isNull() || v.toDouble() == 0;
}

bool DataWindow::takesTyping() const {
    if (store_->definition().readOnly) {
        return false;
    }
    for (const QString& name : tabColumns()) {
        const ViewObject* o = store_->definition().columnObject(name);
        if (o && !o->edit.displayOnly) {
            return true;
        }
    }
    return false;
}

std::pair<int, int> DataWindow::nextTabCell(int row, int column, bool back) const {
    const std::vector<QString> tabs = tabColumns();
    const int n = static_cast<int>(tabs.size());
    // Where the cursor stands in the tab order. A column outside it stands where the screen
    // shows it: the step goes to the tab column that reads after it (before it, going back).
    int i = -1;
    const QString name = store_->columnName(column);
    if (const auto it = std::find(tabs.begin(), tabs.end(), name); it != tabs.end()) {
        i = static_cast<int>(it - tabs.begin());
    } else if (const ViewObject* at = columnObject(column)) {
        int nearest = -1;
        for (int t = 0; t < n; ++t) {
            const ViewObject* o = store_->definition().columnObject(tabs[std::size_t(t)]);
            if (!o || (back ? !readsBefore(*o, *at) : !readsBefore(*at, *o))) {
                continue;
            }
            const ViewObject* best =
                nearest < 0 ? nullptr
                            : store_->definition().columnObject(tabs[std::size_t(nearest)]);
            if (!best || (back ? readsBefore(*best, *o) : readsBefore(*o, *best))) {
                nearest = t;
            }
        }
        // None on that side: on to the next row's first (the previous row's last).
        i = nearest >= 0 ? nearest + (back ? 1 : -1) : (back ? 0 : n - 1);
    }
    return tabCellAfter(row, i, back);
}

std::pair<int, int> DataWindow::tabCellAfter(int row, int i, bool back) const {
    const std::vector<QString> tabs = tabColumns();
    const int n = static_cast<int>(tabs.size());
    const int rows = store_->rowCount();
    int r = std::max(row, 1);
    while (n > 0 && rows > 0) {
        i += back ? -1 : 1;
        if (i >= n) {
            i = 0;
            ++r;
        } else if (i < 0) {
            i = n - 1;
            --r;
        }
        if (r < 1 || r > rows) {
            break;
        }
        const int c = store_->columnNumber(tabs[std::size_t(i)]);
        if (takesTab(r, c)) {
            return {r, c};
        }
    }
    return {0, 0};
}

void DataWindow::tabFrom(bool back) {
    stepFrom(back, true);
}

void DataWindow::stepFrom(bool back, bool mayLeave) {
    // The step goes from the column the key was pressed in, whatever column the handler of its
    // value makes current.
    const int before = getRow();
    const int column = column_;
    movedByHandler_ = false;
    // The pending text first: what the cell takes may open the cells after it (a line's goods
    // code unprotects its quantity), and a refused text keeps the cursor where it is.
    if (acceptText() == -1) {
        return;
    }
    // On from the row the change handler put the cursor on (the line just entered, where the
    // rows were read again in another order); else from the row it stood on.
    const int row = movedByHandler_ ? getRow() : before;
    std::pair<int, int> cell = nextTabCell(row, column, back);
    // A grid of lines: past the line's last cell on to a blank row, before its first cell out
    // of the control; never onto another line. A save that left no line to go on from (the line
    // deleted or refused) put the cursor on the blank row where the next line is typed: the step
    // goes no further.
    if (!lineKey_.isEmpty() && !back && movedByHandler_ && !holdsLine(row)) {
        cell = tabCellAfter(row, -1, false);
        if (cell.first != row) {
            cell = nextTabCell(row, column, back);
        }
    }
    if (!lineKey_.isEmpty() && cell.first != row) {
        const int blank = back ? 0 : blankRowAfter(holdsLine(row) ? 0 : row);
        cell = blank > 0 ? tabCellAfter(blank, -1, false) : std::pair{0, 0};
        if (cell.first != blank) {
            cell = {0, 0};
        }
    }
    if (const auto [r, c] = cell; r > 0) {
        moveTo(r, c);
        scrollToRow(getRow());
        scrollToColumn();
        return;
    }
    if (!mayLeave) {
        return;
    }
    // Past the last cell that takes input (or before the first): the next control. While a box
    // that the change raised still holds the activation, no focus event tells this control that
    // it was left.
    const bool active = isActiveWindow();
    if (Window* w = parentWindow(); w && w->focusNextControl(this, back) && !active) {
        leaveControl();
    }
}

bool DataWindow::event(QEvent* e) {
    // Tab belongs to the cells, also while no editor is open, before the widget's own Tab moves
    // the focus.
    if (e->type() == QEvent::KeyPress) {
        if (const std::optional<bool> back = tabDirection(*static_cast<QKeyEvent*>(e))) {
            tabFrom(*back);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

bool DataWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == lineEditor_ || watched == listEditor_ || watched == listEditor_->lineEdit()) {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            const bool listOpen = watched == listEditor_ && listEditor_->view()->isVisible();
            if (tabDirection(*k) || isEnterKey(*k)) {
                keyPressEvent(k);
                return true;
            }
            switch (k->key()) {
                case Qt::Key_Up:
                case Qt::Key_Down:
                    if (watched == lineEditor_ && !listOpen) {
                        keyPressEvent(k);
                        return true;
                    }
                    break;
                case Qt::Key_Escape:
                    openEditor();  // the typed text goes; the value stays
                    return true;
                default:
                    break;
            }
        } else if (e->type() == QEvent::MouseButtonDblClick) {
            // The first click of a double-click opened the editor over the cell, so the second
            // one lands on the editor: it is still a double-click on that cell.
            raiseDoubleClicked(getRow(), columnObject(column_));
            return true;
        } else if (e->type() == QEvent::FocusOut) {
            // Only a focus that goes to another control leaves this one: an opened list or a
            // message box over the window takes the focus for a while and gives it back.
            if (!holdsFocus()) {
                leaveControl();
            }
        }
    }
    return QAbstractScrollArea::eventFilter(watched, e);
}

void DataWindow::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    if (e->reason() == Qt::PopupFocusReason) {
        return;
    }
    if (getRow() == 0 && store_->rowCount() > 0) {
        store_->setRow(1);
    }
    if (!editing_) {
        openEditor();
    }
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) {
        // Come to by the keyboard: the cell it types into shows.
        scrollToRow(getRow());
        scrollToColumn();
    }
    if (QWidget* ed = editor()) {
        ed->setFocus(Qt::OtherFocusReason);
    }
    emit getFocus();
}

void DataWindow::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::EnabledChange && !inProtocol_) {
        openEditor();  // a disabled control has none; enabled again, the current cell gets it
        viewport()->update();
    }
}

void DataWindow::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    if (!holdsFocus()) {
        leaveControl();
    }
}

void DataWindow::leaveControl() {
    acceptText();
    emit loseFocus();
    // What a password cell holds never shows: away from the control the cell paints its mask
    // instead of an empty editor.
    const ViewObject* o = columnObject(column_);
    if (o && o->edit.password && !holdsFocus()) {
        closeEditor();
    }
    viewport()->update();
}

}  // namespace dulo::ui
