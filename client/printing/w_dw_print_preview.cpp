/*
 * The modal preview. It builds on PrintPreviewBase with its own controls and opens on a sorted and
 * regrouped copy. It closes with 1 after a successful print, or from exit with 1 or 0 by
 * ib_printed. gf_dw_printpreview opens it on a view and reads that answer back from the message.
 */
#include "client/printing/w_dw_print_preview.h"

#include "runtime/ui/message.h"

namespace dulo::client {

w_dw_print_preview::w_dw_print_preview()
    : PrintPreviewBase({.kind = ui::WindowKind::Response,
                        .width = 3227,
                        .height = 1744,
                        .font = {QStringLiteral("宋体"), 9}}) {
    setPosition(320, 336);
    cbx_rule.setLayoutDirection(Qt::RightToLeft);  // its text left of the box
    // The order must follow PreviewControls: cb_1, cb_2 and em_1 fill zoomDown, zoomUp and
    // zoomField.
    wire({dw_print, st_scale, cbx_rule, st_1, em_page, st_font, ddlb_pre, cb_1, cb_2, em_1,
          cb_option, cb_printer, cb_print, cb_exit, cb_first, cb_prior, cb_next, cb_last});
    connect(&cb_exit, &QPushButton::clicked, this,
            [this] { ui::closeWithReturn(this, ib_printed ? 1 : 0); });
}

void w_dw_print_preview::open() {
    openPreview(true);
}

// A print that gave nothing leaves the preview open (the box has said why).
void w_dw_print_preview::cb_print_clicked() {
    if (!printCopy()) {
        return;
    }
    ib_printed = true;
    ui::closeWithReturn(this, 1);
}

bool gf_dw_printpreview(view::DataStore& adw_data) {
    ui::openWithParm<w_dw_print_preview>(ui::Parm(static_cast<QObject*>(&adw_data)));
    // doubleParm carries the value the window closed with; only 1 means printed.
    const int li = static_cast<int>(ui::message().doubleParm);
    return li == 1;
}

bool gf_dw_printpreview(ui::DataWindow& adw_data) {
    return gf_dw_printpreview(adw_data.store());
}

}  // namespace dulo::client
