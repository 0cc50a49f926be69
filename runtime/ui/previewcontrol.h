#pragma once

// A report shown as it will print: its pages one below the other on a grey ground, with
// rulers, a magnification, and a current page and row that follow the scrolling.

#include <QAbstractScrollArea>

#include "runtime/ui/control.h"

namespace dulo::report {
class Report;
}

namespace dulo::ui {

class Ruler;

class PreviewControl : public QAbstractScrollArea, public Control {
    Q_OBJECT
  public:
    PreviewControl(Window* window, const Rect& r, int tabOrder = 0);
    ~PreviewControl() override;

    // The report to show; not owned. Null shows an empty ground.
    void setReport(report::Report* report);
    [[nodiscard]] report::Report* report() const { return report_; }
    // The report laid its pages out anew (its content zoom changed): keeps the page on show
    // where it can.
    void reportChanged();

    // Scale of the display in percent; 100 shows the paper at its real size. A value below 1
    // is ignored.
    void setMagnification(int percent);
    [[nodiscard]] int magnification() const { return magnification_; }
    void setRulers(bool on);
    [[nodiscard]] bool rulers() const { return rulers_; }

    [[nodiscard]] int pageCount() const;
    // The page at the top of the display (1-based).
    [[nodiscard]] int currentPage() const;
    // The current row: the first row of the page on show (1-based; 0 when no row).
    [[nodiscard]] int currentRow() const { return currentRow_; }
    // The page that holds the current row; the page on show where no row is current.
    [[nodiscard]] int pageOfCurrentRow() const;

    // Shows the page of a row; a row before the first or after the last shows the first or the
    // last page.
    void scrollToRow(int row);
    void scrollToPage(int page);
    void scrollPriorPage();
    void scrollNextPage();

  signals:
    // The display scrolled vertically (raised after the scroll is complete).
    void scrollVertical();
    void rowFocusChanged(int row);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    friend class Ruler;
    [[nodiscard]] double factor() const;  // screen pixels per paint dot
    [[nodiscard]] QSize pagePixels() const;
    [[nodiscard]] int pageStride() const;
    [[nodiscard]] int pageLeft() const;  // x of the pages in the viewport
    void updateGeometryOfContent();
    void followPage();

    report::Report* report_ = nullptr;
    int magnification_ = 100;
    bool rulers_ = true;
    int currentRow_ = 0;
    int shownPage_ = 0;
    Ruler* top_ = nullptr;
    Ruler* left_ = nullptr;
};

}  // namespace dulo::ui
