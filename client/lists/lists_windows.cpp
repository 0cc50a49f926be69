/*
 * Registers the two bill list windows in the catalog under their class names, so each can be
 * opened by that name.
 */
#include "client/lists/lists_windows.h"

#include "client/app/window_catalog.h"
#include "client/lists/w_curr_bill_list.h"
#include "client/lists/w_qury_bill.h"

namespace dulo::client {

void registerListWindows(WindowCatalog& catalog) {
    catalog.addWindow<w_curr_bill_list>(QStringLiteral("w_curr_bill_list"));
    catalog.addWindow<w_qury_bill>(QStringLiteral("w_qury_bill"));
}

}  // namespace dulo::client
