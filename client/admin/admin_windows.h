#pragma once
// The administration windows that the main menu opens by name.

namespace dulo::client {

class WindowCatalog;

// Adds w_edit_pwsd, w_loginfo_list and w_sys_arg_set to the catalog; called once at start.
void registerAdminWindows(WindowCatalog& catalog);

}  // namespace dulo::client
