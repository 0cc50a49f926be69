/*
 * Declares the menu bar as a tree of member items. Each item takes its parent (the menu itself or
 * another item) by address, plus its object name and caption. Members are constructed in
 * declaration order, so a parent item must be declared above its children. The constructor in the
 * source connects the clickable items, and the private helpers route each click to the window
 * catalog, the bill window or an operator test.
 */
#pragma once
// The frame's menu bar: every work window of the system with its parameter, the backup and
// restore of the database, help and About. Items are gated by the operator's name.

#include "runtime/ui/menu.h"

namespace dulo::client {

// Holds no state beyond its items; every decision reads the application when the click happens.
class m_main_menu : public ui::Menu {
    Q_OBJECT
  public:
    // Connects the items' clicked signals; entries that only hold submenus, and the items
    // captioned "-", get no handler.
    m_main_menu();

    // Top-level entries are parented on this; their children take the entry's address.
    ui::MenuItem m_archi{this, QStringLiteral("m_archi"), QStringLiteral("基本资料")};
    ui::MenuItem m_empmng{&m_archi, QStringLiteral("m_empmng"), QStringLiteral("员工编码管理")};
    ui::MenuItem m_storemng{&m_archi, QStringLiteral("m_storemng"), QStringLiteral("仓库编码管理")};
    ui::MenuItem m_mtrlmng{&m_archi, QStringLiteral("m_mtrlmng"), QStringLiteral("货品编码管理")};
    ui::MenuItem m_产品定额管理{&m_archi, QStringLiteral("m_产品定额管理"),
                                QStringLiteral("产品定额管理")};

    // Each bill item under this entry opens w_public_bill with its kind code.
    ui::MenuItem m_stmng{this, QStringLiteral("m_stmng"), QStringLiteral("仓库业务")};
    ui::MenuItem m_待处理业务{&m_stmng, QStringLiteral("m_待处理业务"),
                              QStringLiteral("待处理业务")};
    ui::MenuItem m_stin{&m_stmng, QStringLiteral("m_stin"), QStringLiteral("货品入库单")};
    ui::MenuItem m_stout{&m_stmng, QStringLiteral("m_stout"), QStringLiteral("货品出库单")};
    // A submenu within 仓库业务: the two return bills hang below it.
    ui::MenuItem m_backst{&m_stmng, QStringLiteral("m_backst"), QStringLiteral("货品退货")};
    ui::MenuItem m_backstin{&m_backst, QStringLiteral("m_backstin"), QStringLiteral("退货入库单")};
    ui::MenuItem m_backstout{&m_backst, QStringLiteral("m_backstout"),
                             QStringLiteral("退货出库单")};
    // Items captioned "-" get no handler, and each has a name of its own.
    ui::MenuItem m_sep{&m_stmng, QStringLiteral("m_-"), QStringLiteral("-")};
    ui::MenuItem m_stbrs{&m_stmng, QStringLiteral("m_stbrs"), QStringLiteral("货品借调")};
    ui::MenuItem m_stbrsout{&m_stbrs, QStringLiteral("m_stbrsout"), QStringLiteral("借调出库单")};
    ui::MenuItem m_stbrsin{&m_stbrs, QStringLiteral("m_stbrsin"), QStringLiteral("返还入库单")};
    ui::MenuItem m_sep2{&m_stmng, QStringLiteral("m_-2"), QStringLiteral("-")};
    ui::MenuItem m_stcheck{&m_stmng, QStringLiteral("m_stcheck"), QStringLiteral("货品盘点单")};
    ui::MenuItem m_库存商品调拨{&m_stmng, QStringLiteral("m_库存商品调拨"),
                                QStringLiteral("库存商品调拨")};

    // The query items under this entry open for any operator.
    ui::MenuItem m_查询统计{this, QStringLiteral("m_查询统计"), QStringLiteral("查询统计")};
    ui::MenuItem m_单据查询{&m_查询统计, QStringLiteral("m_单据查询"), QStringLiteral("单据查询")};
    ui::MenuItem m_库存查询{&m_查询统计, QStringLiteral("m_库存查询"), QStringLiteral("库存查询")};
    ui::MenuItem m_sep3{&m_查询统计, QStringLiteral("m_-3"), QStringLiteral("-")};
    ui::MenuItem m_单据统计{&m_查询统计, QStringLiteral("m_单据统计"), QStringLiteral("单据统计")};

    ui::MenuItem m_辅助功能{this, QStringLiteral("m_辅助功能"), QStringLiteral("辅助功能")};
    ui::MenuItem m_库存限量管理{&m_辅助功能, QStringLiteral("m_库存限量管理"),
                                QStringLiteral("库存限量管理")};
    ui::MenuItem m_库存限量设置{&m_库存限量管理, QStringLiteral("m_库存限量设置"),
                                QStringLiteral("库存限量设置")};
    ui::MenuItem m_库存上限报警{&m_库存限量管理, QStringLiteral("m_库存上限报警"),
                                QStringLiteral("库存上限报警")};
    ui::MenuItem m_库存下限报警{&m_库存限量管理, QStringLiteral("m_库存下限报警"),
                                QStringLiteral("库存下限报警")};
    ui::MenuItem m_材料定额计算{&m_辅助功能, QStringLiteral("m_材料定额计算"),
                                QStringLiteral("材料定额计算")};

    ui::MenuItem m_系统维护{this, QStringLiteral("m_系统维护"), QStringLiteral("系统维护")};
    ui::MenuItem m_操作密码设置{&m_系统维护, QStringLiteral("m_操作密码设置"),
                                QStringLiteral("操作密码设置")};
    ui::MenuItem m_系统工作日志{&m_系统维护, QStringLiteral("m_系统工作日志"),
                                QStringLiteral("系统工作日志")};
    // Backup and restore run only for the administrator's name, and they disconnect the database
    // while they copy.
    ui::MenuItem m_数据备份{&m_系统维护, QStringLiteral("m_数据备份"), QStringLiteral("数据备份")};
    ui::MenuItem m_数据恢复{&m_系统维护, QStringLiteral("m_数据恢复"), QStringLiteral("数据恢复")};
    ui::MenuItem m_sep4{&m_系统维护, QStringLiteral("m_-4"), QStringLiteral("-")};
    // Opens only for the administrator, and only while the bill table holds no header.
    ui::MenuItem m_期初库存设置{&m_系统维护, QStringLiteral("m_期初库存设置"),
                                QStringLiteral("期初库存设置")};
    ui::MenuItem m_系统初始化设置{&m_系统维护, QStringLiteral("m_系统初始化设置"),
                                  QStringLiteral("系统初始化设置")};

    ui::MenuItem m_帮助{this, QStringLiteral("m_帮助"), QStringLiteral("帮助")};
    // F1 is the shortcut, and it is shown after the tab in the caption.
    ui::MenuItem m_helpindex{&m_帮助, QStringLiteral("m_helpindex"), QStringLiteral("DULO帮助\tF1"),
                             QKeySequence(Qt::Key_F1)};
    // Disabled by the constructor.
    ui::MenuItem m_search{&m_帮助, QStringLiteral("m_search"), QStringLiteral("功能说明")};
    ui::MenuItem m_dash4{&m_帮助, QStringLiteral("m_dash4"), QStringLiteral("-")};
    ui::MenuItem m_aboutquickapp{&m_帮助, QStringLiteral("m_aboutquickapp"),
                                 QStringLiteral("关于...")};

    // Closes the frame the menu belongs to.
    ui::MenuItem m_quit{this, QStringLiteral("m_quit"), QStringLiteral("退出系统")};

  private:
    // Opens a work window of the catalog (nothing while the program does not have it yet).
    void openWindow(const QString& name, const QString& parm = QString());
    // A bill window of the kind as a sheet of the frame.
    void openBill(const QString& kind);
    // Administrator's commands test the operator again when they run: a greyed item is not
    // the only guard.
    [[nodiscard]] static bool codeWindowAllowed();

    // Kept as a method rather than a lambda: it reads the database before it opens w_init_store.
    void m_期初库存设置_clicked();
};

}  // namespace dulo::client
