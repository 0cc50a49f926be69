/*
 * Builds a test shell whose application supplies the real main menu and registers each named work
 * window as a recorder instead of a real screen. Opening one appends an entry to `opened`: the
 * window's name, any string parameter in parentheses, and " in the frame" when the parent is the
 * open main window. Tests then read `opened` to see exactly what a command asked for.
 */
#pragma once
// The shell with the main menu, its work windows standing in as a record of what was opened.

#include "client/app/w_main_window.h"
#include "client/app/window_catalog.h"
#include "client/menu/m_main_menu.h"
#include "tests/client/app/shell_fixture.h"

namespace dulo::client::testing {

class MenuApplication : public Application {
  public:
    ui::Menu* createMainMenu() override { return new m_main_menu; }
};

class MenuFixture : public ShellFixture {
  protected:
    std::unique_ptr<Application> makeApplication() override {
        auto application = std::make_unique<MenuApplication>();
        for (const char* name :
             {"w_emp_mng", "w_stcode_mng", "w_mtrl_mng", "w_prd_list", "w_curr_bill_list",
              "w_qury_bill", "w_store_query", "w_bill_collect", "w_set_store_limit",
              "w_store_alarm", "w_prd_mtrl_cmpt", "w_edit_pwsd", "w_loginfo_list", "w_init_store",
              "w_sys_arg_set", "w_public_bill"}) {
            application->windows().add(
                QString::fromLatin1(name), [this, name](const ui::Parm& parm, ui::Window* frame) {
                    QString entry = QString::fromLatin1(name);
                    if (parm.kind == ui::Parm::Kind::String) {
                        entry += QStringLiteral("(") + parm.string + QStringLiteral(")");
                    }
                    // Only the open w_main_window counts as the frame, and a null parent adds
                    // nothing. For example, w_public_bill opened with string "01" under the frame
                    // is recorded as "w_public_bill(01) in the frame".
                    if (frame != nullptr && frame == ui::findWindow<w_main_window>()) {
                        entry += QStringLiteral(" in the frame");
                    }
                    opened << entry;
                });
        }
        return application;
    }

    w_main_window* openAsAdministrator(ui::testing::Driver& d) {
        return openFrame(d, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
    }

    // Entries keep the order of opening, and the fixture never clears the list, so a test clears
    // it before each command it checks.
    QStringList opened;
};

}  // namespace dulo::client::testing
