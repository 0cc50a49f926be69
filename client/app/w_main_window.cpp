/*
 * Makes the MDI frame that carries the session after a successful login. open closes the splash,
 * runs the login modally and closes the frame unless the answer is "ok"; otherwise it sets the
 * title, starts the heartbeat timer, opens the background sheet, loads the extra-field captions
 * into the Application and disables the administrator items. closequery writes the logout and
 * close stores the last operator; both do their work only when prm is "ok".
 */
#include "client/app/w_main_window.h"

#include "client/app/application.h"
#include "client/app/operators_online.h"
#include "client/app/w_back.h"
#include "client/app/w_flash.h"
#include "client/app/w_user_login.h"
#include "runtime/sys/files.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

w_main_window::w_main_window()
    : Window({.kind = ui::WindowKind::MdiFrame,
              .width = 2254,
              .height = 1660,
              .minBox = true,
              .maxBox = true,
              .resizable = true,
              .maximized = true}),
      menu_(app().createMainMenu()) {
    // When createMainMenu answers null, the frame runs without a menu.
    if (menu_) {
        setMenu(menu_.get());
    }
}

w_main_window::~w_main_window() {
    setMenu(nullptr);  // the window lets go of the menu before the menu goes
}

const QStringList& w_main_window::administratorItems() {
    // Built once and shared by every call.
    static const QStringList items{
        QStringLiteral("m_archi"),        QStringLiteral("m_库存限量设置"),
        QStringLiteral("m_数据备份"),     QStringLiteral("m_数据恢复"),
        QStringLiteral("m_期初库存设置"), QStringLiteral("m_系统初始化设置")};
    return items;
}

void w_main_window::open() {
    Application& a = app();
    // The splash must go before the login opens.
    if (ui::Window* splash = ui::findWindow<w_flash>()) {
        ui::close(splash);
    }

    ui::open<w_user_login>();
    // The login answers through the message parm with "ok" or "cancel"; anything other than "ok"
    // ends the program's frame.
    prm = ui::message().stringParm;
    if (prm != QLatin1String("ok")) {
        ui::close(this);
        return;
    }

    setTitle(a.gc_appname + QStringLiteral("之") + a.gc_appclass + a.gc_appvertion +
             QStringLiteral("  ") + a.gc_username + QStringLiteral("  当前操作员:") +
             a.gc_current_user);
    setPosition(1, 1);
    // The interval is 2 seconds, which is the pace of the heartbeat.
    setTimer(2);

    if (w_back* back = ui::openSheet<w_back>(this)) {
        back->wf_set_background(QStringLiteral("./back.bmp"));
    }

    a.sqlca.selectInto(QStringLiteral("SELECT mtrl_fj2, bd_fj1, bd_fj2 FROM system_status"), {},
                       {&a.gc_mtrl_fj2, &a.gc_bd_fj1, &a.gc_bd_fj2});

    // Items the menu lacks are skipped; the administrator keeps them all.
    if (!isAdministrator() && menu()) {
        for (const QString& name : administratorItems()) {
            if (ui::MenuItem* item = menu()->item(name)) {
                item->setEnabled(false);
            }
        }
    }
}

void w_main_window::timer() {
    Application& a = app();
    // Uses heartbeat's default wait, so a busy database skips a tick instead of holding up the
    // frame.
    heartbeat(a.sqlca, a.gc_opid, a.curr_onlineid);
}

int w_main_window::closequery() {
    // Without a login there is no online record to close, and nothing to wait for while
    // another client keeps the database busy.
    if (prm != QLatin1String("ok")) {
        return 0;
    }
    Application& a = app();
    // The answer is 0 either way; a failed logout only shows sqlca's text.
    if (logout(a.sqlca, a.gc_opid, a.curr_onlineid) < 0) {
        ui::messageBox(QStringLiteral(""), a.sqlca.sqlErrText());
    }
    return 0;
}

void w_main_window::close() {
    // Stopping the timer first keeps a heartbeat from running during the close.
    setTimer(0);
    if (prm == QLatin1String("ok")) {
        Application& a = app();
        // The same folder-relative name the login reads from, so the next login shows this
        // operator.
        writeLastOperator(
            sys::currentDirectory() + QStringLiteral("/") + a.gc_exename + QStringLiteral(".dat"),
            a.gc_current_user);
    }
}

}  // namespace dulo::client
