#pragma once
// The code windows that the main menu opens by name.

namespace dulo::client {

class WindowCatalog;

// Adds w_emp_mng, w_stcode_mng and w_mtrl_mng to the catalog; called once at start.
void registerCodesWindows(WindowCatalog& catalog);

}  // namespace dulo::client
