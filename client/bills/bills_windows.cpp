/*
 * Registers the bill window by class name so the main menu can open it as a frame sheet.
 */
#include "client/bills/bills_windows.h"

#include "client/app/window_catalog.h"
#include "client/bills/w_public_bill.h"

namespace dulo::client {

void registerBillWindows(WindowCatalog& catalog) {
    catalog.addSheet<w_public_bill>(QStringLiteral("w_public_bill"));
}

}  // namespace dulo::client
