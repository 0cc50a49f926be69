/*
 * Registers the four stock windows with the catalog, each under its class name as the string the
 * menu opens it by.
 */
#include "client/stock/stock_windows.h"

#include "client/app/window_catalog.h"
#include "client/stock/w_init_store.h"
#include "client/stock/w_set_store_limit.h"
#include "client/stock/w_store_alarm.h"
#include "client/stock/w_store_query.h"

namespace dulo::client {

void registerStockWindows(WindowCatalog& catalog) {
    // The string is the look-up name and must match what the menu asks for.
    catalog.addWindow<w_store_query>(QStringLiteral("w_store_query"));
    catalog.addWindow<w_init_store>(QStringLiteral("w_init_store"));
    catalog.addWindow<w_set_store_limit>(QStringLiteral("w_set_store_limit"));
    catalog.addWindow<w_store_alarm>(QStringLiteral("w_store_alarm"));
}

}  // namespace dulo::client
