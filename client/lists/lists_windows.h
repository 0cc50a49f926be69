#pragma once
// The bill lists that the main menu opens by name.

namespace dulo::client {

class WindowCatalog;

// Adds w_curr_bill_list and w_qury_bill to the catalog; called once at start.
void registerListWindows(WindowCatalog& catalog);

}  // namespace dulo::client
