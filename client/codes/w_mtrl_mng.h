#pragma once
// The goods codes window: the class tree on the left (maintained through its pop-up menu), the
// self-saving goods grid of the selected node on the right, the code export and import, print,
// help and exit. The grid's layout is kept in `system_status` from one opening to the next.

#include <memory>

#include "client/codes/self_saving_grid.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/treeview.h"
#include "runtime/ui/window.h"

namespace dulo::client {

// The class tree's pop-up menu.
class m_popup_menu : public ui::Menu {
    Q_OBJECT
  public:
    m_popup_menu() : Menu(QStringLiteral("m_popup_menu")) {}
    ui::MenuItem m_新增分类{this, QStringLiteral("m_新增分类"), QStringLiteral("新增分类")};
    ui::MenuItem m_删除分类{this, QStringLiteral("m_删除分类"), QStringLiteral("删除分类")};
    ui::MenuItem m_修改分类{this, QStringLiteral("m_修改分类"), QStringLiteral("修改分类")};
};

class w_mtrl_mng : public ui::Window {
    Q_OBJECT
  public:
    w_mtrl_mng();

    ui::StaticText st_3{this, {46, 36, 457, 52}, QStringLiteral("货品分类筛选")};
    ui::StaticText st_1{this, {955, 36, 489, 52}, QStringLiteral("货品明细编码")};
    ui::CheckBox cbx_2{this, {1467, 24, 690, 64}, QStringLiteral("按品名和规格型号排序")};
    ui::CheckBox cbx_1{this, {2976, 36, 571, 64}, QStringLiteral("只显示未分类货品")};
    ui::DataWindow dw_3{this, {887, 28, 274, 132}, QStringLiteral("dw_get_class"), 50};
    ui::TreeView tv_1{this, {37, 96, 882, 1316}, 10};
    ui::DataWindow dw_2{this, {937, 96, 2629, 1316}, QStringLiteral("dw_mtrl_grid_edit"), 20};
    ui::StaticText st_2{
        this,
        {41, 1448, 1915, 52},
        QStringLiteral("在右边的货品明细窗口中用鼠标点按并拖动标题栏的边界可改变宽度设定")};
    ui::Button cb_codein{this, {2062, 1440, 315, 92}, QStringLiteral("编码导入"), 30};
    ui::Button cb_codeout{this, {2437, 1440, 315, 92}, QStringLiteral("编码导出"), 40};
    ui::Button cb_2{this, {2811, 1440, 210, 92}, QStringLiteral("打印"), 60};
    ui::Button cb_help{this, {3081, 1440, 210, 92}, QStringLiteral("帮助"), 70};
    ui::Button cb_exit{this, {3351, 1440, 210, 92}, QStringLiteral("退出"), 80};

    // The pop-up menu of the last right-click in the tree (a fresh one each time).
    [[nodiscard]] m_popup_menu* popupMenu() const { return popup_.get(); }

    // The class tree's commands, as the pop-up menu runs them.
    void m_新增分类_clicked();
    void m_删除分类_clicked();
    void m_修改分类_clicked();

  protected:
    void open() override;
    int closequery() override;

  private:
    // The class tree.
    void wf_build_tree();
    void tv_1_selectionchanged(long oldHandle, long newHandle);
    void tv_1_rightclicked(long handle);
    int tv_1_endlabeledit(long handle, const QString& text);
    void tv_1_losefocus();
    // The class list's row of the class `mcId`, 0 when none.
    [[nodiscard]] int wf_class_row(qint64 mcId);

    // The goods grid: each line is saved as it is typed; Tab and Return past a line go on to
    // the first blank row, never onto another goods' line.
    LineCursor dw_2_cursor{dw_2, QStringLiteral("mtrl_id")};
    void wf_reload_goods();
    int dw_2_itemchanged(int row, const QString& column, const QString& data);
    void wf_goods_code_changed(int row, const QString& oldCode, const QString& typed,
                               std::optional<qint64> references);
    void wf_save_goods();
    // Tells the goods grid's failed save: `duplicateText` when the code is taken, else the
    // cause. True when the typed row stays to be saved again (a passing cause, and `keep` lets
    // it).
    bool wf_goods_kept(const QString& duplicateText, KeepRows keep = KeepRows::IfPassing);
    void cbx_2_clicked();
    void cbx_1_clicked();
    void cb_2_clicked();
    void cb_help_clicked();
    void cb_exit_clicked();

    // The code files.
    void cb_codeout_clicked();
    void cb_codein_clicked();

    std::unique_ptr<m_popup_menu> popup_;
};

}  // namespace dulo::client
