/*
 * Registers the three administration windows in the catalog under their class names, so the main
 * menu can open each one by that name.
 */
#include "client/admin/admin_windows.h"

#include "client/admin/w_edit_pwsd.h"
#include "client/admin/w_loginfo_list.h"
#include "client/admin/w_sys_arg_set.h"
#include "client/app/window_catalog.h"

namespace dulo::client {

void registerAdminWindows(WindowCatalog& catalog) {
    catalog.addWindow<w_edit_pwsd>(QStringLiteral("w_edit_pwsd"));
    catalog.addWindow<w_loginfo_list>(QStringLiteral("w_loginfo_list"));
    catalog.addWindow<w_sys_arg_set>(QStringLiteral("w_sys_arg_set"));
}

}  // namespace dulo::client
