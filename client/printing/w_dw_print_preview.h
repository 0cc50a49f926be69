#pragma once

// The modal print preview: shows a private copy of the caller's view page by page as it will
// print, with rulers, magnification, content zoom, page buttons, printer choice and print
// options, and answers 1 when it printed, 0 otherwise.

#include "client/printing/print_preview_base.h"
#include "runtime/ui/datawindow.h"

namespace dulo::client {

class w_dw_print_preview : public PrintPreviewBase {
    Q_OBJECT
  public:
    w_dw_print_preview();

    // Tab walks the controls as they stand: the copy, then the column on its right from top to
    // bottom, the zoom field between its two step buttons.
    ui::PreviewControl dw_print{this, {14, 12, 2757, 1560}, 10};
    ui::StaticText st_scale{this, {2821, 868, 320, 60}, QStringLiteral("显示比例：")};
    ui::CheckBox cbx_rule{this, {2821, 588, 320, 72}, QStringLiteral("显示标尺")};
    ui::StaticText st_1{this, {2825, 520, 123, 56}, QStringLiteral("页号")};
    ui::EditMask em_page{
        this, {2953, 512, 187, 56}, ui::EditMask::MaskType::String, QStringLiteral("xxxxxx"), 60};
    ui::StaticText st_font{this, {2816, 692, 320, 60}, QStringLiteral("字体缩放：")};
    ui::DropDownListBox ddlb_pre{this, {2825, 928, 320, 320}, 100, true, false};
    ui::Button cb_1{this, {2834, 768, 69, 68}, QStringLiteral("<"), 70};
    ui::Button cb_2{this, {3063, 768, 73, 68}, QStringLiteral(">"), 90};
    ui::EditMask em_1{
        this, {2825, 760, 320, 84}, ui::EditMask::MaskType::Number, QStringLiteral("###"), 80};
    ui::Button cb_option{this, {2825, 1336, 325, 108}, QStringLiteral("打印参数"), 130};
    ui::Button cb_printer{this, {2825, 1196, 325, 108}, QStringLiteral("打印机"), 120};
    ui::Button cb_print{this, {2830, 1052, 325, 108}, QStringLiteral("打印"), 110};
    ui::Button cb_exit{this, {2825, 1476, 325, 108}, QStringLiteral("退出"), 140};
    ui::Button cb_first{this, {2830, 20, 325, 108}, QStringLiteral("首页"), 20};
    ui::Button cb_prior{this, {2830, 144, 325, 108}, QStringLiteral("上页"), 30};
    ui::Button cb_next{this, {2830, 268, 325, 108}, QStringLiteral("下页"), 40};
    ui::Button cb_last{this, {2830, 392, 325, 108}, QStringLiteral("末页"), 50};

  protected:
    void open() override;
    void cb_print_clicked() override;
};

// Previews and prints a view; true when the operator printed.
bool gf_dw_printpreview(view::DataStore& adw_data);
bool gf_dw_printpreview(ui::DataWindow& adw_data);

}  // namespace dulo::client
