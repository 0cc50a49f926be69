/*
 * The resizable pop-up preview, built on PrintPreviewBase. It opens the copy without sorting or
 * regrouping, prints without closing, and lays its controls out again on resize.
 * gf_dw_printpreview_popup opens it on a view's store and returns nothing.
 */
#include "client/printing/w_dw_print_preview_popup.h"

#include <algorithm>

namespace dulo::client {

w_dw_print_preview_popup::w_dw_print_preview_popup()
    : PrintPreviewBase({.kind = ui::WindowKind::Popup,
                        .width = 3227,
                        .height = 1744,
                        .minBox = true,
                        .maxBox = true,
                        .resizable = true,
                        .font = {QStringLiteral("宋体"), 9}}) {
    setPosition(320, 336);
    cbx_rule.setStyleSheet(QStringLiteral("QCheckBox { border: 1px inset gray; }"));
    // The order must follow PreviewControls: cb_font_1, cb_font_2 and em_font fill zoomDown,
    // zoomUp and zoomField.
    wire({dw_print, st_scale, cbx_rule, st_1, em_page, st_font, ddlb_pre, cb_font_1, cb_font_2,
          em_font, cb_option, cb_printer, cb_print, cb_exit, cb_first, cb_prior, cb_next, cb_last});
    connect(&cb_exit, &QPushButton::clicked, this, [this] { ui::close(this); });
}

// The rows and groups stand as the copy brought them.
void w_dw_print_preview_popup::open() {
    openPreview(false);
}

// The copy fills the window left of a column of controls kept at the right edge.
void w_dw_print_preview_popup::resize() {
    const int newwidth = workSpaceWidth();
    const int newheight = workSpaceHeight();
    const int li_sx = 9;
    const int li_sy = 12;
    // The control column is the button width plus six gaps; with a width of 325 that is 379 units.
    const int li_ww = cb_first.unitWidth() + 6 * li_sx;
    // The copy takes what the column and one gap leave, never below 0. A workspace of 3227 gives
    // 3227 - 379 - 9 = 2839.
    dw_print.setUnitWidth(std::max(0, newwidth - li_ww - li_sx));
    dw_print.setUnitHeight(std::max(0, newheight - dw_print.unitY() - li_sy));
    // The column starts three gaps in from its left edge. With a workspace of 3227 that is 3227 -
    // 379 + 27 = 2875.
    cb_first.setUnitX(newwidth - li_ww + 3 * li_sx);
    const int x = cb_first.unitX();
    for (ui::Control* c : std::initializer_list<ui::Control*>{
             &cb_prior, &cb_last, &cb_next, &cb_printer, &cb_print, &cb_exit, &cb_option, &cbx_rule,
             &ddlb_pre, &st_1, &st_scale, &st_font, &em_font}) {
        c->setUnitX(x);
    }
    // The page field follows its label with a 4-unit gap. The step buttons sit 9 units in from
    // each end of the zoom field, over its ends.
    em_page.setUnitX(st_1.unitX() + st_1.unitWidth() + 4);
    cb_font_1.setUnitX(em_font.unitX() + 9);
    cb_font_2.setUnitX(em_font.unitX() + em_font.unitWidth() - cb_font_2.unitWidth() - 9);
}

// Prints and stays open; the window answers nothing.
void w_dw_print_preview_popup::cb_print_clicked() {
    printCopy();
}

void gf_dw_printpreview_popup(view::DataStore& adw_data) {
    ui::openWithParm<w_dw_print_preview_popup>(ui::Parm(static_cast<QObject*>(&adw_data)));
}

void gf_dw_printpreview_popup(ui::DataWindow& adw_data) {
    gf_dw_printpreview_popup(adw_data.store());
}

}  // namespace dulo::client
