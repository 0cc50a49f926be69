#pragma once

// The print options dialog: which pages (all, a typed range, the page of the current row) and
// how many copies. It answers the text "mode&range&copies" on 确定 and the number -1 on 放弃.

#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_print_setup : public ui::Window {
    Q_OBJECT
  public:
    w_print_setup();

    int ii_print_mode = 0;
    QString is_print_range;
    int ii_print_copies = 0;

    ui::GroupBox gb_2{this, {46, 632, 1243, 184}, QStringLiteral("副本")};
    ui::GroupBox gb_1{this, {46, 36, 1243, 560}, QStringLiteral("页面范围")};
    ui::RadioButton rb_all{this, {114, 120, 302, 76}, QStringLiteral("全部(&A)"), &gb_1};
    ui::RadioButton rb_range{this, {110, 288, 411, 76}, QStringLiteral("页码范围(&G)"), &gb_1};
    ui::SingleLineEdit sle_page_range{this, {503, 288, 709, 76}, 10};
    ui::StaticText st_1{
        this, {119, 412, 1111, 76}, QStringLiteral("请键入页码和用“－”或“，”分隔的页码范")};
    ui::StaticText st_2{this, {119, 468, 672, 76}, QStringLiteral("围（例如：1，3，5-12）。")};
    ui::StaticText st_3{this, {142, 712, 247, 64}, QStringLiteral("打印份数")};
    ui::EditMask em_copy{
        this, {407, 700, 475, 76}, ui::EditMask::MaskType::Number, QStringLiteral("###"), 20};
    ui::RadioButton rb_curr{this, {114, 204, 357, 76}, QStringLiteral("当前页(&e)"), &gb_1};
    ui::Button cb_1{this, {1353, 64, 334, 100}, QStringLiteral("确定"), 30};
    ui::Button cb_2{this, {1353, 188, 334, 100}, QStringLiteral("放弃"), 40};

  protected:
    void open() override;

  private:
    void rb_all_clicked();
    void rb_curr_clicked();
    void rb_range_clicked();
    void sle_page_range_modified();
    void em_copy_losefocus();
    void cb_1_clicked();
    void cb_2_clicked();

    // The checks; each shows its notice and gives the edit the focus when it refuses.
    bool rangeCharactersPass();
    bool copiesPass();
    void refocus(QLineEdit& edit, int start, int length);
    // A check's notice is up: the edit loses the focus to that box, which is no new attempt.
    bool telling_ = false;
};

}  // namespace dulo::client
