#pragma once
// The product windows that the main menu opens by name.

namespace dulo::client {

class WindowCatalog;

// Adds w_prd_list and w_prd_mtrl_cmpt to the catalog; called once at start.
void registerProductWindows(WindowCatalog& catalog);

}  // namespace dulo::client
