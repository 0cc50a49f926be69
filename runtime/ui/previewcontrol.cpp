/*
 * Shows a report's pages one below another in a scroll area, with the vertical scroll value mapped
 * to pages through pageStride (page height plus a gap). Any change of report, magnification, size
 * or rulers first recomputes the scroll ranges in updateGeometryOfContent, then scrolls, and only
 * then repaints. The two Ruler children sit in the viewport margins and read the preview's
 * geometry through friend access. followPage keeps the current row equal to the first row of the
 * page at the top and raises rowFocusChanged when it moves.
 */
#include "runtime/ui/previewcontrol.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "runtime/report/report.h"

namespace dulo::ui {

namespace {

constexpr int kGap = 16;         // screen pixels between pages and around them
constexpr int kRulerWidth = 20;  // screen pixels
// Paint dots per centimetre: kPaintDpi is dots per inch, and an inch is 2.54 cm.
constexpr double kDotsPerCm = report::kPaintDpi / 2.54;

}  // namespace

// A ruler in centimetres along the top or the left of the display, its zero at the page's
// corner.
class Ruler : public QWidget {
  public:
    Ruler(PreviewControl* preview, Qt::Orientation orientation)
        : QWidget(preview), preview_(preview), orientation_(orientation) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(palette().windowText().color());
        if (preview_->report() == nullptr) {
            return;
        }
        const bool across = orientation_ == Qt::Horizontal;
        const QSize page = preview_->pagePixels();
        const int scroll = across ? preview_->horizontalScrollBar()->value()
                                  : preview_->verticalScrollBar()->value();
        int origin = across ? preview_->pageLeft() : kGap;
        if (!across) {
            // The vertical zero is the top of the current page in viewport coordinates; the
            // horizontal origin comes from pageLeft, which already takes off the horizontal
            // scroll.
            origin += (preview_->currentPage() - 1) * preview_->pageStride() - scroll;
        }
        // One tick per half centimetre in screen pixels; even ticks are whole centimetres, drawn
        // longer and labelled i/2. With step 20, i = 2 gets the label 1 at origin + 40, and 0 gets
        // no label.
        const double step = kDotsPerCm * preview_->factor() / 2;  // half centimetres
        const int length = across ? page.width() : page.height();
        QFont f = font();
        f.setPixelSize(9);
        p.setFont(f);
        // Ticks stop at the page's length, so the scale covers the page only.
        for (int i = 0; i * step <= length; ++i) {
            const int at = origin + int(std::lround(i * step));
            const int tick = i % 2 == 0 ? kRulerWidth / 2 : kRulerWidth / 4;
            if (across) {
                p.drawLine(at, kRulerWidth - tick, at, kRulerWidth);
                if (i % 2 == 0 && i > 0) {
                    p.drawText(at + 2, 10, QString::number(i / 2));
                }
            } else {
                p.drawLine(kRulerWidth - tick, at, kRulerWidth, at);
                if (i % 2 == 0 && i > 0) {
                    p.drawText(2, at - 2, QString::number(i / 2));
                }
            }
        }
    }

  private:
    PreviewControl* preview_;
    Qt::Orientation orientation_;
};

PreviewControl::PreviewControl(Window* window, const Rect& r, int tabOrder)
    : QAbstractScrollArea(workspaceOf(window)), Control(this, window, r, tabOrder) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    top_ = new Ruler(this, Qt::Horizontal);
    left_ = new Ruler(this, Qt::Vertical);
    // setRulers sets the margins and calls resizeEvent(nullptr), which places both rulers and the
    // scroll ranges.
    setRulers(true);
    place();
}

PreviewControl::~PreviewControl() = default;

void PreviewControl::setReport(report::Report* report) {
    report_ = report;
    // Clearing shownPage_ makes followPage treat the page on show as new, so the new report's
    // first row is reported even when the page number is unchanged.
    shownPage_ = 0;
    updateGeometryOfContent();
    verticalScrollBar()->setValue(0);
    // setValue(0) runs scrollContentsBy only if the value changed, so followPage is called here as
    // well.
    followPage();
    viewport()->update();
}

void PreviewControl::reportChanged() {
    // The page is read before the stride changes; the new page count may be smaller, hence the
    // min.
    const int page = currentPage();
    updateGeometryOfContent();
    scrollToPage(std::min(page, pageCount()));
    viewport()->update();
}

void PreviewControl::setMagnification(int percent) {
    if (percent < 1) {
        return;
    }
    const int page = currentPage();
    magnification_ = percent;
    updateGeometryOfContent();
    scrollToPage(page);
    viewport()->update();
    top_->update();
    left_->update();
}

void PreviewControl::setRulers(bool on) {
    rulers_ = on;
    const int w = on ? kRulerWidth : 0;
    setViewportMargins(w, w, 0, 0);
    top_->setVisible(on);
    left_->setVisible(on);
    resizeEvent(nullptr);
}

int PreviewControl::pageCount() const {
    return report_ != nullptr ? report_->pageCount() : 0;
}

int PreviewControl::currentPage() const {
    if (pageCount() == 0) {
        return 0;
    }
    // A page becomes current once the scroll passes half its stride: with a stride of 1000, value
    // 499 gives page 1 and value 500 gives page 2.
    const int page = (verticalScrollBar()->value() + pageStride() / 2) / pageStride() + 1;
    return std::clamp(page, 1, pageCount());
}

int PreviewControl::pageOfCurrentRow() const {
    const int page = report_ != nullptr && currentRow_ > 0 ? report_->pageOfRow(currentRow_) : 0;
    // pageOfRow answering 0 falls back to the page at the top.
    return page > 0 ? page : currentPage();
}

void PreviewControl::scrollToRow(int row) {
    if (report_ == nullptr) {
        return;
    }
    int page = 1;
    if (row > 0) {
        page = report_->pageOfRow(row);
        if (page == 0) {
            page = pageCount();  // after the last row
        }
    }
    scrollToPage(page);
}

void PreviewControl::scrollToPage(int page) {
    if (pageCount() == 0) {
        return;
    }
    page = std::clamp(page, 1, pageCount());
    verticalScrollBar()->setValue((page - 1) * pageStride());
    // Covers a scroll value that did not change; followPage's own guard makes a second call from
    // scrollContentsBy harmless.
    followPage();
}

void PreviewControl::scrollPriorPage() {
    scrollToPage(currentPage() - 1);
}

void PreviewControl::scrollNextPage() {
    scrollToPage(currentPage() + 1);
}

double PreviewControl::factor() const {
    // At 100 percent, kPaintDpi paint dots map to logicalDpiX screen pixels, so an inch of paper
    // is an inch on screen.
    return magnification_ / 100.0 * logicalDpiX() / report::kPaintDpi;
}

QSize PreviewControl::pagePixels() const {
    if (report_ == nullptr) {
        return {};
    }
    const QSizeF dots = report_->pageSize() * factor();
    return {std::max(1, int(std::lround(dots.width()))),
            std::max(1, int(std::lround(dots.height())))};
}

int PreviewControl::pageStride() const {
    return pagePixels().height() + kGap;
}

int PreviewControl::pageLeft() const {
    const int room = viewport()->width() - pagePixels().width();
    // The page is centred only when more than both gaps fit. Otherwise it sits at kGap, and the
    // horizontal range (width + 2·kGap − view) lets the right gap be scrolled into view.
    const int left = room > 2 * kGap ? room / 2 : kGap;
    return left - horizontalScrollBar()->value();
}

void PreviewControl::updateGeometryOfContent() {
    const QSize page = pagePixels();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * kGap - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    // Every page, the last one too, can be scrolled to the top of the display.
    verticalScrollBar()->setRange(0, std::max(0, pageCount() - 1) * pageStride());
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(std::max(1, page.height() / 20));
}

// Keeps the current row on the page on show.
void PreviewControl::followPage() {
    const int page = currentPage();
    // Scrolling within one page leaves a row chosen elsewhere untouched.
    if (page == shownPage_) {
        return;
    }
    shownPage_ = page;
    const int row = report_ != nullptr ? report_->firstRowOfPage(page) : 0;
    if (row > 0 && row != currentRow_) {
        currentRow_ = row;
        emit rowFocusChanged(row);
    }
}

void PreviewControl::paintEvent(QPaintEvent* e) {
    QPainter painter(viewport());
    painter.fillRect(e->rect(), QColor(128, 128, 128));
    if (report_ == nullptr) {
        return;
    }
    const QSize page = pagePixels();
    const int stride = pageStride();
    const int scroll = verticalScrollBar()->value();
    // Integer division truncates towards zero, and max keeps a negative result at page 0: scroll 0
    // with the exposed top at 0 gives (0 − 16) / stride = 0.
    const int first = std::max(0, (scroll + e->rect().top() - kGap) / stride);
    const int left = pageLeft();
    for (int i = first; i < pageCount(); ++i) {
        const int top = kGap + i * stride - scroll;
        if (top > e->rect().bottom()) {
            break;
        }
        const QRect target(left, top, page.width(), page.height());
        // The shadow is drawn first, so the page covers all of it except its offset right and
        // bottom edges.
        painter.fillRect(target.translated(3, 3), QColor(64, 64, 64));
        painter.save();
        // Clipping, then translating and scaling, lets the report paint in paint dots with the
        // page corner at 0,0; restore returns to plain pixels for the next page.
        painter.setClipRect(target);
        painter.translate(target.topLeft());
        painter.scale(factor(), factor());
        // Pages are counted from 1 for the report.
        report_->paintPage(i + 1, painter);
        painter.restore();
    }
}

void PreviewControl::resizeEvent(QResizeEvent* e) {
    // resizeEvent is called with null from setRulers, where there is no event to pass to the base
    // class.
    if (e != nullptr) {
        QAbstractScrollArea::resizeEvent(e);
    }
    const QRect area = viewport()->geometry();
    // The rulers fill the margins above and to the left of the viewport; with rulers off the
    // margins are 0 and the rulers are hidden.
    top_->setGeometry(area.left(), area.top() - kRulerWidth, area.width(), kRulerWidth);
    left_->setGeometry(area.left() - kRulerWidth, area.top(), kRulerWidth, area.height());
    updateGeometryOfContent();
}

void PreviewControl::scrollContentsBy(int dx, int dy) {
    viewport()->update();
    top_->update();
    left_->update();
    // Only a vertical scroll can change the page on top.
    if (dy != 0) {
        followPage();
        emit scrollVertical();
    }
    (void)dx;
}

}  // namespace dulo::ui
