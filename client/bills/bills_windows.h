#pragma once
// The bill window, which the main menu opens by name as a sheet of the frame.

namespace dulo::client {

class WindowCatalog;

// Adds w_public_bill to the catalog; called once at start.
void registerBillWindows(WindowCatalog& catalog);

}  // namespace dulo::client
