/*
 * Wires every item of the frame's menu to what it does. The constructor connects each item's
 * clicked signal to a lambda, and each lambda, after any operator test, does one of these: opens a
 * catalog window by name through app().windows(), opens a bill window, runs backup or restore, or
 * closes the frame. The operator tests compare app().gc_current_user with fixed names when the
 * click happens, so a change of operator takes effect on the next click. Opening-stock setup adds
 * a database check that refuses once any bill exists.
 */
#include "client/menu/m_main_menu.h"

#include "client/app/application.h"
#include "client/app/w_about.h"
#include "client/app/w_help.h"
#include "client/app/window_catalog.h"
#include "client/bills/bill_kinds.h"
#include "client/menu/backup_restore.h"
#include "runtime/ui/messagebox.h"
#include "runtime/ui/window.h"

namespace dulo::client {

namespace {
// The operator's name is compared exactly with gc_current_user; this menu makes no other check of
// rights.
const QString kAdministrator = QStringLiteral("超级用户");
}

m_main_menu::m_main_menu() : Menu(QStringLiteral("m_main_menu")) {
    // Disabled here and given no handler below, so the item only shows.
    m_search.setEnabled(false);

    // Code windows must pass codeWindowAllowed, which requires the administrator's name.
    connect(&m_empmng, &ui::MenuItem::clicked, this, [this] {
        if (codeWindowAllowed()) {
            openWindow(QStringLiteral("w_emp_mng"));
        }
    });
    connect(&m_storemng, &ui::MenuItem::clicked, this, [this] {
        if (codeWindowAllowed()) {
            openWindow(QStringLiteral("w_stcode_mng"));
        }
    });
    connect(&m_mtrlmng, &ui::MenuItem::clicked, this, [this] {
        if (codeWindowAllowed()) {
            openWindow(QStringLiteral("w_mtrl_mng"));
        }
    });
    connect(&m_产品定额管理, &ui::MenuItem::clicked, this, [this] {
        if (administrator()) {
            openWindow(QStringLiteral("w_prd_list"));
        }
    });

    connect(&m_待处理业务, &ui::MenuItem::clicked, this,
            [this] { openWindow(QStringLiteral("w_curr_bill_list")); });
    using K = BillKindId;
    // Maps each of the eight bill items to its kind. Each lambda captures the kind's code once,
    // when it is connected, so a click only calls openBill. A new bill item needs only a pair
    // here.
    const std::pair<ui::MenuItem*, BillKindId> bills[] = {
        {&m_stin, K::GoodsReceived},  {&m_stout, K::GoodsIssued},    {&m_backstin, K::ReturnIn},
        {&m_backstout, K::ReturnOut}, {&m_stbrsout, K::LentOut},     {&m_stbrsin, K::LentReturned},
        {&m_stcheck, K::Stocktake},   {&m_库存商品调拨, K::Transfer}};
    for (const auto& [item, kind] : bills) {
        connect(item, &ui::MenuItem::clicked, this,
                [this, code = billKindCode(kind)] { openBill(code); });
    }

    connect(&m_单据查询, &ui::MenuItem::clicked, this,
            [this] { openWindow(QStringLiteral("w_qury_bill")); });
    connect(&m_库存查询, &ui::MenuItem::clicked, this,
            [this] { openWindow(QStringLiteral("w_store_query")); });
    connect(&m_单据统计, &ui::MenuItem::clicked, this,
            [this] { openWindow(QStringLiteral("w_bill_collect")); });

    connect(&m_库存限量设置, &ui::MenuItem::clicked, this, [this] {
        if (administrator()) {
            openWindow(QStringLiteral("w_set_store_limit"));
        }
    });
    // Both alarm items open the same window; the parameter picks the upper or the lower limit.
    connect(&m_库存上限报警, &ui::MenuItem::clicked, this,
            [this] { openWindow(QStringLiteral("w_store_alarm"), QStringLiteral("qntty_up")); });
    connect(&m_库存下限报警, &ui::MenuItem::clicked, this,
            [this] { openWindow(QStringLiteral("w_store_alarm"), QStringLiteral("qntty_down")); });
    connect(&m_材料定额计算, &ui::MenuItem::clicked, this,
            [this] { openWindow(QStringLiteral("w_prd_mtrl_cmpt")); });

    connect(&m_操作密码设置, &ui::MenuItem::clicked, this,
            [this] { openWindow(QStringLiteral("w_edit_pwsd")); });
    connect(&m_系统工作日志, &ui::MenuItem::clicked, this,
            [this] { openWindow(QStringLiteral("w_loginfo_list")); });
    // Nothing is captured, because administrator() and app() need no this here; the test runs at
    // each click.
    connect(&m_数据备份, &ui::MenuItem::clicked, this, [] {
        if (administrator()) {
            databaseBackup(app());
        }
    });
    connect(&m_数据恢复, &ui::MenuItem::clicked, this, [] {
        if (administrator()) {
            databaseRestore(app());
        }
    });
    connect(&m_期初库存设置, &ui::MenuItem::clicked, this, &m_main_menu::m_期初库存设置_clicked);
    connect(&m_系统初始化设置, &ui::MenuItem::clicked, this, [this] {
        if (administrator()) {
            openWindow(QStringLiteral("w_sys_arg_set"));
        }
    });

    connect(&m_helpindex, &ui::MenuItem::clicked, this,
            [] { ui::openWithParm<w_help>(QStringLiteral("标题01")); });
    connect(&m_aboutquickapp, &ui::MenuItem::clicked, this, [] { ui::open<w_about>(); });
    // With no parent window the click does nothing.
    connect(&m_quit, &ui::MenuItem::clicked, this, [this] {
        if (ui::Window* frame = parentWindow()) {
            ui::close(frame);
        }
    });
}

bool m_main_menu::administrator() {
    return app().gc_current_user == kAdministrator;
}

bool m_main_menu::codeWindowAllowed() {
    return administrator() && app().gc_current_user != QStringLiteral("查询用户");
}

void m_main_menu::openWindow(const QString& name, const QString& parm) {
    // A null parm, which is the default, passes an empty ui::Parm. Any non-null string, even an
    // empty one, is passed as the parameter, as with "qntty_up" above.
    app().windows().open(name, parm.isNull() ? ui::Parm() : ui::Parm(parm));
}

void m_main_menu::openBill(const QString& kind) {
    app().windows().open(QStringLiteral("w_public_bill"), kind, parentWindow());
}

void m_main_menu::m_期初库存设置_clicked() {
    Application& a = app();
    if (a.gc_current_user != kAdministrator) {
        return;
    }
    // Every header of bill counts, a bill copied back for viewing too; a failed count leaves
    // 0 and the window opens.
    qint64 count = 0;
    a.sqlca.selectInto(QStringLiteral("SELECT count(bi_no) FROM bill"), {}, {&count});
    // For example, one header row gives count 1: the message shows and w_init_store stays closed.
    if (count > 0) {
        ui::messageBox(QStringLiteral("提示"), QStringLiteral("已有单据过账,无法进行期初库存设置"));
        return;
    }
    openWindow(QStringLiteral("w_init_store"));
}

}  // namespace dulo::client
