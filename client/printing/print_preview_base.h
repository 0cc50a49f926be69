#pragma once

// What the modal and the pop-up print preview share: the private copy of the caller's view, its
// pages, the print settings the options dialog gives, and the handling of their controls. Each
// window declares its own controls (with its own names and places) and hands them over once.

#include <QPointer>

#include <memory>
#include <optional>

#include "runtime/report/report.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/previewcontrol.h"
#include "runtime/ui/window.h"
#include "runtime/view/datastore.h"

namespace dulo::client {

// The controls of a preview, by their role.
struct PreviewControls {
    ui::PreviewControl& dw_print;
    ui::StaticText& st_scale;
    ui::CheckBox& cbx_rule;
    ui::StaticText& st_1;
    ui::EditMask& em_page;
    ui::StaticText& st_font;
    ui::DropDownListBox& ddlb_pre;
    ui::Button& zoomDown;  // "<" over the left end of the zoom field
    ui::Button& zoomUp;    // ">" over its right end
    ui::EditMask& zoomField;
    ui::Button& cb_option;
    ui::Button& cb_printer;
    ui::Button& cb_print;
    ui::Button& cb_exit;
    ui::Button& cb_first;
    ui::Button& cb_prior;
    ui::Button& cb_next;
    ui::Button& cb_last;
};

class PrintPreviewBase : public ui::Window {
    Q_OBJECT
  public:
    explicit PrintPreviewBase(const ui::WindowSettings& settings);
    ~PrintPreviewBase() override;

    int ii_print_mode = 1;  // 1 all pages, 2 page range, 3 current page
    QString is_print_range = QStringLiteral("0");
    int ii_print_copies = 1;
    QPointer<view::DataStore> idw_data;  // the caller's view: read at open, never changed
    int ii_pagecount = 0;
    bool ib_printed = false;

    // The page display: page on show / page count.
    void ue_set_page();

    // The copy's print settings: copies and page range ("" = every page).
    [[nodiscard]] int copyCopies() const { return copyCopies_; }
    [[nodiscard]] QString copyPageRange() const { return copyPageRange_; }
    // The copy and its pages, as shown.
    [[nodiscard]] view::DataStore* copy() const { return copy_.get(); }
    [[nodiscard]] report::Report* pages() const { return report_.get(); }

  protected:
    // Sets the controls up and connects their events; once, in the window's constructor.
    void wire(const PreviewControls& controls);
    // The opening: the copy from the message object's view (sorted and regrouped when
    // `regroup`), the page display, the title, both zoom controls at 100, and the buttons that
    // need rows.
    void openPreview(bool regroup);
    // Applies the mode to the copy's page range and prints the copy; true when the job was
    // handed to the printer. When nothing was printed (no page in the range, or the printer
    // refused the job) a box tells the operator so.
    bool printCopy();
    virtual void cb_print_clicked() = 0;

  private:
    void postSetPage();
    void applyMagnification();
    void applyZoom();
    void stepZoom(int delta);
    void printerSetup();
    void printOptions();

    std::optional<PreviewControls> c_;
    std::unique_ptr<view::DataStore> copy_;
    std::unique_ptr<report::Report> report_;
    int copyCopies_ = 1;
    QString copyPageRange_;
};

}  // namespace dulo::client
